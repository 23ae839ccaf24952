#include "app/start_comms.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
