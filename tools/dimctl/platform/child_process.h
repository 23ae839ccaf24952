// A copy of dimctl serving one port of a many-port run, with its standard
// output on a pipe to the parent (child_process_posix.cpp, _win32.cpp).
// It never outlives the parent: the system ends it when the parent ends in
// any way (Linux: when the thread that started it ends, so Start and Wait
// belong on one thread; Windows: a job object that ends with the parent).
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace dimctl {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // args[0] is the program; false with a reason when it cannot start.
  bool Start(const std::vector<std::string>& args, std::string& error);
  // Blocks for output; false at its end.
  bool Read(std::string& chunk);
  // Its exit status: 130 when Ctrl+C (SIGINT) ended it, 3 for any other signal.
  int Wait();
  // Asks it to end as Ctrl+C would.
  void Stop();

 private:
  long long pid_ = -1;     // process id or handle
  long long output_ = -1;  // fd or handle of the pipe's read end
  std::atomic<bool> waited_{false};  // Stop may come from another thread
  int status_ = 3;
};

// The running dimctl's own path.
std::string SelfPath();
bool IsTerminal(std::FILE* stream);

}  // namespace dimctl
