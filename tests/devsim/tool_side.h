// The tool's side of the wire for the simulator's tests: its own request
// builders send into a capturing link, and its own receive assembler and
// DispatchFrame judge what the device answers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/seams.h"
#include "protocol/wire_fixture.h"
#include "settings/records.h"
#include "tools/devsim/device.h"

namespace devsim_test {

using Bytes_ = wire_fixture::ByteVec;

class CaptureLink : public LinkPort {
 public:
  void Transmit(const uint8_t* bytes, uint32_t count) override { frames.emplace_back(bytes, bytes + count); }
  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }
  std::vector<Bytes_> frames;

 private:
  std::recursive_mutex mutex_;
};

class CaptureNotifier : public WindowNotifier {
 public:
  void Post(NotifyTarget, unsigned message, uintptr_t = 0) override { posts.push_back(message); }
  void ShowCommError() override {}
  std::vector<unsigned> posts;
};

// Frames built by hand, shared with the protocol tests.
using wire_fixture::FixBlockCheck;
using wire_fixture::MakeFrame;
using wire_fixture::ToBuffer;

inline bool SameBlock(const ScheduleBlock& a, const ScheduleBlock& b) { return SameBytes(a, b); }

class ToolSide : public ::testing::Test {
 protected:
  void SetUp() override {
    g_linkPort = &link;
    g_notifier = &notifier;
    wire_fixture::ResetSharedRecords();
    device.SetClockRunning(false);
  }
  void TearDown() override {
    ResetFrameState();
    g_linkPort = nullptr;
    g_notifier = nullptr;
  }

  // What the tool's builder puts on the wire.
  template <typename Builder>
  Bytes_ Sent(Builder build) {
    link.frames.clear();
    build();
    EXPECT_EQ(link.frames.size(), 1u);
    return link.frames.empty() ? Bytes_{} : link.frames.back();
  }

  // The device's answer to what the builder sends.
  template <typename Builder>
  Bytes_ Ask(Builder build) {
    return device.Receive(Sent(build));
  }

  // As the tool's reader and worker take an answer in: every byte through
  // the assembler, then each ready frame through DispatchFrame. Returns how
  // many frames were taken.
  int ToolReceives(const Bytes_& answer) {
    int taken = 0;
    {
      LinkLockGuard lock;
      for (uint8_t b : answer) OnFrameByte(b);
    }
    FrameBuffer copy;
    while (TakeFrame(copy)) {
      ++taken;
      lastTaken = copy;
      DispatchFrame(copy);
    }
    return taken;
  }

  CaptureLink link;
  CaptureNotifier notifier;
  devsim::SimulatedDevice device;
  FrameBuffer lastTaken{};
};

// A schedule with every kind of step: levels, 0 %, off, linked, two colour
// slots, and unset steps.
inline ScheduleBlock SampleSchedule() {
  ScheduleBlock b;
  SetUnset(b);
  b.period = {0x04, 0x01, 0x09, 0x30};
  const ScheduleStep steps[] = {
      {0x06, 0x00, StepMarker, 100, 50, ColourSlot1},
      {0x12, 0x30, StepMarker, DimOff, DimLinked, ColourSlot2},
      {0x18, 0x45, StepMarker, 37, DimOff, ColourSlot1},
      {0x23, 0x59, StepMarker, 1, 99, ColourSlot2},
  };
  for (size_t i = 0; i < std::size(steps); ++i) b.steps[i] = steps[i];
  return b;
}

inline ExternalInputBlock SampleExternalInputs() {
  ExternalInputBlock e;
  SetUnset(e);
  e.contactOnLevel = 80;
  e.contactOffLevel = DimNoSetting;
  e.changeThreshold = 5;
  e.dimmingBands[0] = {0x06, 0x00, 0x18, 0x00};
  e.dimmingBands[1] = {0x19, 0x15, 0x23, 0x45};
  e.contactBands[0] = {0x00, 0x00, 0x05, 0x59};
  e.contactBands[1] = {0x20, 0x00, 0x21, 0x30};
  return e;
}

}  // namespace devsim_test
