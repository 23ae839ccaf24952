// Not a test: what a wire-trace hook costs the thread that calls it, with the
// trace off and on, and how fast the trace's own thread writes the lines out.
#include <cstdio>
#include <string>
#include <thread>  // for std::chrono

#include "protocol/wire_trace.h"

namespace {

using Clock = std::chrono::steady_clock;

// A schedule write as it goes out: 99 bytes.
uint8_t frame[99];

double NanosecondsPerCall(int calls) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) TraceSent(frame, sizeof frame);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "trace_bench.txt";
  frame[0] = STX;
  frame[1] = 'D';
  frame[2] = '1';
  frame[3] = '3';
  for (size_t i = 4; i < sizeof frame; ++i) frame[i] = static_cast<uint8_t>(0x30 + i % 10);
  constexpr int Calls = static_cast<int>(WireTraceRingLines) - 1;  // room for all: every line is written
  std::printf("trace off: %.1f ns a call\n", NanosecondsPerCall(1000000));
  if (!StartWireTrace(path, 1u << 30)) {
    std::printf("cannot open %s\n", path.c_str());
    return 1;
  }
  const double on = NanosecondsPerCall(Calls);
  const auto start = Clock::now();
  StopWireTrace();  // waits until the writer has written everything queued
  const double drain = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("trace on:  %.1f ns a call for a 99-byte frame (queued only); %d lines written in %.3f s after the "
              "last call\n",
              on, Calls, drain);
  std::remove(path.c_str());
  return 0;
}
