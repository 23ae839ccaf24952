// What a single-port verb is doing, on stderr while it works: which port it
// opens, then on a terminal one line redrawn with the step it waits on and
// the seconds counting; elsewhere a plain line for each step.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tools/dimctl/files/labels.h"

namespace dimctl {

class LiveProgress {
 public:
  LiveProgress(std::string port, Lang lang, bool live);
  ~LiveProgress();  // clears the live line
  LiveProgress(const LiveProgress&) = delete;
  LiveProgress& operator=(const LiveProgress&) = delete;

  // A session step ("open", "version", "read D2 3 (3/6)"); any thread.
  void Step(const std::string& step);

 private:
  void Draw();  // under mutex_
  void Redraw();

  std::string port_;
  Lang lang_;
  bool live_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool drawn_ = false;
  std::string step_;
  std::chrono::steady_clock::time_point since_;
  std::thread redraw_;
};

}  // namespace dimctl
