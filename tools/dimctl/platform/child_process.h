// A copy of dimctl serving one port of a many-port run, with its standard
// output on a pipe to the parent (child_process_posix.cpp, _win32.cpp), and
// the one wait of the parent on all of them. It never outlives the parent:
// the system ends it when the parent ends in any way (Linux: when the thread
// that started it ends, so Start and Wait belong on one thread; Windows: a
// job object that ends with the parent).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <memory>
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
  // Adds what it has written so far to chunk, without waiting; false once
  // its output has ended and all of it is taken.
  bool TakeOutput(std::string& chunk);
  // Its exit status: 130 when Ctrl+C (SIGINT) ended it, 3 for any other signal.
  int Wait();
  // Asks it to end as Ctrl+C would.
  void Stop();

  struct Output;  // Windows: what a thread of its own has read from the pipe

 private:
  friend std::vector<size_t> WaitForChildren(const std::vector<ChildProcess*>& children, int timeoutMs,
                                             bool interrupts);

  long long pid_ = -1;     // process id or handle
  long long output_ = -1;  // fd or handle of the pipe's read end
  std::shared_ptr<Output> read_;
  std::atomic<bool> waited_{false};  // Stop may come from another thread
  int status_ = 3;
};

// Blocks until one of children has output to take or its output has ended,
// an interrupt comes (with interrupts), or timeoutMs pass (-1: no bound);
// the indices of those to take output from. None on a time-out or an
// interrupt, and at once when an interrupt has come already.
std::vector<size_t> WaitForChildren(const std::vector<ChildProcess*>& children, int timeoutMs, bool interrupts);

// How many children may run at once as far as the system goes: each holds
// its pipe open in this process. POSIX raises the soft limit of open files
// to the hard one first and keeps some for the run's own files; Windows
// bounds handles by memory alone.
size_t MaxChildren();

// The running dimctl's own path.
std::string SelfPath();
bool IsTerminal(std::FILE* stream);

}  // namespace dimctl
