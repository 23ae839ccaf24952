// An opt-in trace of the wire, for a field problem nobody can reproduce in
// the office: every frame sent and received with a millisecond time, its
// bytes in hex and a short label ("D1 3 write", "ACK", "D3 s answer, DataSum
// ok"), time-outs, and dropped frames with the reason.
//
// Off until StartWireTrace. The hooks then only copy the line into a ring
// made at the start, without allocating; a thread of the trace's own formats
// and writes it, so neither the worker's cycle nor the reader's hand-on
// waits for the file. A full ring drops the line, and the next line written
// says how many were lost. The file is bounded: past maxBytes it becomes
// "<path>.1" (one older file is kept) and a new one is begun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/frame.h"

constexpr size_t WireTraceLimit = 1024 * 1024;
// Lines waiting for the file; seconds of the busiest line at 9600 baud.
constexpr size_t WireTraceRingLines = 4096;

// One call starts it (the GUI from its INI key, dimctl from --trace). False,
// and the trace stays off, when the file cannot be opened; nothing else
// changes then. A second start while one runs ends the first.
bool StartWireTrace(const std::string& path, size_t maxBytes = WireTraceLimit);
// Writes out what is queued and closes the file; also at the process's end.
void StopWireTrace();
bool WireTraceOn();

// The hooks, called where the bytes pass; they cost a look at a flag while
// the trace is off.
// A frame is traced as it is handed to the line, before its answer can come;
// one that then cannot be written is traced again with the reason.
void TraceSent(const uint8_t* bytes, uint32_t count);
void TraceNotSent(const uint8_t* bytes, uint32_t count, const char* reason);
void TraceReceivedByte(uint8_t b);                                // ACK, NAK, write error
void TraceReceivedFrame(const FrameBuffer& f, const char* result);  // an answer taken, e.g. "DataSum ok"
void TraceDropped(const uint8_t* bytes, uint32_t count, const char* reason);
// Bytes received that had no room, counted: "rx dropped: 12288 bytes, REASON".
void TraceBytesDropped(uint64_t count, const char* reason);
void TraceTimeout();

// Tests only: run by the trace's thread each time before it waits for
// lines, so a test can hold it back and fill the ring. Set while no trace runs.
extern void (*g_wireTraceRoundHook)();

// The label of a frame as the trace shows it: "D1 3 write", "T2 read clock",
// "D3 s answer"; for a single byte "ACK", "NAK", "write error".
std::string FrameLabel(const uint8_t* bytes, uint32_t count);
