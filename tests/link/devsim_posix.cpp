// The whole chain against the device simulator on a pty: worker, watchdog,
// ControllerLink, SerialPort and the POSIX back end, with a short tick.
#include <gtest/gtest.h>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "link/device_path.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "tests/link/fake_device.h"
#include "tests/link/link_records.h"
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
  RaiseFullRead();
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_SCHEDULE_READ + 5); }));
  EXPECT_EQ(notifier.Posts(), (Messages{UM_EXTINPUT_READ, UM_SCHEDULE_READ + 1, UM_SCHEDULE_READ + 2,
                                        UM_SCHEDULE_READ + 3, UM_SCHEDULE_READ + 4, UM_SCHEDULE_READ + 5}));
  EXPECT_EQ(device.Log(), (Log{"D2 s", "D2 1", "D2 2", "D2 3", "D2 4", "D2 5"}));
  for (int i = 0; i < ScheduleCount; ++i) EXPECT_TRUE(SameBytes(g_scheduleTable[i], device.Schedule(i))) << i;
  EXPECT_TRUE(SameBytes(g_externalInputBlock, device.ExternalInputs()));
  EXPECT_EQ(notifier.BoxesShown(), 0);
}

TEST_F(DevsimTest, FullWriteStoresOurRecordsAndEndsWithWriteDone) {
  for (int i = 0; i < ScheduleCount; ++i) g_scheduleTable[i] = MakeSchedule(20 + i);
  g_externalInputBlock = MakeExternalInputs(4);
  RaiseFullWrite();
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
  RaiseFullRead();
  ASSERT_TRUE(WaitUntil([&] { return notifier.BoxesShown() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * ResponseTimeoutTicks * 2));
  EXPECT_EQ(notifier.BoxesShown(), 1);
  EXPECT_EQ(device.Log(), (Log{"D2 s (fault silent)"}));
  EXPECT_TRUE(notifier.Posts().empty());
}

}  // namespace
}  // namespace link_test
