#include "app/start_comms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A second watchdog cannot be started while one runs: that stands in for a
// thread the platform refuses.
TEST(StartComms, AWatchdogThatCannotStartLeavesNothingRunning) {
  ASSERT_TRUE(StartResponseWatchdog());
  EXPECT_FALSE(StartComms());
  EXPECT_EQ(g_controllerLink, nullptr) << "the worker was stopped and its link destroyed";
  EXPECT_TRUE(StartComms()) << "neither thread is left over";
  ShutdownComms();
}

TEST(StartCommsDeathTest, ThenTheProcessEndsWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StartResponseWatchdog();
        if (!StartComms()) std::exit(0);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
}

// A main window that could not be created returns at once without having
// stopped anything; threads still running at exit would abort the process.
TEST(RunDialogsDeathTest, AMainWindowThatNeverOpenedStillEndsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!StartComms()) std::exit(5);
        std::exit(RunDialogs([] {}, [] {}));
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(RunDialogs, AMainWindowThatStoppedTheMachineryLeavesNothingToStop) {
  ASSERT_TRUE(StartComms());
  std::vector<std::string> order;
  EXPECT_EQ(RunDialogs([&] { order.push_back("startup"); },
                       [&] {
                         order.push_back("main window");
                         ShutdownComms();
                       }),
            1);
  EXPECT_EQ(order, (std::vector<std::string>{"startup", "main window"}));
  EXPECT_EQ(g_controllerLink, nullptr);
  EXPECT_TRUE(StartComms()) << "the second stop left nothing behind";
  ShutdownComms();
}

}  // namespace
