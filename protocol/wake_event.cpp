/*
 * A counter under a mutex turns signals into state, so a waiter compares numbers and cannot miss
 * one.
 */
#include "protocol/wake_event.h"

WakeEvent WorkerWake;
WakeEvent WatchdogWake;

uint64_t WakeEvent::Count() {
  std::lock_guard<std::mutex> lock(lock_);
  return count_;
}

void WakeEvent::Signal() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    ++count_;
  }
  // All, because Wait and Pause sleep on the same condition with different predicates.
  changed_.notify_all();
}

void WakeEvent::Wait(uint64_t seen) {
  std::unique_lock<std::mutex> lock(lock_);
  // If seen is 7 and a signal has already made it 8, this returns at once.
  changed_.wait(lock, [&] { return count_ != seen; });
}

void WakeEvent::Pause(std::chrono::milliseconds d, const std::atomic<bool>& running) {
  const auto end = std::chrono::steady_clock::now() + d;
  std::unique_lock<std::mutex> lock(lock_);
  // steady_clock: a cycle is never shorter than d, whatever the wall clock does.
  changed_.wait_until(lock, end, [&] { return !running.load(); });
}
