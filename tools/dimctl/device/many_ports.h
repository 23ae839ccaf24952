// Many ports in one run: a child dimctl for each port, each with its own
// link and state (the protocol core is one link a process), a live line per
// port, the end table or JSON, and the worst status.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/dimctl/device/job.h"

namespace dimctl {

// The hidden option that makes a dimctl report to its parent: "@step TEXT"
// lines while it runs, then "@result JSON".
constexpr const char* ChildReportOption = "--child-report";
// With it, the records of the settings file the parent has loaded.
constexpr const char* ChildImageOption = "--child-image";

int RunManyPorts(Job job, std::vector<std::string> ports, const std::string& portsFile, bool json);
// The child's side: runs the job and reports.
int RunChild(const Job& job);

// Any run of child dimctl processes that report as a many-port child does:
// at most maxJobs at once, live lines on stderr, Ctrl+C passed on and no
// child started after it. The results in the runs' order; a child's
// "output" in its @result comes back in JobResult::output.
struct ChildRun {
  std::string label;              // the live line's name
  std::string port;
  std::vector<std::string> args;  // SelfPath() first
};
// ended is called as each child ends, one at a time; false starts no more.
using ChildEnded = std::function<bool(size_t index, const JobResult& result)>;
// lang: of the live lines and of the failures it makes itself.
std::vector<JobResult> RunChildren(const std::vector<ChildRun>& runs, size_t maxJobs, Lang lang,
                                   const ChildEnded& ended = nullptr);

void PrintJson(const std::vector<Job>& jobs, const std::vector<JobResult>& results);

}  // namespace dimctl
