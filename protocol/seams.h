// The narrow places where the protocol meets the world: the serial link and
// the windows. The real ones are the ControllerLink and the Win32 windows;
// tests put their own in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The link as the protocol sees it: the transmit gate and LinkLock.
class LinkPort {
 public:
  virtual ~LinkPort() = default;
  virtual void Transmit(const uint8_t* bytes, uint32_t count) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// Window messages posted by the protocol threads (both parameters 0).
constexpr unsigned UM_SCHEDULE_READ = 1024;  // + schedule number 1-5
constexpr unsigned UM_DATETIME_READ = 1025;
constexpr unsigned UM_CORRECTION_READ = 1026;
constexpr unsigned UM_VERSION_READ = 1025;
constexpr unsigned UM_EXTINPUT_READ = 1034;
constexpr unsigned UM_WRITE_DONE = 1035;
constexpr unsigned UM_WRITE_FAILED = 1036;
// A block read that stored nothing (WindowNotifier::ReadLost). wParam the
// selector byte ('1'-'5', 's'), or 0 when the answer named none. The main
// window needs it to tell a full read that failed in part from one that
// completed.
constexpr unsigned UM_READ_DROPPED = 1037;
// The watchdog ended a wait that saw no answer; its communication box
// follows. Whatever was still to come of a full read or write will not.
constexpr unsigned UM_WAIT_TIMED_OUT = 1038;

enum class NotifyTarget { MainWindow, DateTimeDialog, VersionDialog };

// What ended a wait for an answer: a single byte, or an answer frame the
// protocol recognises (its two-letter code goes with it).
enum class WaitEnd { Ack, WriteError, Frame };

// A block read that stored nothing. dropped: its "D3" answer came and was
// dropped (DataSum, selector, a field out of its domain, too short);
// otherwise its wait ended by how (with the answer's code for a frame).
struct LostRead {
  char selector;  // '1'-'5', 's'; 0 when the answer named no block
  bool dropped;
  WaitEnd how;
  char code1, code2;
};

// The windows as the protocol threads see them. Post never waits for a
// window; ShowCommError blocks until the user closes the box.
class WindowNotifier {
 public:
  virtual ~WindowNotifier() = default;
  virtual void Post(NotifyTarget target, unsigned message, uintptr_t wParam = 0) = 0;
  virtual void ShowCommError() = 0;
  // Told after the protocol has handled an answer that ends a wait, and after
  // whatever it posted for it. An ACK outside a full write and a recognised
  // answer too short to decode post nothing; only this tells of them. Runs
  // where the answer is handled (the reader under LinkLock, or the worker),
  // so it must not wait, as Post does not.
  virtual void WaitEnded(WaitEnd how, char code1 = 0, char code2 = 0) {
    (void)how, (void)code1, (void)code2;
  }
  // Told once for a block read that stored nothing, after whatever the
  // answer that ended it posted (block_reads.h). The setting tool's main
  // window hears of it as UM_READ_DROPPED.
  virtual void ReadLost(const LostRead& lost) {
    Post(NotifyTarget::MainWindow, UM_READ_DROPPED, static_cast<uint8_t>(lost.selector));
  }
};

// The one link and the windows; null until set (nothing is sent, nothing posted).
extern LinkPort* g_linkPort;
extern WindowNotifier* g_notifier;

// Makes the link a starting worker owns until it stops; null when it cannot
// be made. Set by whoever starts the worker (the tool: MakeControllerLink);
// while it is null the worker does not start.
using LinkMaker = std::unique_ptr<LinkPort> (*)();
extern LinkMaker g_linkMaker;

constexpr const char* CommErrorText =
    "制御装置との通信に失敗しました。\r\n接続ケーブルや装置の電源状態を確認してください。";
constexpr const char* CommErrorTitle = "通信エラー";

// LinkLock held for a scope, through whatever link is set.
class LinkLockGuard {
 public:
  LinkLockGuard() : port_(g_linkPort) { if (port_) port_->Lock(); }
  ~LinkLockGuard() { if (port_) port_->Unlock(); }
  LinkLockGuard(const LinkLockGuard&) = delete;
  LinkLockGuard& operator=(const LinkLockGuard&) = delete;

 private:
  LinkPort* port_;
};
