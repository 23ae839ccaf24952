#include "tools/dimctl/device/session_events.h"

#include "link/controller_link.h"
#include "protocol/scheduler.h"

namespace dimctl {

std::string RequestName(const uint8_t* frame, uint32_t count) {
  if (count < 3) return "?";
  std::string name(reinterpret_cast<const char*>(frame + 1), 2);
  if ((name == "D1" || name == "D2") && count > 3) name += std::string(" ") + static_cast<char>(frame[3]);
  return name;
}

namespace {

std::string AnswerCode(WaitEnd how, char code1, char code2) {
  return how == WaitEnd::Ack ? "ACK" : how == WaitEnd::WriteError ? "!" : std::string{code1, code2};
}

}  // namespace

void SessionEvents::Post(NotifyTarget target, unsigned message, uintptr_t) {
  switch (target) {
    case NotifyTarget::MainWindow:
      if (message > UM_SCHEDULE_READ && message <= UM_SCHEDULE_READ + 5) {
        Push(Event{EventKind::BlockRead, static_cast<char>('0' + (message - UM_SCHEDULE_READ)), {}, {}});
      } else if (message == UM_EXTINPUT_READ) {
        Push(Event{EventKind::BlockRead, 's', {}, {}});
      } else if (message == UM_WRITE_DONE) {
        Push(Event{EventKind::WriteDone, 0, {}, {}});
      } else if (message == UM_WRITE_FAILED) {
        Push(Event{EventKind::WriteFailed, 0, {}, {}});
      }
      return;
    case NotifyTarget::DateTimeDialog:
      if (message == UM_DATETIME_READ) Push(Event{EventKind::ClockRead, 0, {}, {}});
      if (message == UM_CORRECTION_READ) Push(Event{EventKind::CorrectionRead, 0, {}, {}});
      return;
    case NotifyTarget::VersionDialog:
      if (message == UM_VERSION_READ) Push(Event{EventKind::VersionRead, 0, {}, {}});
      return;
  }
}

void SessionEvents::WaitEnded(WaitEnd how, char code1, char code2) {
  Push(Event{EventKind::WaitEnded, 0, {}, AnswerCode(how, code1, code2)});
}

void SessionEvents::ReadLost(const LostRead& lost) {
  if (lost.dropped)
    Push(Event{EventKind::BlockDropped, lost.selector, {}, {}});
  else
    Push(Event{EventKind::BlockLost, lost.selector, {}, AnswerCode(lost.how, lost.code1, lost.code2)});
}

void SessionEvents::Transmit(const uint8_t* bytes, uint32_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_ = RequestName(bytes, count);
  }
  if (!g_controllerLink) return;
  rxAtSent_ = g_controllerLink->RxWriteIndex();
  g_controllerLink->Transmit(bytes, count);
}

void SessionEvents::Lock() {
  if (g_controllerLink) g_controllerLink->Lock();
}

void SessionEvents::Unlock() {
  if (g_controllerLink) g_controllerLink->Unlock();
}

bool SessionEvents::Take(Event& event, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !events_.empty(); }))
    return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void SessionEvents::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

std::string SessionEvents::InFlight() {
  std::lock_guard<std::mutex> lock(mutex_);
  return inFlight_;
}

bool SessionEvents::HeardSinceSent() const {
  return g_controllerLink && g_controllerLink->RxWriteIndex() != rxAtSent_;
}

void SessionEvents::Push(Event event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Posted on the worker or reader thread before the next request goes out.
    event.request = inFlight_;
    if (event.block == 0 && event.request.size() == 4 && event.request[0] == 'D') event.block = event.request[3];
    events_.push_back(std::move(event));
  }
  ready_.notify_one();
}

}  // namespace dimctl
