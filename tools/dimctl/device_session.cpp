#include "tools/dimctl/device_session.h"

#include <cstring>

#include "app/start_comms.h"
#include "link/controller_link.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "tools/dimctl/interrupt.h"

namespace dimctl {
namespace {

constexpr int PollMs = 20;  // how soon an interrupt or a sent request is seen

// The place of a block in a full read or write: s, then schedules 1-5.
int BlockNumber(char selector) { return selector == 's' ? 1 : selector - '0' + 1; }

std::string BlockName(char selector) {
  return selector == 's' ? std::string("external inputs") : std::string("schedule ") + selector;
}

std::string BlockList(const std::string& selectors) {
  std::string text;
  for (char s : selectors) text += (text.empty() ? "" : ", ") + BlockName(s);
  return text;
}

}  // namespace

DeviceSession::DeviceSession(std::string port, int retries, ProgressFn progress)
    : port_(std::move(port)), retries_(retries), progress_(std::move(progress)) {}

DeviceSession::~DeviceSession() { Close(); }

int DeviceSession::Fail(int status, const std::string& message) {
  message_ = port_ + ": " + message;
  // A closed connection, not the time-out it cut short: "read: the server closed the connection".
  const std::string gone = g_controllerLink && open_ ? g_controllerLink->LineGoneReason() : std::string();
  if (!gone.empty() && status == 3) message_ = port_ + ": " + message.substr(0, message.find(':')) + ": " + gone;
  return status;
}

void DeviceSession::Progress(const std::string& step) {
  if (progress_) progress_(step);
}

int DeviceSession::Open() {
  Close();
  events_.Clear();
  g_notifier = &events_;
  SetLinkFront(&events_);
  if (!StartComms()) {
    SetLinkFront(nullptr);
    g_notifier = nullptr;
    return Fail(3, "cannot start the link's threads");
  }
  open_ = true;
  Progress("open");
  const std::string path = DevicePathOf(port_);
  if (g_controllerLink->Connect(path.c_str()) != 1) {
    const std::string why = g_controllerLink->FailureText();
    return Fail(3, why.empty() ? "cannot open the port (missing, busy, or not a serial line)" : why);
  }
  return 0;
}

void DeviceSession::Close() {
  if (!open_) return;
  open_ = false;
  // Stops the watchdog, then the worker, then the link closes the port.
  ShutdownComms();
  SetLinkFront(nullptr);
  g_notifier = nullptr;
  ClearAllRequests();
  PendingRequests.readCorrection = false;
  PendingRequests.setCorrection = false;
}

int DeviceSession::Retried(const char* what, const std::function<int()>& once) {
  int status = 0;
  for (int attempt = 0; attempt <= retries_; ++attempt) {
    if (attempt > 0) Progress(std::string(what) + " again (" + std::to_string(attempt) + " of " +
                              std::to_string(retries_) + " retries)");
    status = once();
    // Only a failure on the line is worth another go, and not when it is gone.
    if (status != 3 || (g_controllerLink && !g_controllerLink->LineGoneReason().empty())) return status;
  }
  return status;
}

int DeviceSession::ReadAll(SettingsImage& out) {
  return Retried("read", [&] { return ReadAllOnce(out); });
}

int DeviceSession::ReadAllOnce(SettingsImage& out) {
  SettingsImage cleared;
  SetUnset(cleared);
  HoldSettings(cleared);
  events_.Clear();
  // As the read button raises them; the worker serves s, then 1 to 5.
  RaiseBlockReads();
  Progress("read D2 s (1/6)");
  std::string dropped;
  std::string arrived;
  for (;;) {
    if (Interrupted()) return Fail(ExitInterrupted, "read: interrupted");
    Event e;
    if (!events_.Take(e, PollMs)) continue;
    if (e.kind == EventKind::CommError) return Fail(3, "read: no answer to " + e.request + " within 20 s");
    if (e.kind != EventKind::BlockRead && e.kind != EventKind::BlockDropped) continue;
    if (e.kind == EventKind::BlockDropped) dropped += e.block ? e.block : '?';
    if (e.kind == EventKind::BlockRead && arrived.find(e.block) == std::string::npos) arrived += e.block;
    // Schedule 5 is the last request of a full read.
    if (e.request == "D2 5") break;
    const char next = e.block == 's' ? '1' : static_cast<char>(e.block + 1);
    Progress(std::string("read D2 ") + next + " (" + std::to_string(BlockNumber(next)) + "/6)");
  }
  if (!dropped.empty())
    return Fail(3, "read: the answer for " + BlockList(dropped) + " failed its check (DataSum or field values)");
  // An answer for another block than the one asked for leaves one missing.
  std::string missing;
  for (char s : {'s', '1', '2', '3', '4', '5'})
    if (arrived.find(s) == std::string::npos) missing += s;
  if (!missing.empty()) return Fail(3, "read: no answer for " + BlockList(missing));
  out = HeldSettings();
  return 0;
}

int DeviceSession::WriteAll(const SettingsImage& image) {
  return Retried("write", [&] { return WriteAllOnce(image); });
}

int DeviceSession::WriteAllOnce(const SettingsImage& image) {
  // As the write button sends them: the panel gathers the external inputs
  // with the bytes their frame does not carry unset, and the device sums
  // those as unset, so a file's own bytes there would fail every write.
  SettingsImage sent = image;
  sent.inputs.reserved = UnsetByte;
  std::memset(sent.inputs.spare, UnsetByte, sizeof sent.inputs.spare);
  HoldSettings(sent);
  events_.Clear();
  // As the write button raises them; the worker serves s, then 1 to 5.
  RaiseBlockWrites();
  std::string refused;
  std::string shown;
  for (;;) {
    if (Interrupted()) return Fail(ExitInterrupted, "write: interrupted");
    const std::string inFlight = events_.InFlight();
    if (inFlight != shown && inFlight.size() == 4 && inFlight[0] == 'D' && inFlight[1] == '1') {
      shown = inFlight;
      Progress("write " + inFlight + " (" + std::to_string(BlockNumber(inFlight[3])) + "/6)");
    }
    Event e;
    if (!events_.Take(e, PollMs)) continue;
    if (e.kind == EventKind::CommError) return Fail(3, "write: no answer to " + e.request + " within 20 s");
    if (e.kind == EventKind::WriteFailed) {
      refused += e.block ? e.block : '?';
      if (e.request == "D1 5") break;
    }
    if (e.kind == EventKind::WriteDone) break;
  }
  if (!refused.empty()) return Fail(1, "write: the device refused " + BlockList(refused) + " (write-error byte)");
  return 0;
}

int DeviceSession::AskOnce(std::atomic<bool>& flag, EventKind answer, const char* what) {
  events_.Clear();
  Raise(flag);
  Progress(what);
  for (;;) {
    if (Interrupted()) return Fail(ExitInterrupted, std::string(what) + ": interrupted");
    Event e;
    if (!events_.Take(e, PollMs)) continue;
    if (e.kind == EventKind::CommError)
      return Fail(3, std::string(what) + ": no answer to " + e.request + " within 20 s");
    if (e.kind == answer) return 0;
  }
}

// T1 and T4 are answered by ACK, which posts nothing: the answer is there
// once the request has gone out and the wait it opened has ended.
int DeviceSession::SetOnce(std::atomic<bool>& flag, const char* what) {
  events_.Clear();
  const int before = events_.Sent();
  Raise(flag);
  Progress(what);
  for (;;) {
    if (Interrupted()) return Fail(ExitInterrupted, std::string(what) + ": interrupted");
    Event e;
    if (events_.Take(e, PollMs)) {
      if (e.kind == EventKind::CommError)
        return Fail(3, std::string(what) + ": no answer to " + e.request + " within 20 s");
      if (e.kind == EventKind::WriteFailed)
        return Fail(1, std::string(what) + ": the device refused " + e.request + " (write-error byte)");
      continue;
    }
    if (events_.Sent() > before && !IsAwaiting()) {
      // The reader posts a write-error while it holds LinkLock: once we had
      // the lock, that post is in the queue.
      events_.Lock();
      events_.Unlock();
      while (events_.Take(e, 0))
        if (e.kind == EventKind::WriteFailed)
          return Fail(1, std::string(what) + ": the device refused " + e.request + " (write-error byte)");
      return 0;
    }
  }
}

int DeviceSession::ReadClock(SystemTime& out) {
  const int status = Retried("clock", [&] { return AskOnce(PendingRequests.readClock, EventKind::ClockRead, "clock"); });
  if (status == 0) out = ClockRead;
  return status;
}

int DeviceSession::SetClock(const SystemTime& time) {
  ClockToSet = time;
  return Retried("clock --set", [&] { return SetOnce(PendingRequests.setClock, "clock --set"); });
}

int DeviceSession::ReadCorrection(uint8_t& code) {
  const int status = Retried("correction", [&] {
    return AskOnce(PendingRequests.readCorrection, EventKind::CorrectionRead, "correction");
  });
  if (status == 0) code = ClockCorrection;
  return status;
}

int DeviceSession::SetCorrection(uint8_t code) {
  ClockCorrection = code;
  return Retried("correction --set", [&] { return SetOnce(PendingRequests.setCorrection, "correction --set"); });
}

int DeviceSession::ReadVersion(uint8_t out[4]) {
  const int status = Retried("version", [&] {
    return AskOnce(PendingRequests.readVersion, EventKind::VersionRead, "version");
  });
  if (status == 0)
    for (int k = 0; k < 4; ++k) out[k] = DeviceVersion[k];
  return status;
}

}  // namespace dimctl
