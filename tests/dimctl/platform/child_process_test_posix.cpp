#include "tools/dimctl/platform/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dimctl {
namespace {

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
    std::string chunk;
    while (child.Read(chunk)) {
    }
    EXPECT_EQ(child.Wait(), c.status) << c.code;
  }
}

}  // namespace
}  // namespace dimctl
