// Soak under faults: the real link, worker and watchdog, and the main
// window's own logic (in memory, from the real template), against the device
// simulator on a pty. Connect/disconnect cycles, then full write + read
// cycles with seeded random faults and the line going away and coming back.
// After every cycle the outcome must be one the main window names, the
// device must hold what the last completed write sent, and the threads, file
// descriptors and memory must not grow. Exit status 0 when every cycle
// passed, 1 at the first that did not (with what was seen), 2 for bad options.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "link/device_path.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "protocol/seams.h"
#include "protocol/wire_trace.h"
#include "settings/rules.h"
#include "settings/settings_file.h"
#include "tools/devsim/device.h"
#include "tools/devsim/line.h"
#include "ui/main_panels.h"
#include "ui/main_window.h"
#include "ui/main_window_texts.h"
#include "support/memory_dialog.h"
#include "support/queue_notifier.h"
#include "support/resource_script.h"
#include "tests/ui/tool_script.h"
#include "ui/resources/main_window_ids.h"
#include "ui/resources/resource_ids.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace t = main_texts;

// Filled by main, which checks each number's range. The tick scales the time-outs, so a small one
// makes the waits short.
struct Options {
  int connects = 1000;
  int cycles = 1000;
  int tickMs = 2;
  unsigned seed = 1;
  int faultPercent = 50;  // cycles with a fault
  int awayPercent = 3;    // cycles in which the line goes away
  long rssSlackKb = 4096; // growth of the resident set allowed after warm-up
  bool quiet = false;
  std::string trace;  // the wire trace, when given
};

// A value that could not be measured comes out negative instead of stopping the run.
struct Counts {
  int threads = 0;
  int fds = 0;
  long rssKb = 0;
};

// Leaves out names that start with a dot, which drops "." and ".."; the entries of the two /proc
// folders counted here are plain numbers. Gives -1 when the folder does not open.
int CountEntries(const char* dir) {
  DIR* d = opendir(dir);
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n;
}

// The second number in statm is the resident set in pages. With pages of 4096 bytes, 2500 pages
// give 2500 * 4 = 10000 kB.
long RssKb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long size = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Listing the descriptors opens one more for the folder itself, which is taken off again so that
// it does not count as the program's own.
Counts Measure() { return {CountEntries("/proc/self/task"), CountEntries("/proc/self/fd") - 1, RssKb()}; }

// A set of records the panels accept: non-overlapping periods, steps in
// order, levels that come back from the wire as they went.
SettingsImage RandomSettings(std::mt19937& random) {
  // Both ends are included.
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // Draws whole sets until CheckSettings accepts one, so a rule the limits below do not cover
  // costs another draw and not a failed cycle.
  for (;;) {
    SettingsImage image;
    SetUnset(image);
    for (int n = 0; n < ScheduleCount; ++n) {
      // One schedule in five stays unset.
      if (pick(0, 4) == 0) continue;  // schedule left unset
      ScheduleBlock& b = image.schedules[n];
      // Each schedule has two months to itself, 1 and 2 for the first, 9 and 10 for the fifth, so
      // periods cannot overlap. Days stop at 28, which every month has.
      b.period = {NumberToBcd(2 * n + 1), NumberToBcd(pick(1, 28)), NumberToBcd(2 * n + 2), NumberToBcd(pick(1, 28))};
      const int steps = pick(1, StepsPerSchedule);
      // The start leaves room for one step an hour: with 10 steps it is at most 13 and the last
      // step falls at 22, so the hours rise and stay within the day.
      int hour = pick(0, 23 - steps);
      for (int i = 0; i < steps; ++i, ++hour) {
        // Draws anew at each call, so the two levels of a step differ. The braces below evaluate
        // from left to right, which keeps the order of draws fixed for a seed.
        const auto level = [&] { return static_cast<uint8_t>(pick(0, 9) == 0 ? DimOff : pick(20, 100)); };
        b.steps[i] = {NumberToBcd(hour), NumberToBcd(pick(0, 59)), StepMarker, level(), level(),
                      static_cast<uint8_t>(pick(0, 1))};
      }
    }
    ExternalInputBlock& e = image.inputs;
    e.contactOnLevel = static_cast<uint8_t>(pick(20, 100));
    e.contactOffLevel = pick(0, 1) ? DimNoSetting : DimOff;
    e.changeThreshold = static_cast<uint8_t>(pick(1, 100));
    // Each band is set in half of the sets and otherwise stays unset. The hours are chosen so that
    // no two overlap: 0 to 5, 6 to 12, 13 to 18 and 20 to 22.
    if (pick(0, 1)) e.dimmingBands[0] = {0x06, NumberToBcd(pick(0, 59)), 0x12, 0x00};
    if (pick(0, 1)) e.dimmingBands[1] = {0x13, 0x00, 0x18, NumberToBcd(pick(0, 59))};
    if (pick(0, 1)) e.contactBands[0] = {0x00, 0x00, 0x05, NumberToBcd(pick(0, 59))};
    if (pick(0, 1)) e.contactBands[1] = {0x20, 0x15, 0x22, NumberToBcd(pick(0, 59))};
    if (CheckSettings(image.inputs, image.schedules).id == RuleId::None) return image;
  }
}

// Fault::None is not in the list, so a cycle drawn to have a fault gets one, each kind with the
// same chance.
const devsim::Fault Faults[] = {
    devsim::Fault::Silent,     devsim::Fault::Nak,       devsim::Fault::WriteError, devsim::Fault::BadCheck,
    devsim::Fault::BadDataSum, devsim::Fault::AckInside, devsim::Fault::StrayByte,  devsim::Fault::Noise,
    devsim::Fault::Overlong,   devsim::Fault::Cut,
};
// Every request, or one kind, or one block, so that a fault also hits a
// transfer halfway.
const char* const FaultKeys[] = {"", "", "D1", "D2", "D1s", "D2s", "D11", "D13", "D15", "D22", "D25"};

// What a cycle ended in, as the user would see it.
enum class Outcome { Completion, FailureBox, CommErrorBox, Unnamed, Hang };

// The names serve both as the failure message and, with "write: " or "read: " before them, as the
// keys of the totals printed at the end.
const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Completion: return "completion";
    case Outcome::FailureBox: return "failure box";
    case Outcome::CommErrorBox: return "communication-error box";
    case Outcome::Unnamed: return "no named outcome";
    case Outcome::Hang: return "hang";
  }
  // Reached just for a value outside the enum.
  return "?";
}

// After a transfer that did not complete: each block is one of two whole
// versions, never a third or a torn one.
bool EachBlockIsOneOf(const SettingsImage& held, const SettingsImage& a, const SettingsImage& b) {
  // Each block is judged alone, so a mix is accepted: the first two schedules new and the rest old
  // is what a transfer broken halfway leaves.
  bool ok = SameBytes(held.inputs, a.inputs) || SameBytes(held.inputs, b.inputs);
  for (int n = 0; n < ScheduleCount; ++n)
    ok &= SameBytes(held.schedules[n], a.schedules[n]) || SameBytes(held.schedules[n], b.schedules[n]);
  return ok;
}

// Drives the run from one thread: it presses the window's buttons, pumps what the worker and
// watchdog post, and judges the result. Run sets up and tears down, ConnectCycles goes first and
// leaves the link connected, and FaultCycles then does a write and a read per cycle on the same
// window and device.
class Soak {
 public:
  Soak(const Options& options, std::shared_ptr<const ResourceScript> script)
      : options_(options), random_(options.seed), window_(script, IDD_MAIN_WINDOW) {}

  int Run();

 private:
  bool StartLine();
  void Pump();
  bool Settle(Clock::duration deadline, const std::function<void()>& during = {});
  Outcome Classify(size_t boxesBefore, int errorsBefore, const char* done, const char* failed);
  bool Check(bool ok, const char* what, int cycle);
  bool CheckCounts(const Counts& base, int cycle, const char* phase);
  bool ConnectCycles();
  bool FaultCycles();
  bool WriteCycle(int cycle, bool lineAway);
  bool ReadCycle(int cycle);
  void SetFault(devsim::Fault fault, const std::string& key);
  // Grows with the tick. At the default of 2 ms the 20 spare ticks for each of six requests come
  // to 240 ms, on top of the five fixed seconds.
  Clock::duration Deadline() const {
    // Six requests, each at worst one full time-out, and room besides.
    return std::chrono::milliseconds(6 * (ResponseTimeoutTicks + 20) * options_.tickMs) + std::chrono::seconds(5);
  }

  Options options_;
  // The one source of chance, seeded once. No draw depends on how the device answers, so a seed
  // gives the same settings and faults again even when the timing differs.
  std::mt19937 random_;
  // Must stay above line_, which takes a reference to it and has to be destroyed first.
  devsim::SimulatedDevice device_;
  devsim::SerialLine line_{device_};
  QueueNotifier notifier_;
  MemoryDialog window_;
  std::vector<unsigned> otherPosts_;  // to the date/time and version dialogs
  std::map<std::string, int> outcomes_;
  std::vector<double> cycleMs_;
  // first_ is taken after the first fault cycle. CheckCounts sets the other two, and peak_ keeps
  // its highest values across both phases.
  Counts first_, last_, peak_;
  int lineAways_ = 0;
};

bool Soak::StartLine() {
  std::string error;
  if (!line_.Start(devsim::LineConfig{}, error)) {
    std::printf("devsim: %s\n", error.c_str());
    return false;
  }
  // The new pty may have another path, so port 1 is pointed at it each time the line starts; Run
  // sets the configured port to the same 1.
  SetDevicePathForPort(1, line_.Path().c_str());
  return true;
}

// The main thread's message loop: the main window handles what was posted.
void Soak::Pump() {
  // The notices queued in the notifier are handled here, on the thread that owns the window.
  // Messages for other dialogs are just noted, and ConnectCycles looks for its version answer
  // among them.
  for (const auto& post : notifier_.Take()) {
    if (post.target == NotifyTarget::MainWindow)
      MainWindowMessage(window_, post.message, post.wParam);
    else
      otherPosts_.push_back(post.message);
  }
}

// Until nothing is raised, no answer awaited and nothing left to hand to the
// window, for a few ticks in a row; false when that never comes (a hang).
bool Soak::Settle(Clock::duration deadline, const std::function<void()>& during) {
  // The deadline turns a transfer that does not end into a reported failure instead of a run that
  // stands still.
  const auto end = Clock::now() + deadline;
  // At a tick of 2 ms this is 10 ms. A short gap between two requests must not be taken for the
  // end of the transfer.
  const auto quiet = std::chrono::milliseconds(4 * options_.tickMs + 2);
  auto quietSince = Clock::now();
  bool wasQuiet = false;
  while (Clock::now() < end) {
    // Runs in each pass, about once a millisecond, before the messages are handled. WriteCycle
    // uses it to take the line away in mid-transfer.
    if (during) during();
    Pump();
    const bool isQuiet = !AnyRaised() && !IsAwaiting();
    // The time starts at the change from busy to quiet, so one busy moment makes the whole wait
    // begin again.
    if (isQuiet && !wasQuiet) quietSince = Clock::now();
    wasQuiet = isQuiet;
    if (isQuiet && Clock::now() - quietSince >= quiet) {
      // Takes what was posted since the pump at the top of this pass, so the closing box is there
      // before the outcome is judged.
      Pump();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

Outcome Soak::Classify(size_t boxesBefore, int errorsBefore, const char* done, const char* failed) {
  bool sawDone = false, sawFailed = false, sawOther = false;
  const auto& boxes = window_.Boxes();
  // Looks just at the boxes added since the transfer began, so the list must not be cleared
  // between taking boxesBefore and this call.
  for (size_t i = boxesBefore; i < boxes.size(); ++i) {
    if (boxes[i].text == done)
      sawDone = true;
    else if (boxes[i].text == failed)
      sawFailed = true;
    else
      sawOther = true;
  }
  // The order decides when several things were seen. A box with an unexpected text outranks all
  // else, then a communication error, then the failure box, so a completion counts when nothing
  // spoke against it.
  if (sawOther) return Outcome::Unnamed;
  if (notifier_.CommErrors() > errorsBefore) return Outcome::CommErrorBox;
  if (sawFailed) return Outcome::FailureBox;
  if (sawDone) return Outcome::Completion;
  // Settled, but the user was told nothing, which fails the cycle just as a wrong text does.
  return Outcome::Unnamed;
}

// Hands the condition back, so callers can test and report in one line; a pass prints nothing.
bool Soak::Check(bool ok, const char* what, int cycle) {
  if (!ok) std::printf("cycle %d: %s\n", cycle, what);
  return ok;
}

bool Soak::CheckCounts(const Counts& base, int cycle, const char* phase) {
  const Counts now = Measure();
  // Recorded before the comparisons, so the values that fail the check are also in the end and
  // peak figures.
  last_ = now;
  peak_.threads = std::max(peak_.threads, now.threads);
  peak_.fds = std::max(peak_.fds, now.fds);
  peak_.rssKb = std::max(peak_.rssKb, now.rssKb);
  // Must match exactly, fewer counting as a failure as well: a thread that has ended is as wrong
  // as one left over.
  if (now.threads != base.threads || now.fds != base.fds) {
    std::printf("%s cycle %d: %d threads and %d fds, %d and %d at the start\n", phase, cycle, now.threads, now.fds,
                base.threads, base.fds);
    return false;
  }
  // Memory may rise, as the allocator keeps pages. With the default slack and 10000 kB after
  // warm-up, up to 14096 kB passes.
  if (now.rssKb > base.rssKb + options_.rssSlackKb) {
    std::printf("%s cycle %d: resident set %ld kB, %ld kB after warm-up\n", phase, cycle, now.rssKb, base.rssKb);
    return false;
  }
  return true;
}

// Connect, one request, disconnect: the reader thread and the port's
// descriptors come and go, nothing else changes.
bool Soak::ConnectCycles() {
  // MainWindowInit has already connected, and each cycle below expects to start without a
  // connection.
  g_controllerLink->Disconnect();
  Counts base{};
  const auto start = Clock::now();
  for (int i = 0; i < options_.connects; ++i) {
    if (!Check(g_controllerLink->Connect() == 1, "connect failed", i)) return false;
    // Drops the answers of earlier cycles, so the message looked for below must belong to this
    // one.
    otherPosts_.clear();
    Raise(PendingRequests.readVersion);
    if (!Check(Settle(Deadline()), "the version read did not settle", i)) return false;
    bool versionRead = false;
    // The request may settle without an answer, so the message itself is required too.
    for (unsigned m : otherPosts_) versionRead |= m == UM_VERSION_READ;
    if (!Check(versionRead, "no version answer", i)) return false;
    g_controllerLink->Disconnect();
    // Taken after the disconnect, so neither the reader thread nor the port's descriptor is in it.
    // The first six cycles are warm-up, and comparing starts with the seventh.
    if (i == 5) base = Measure();  // after warm-up
    if (i > 5 && !CheckCounts(base, i, "connect")) return false;
  }
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  // No cycles at all is a permitted option, and the lower bound of 1 keeps the mean from dividing
  // by zero.
  std::printf("connect/disconnect: %d cycles in %.1f s (%.1f ms each; a close waits at least 100 ms), "
              "threads %d, fds %d, RSS %ld kB at the end\n",
              options_.connects, s, 1000 * s / std::max(1, options_.connects), last_.threads, last_.fds, last_.rssKb);
  // The fault cycles need a connected link and do not connect by themselves at their start.
  return Check(g_controllerLink->Connect() == 1, "connect after the cycles failed", options_.connects);
}

// Changes the two fault fields in a copy of the current options, so the device's other settings
// stay as they are.
void Soak::SetFault(devsim::Fault fault, const std::string& key) {
  devsim::DeviceOptions o = device_.Options();
  o.fault = fault;
  o.faultKey = key;
  device_.SetOptions(o);
}

bool Soak::WriteCycle(int cycle, bool lineAway) {
  const SettingsImage image = RandomSettings(random_);
  // The held records and the panels must agree before the button is pressed, since the write
  // gathers the external inputs from the window.
  HoldSettings(image);
  ShowExternalInputs(window_);
  ShowSchedule(window_, 0);
  SettingsImage before;
  // What the device holds before the write is one of the two versions allowed for each block if
  // the write breaks off.
  device_.SaveImage(reinterpret_cast<uint8_t*>(&before));
  const size_t boxes = window_.Boxes().size();
  const int errors = notifier_.CommErrors();
  MainWindowCommand(window_, IdWrite, 0);
  // What the write sends: the held schedules and the gathered inputs.
  const SettingsImage sent = HeldSettings();
  // No message has been pumped since the press, so a box at this point comes from the button's own
  // check. The records passed CheckSettings, so a refusal is a failure.
  if (!Check(window_.Boxes().size() == boxes, "the write button refused the records", cycle)) return false;

  bool away = false;
  // Between 0 and 12 ticks from now, 0 to 24 ms at the default tick, so the line can go before,
  // during or after the transfer. Drawn in each cycle, even when the line stays, which keeps the
  // sequence of draws the same.
  const auto awayAt = Clock::now() + std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 12)(random_) *
                                                               options_.tickMs);
  const bool settled = Settle(Deadline(), [&] {
    // The flag makes it stop once. If the write settles before the moment comes, the line stays up
    // and nothing has to be brought back below.
    if (lineAway && !away && Clock::now() >= awayAt) {
      line_.Stop();
      away = true;
    }
  });
  const Outcome outcome = settled ? Classify(boxes, errors, t::WriteDone, t::WriteFailed) : Outcome::Hang;
  ++outcomes_[std::string("write: ") + OutcomeName(outcome)];
  // A communication error or failure box is a good result here; what counts is that the user was
  // told something known.
  if (!Check(outcome != Outcome::Hang && outcome != Outcome::Unnamed, OutcomeName(outcome), cycle)) return false;

  SettingsImage held;
  device_.SaveImage(reinterpret_cast<uint8_t*>(&held));
  // Reported success is held to the strictest test: all six records must be on the device byte for
  // byte.
  if (outcome == Outcome::Completion) {
    if (!Check(std::memcmp(&held, &sent, sizeof held) == 0, "the device does not hold the completed write", cycle))
      return false;
  } else {
    // Blocks acknowledged before the fault are stored; no other version.
    if (!Check(EachBlockIsOneOf(held, before, sent), "a block on the device is neither the old nor the new one", cycle))
      return false;
  }
  if (away) {
    ++lineAways_;
    // The line comes back (a new pty); the link reconnects to it.
    if (!StartLine()) return false;
    // Done within the write cycle, so that the read that follows has a working link again.
    if (!Check(g_controllerLink->Connect() == 1, "reconnect after the line came back failed", cycle)) return false;
  }
  return true;
}

bool Soak::ReadCycle(int cycle) {
  // After the write cycle these are the records it sent. A read that breaks off may leave any
  // block at this version.
  const SettingsImage before = HeldSettings();
  const size_t boxes = window_.Boxes().size();
  const int errors = notifier_.CommErrors();
  MainWindowCommand(window_, IdRead, 0);
  const bool settled = Settle(Deadline());
  Outcome outcome = settled ? Classify(boxes, errors, t::ReadDone, t::ReadFailed) : Outcome::Hang;
  ++outcomes_[std::string("read: ") + OutcomeName(outcome)];
  if (!Check(outcome != Outcome::Hang && outcome != Outcome::Unnamed, OutcomeName(outcome), cycle)) return false;
  SettingsImage device;
  device_.SaveImage(reinterpret_cast<uint8_t*>(&device));
  const SettingsImage held = HeldSettings();
  // Compared with the device and not with what was written, as the write before it may have failed
  // in part.
  if (outcome == Outcome::Completion)
    return Check(std::memcmp(&held, &device, sizeof held) == 0, "a completed read differs from the device", cycle);
  return Check(EachBlockIsOneOf(held, before, device), "a held block is neither the old one nor the device's", cycle);
}

bool Soak::FaultCycles() {
  Counts base{};
  const auto start = Clock::now();
  std::uniform_int_distribution<int> percent(0, 99);
  for (int i = 0; i < options_.cycles; ++i) {
    const auto cycleStart = Clock::now();
    devsim::Fault fault = devsim::Fault::None;
    std::string key;
    // The draw runs from 0 to 99, so 0 percent gives no cycle a fault and 100 gives each one.
    if (percent(random_) < options_.faultPercent) {
      fault = Faults[std::uniform_int_distribution<size_t>(0, std::size(Faults) - 1)(random_)];
      // Two of the eleven keys are empty, so nearly one fault in five applies to every request.
      key = FaultKeys[std::uniform_int_distribution<size_t>(0, std::size(FaultKeys) - 1)(random_)];
    }
    const bool lineAway = percent(random_) < options_.awayPercent;
    // Set once for both halves of the cycle, and set to None when no fault was drawn, which
    // removes the last cycle's.
    SetFault(fault, key);
    if (!options_.quiet)
      std::printf("cycle %d: fault %s%s%s%s\n", i, devsim::FaultName(fault), key.empty() ? "" : " on ", key.c_str(),
                  lineAway ? ", line goes away" : "");
    // The read is left out when the write has failed, so what the failed half printed is the last
    // thing before the summary line.
    if (!WriteCycle(i, lineAway) || !ReadCycle(i)) {
      std::printf("cycle %d failed: fault %s on \"%s\"%s\n", i, devsim::FaultName(fault), key.c_str(),
                  lineAway ? ", line away" : "");
      return false;
    }
    // The log and boxes would otherwise pile up over the run and look like a leak in the memory
    // check.
    device_.ClearLog();
    window_.ClearBoxes();
    cycleMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - cycleStart).count());
    // The first eleven cycles are warm-up for memory; cycle 11 is the first to be compared with
    // this.
    if (i == 10) base = Measure();
    if (i == 0) first_ = Measure();
    if (i > 10 && !CheckCounts(base, i, "fault")) return false;
  }
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  double sum = 0, worst = 0;
  for (double ms : cycleMs_) {
    sum += ms;
    worst = std::max(worst, ms);
  }
  std::printf("write + read under faults: %d cycles in %.1f s (%.0f ms mean, %.0f ms worst), line away %d times\n",
              options_.cycles, s, sum / std::max<size_t>(1, cycleMs_.size()), worst, lineAways_);
  for (const auto& [name, n] : outcomes_) std::printf("  %-32s %d\n", name.c_str(), n);
  std::printf("threads %d, fds %d, RSS %ld kB after the first cycle; %d, %d, %ld kB at the end; peak %d, %d, %ld kB\n",
              first_.threads, first_.fds, first_.rssKb, last_.threads, last_.fds, last_.rssKb, peak_.threads,
              peak_.fds, peak_.rssKb);
  return true;
}

int Soak::Run() {
  if (!StartLine()) return 1;
  // The trace is an aid, so the run goes on without it.
  if (!options_.trace.empty() && !StartWireTrace(options_.trace)) std::printf("the trace file did not open\n");
  // Set before the worker and watchdog start, since their notices arrive through it.
  g_notifier = &notifier_;
  g_appConfig.comPort = 1;
  g_appConfig.model = ModelTwoColours;
  g_appConfig.globeColourCount = 2;
  g_appConfig.globeColours[0] = ColourDaylight;
  g_appConfig.globeColours[1] = ColourBulb;
  g_linkMaker = MakeControllerLink;
  // Must come before the two threads start, so that they run on the short tick from the beginning.
  SetProtocolTick(std::chrono::milliseconds(options_.tickMs));
  if (!StartProtocolWorker() || !StartResponseWatchdog()) {
    std::printf("the worker or watchdog did not start\n");
    return 1;
  }
  g_mainWindowHooks = DefaultMainWindowHooks();
  // Replaced after the defaults are filled in, which would overwrite it. The window's shutdown
  // then does nothing, and the communication is ended once, further down.
  g_mainWindowHooks.shutdown = [] {};
  MainWindowInit(window_);
  int status = 0;
  // A window that could not connect closes itself, and this is the sign of it.
  if (window_.Destroyed()) {
    std::printf("the main window did not connect\n");
    status = 1;
  }
  std::printf("soak: seed %u, tick %d ms (time-out %d ms), %d%% of cycles with a fault, %d%% with the line away\n",
              options_.seed, options_.tickMs, ResponseTimeoutTicks * options_.tickMs, options_.faultPercent,
              options_.awayPercent);
  // A failure skips the later phases but not the clearing up below.
  if (status == 0 && !ConnectCycles()) status = 1;
  if (status == 0 && !FaultCycles()) status = 1;
  // The order matters: requests are dropped first, then the communication ends while the line is
  // still there, and then the line closes. The notifier is a member of this object, so the global
  // pointer to it is cleared once no thread should post any more.
  ClearAllRequests();
  ShutdownComms();
  line_.Stop();
  StopWireTrace();
  g_notifier = nullptr;
  std::printf("soak: %s\n", status == 0 ? "every cycle passed" : "FAILED");
  return status;
}

// Takes a whole decimal number within the limits. An empty text, "12x" or a value out of range
// gives false and leaves out as it was. strtol stops at the largest long on overflow, which the
// upper limits used here turn away.
bool ParseInt(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a long run shows its progress in a file too
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long v = 0;
    const bool hasValue = i + 1 < argc;
    // Called after the name has matched, as && goes from left to right, so an argument is used up
    // just for the option it belongs to. A missing or bad value makes the branch fail, no other
    // name matches, and the usage text with status 2 follows.
    auto value = [&](long low, long high) { return hasValue && ParseInt(argv[++i], low, high, v); };
    if (a == "--connects" && value(0, 1000000)) {
      o.connects = static_cast<int>(v);
    } else if (a == "--cycles" && value(0, 1000000)) {
      o.cycles = static_cast<int>(v);
    } else if (a == "--tick" && value(1, 100)) {
      o.tickMs = static_cast<int>(v);
    } else if (a == "--seed" && value(0, 4294967295L)) {
      o.seed = static_cast<unsigned>(v);
    } else if (a == "--faults" && value(0, 100)) {
      o.faultPercent = static_cast<int>(v);
    } else if (a == "--away" && value(0, 100)) {
      o.awayPercent = static_cast<int>(v);
    } else if (a == "--rss-slack" && value(0, 100000000)) {
      o.rssSlackKb = v;
    } else if (a == "--trace" && hasValue) {
      // Takes the next argument as it stands, even one that looks like an option.
      o.trace = argv[++i];
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      std::fprintf(stderr,
                   "usage: soak [--connects N] [--cycles N] [--tick MS] [--seed N] [--faults PERCENT] "
                   "[--away PERCENT] [--rss-slack KB] [--trace FILE] [--quiet]\n");
      return 2;
    }
  }
  Soak soak(o, ToolScript());
  return soak.Run();
}
