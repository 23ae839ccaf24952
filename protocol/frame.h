// Frames (STX, code, payload, ETX, two block-check characters), the three
// single-byte answers, and the wait for an answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr uint8_t ACK = 0x06;
constexpr uint8_t NAK = 0x15;
constexpr uint8_t WriteErrorByte = 0x21;
// A byte that frames or answers: never inside a frame's contents.
constexpr bool IsControl(uint8_t b) { return b == STX || b == ETX || b == ACK || b == NAK || b == WriteErrorByte; }

constexpr int FrameCapacity = 128;

struct FrameBuffer {
  uint8_t data[FrameCapacity];
  uint16_t length;
};

extern FrameBuffer TxFrame;  // worker thread only
extern FrameBuffer RxFrame;  // written by the reader under LinkLock

// LinkState bits; every change under LinkLock, reads may go without it.
constexpr uint8_t Awaiting = 0x01;
constexpr uint8_t EtxSeen = 0x10;
constexpr uint8_t CheckCharSeen = 0x20;
constexpr uint8_t FrameReady = 0x40;
extern std::atomic<uint8_t> LinkState;

extern std::mutex TimeoutLock;  // guards ResponseTicks; taken after LinkLock, never before
extern int32_t ResponseTicks;   // -1: no answer timed
extern std::atomic<bool> LastWritePending;

void BeginFrame();
void AppendByte(uint8_t b);
void AppendNibblePair(uint8_t b);
void EndFrameAndSend();
uint8_t BlockCheck(const uint8_t* bytes, int length);
constexpr uint8_t NibbleValue(uint8_t c1, uint8_t c2) {
  return static_cast<uint8_t>(((c1 & 0x0F) << 4) | (c2 & 0x0F));
}

void OnFrameByte(uint8_t b);
void ResponseArrived();
bool IsAwaiting();
bool TakeFrame(FrameBuffer& copy);
bool CheckFrame(const FrameBuffer& copy);

// Back to the start state (tests, and the worker's start).
void ResetFrameState();
