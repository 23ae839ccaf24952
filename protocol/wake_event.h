// What the protocol threads sleep on. While nothing is raised and no answer
// is awaited they block here instead of coming round every 100 ms; a raised
// request, a frame that has arrived, an opened wait or a stop signals them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>  // for std::chrono: <chrono> fails to build with the CP932 execution charset

class WakeEvent {
 public:
  // Read before looking whether there is work; Wait(seen) then returns on
  // any signal since, so a signal between the look and the wait is not lost.
  uint64_t Count();
  void Signal();
  // Blocks until a signal after seen was read.
  void Wait(uint64_t seen);
  // Sleeps for d; only a stop (running lowered, then Signal) cuts it short,
  // so a raised request never makes a cycle shorter.
  void Pause(std::chrono::milliseconds d, const std::atomic<bool>& running);

 private:
  std::mutex lock_;  // a leaf: nothing else is taken while it is held
  std::condition_variable changed_;
  uint64_t count_ = 0;
};

extern WakeEvent WorkerWake;    // raised requests, a frame ready, the worker's stop
extern WakeEvent WatchdogWake;  // a wait opened, the watchdog's stop
