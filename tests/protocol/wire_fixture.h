// Test doubles for the link and the windows, and a fixture that puts them in
// place with the frame state and the shared records back at their start.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/seams.h"
#include "settings/records.h"

namespace wire_fixture {

using ByteVec = std::vector<uint8_t>;

// Whether some thread holds TimeoutLock; asked from a helper thread, since
// try_lock on a mutex the caller owns is undefined.
inline bool TimeoutLockHeld() {
  bool held = true;
  std::thread probe([&] {
    for (int i = 0; i < 3 && held; ++i) {
      if (TimeoutLock.try_lock()) {
        TimeoutLock.unlock();
        held = false;
      }
    }
  });
  probe.join();
  return held;
}

class RecordingLink : public LinkPort {
 public:
  void Transmit(const uint8_t* bytes, uint32_t count) override {
    frames.emplace_back(bytes, bytes + count);
    depthAtTransmit = depth;
    stateAtTransmit = LinkState;
    if (!TimeoutLockHeld()) {
      std::lock_guard<std::mutex> timeout(TimeoutLock);
      ticksAtTransmit = ResponseTicks;
    }
  }
  void Lock() override {
    if (checkLockOrder && TimeoutLockHeld()) lockedUnderTimeoutLock = true;
    mutex_.lock();
    ++depth;
    ++locks;
  }
  void Unlock() override {
    --depth;
    mutex_.unlock();
  }

  std::vector<ByteVec> frames;
  std::atomic<int> depth{0};
  int locks = 0;
  int depthAtTransmit = -1;
  uint8_t stateAtTransmit = 0;
  int32_t ticksAtTransmit = 99;
  bool checkLockOrder = false;
  bool lockedUnderTimeoutLock = false;

 private:
  std::recursive_mutex mutex_;
};

class RecordingNotifier : public WindowNotifier {
 public:
  void Post(NotifyTarget target, unsigned message, uintptr_t wParam) override {
    posts.emplace_back(target, message);
    params.push_back(wParam);
  }
  void ShowCommError() override { ++commErrors; }
  // "ACK", "!" or the frame's code, with the number of posts made before it.
  void WaitEnded(WaitEnd how, char code1, char code2) override {
    ended.emplace_back(how == WaitEnd::Ack ? "ACK" : how == WaitEnd::WriteError ? "!" : std::string{code1, code2},
                       posts.size());
  }

  std::vector<std::pair<NotifyTarget, unsigned>> posts;
  std::vector<std::pair<std::string, size_t>> ended;
  std::vector<uintptr_t> params;
  int commErrors = 0;
};

using Post = std::pair<NotifyTarget, unsigned>;

// STX, text, ETX and the block check in nibble form.
inline ByteVec MakeFrame(const ByteVec& body) {
  ByteVec f{STX};
  f.insert(f.end(), body.begin(), body.end());
  f.push_back(ETX);
  uint8_t x = 0;
  for (size_t i = 1; i < f.size(); ++i) x ^= f[i];
  f.push_back(static_cast<uint8_t>(0x30 + (x >> 4)));
  f.push_back(static_cast<uint8_t>(0x30 + (x & 0x0F)));
  return f;
}

inline ByteVec MakeFrame(const std::string& text) { return MakeFrame(ByteVec(text.begin(), text.end())); }

// A frame's last two bytes rewritten to its right block check.
inline void FixBlockCheck(ByteVec& f) {
  uint8_t x = 0;
  for (size_t i = 1; i + 2 < f.size(); ++i) x ^= f[i];
  f[f.size() - 2] = static_cast<uint8_t>(0x30 + (x >> 4));
  f[f.size() - 1] = static_cast<uint8_t>(0x30 + (x & 0x0F));
}

inline FrameBuffer ToBuffer(const ByteVec& bytes) {
  FrameBuffer f{};
  const size_t n = bytes.size() < sizeof f.data ? bytes.size() : sizeof f.data;
  if (n) std::memcpy(f.data, bytes.data(), n);
  f.length = static_cast<uint16_t>(n);
  return f;
}

// The frame state and every record the protocol shares, back at their start.
inline void ResetSharedRecords() {
  ResetFrameState();
  for (ScheduleBlock& b : g_scheduleTable.blocks) SetUnset(b);
  SetUnset(g_externalInputBlock);
  ClockToSet = {};
  ClockRead = {};
  ClockCorrection = 0;
  std::memset(DeviceVersion, 0, sizeof DeviceVersion);
}

class WireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_linkPort = &link;
    g_notifier = &notifier;
    ResetSharedRecords();
    link.locks = 0;
  }
  void TearDown() override {
    EXPECT_EQ(link.depth, 0) << "LinkLock left held";
    ResetFrameState();
    g_linkPort = nullptr;
    g_notifier = nullptr;
  }

  // As the link's receive operation does: one chunk under LinkLock.
  void Feed(const ByteVec& bytes) {
    LinkLockGuard lock;
    for (uint8_t b : bytes) OnFrameByte(b);
  }

  int32_t Ticks() {
    std::lock_guard<std::mutex> timeout(TimeoutLock);
    return ResponseTicks;
  }

  // The wait as EndFrameAndSend leaves it, without sending anything.
  void OpenWait() {
    {
      LinkLockGuard lock;
      LinkState |= Awaiting;
    }
    std::lock_guard<std::mutex> timeout(TimeoutLock);
    ResponseTicks = 0;
  }

  const ByteVec& LastSent() { return link.frames.back(); }

  // Delivers an answer as the link and the worker do: assembled, taken,
  // dispatched.
  void Answer(const ByteVec& frame) {
    Feed(frame);
    FrameBuffer copy{};
    ASSERT_TRUE(TakeFrame(copy));
    DispatchFrame(copy);
  }

  // What the device sends back for a block write: the same bytes as "D3".
  static ByteVec ReadAnswerFor(ByteVec written) {
    written[2] = '3';
    FixBlockCheck(written);
    return written;
  }

  RecordingLink link;
  RecordingNotifier notifier;
};

}  // namespace wire_fixture
