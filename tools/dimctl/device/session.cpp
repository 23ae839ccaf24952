#include "tools/dimctl/device/session.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/start_comms.h"
#include "link/controller_link.h"
#include "link/port_url.h"
#include "protocol/block_reads.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "tools/dimctl/device/answer_words.h"
#include "tools/dimctl/device/texts.h"
#include "tools/dimctl/platform/interrupt.h"

namespace dimctl {
namespace {

constexpr int PollMs = 20;  // how soon an interrupt or a sent request is seen

using Clock = std::chrono::steady_clock;

// An ACK (or write-error byte) inside an answer frame ends the wait before
// the frame's last bytes are in: at 9600 baud the longest answer takes
// 0.13 s, and the worker parses it at its next cycle. A missing answer is
// given this long before the wait's end is taken as all the device said.
constexpr auto AnswerGrace = std::chrono::milliseconds(1000);

// The request's code in a message: "V1", "D2 s" as "D2".
std::string CodeOf(const std::string& request) { return request.substr(0, 2); }

}  // namespace

DeviceSession::DeviceSession(std::string port, int retries, ProgressFn progress, Lang lang)
    : port_(std::move(port)), retries_(retries), progress_(std::move(progress)), lang_(lang) {}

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
  // An answer still on its way to an earlier run on this line is not ours.
  TakeOnlyAwaitedBlocks(true);
  if (!StartComms()) {
    TakeOnlyAwaitedBlocks(false);
    SetLinkFront(nullptr);
    g_notifier = nullptr;
    return Fail(3, texts::NoThreads.In(lang_));
  }
  open_ = true;
  // The run ends with the close: no look's wait once the reader is out.
  g_controllerLink->SetPromptClose(true);
  Progress("open");
  const std::string path = DevicePathOf(port_);
  if (g_controllerLink->Connect(path.c_str()) != 1) {
    const std::string why = g_controllerLink->FailureText();
    if (why.empty()) return Fail(3, texts::CannotOpenNoReason.In(lang_));
    // A server's refusal or silence is worded by the network link already.
    if (LooksLikePortUrl(port_))
      return Fail(3, texts::Fill(texts::CannotConnect.In(lang_), {why}) + texts::ClauseJoin.In(lang_) +
                         texts::ServerCheck.In(lang_));
    const std::string advice = PortOpenAdvice(why, lang_);
    return Fail(3, texts::Fill(texts::CannotOpen.In(lang_), {why}) + texts::ClauseJoin.In(lang_) +
                       (advice.empty() ? texts::OpenCheck.In(lang_) : advice));
  }
  return 0;
}

void DeviceSession::Close() {
  if (!open_) return;
  open_ = false;
  // Stops the watchdog, then the worker, then the link closes the port.
  ShutdownComms();
  TakeOnlyAwaitedBlocks(false);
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

std::string DeviceSession::NoAnswer(const std::string& what, const std::string& request) const {
  const std::string code = CodeOf(request);
  std::string text = what + ": " + texts::Fill(texts::NoAnswer.In(lang_), {Subject(code, request.substr(std::min<size_t>(3, request.size())), false, lang_), request});
  // A silent line and one that babbles end alike; say which it was.
  if (events_.HeardSinceSent()) text += texts::Babbled.In(lang_);
  // The advice of the tool's own communication error box.
  return text + texts::ClauseJoin.In(lang_) + texts::CheckLine.In(lang_);
}

int DeviceSession::ReadAllOnce(SettingsImage& out) {
  SettingsImage cleared;
  SetUnset(cleared);
  HoldSettings(cleared);
  events_.Clear();
  // The read button raises s last; a worker pass that ran between two of
  // those raises would send schedule 1 first. Raised first, s goes first.
  PendingRequestFlags& p = PendingRequests;
  Raise({&p.readExternalInputs, &p.readSchedule[0], &p.readSchedule[1], &p.readSchedule[2], &p.readSchedule[3],
         &p.readSchedule[4]});
  Progress("read D2 s (1/6)");
  std::string arrived;
  std::string dropped;
  std::string lost;             // waits ended without their block, by another block's answer too
  std::vector<Ending> endings;  // and what ended them, but for another block's answer
  // The protocol tells each read once (block_reads.h); the read is over when
  // all six are told and nothing of it is left in the protocol.
  auto over = [&] {
    for (char s : {'s', '1', '2', '3', '4', '5'})
      if ((arrived + dropped + lost).find(s) == std::string::npos) return false;
    return !AnyRaised() && !IsAwaiting() && !BlockReadsOpen();
  };
  while (!over()) {
    if (Interrupted()) return Fail(ExitInterrupted, std::string("read: ") + texts::Interrupted.In(lang_));
    Event e;
    if (!events_.Take(e, PollMs)) continue;
    if (e.kind == EventKind::CommError) return Fail(3, NoAnswer("read", e.request));
    if (e.kind == EventKind::BlockRead) {
      if (arrived.find(e.block) == std::string::npos) arrived += e.block;
    } else if (e.kind == EventKind::BlockDropped) {
      dropped += e.block ? e.block : '?';
    } else if (e.kind == EventKind::BlockLost) {
      lost += e.block;
      // Another block's answer leaves its block missing, no more.
      if (e.answer != "D3") endings.push_back({e.block, e.answer});
    } else {
      continue;
    }
    const char next = e.block == 's' ? '1' : static_cast<char>(e.block + 1);
    if (next >= '1' && next <= '5')
      Progress(std::string("read D2 ") + next + " (" + std::to_string(BlockNumber(next)) + "/6)");
  }
  if (!dropped.empty())
    return Fail(3, "read: " + texts::Fill(texts::FailedCheck.In(lang_), {BlockList(dropped, lang_)}));
  // An answer for another block than the one asked for leaves one missing.
  std::string missing;
  for (char s : {'s', '1', '2', '3', '4', '5'})
    if (arrived.find(s) == std::string::npos) missing += s;
  if (!missing.empty()) {
    const std::string told = WhatTheDeviceDid(endings, missing, "D2", lang_);
    return Fail(3, "read: " + (told.empty() ? texts::Fill(texts::NoAnswerFor.In(lang_), {BlockList(missing, lang_)}) : told));
  }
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
  // A write whose last block was answered by a frame leaves the flag up:
  // the first ACK of this one would read as its end.
  LastWritePending = false;
  // s first, as for the read: the wire's order then holds whenever the worker passes.
  PendingRequestFlags& p = PendingRequests;
  Raise({&p.writeExternalInputs, &p.writeSchedule[0], &p.writeSchedule[1], &p.writeSchedule[2], &p.writeSchedule[3],
         &p.writeSchedule[4]});
  std::string refused;
  std::vector<Ending> framed;  // writes answered by a frame instead of ACK
  std::string shown;
  for (;;) {
    if (Interrupted()) return Fail(ExitInterrupted, std::string("write: ") + texts::Interrupted.In(lang_));
    const std::string inFlight = events_.InFlight();
    if (inFlight != shown && inFlight.size() == 4 && inFlight[0] == 'D' && inFlight[1] == '1') {
      shown = inFlight;
      Progress("write " + inFlight + " (" + std::to_string(BlockNumber(inFlight[3])) + "/6)");
    }
    Event e;
    if (!events_.Take(e, PollMs)) continue;
    if (e.kind == EventKind::CommError) return Fail(3, NoAnswer("write", e.request));
    if (e.kind == EventKind::WriteFailed) {
      refused += e.block ? e.block : '?';
      if (e.request == "D1 5") break;
    }
    // Only the writes' own ends: the version answer that a many-port run
    // asks first is told after its post and may come after the Clear above.
    if (e.kind == EventKind::WaitEnded && e.answer != "ACK" && e.answer != "!" && e.request.rfind("D1", 0) == 0) {
      framed.push_back({e.block, e.answer});
      if (e.request == "D1 5") break;
    }
    if (e.kind == EventKind::WriteDone) break;
  }
  if (!framed.empty()) {
    std::string blocks;
    for (const Ending& f : framed) blocks += f.block;
    return Fail(3, "write: " + WhatTheDeviceDid(framed, blocks, "D1", lang_));
  }
  if (!refused.empty()) return Fail(1, "write: " + texts::Fill(texts::WriteRefused.In(lang_), {BlockList(refused, lang_)}));
  return 0;
}

int DeviceSession::AskOnce(std::atomic<bool>& flag, EventKind answer, const char* request, const char* what) {
  events_.Clear();
  Raise(flag);
  Progress(what);
  std::string ended;  // how the wait ended, while its answer is given time to come
  Clock::time_point until{};
  for (;;) {
    if (Interrupted()) return Fail(ExitInterrupted, std::string(what) + ": " + texts::Interrupted.In(lang_));
    if (!ended.empty() && Clock::now() >= until)
      return Fail(3, std::string(what) + ": " + WhatTheDeviceDid({{0, ended}}, std::string(1, '\0'), request, lang_));
    Event e;
    if (!events_.Take(e, PollMs)) continue;
    if (e.kind == EventKind::CommError) return Fail(3, NoAnswer(what, e.request));
    if (e.kind == answer) return 0;
    // An end told late for an earlier request is not this one's.
    if (e.kind != EventKind::WaitEnded || e.request != request) continue;
    if (e.answer == "ACK" || e.answer == "!") {
      // An ACK inside the answer frame ends the wait before the frame is in.
      if (ended.empty()) until = Clock::now() + AnswerGrace;
      ended = e.answer;
      continue;
    }
    // A frame that ended the wait and posted no answer of the kind asked for.
    return Fail(3, std::string(what) + ": " + WhatTheDeviceDid({{0, e.answer}}, std::string(1, '\0'), request, lang_));
  }
}

// T1 and T4 are answered by ACK (or the write-error byte), each of which
// ends the wait.
int DeviceSession::SetOnce(std::atomic<bool>& flag, const char* request, const char* what) {
  events_.Clear();
  Raise(flag);
  Progress(what);
  for (;;) {
    if (Interrupted()) return Fail(ExitInterrupted, std::string(what) + ": " + texts::Interrupted.In(lang_));
    Event e;
    if (!events_.Take(e, PollMs)) continue;
    if (e.kind == EventKind::CommError) return Fail(3, NoAnswer(what, e.request));
    if (e.kind != EventKind::WaitEnded || e.request != request) continue;
    if (e.answer == "ACK") return 0;
    if (e.answer == "!") return Fail(1, std::string(what) + ": " + texts::Fill(texts::SetRefused.In(lang_), {Subject(request, "", false, lang_), request}));
    return Fail(3, std::string(what) + ": " + WhatTheDeviceDid({{0, e.answer}}, std::string(1, '\0'), request, lang_));
  }
}

int DeviceSession::ReadClock(SystemTime& out) {
  const int status =
      Retried("clock", [&] { return AskOnce(PendingRequests.readClock, EventKind::ClockRead, "T2", "clock"); });
  if (status == 0) out = ClockRead;
  return status;
}

int DeviceSession::SetClock(const SystemTime& time) {
  ClockToSet = time;
  return Retried("clock --set", [&] { return SetOnce(PendingRequests.setClock, "T1", "clock --set"); });
}

int DeviceSession::ReadCorrection(uint8_t& code) {
  const int status = Retried("correction", [&] {
    return AskOnce(PendingRequests.readCorrection, EventKind::CorrectionRead, "T5", "correction");
  });
  if (status == 0) code = ClockCorrection;
  return status;
}

int DeviceSession::SetCorrection(uint8_t code) {
  ClockCorrection = code;
  return Retried("correction --set", [&] { return SetOnce(PendingRequests.setCorrection, "T4", "correction --set"); });
}

int DeviceSession::ReadVersion(uint8_t out[4]) {
  const int status = Retried("version", [&] {
    return AskOnce(PendingRequests.readVersion, EventKind::VersionRead, "V1", "version");
  });
  if (status == 0)
    for (int k = 0; k < 4; ++k) out[k] = DeviceVersion[k];
  return status;
}

}  // namespace dimctl
