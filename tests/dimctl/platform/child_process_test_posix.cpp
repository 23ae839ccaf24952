// The many-port runner's one wait on all its children: it ends when a child
// has written or ended, for that child alone; and the open files it may hold.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "tools/dimctl/platform/child_process.h"

namespace {

using dimctl::ChildProcess;

TEST(ChildProcess, TheWaitOnAllChildrenEndsWithTheOneThatEnded) {
  ChildProcess stays, ends;
  std::string error;
  ASSERT_TRUE(stays.Start({"/bin/sleep", "60"}, error)) << error;
  ASSERT_TRUE(ends.Start({"/bin/sh", "-c", "printf 'one\\n'; exit 3"}, error)) << error;
  const std::vector<ChildProcess*> both = {&stays, &ends};
  // No time-out: the wait ends by the child's output and its end alone.
  auto waited = std::async(std::launch::async, [&] {
    std::string out;
    for (;;) {
      const std::vector<size_t> ready = dimctl::WaitForChildren(both, -1, false);
      for (size_t k : ready)
        if (k != 1) return std::string("woken for the child that runs on");
      if (!ready.empty() && !ends.TakeOutput(out)) return out;
    }
  });
  const bool ended = waited.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  stays.Stop();
  if (!ended) ends.Stop();  // its pipe ends, and with it the wait
  ASSERT_TRUE(ended) << "the wait went on after a child had ended";
  EXPECT_EQ(waited.get(), "one\n");
  EXPECT_EQ(ends.Wait(), 3);
  EXPECT_EQ(stays.Wait(), 3) << "ended by its signal";
  std::string rest;
  EXPECT_FALSE(ends.TakeOutput(rest));
  EXPECT_EQ(rest, "");
}

// A thousand children hold a thousand pipes: the soft limit of open files
// (1024 by default) is raised to the hard one, with room kept beside them.
TEST(ChildProcess, MaxChildrenRaisesTheOpenFilesToTheHardLimit) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max < 256) GTEST_SKIP() << "a hard limit of " << before.rlim_max << " open files";
  rlimit low = before;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const size_t allowed = dimctl::MaxChildren();
  rlimit after{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
  if (before.rlim_max == RLIM_INFINITY) {
    EXPECT_EQ(allowed, SIZE_MAX);
  } else {
    EXPECT_GT(allowed, 64u);
    EXPECT_LT(allowed, static_cast<size_t>(before.rlim_max));
  }
}

// A child's end as the many-port runner counts it: its own status, 130 for
// a Ctrl+C that ended it before its handler was in place, 3 for any other
// signal.
TEST(ChildProcess, ExitStatusOrWhatTheSignalMeans) {
  struct Case {
    const char* code;
    int status;
  } cases[] = {
      {"raise SystemExit(2)", 2},
      {"signal.signal(signal.SIGINT, signal.SIG_DFL); os.kill(os.getpid(), signal.SIGINT)", 130},
      {"os.kill(os.getpid(), signal.SIGTERM)", 3},
      {"os.kill(os.getpid(), signal.SIGKILL)", 3},
  };
  for (const Case& c : cases) {
    ChildProcess child;
    std::string error;
    const std::vector<std::string> args = {"/usr/bin/python3", "-c", std::string("import os, signal\n") + c.code};
    ASSERT_TRUE(child.Start(args, error)) << error;
    EXPECT_EQ(child.Wait(), c.status) << c.code;
  }
}

}  // namespace
