// The whole chain against the device simulator on a pty: worker, watchdog,
// ControllerLink, SerialPort and the POSIX back end, with a short tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "link/device_path.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "protocol/wire_trace.h"
#include "tests/link/fake_device.h"
#include "tests/link/link_records.h"
#include "tests/protocol/wire_fixture.h"
#include "tests/settings/accepted_records.h"
#include "tests/settings/temp_dir.h"
#include "tools/devsim/device.h"
#include "tools/devsim/line.h"

namespace link_test {
namespace {

using Messages = std::vector<unsigned>;
using Log = std::vector<std::string>;

class DevsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllUnset();
    ResetFrameState();
    SetProtocolTick(std::chrono::milliseconds(5));
    g_notifier = &notifier;
    std::string error;
    ASSERT_TRUE(line.Start(devsim::LineConfig{}, error)) << error;
    SetDevicePathForPort(1, line.Path().c_str());
    g_appConfig.comPort = 1;
    g_linkMaker = MakeControllerLink;
    ASSERT_TRUE(StartProtocolWorker());
    ASSERT_TRUE(StartResponseWatchdog());
    ASSERT_EQ(g_controllerLink->Connect(), 1);
  }
  void TearDown() override {
    ShutdownComms();
    line.Stop();
    SetDevicePathForPort(1, nullptr);
    SetProtocolTick(std::chrono::milliseconds(100));
    g_notifier = nullptr;
    ClearAllRequests();
    PendingRequests.readCorrection = false;
    PendingRequests.setCorrection = false;
    ResetFrameState();
  }

  devsim::SimulatedDevice device;
  devsim::SerialLine line{device};
  ThreadSafeNotifier notifier;
};

TEST_F(DevsimTest, FullReadBringsEveryRecordOverInOrder) {
  for (int i = 0; i < ScheduleCount; ++i) device.SetSchedule(i, MakeSchedule(i + 1));
  device.SetExternalInputs(MakeExternalInputs(7));
  RaiseBlockReads();
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_SCHEDULE_READ + 5); }));
  EXPECT_EQ(notifier.Posts(), (Messages{UM_EXTINPUT_READ, UM_SCHEDULE_READ + 1, UM_SCHEDULE_READ + 2,
                                        UM_SCHEDULE_READ + 3, UM_SCHEDULE_READ + 4, UM_SCHEDULE_READ + 5}));
  EXPECT_EQ(device.Log(), (Log{"D2 s", "D2 1", "D2 2", "D2 3", "D2 4", "D2 5"}));
  for (int i = 0; i < ScheduleCount; ++i) EXPECT_TRUE(SameBytes(g_scheduleTable[i], device.Schedule(i))) << i;
  EXPECT_TRUE(SameBytes(g_externalInputBlock, device.ExternalInputs()));
  EXPECT_EQ(notifier.BoxesShown(), 0);
}

// A device loaded with what the device gives back as 101/102/unset, parts
// that are off with bytes behind them, and short-load mixes: the full read
// stores all six answers as decoded, with no box.
TEST_F(DevsimTest, FullReadOfEveryAcceptedRecordStoresEveryAnswer) {
  size_t posts = 0;
  for (const AcceptedCase& c : AcceptedCases()) {
    SCOPED_TRACE(c.name);
    // Byte for byte: a file load would store it as a write leaves it, and
    // then the codes of a step whose colour is unset would no longer come.
    device.LoadImage(reinterpret_cast<const uint8_t*>(&c.device));
    SetAllUnset();
    RaiseBlockReads();
    ASSERT_TRUE(WaitUntil([&] { return notifier.Posts().size() >= posts + 6; }));
    const Messages all = notifier.Posts();
    const Messages got(all.begin() + static_cast<std::ptrdiff_t>(posts), all.end());
    posts += 6;
    EXPECT_EQ(got, (Messages{UM_EXTINPUT_READ, UM_SCHEDULE_READ + 1, UM_SCHEDULE_READ + 2, UM_SCHEDULE_READ + 3,
                             UM_SCHEDULE_READ + 4, UM_SCHEDULE_READ + 5}));
    for (int i = 0; i < ScheduleCount; ++i) EXPECT_TRUE(SameBytes(g_scheduleTable[i], c.held.schedules[i])) << i;
    EXPECT_TRUE(SameBytes(g_externalInputBlock, c.held.inputs));
  }
  EXPECT_EQ(notifier.BoxesShown(), 0);
}

TEST_F(DevsimTest, FullWriteStoresOurRecordsAndEndsWithWriteDone) {
  for (int i = 0; i < ScheduleCount; ++i) g_scheduleTable[i] = MakeSchedule(20 + i);
  g_externalInputBlock = MakeExternalInputs(4);
  RaiseBlockWrites();
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_WRITE_DONE); }));
  EXPECT_EQ(notifier.Posts(), (Messages{UM_WRITE_DONE}));
  EXPECT_EQ(device.Log(), (Log{"D1 s ok", "D1 1 ok", "D1 2 ok", "D1 3 ok", "D1 4 ok", "D1 5 ok"}));
  for (int i = 0; i < ScheduleCount; ++i) EXPECT_TRUE(SameBytes(device.Schedule(i), g_scheduleTable[i])) << i;
  EXPECT_TRUE(SameBytes(device.ExternalInputs(), g_externalInputBlock));
  EXPECT_EQ(notifier.BoxesShown(), 0);
}

TEST_F(DevsimTest, SilentDeviceEndsTheReadInOneCommunicationError) {
  devsim::DeviceOptions options;
  options.fault = devsim::Fault::Silent;
  device.SetOptions(options);
  RaiseBlockReads();
  ASSERT_TRUE(WaitUntil([&] { return notifier.BoxesShown() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * ResponseTimeoutTicks * 2));
  EXPECT_EQ(notifier.BoxesShown(), 1);
  EXPECT_EQ(device.Log(), (Log{"D2 s (fault silent)"}));
  // Only the time-out itself, which ends the read: no block is reported.
  EXPECT_EQ(notifier.Posts(), (Messages{UM_WAIT_TIMED_OUT}));
}

}  // namespace
}  // namespace link_test

namespace link_test {
namespace {

// The trace's lines without their time, after checking its form.
std::vector<std::string> TraceLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    lines.push_back(line.size() > 24 ? line.substr(24) : line);
  }
  return lines;
}

std::vector<std::string> Labels(const std::vector<std::string>& lines) {
  std::vector<std::string> labels;
  for (const std::string& line : lines) labels.push_back(line.substr(0, line.find(" |")));
  return labels;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (uint8_t x : bytes) {
    std::snprintf(b, sizeof b, " %02X", x);
    out += b;
  }
  return out;
}

class TracedDevsimTest : public DevsimTest {
 protected:
  void SetUp() override {
    DevsimTest::SetUp();
    ASSERT_TRUE(StartWireTrace(trace));
  }
  void TearDown() override {
    StopWireTrace();
    DevsimTest::TearDown();
  }
  TempDir dir;
  std::string trace = dir.File("wire.txt");
};

TEST_F(TracedDevsimTest, AReadAndAWriteTraceEveryFrameWithItsBytesAndLabel) {
  for (int i = 0; i < ScheduleCount; ++i) device.SetSchedule(i, MakeSchedule(i + 1));
  device.SetExternalInputs(MakeExternalInputs(7));
  RaiseBlockReads();
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_SCHEDULE_READ + 5); }));
  RaiseBlockWrites();
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_WRITE_DONE); }));
  StopWireTrace();

  std::vector<std::string> expected{"-- trace started"};
  for (char s : {'s', '1', '2', '3', '4', '5'}) {
    expected.push_back(std::string("tx D2 ") + s + " read");
    expected.push_back(std::string("rx D3 ") + s + " answer, DataSum ok");
  }
  for (char s : {'s', '1', '2', '3', '4', '5'}) {
    expected.push_back(std::string("tx D1 ") + s + " write");
    expected.push_back("rx ACK");
  }
  const std::vector<std::string> lines = TraceLines(trace);
  EXPECT_EQ(Labels(lines), expected);
  ASSERT_EQ(lines.size(), expected.size());
  const std::vector<uint8_t> request = wire_fixture::MakeFrame("D2s");
  EXPECT_EQ(lines[1], "tx D2 s read |" + Hex(request));
  EXPECT_EQ(lines.back(), "rx ACK | 06");
  // An answer carries its whole frame, as the device sent it.
  devsim::SimulatedDevice same;
  same.SetExternalInputs(MakeExternalInputs(7));
  EXPECT_EQ(lines[2], "rx D3 s answer, DataSum ok |" + Hex(same.Receive(request)));
}

TEST_F(TracedDevsimTest, FaultsShowAsDroppedFramesAndTimeOuts) {
  struct Case {
    devsim::Fault fault;
    const char* key;
    bool write;
    bool timesOut;     // no answer the tool takes: the time-out ends the transfer
    const char* line;  // a line the trace must hold, without its bytes
  } cases[] = {
      {devsim::Fault::BadDataSum, "D21", false, false, "rx D3 1 answer, DataSum bad, dropped"},
      {devsim::Fault::BadCheck, "D2s", false, true, "rx dropped: bad block check"},
      {devsim::Fault::Overlong, "D2s", false, true, "rx dropped: longer than 128 bytes"},
      {devsim::Fault::Silent, "D2s", false, true, "-- time-out: no answer within 200 ticks"},
      {devsim::Fault::Nak, "D1s", true, true, "rx NAK"},
      {devsim::Fault::WriteError, "D11", true, false, "rx write error"},
  };
  for (const Case& c : cases) {
    StopWireTrace();
    std::remove(trace.c_str());
    ASSERT_TRUE(StartWireTrace(trace));
    devsim::DeviceOptions options;
    options.fault = c.fault;
    options.faultKey = c.key;
    device.SetOptions(options);
    const int boxes = notifier.BoxesShown();
    if (c.write) {
      RaiseBlockWrites();
    } else {
      RaiseBlockReads();
    }
    // Done when every request is served and no answer is awaited, and after
    // a time-out once its box is up: the watchdog clears the requests first
    // and only then traces the time-out and shows the box.
    ASSERT_TRUE(WaitUntil([&] {
      return !AnyRaised() && !IsAwaiting() && (!c.timesOut || notifier.BoxesShown() > boxes);
    }));
    StopWireTrace();
    const std::vector<std::string> labels = Labels(TraceLines(trace));
    EXPECT_NE(std::find(labels.begin(), labels.end(), c.line), labels.end()) << c.line;
    if (!c.timesOut) {
      EXPECT_EQ(notifier.BoxesShown(), boxes) << c.line;
    }
  }
}

}  // namespace
}  // namespace link_test
