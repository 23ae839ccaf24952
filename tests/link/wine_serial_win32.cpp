// The Win32 back end on a real COM port. The device tests need the
// simulator on the port named by DIM_WINE_COM (scripts/wine_serial_test.sh
// maps COM1 onto its pty); without it they are skipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "link/serial_port.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "tests/link/fake_device.h"
#include "tests/link/link_records.h"

namespace link_test {
namespace {

using Messages = std::vector<unsigned>;

// Uses no fixture, so it runs without a simulator too. It relies on the machine having no COM200.
TEST(Win32Port, OpenOfAMissingComPortFailsAndLeavesItClosed) {
  SerialPort port;
  const PortSettings s{8, 0, 0, 0, "\\\\.\\COM200", 9600};
  EXPECT_EQ(port.Open(s, 0x11, 0x13), 0);
  EXPECT_FALSE(port.IsOpen());
  port.Close();
}

// Brings up the worker, the watchdog and a connected link for each test, all working on global
// state that TearDown has to put back.
class WineSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* com = std::getenv("DIM_WINE_COM");
    // atoi gives 0 for text that does not start with a number, so "COM1" skips just as an unset
    // variable does; "1" is the form to use. After a skip TearDown still runs, with no thread
    // started.
    if (com == nullptr || std::atoi(com) <= 0) GTEST_SKIP() << "no simulator on a COM port (DIM_WINE_COM)";
    SetAllUnset();
    ResetFrameState();
    SetProtocolTick(std::chrono::milliseconds(10));
    g_notifier = &notifier;
    g_appConfig.comPort = static_cast<uint8_t>(std::atoi(com));
    g_linkMaker = MakeControllerLink;
    ASSERT_TRUE(StartProtocolWorker());
    ASSERT_TRUE(StartResponseWatchdog());
    ASSERT_EQ(g_controllerLink->Connect(), 1) << "COM" << com << " does not open";
  }
  void TearDown() override {
    // The threads stop first, while the notifier they post to still exists; it is destroyed with
    // the fixture.
    ShutdownComms();
    SetProtocolTick(std::chrono::milliseconds(100));
    g_notifier = nullptr;
    ResetFrameState();
  }

  ThreadSafeNotifier notifier;
};

TEST_F(WineSerialTest, FullWriteThenFullReadBringBackWhatWasWritten) {
  ScheduleTable written;
  // Each schedule is made from a different number, 30 upwards, so that one stored in another's
  // place can be noticed.
  for (int i = 0; i < ScheduleCount; ++i) written[i] = g_scheduleTable[i] = MakeSchedule(30 + i);
  const ExternalInputBlock writtenInputs = g_externalInputBlock = MakeExternalInputs(11);
  RaiseBlockWrites();
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_WRITE_DONE); }));
  EXPECT_EQ(notifier.Posts(), (Messages{UM_WRITE_DONE}));

  // Wipes the held records, so the comparison below can succeed only with what the device sent
  // back.
  SetAllUnset();
  RaiseBlockReads();
  // Schedule 5 is the last to be read, so once its message is in, the whole list can be compared.
  ASSERT_TRUE(WaitUntil([&] { return notifier.Posted(UM_SCHEDULE_READ + 5); }));
  EXPECT_EQ(notifier.Posts(), (Messages{UM_WRITE_DONE, UM_EXTINPUT_READ, UM_SCHEDULE_READ + 1, UM_SCHEDULE_READ + 2,
                                        UM_SCHEDULE_READ + 3, UM_SCHEDULE_READ + 4, UM_SCHEDULE_READ + 5}));
  for (int i = 0; i < ScheduleCount; ++i) EXPECT_TRUE(SameBytes(g_scheduleTable[i], written[i])) << i;
  EXPECT_TRUE(SameBytes(g_externalInputBlock, writtenInputs));
  EXPECT_EQ(notifier.BoxesShown(), 0);
}

TEST_F(WineSerialTest, ReconnectAndStopLeaveThePortUsable) {
  for (int round = 0; round < 3; ++round) {
    // SetUp has already connected, so even round 0 is a reconnect.
    ASSERT_EQ(g_controllerLink->Connect(), 1) << round;
    Raise(PendingRequests.readVersion);
    // Posts add up over the rounds: round 0 waits for 1, round 2 for 3.
    ASSERT_TRUE(WaitUntil([&] { return notifier.Posts().size() == static_cast<size_t>(round + 1); }));
  }
  EXPECT_EQ(notifier.Posts(), (Messages{UM_VERSION_READ, UM_VERSION_READ, UM_VERSION_READ}));
}

}  // namespace
}  // namespace link_test
