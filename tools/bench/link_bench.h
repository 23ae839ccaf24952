// What the benchmarks share: a full read and a full write through the real
// link, worker and watchdog against the simulator, timed next to the line
// time of their bytes, and the frames and bytes they put on the line.
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>  // also std::chrono: <chrono> fails under the CP932 charset
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "protocol/seams.h"
#include "tools/devsim/device.h"

namespace link_bench {

using Clock = std::chrono::steady_clock;
using Frame = std::vector<uint8_t>;
constexpr int LineRate = 960;

class Notifier : public WindowNotifier {
 public:
  void Post(NotifyTarget, unsigned message, uintptr_t) override {
    std::lock_guard<std::mutex> lock(m_);
    posts_.push_back(message);
  }
  void ShowCommError() override {
    std::lock_guard<std::mutex> lock(m_);
    ++errors_;
  }
  bool Posted(unsigned message) {
    std::lock_guard<std::mutex> lock(m_);
    for (unsigned p : posts_) {
      if (p == message) return true;
    }
    return false;
  }
  int Errors() {
    std::lock_guard<std::mutex> lock(m_);
    return errors_;
  }

 private:
  std::mutex m_;
  std::vector<unsigned> posts_;
  int errors_ = 0;
};

class Recorder : public LinkPort {
 public:
  void Transmit(const uint8_t* bytes, uint32_t count) override { frames.emplace_back(bytes, bytes + count); }
  void Lock() override {}
  void Unlock() override {}
  std::vector<Frame> frames;
};

// The request frames of a full read or write, as the builders make them.
inline std::vector<Frame> Requests(bool write) {
  Recorder recorder;
  g_linkPort = &recorder;
  if (write) {
    SendWriteExternalInputs();
    for (int n = 1; n <= 5; ++n) SendWriteSchedule(n);
  } else {
    for (char s : {'s', '1', '2', '3', '4', '5'}) SendReadBlock(s);
  }
  g_linkPort = nullptr;
  ResetFrameState();
  return recorder.frames;
}

struct LineBytes {
  size_t sent = 0;      // requests; the simulator charges each its line time before it answers
  size_t answered = 0;  // answers; the simulator paces them at the line rate
};

// The requests, and what a device with the same (unset) contents answers.
inline LineBytes CountBytes(const std::vector<Frame>& requests) {
  devsim::SimulatedDevice scratch;
  LineBytes n;
  for (const Frame& f : requests) {
    n.sent += f.size();
    n.answered += scratch.Receive(f).size();
  }
  return n;
}

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline bool WaitFor(Notifier& notifier, unsigned message) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (!notifier.Posted(message)) {
    if (Clock::now() > end || notifier.Errors() > 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool Run(Notifier& notifier, std::function<void()> raise, unsigned done, const char* name, LineBytes bytes) {
  // Raised from a tool at rest, as by the user's button, not on the heels
  // of the start or of the read before.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = Clock::now();
  raise();
  if (!WaitFor(notifier, done)) {
    std::printf("%s: did not finish\n", name);
    return false;
  }
  const double took = Seconds(Clock::now() - start);
  const double line = static_cast<double>(bytes.sent + bytes.answered) / LineRate;
  std::printf("%-10s %6.3f s   line time at %d bytes/s, both ways paced: %6.3f s for %zu bytes (%zu out, %zu in)\n",
              name, took, LineRate, line, bytes.sent + bytes.answered, bytes.sent, bytes.answered);
  return true;
}

struct FullBytes {
  LineBytes read, write;
};

// Builds the frames through the protocol: before the link starts.
inline FullBytes CountFullReadAndWrite() { return {CountBytes(Requests(false)), CountBytes(Requests(true))}; }

// Both, with the link connected to a simulator paced at LineRate.
inline bool FullReadAndWrite(Notifier& notifier, const FullBytes& bytes) {
  std::printf("full read and write through the link, 100-ms cycle, simulator at %d bytes/s\n", LineRate);
  bool ok = Run(notifier, RaiseBlockReads, UM_SCHEDULE_READ + 5, "full read", bytes.read);
  ok = ok && Run(notifier, RaiseBlockWrites, UM_WRITE_DONE, "full write", bytes.write);
  return ok;
}

inline void PrintIdleThread(const char* name, long long wakeups, double cpu, int seconds, const char* note = "") {
  std::printf("  %-9s %6lld wake-ups (%5.1f/s)  %8.3f ms CPU (%.4f %% of a core)%s\n", name, wakeups,
              static_cast<double>(wakeups) / seconds, cpu * 1e3, cpu * 100 / seconds, note);
}

}  // namespace link_bench
