// The windows as the protocol threads see them, for tests that play the
// main window's message loop: posts queue for the test's thread, which hands
// them to the window; the communication box is counted and closed at once
// (the watchdog counts no ticks meanwhile anyway).
#pragma once

#include <deque>
#include <mutex>

#include "protocol/seams.h"

class QueueNotifier : public WindowNotifier {
 public:
  struct Message {
    NotifyTarget target;
    unsigned message;
    uintptr_t wParam;
  };
  void Post(NotifyTarget target, unsigned message, uintptr_t wParam) override {
    std::lock_guard<std::mutex> lock(m_);
    queue_.push_back({target, message, wParam});
  }
  void ShowCommError() override {
    std::lock_guard<std::mutex> lock(m_);
    ++commErrors_;
  }
  std::deque<Message> Take() {
    std::lock_guard<std::mutex> lock(m_);
    std::deque<Message> taken;
    taken.swap(queue_);
    return taken;
  }
  int CommErrors() {
    std::lock_guard<std::mutex> lock(m_);
    return commErrors_;
  }
  void ResetCommErrors() {
    std::lock_guard<std::mutex> lock(m_);
    commErrors_ = 0;
  }

 private:
  std::mutex m_;
  std::deque<Message> queue_;
  int commErrors_ = 0;
};
