// The protocol's notifications as events of a dimctl session: where the
// setting tool shows a window or a box, dimctl queues an event and its
// session thread takes it. The same object stands between the protocol and
// the link, so each event carries the request that was in flight ("D2 3").
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "protocol/seams.h"

namespace dimctl {

enum class EventKind {
  BlockRead,     // block arrived, checked and stored
  BlockDropped,  // a "D3" answer failed its DataSum, its domain or its selector
  BlockLost,     // its wait ended by something that is not its block, and it never came
  WriteDone,     // the ACK to the last write of a full write
  WriteFailed,   // the write-error byte
  ClockRead,
  CorrectionRead,
  VersionRead,
  CommError,     // the watchdog's time-out
  WaitEnded,     // an answer ended the wait, after what it posted (if anything)
};

struct Event {
  EventKind kind;
  char block = 0;       // BlockRead/BlockDropped/BlockLost: '1'-'5' or 's'
  std::string request;  // the request in flight when it was posted
  // WaitEnded, BlockLost: "ACK", "!" (the write-error byte) or the answer's
  // code ("V2").
  std::string answer;
};

// "D2 3", "D1 s", "T1": the request a frame carries.
std::string RequestName(const uint8_t* frame, uint32_t count);

class SessionEvents : public WindowNotifier, public LinkPort {
 public:

  void Post(NotifyTarget target, unsigned message, uintptr_t wParam = 0) override;
  // Never blocks: the watchdog goes on counting, as after a closed box.
  void ShowCommError() override { Push(Event{EventKind::CommError, 0, {}, {}}); }
  void WaitEnded(WaitEnd how, char code1, char code2) override;
  void ReadLost(const LostRead& lost) override;

  // Forwarded to g_controllerLink (SetLinkFront).
  void Transmit(const uint8_t* bytes, uint32_t count) override;
  void Lock() override;
  void Unlock() override;

  // The oldest event, waiting at most timeoutMs; false when there is none.
  bool Take(Event& event, int timeoutMs);
  void Clear();
  // The last frame's request.
  std::string InFlight();
  // Whether the line has carried any byte since the last frame went out.
  bool HeardSinceSent() const;

 private:
  void Push(Event event);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Event> events_;
  std::string inFlight_;
  std::atomic<uint16_t> rxAtSent_{0};
};

}  // namespace dimctl
