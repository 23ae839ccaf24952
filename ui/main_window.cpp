#include "ui/main_window.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "link/controller_link.h"
#include "protocol/frame.h"
#include "protocol/read_back.h"
#include "protocol/scheduler.h"
#include "protocol/seams.h"
#include "settings/app_config.h"
#include "ui/day_list.h"
#include "ui/main_panels.h"
#include "ui/main_window_texts.h"
#include "ui/resources/main_window_ids.h"
#include "ui/resources/resource_ids.h"

namespace {

namespace t = main_texts;

int g_currentTab = 0;

// A full read asks for six blocks: slot 0 the external inputs, slot n
// schedule n. The worker serves them one at a time in slot order and tells
// of each one: stored, or not (dropped, or its wait ended by an answer that
// is no block). The answer for schedule 5 ends the read unless a second
// press has raised the reads again, which then read every block once more;
// the read has completed only when all six blocks were stored. A time-out
// ends it as well, with the communication box only.
enum class BlockRead : uint8_t { Awaited, Arrived, Dropped };
constexpr int LastSlot = 5;

using BlockSlots = std::array<BlockRead, LastSlot + 1>;

bool AllArrived(const BlockSlots& slots) {
  return std::all_of(slots.begin(), slots.end(), [](BlockRead s) { return s == BlockRead::Arrived; });
}

// Reads still raised: this answer for schedule 5 is not the read's last.
bool BlockReadsRaised() {
  const PendingRequestFlags& p = PendingRequests;
  return p.readExternalInputs || std::any_of(std::begin(p.readSchedule), std::end(p.readSchedule),
                                             [](const std::atomic<bool>& f) { return f.load(); });
}

// Records one block's outcome; true when it ended the read.
bool Answered(BlockSlots& slots, int slot, BlockRead outcome) {
  slots[slot] = outcome;
  return slot == LastSlot && !BlockReadsRaised();
}

struct FullRead {
  bool running = false;
  BlockSlots slots{};
};
FullRead g_read;

void StartFullRead() {
  g_read.running = true;
  g_read.slots.fill(BlockRead::Awaited);
}

// The slot of a dropped answer's selector. A selector that names no block
// (or none passed) answered the request in flight: the first slot awaited.
int DroppedSlot(uintptr_t selector, const BlockSlots& slots) {
  if (selector == 's') return 0;
  if (selector >= '1' && selector <= '5') return static_cast<int>(selector - '0');
  auto awaited = std::find(slots.begin(), slots.end(), BlockRead::Awaited);
  return awaited == slots.end() ? -1 : static_cast<int>(awaited - slots.begin());
}

void SlotAnswered(Dialog& window, int slot, BlockRead outcome) {
  if (!g_read.running) {
    // Outside a full read a drop stays silent, as every dropped block does.
    if (slot == LastSlot && outcome == BlockRead::Arrived) window.ShowBox(t::ReadDone, t::ReadDoneTitle, BoxOk);
    return;
  }
  if (!Answered(g_read.slots, slot, outcome)) return;
  g_read.running = false;  // before the box: its modal loop handles further messages
  if (AllArrived(g_read.slots))
    window.ShowBox(t::ReadDone, t::ReadDoneTitle, BoxOk);
  else
    window.ShowBox(t::ReadFailed, t::ErrorTitle, BoxIconExclamation | BoxOk);
}

void ExitSequence(Dialog& window) {
  window.End(1);
  if (g_mainWindowHooks.shutdown) g_mainWindowHooks.shutdown();
  window.Destroy();
}

// [SYSINF] VERIFYWRITE=TRUE: when a full write has completed, the six
// blocks are read back into an image of their own and compared with what
// was written, and one box ends the write: the completion, or the failure
// naming the blocks that differ. The held records and the panels are the
// user's throughout, whatever the device answers. A second write is refused
// until the check has ended; a read drops it.
struct WriteCheck {
  enum class State : uint8_t { Off, Writing, Reading } state = State::Off;
  SettingsImage written;
  BlockSlots slots{};
};
WriteCheck g_check;

bool CheckingRead() { return g_check.state == WriteCheck::State::Reading; }

void DropCheck() {
  if (CheckingRead()) EndReadBack();
  g_check.state = WriteCheck::State::Off;
}

void StartReadBack() {
  g_check.state = WriteCheck::State::Reading;
  g_check.slots.fill(BlockRead::Awaited);
  BeginReadBack();  // before the reads: their answers go to the check's image
  RaiseBlockReads();
}

void ReadBackAnswered(Dialog& window, int slot, BlockRead outcome) {
  if (!Answered(g_check.slots, slot, outcome)) return;
  DropCheck();  // before the box: its modal loop handles further messages
  const SettingsImage expected = AsReadBack(g_check.written);
  const SettingsImage device = ReadBackImage();
  std::string differing;
  for (int i = 0; i <= LastSlot; ++i) {
    const bool same = g_check.slots[i] == BlockRead::Arrived &&
                      (i == 0 ? SameBytes(expected.inputs, device.inputs)
                              : SameBytes(expected.schedules[i - 1], device.schedules[i - 1]));
    if (same) continue;
    if (!differing.empty()) differing += t::BlockSeparator;
    differing += i == 0 ? t::ExternalInputsName : t::TabNames[i - 1];
  }
  if (differing.empty())
    window.ShowBox(t::WriteDone, t::WriteDoneTitle, BoxOk);
  else
    window.ShowBox(t::VerifyFailed + differing, t::ErrorTitle, BoxIconExclamation | BoxOk);
}

bool BlockWritesRaised() {
  const PendingRequestFlags& p = PendingRequests;
  return p.writeExternalInputs || std::any_of(std::begin(p.writeSchedule), std::end(p.writeSchedule),
                                              [](const std::atomic<bool>& f) { return f.load(); });
}

// A refused block of a checked write: when it was the last one, no
// completion follows, so the check ends here with the failure box alone.
void CheckedWriteRefused() {
  if (g_check.state == WriteCheck::State::Writing && !BlockWritesRaised() && !LastWritePending) DropCheck();
}

void RaiseFullRead() {
  DropCheck();
  StartFullRead();
  RaiseBlockReads();
}

void PressWrite(Dialog& window) {
  if (g_check.state != WriteCheck::State::Off) {
    window.ShowBox(t::WriteBusy, t::WriteDoneTitle, BoxIconExclamation | BoxOk);
    return;
  }
  if (!GatherExternalInputs(window)) return;
  if (g_appConfig.verifyWrite == 1) {
    g_check.state = WriteCheck::State::Writing;
    g_check.written = HeldSettings();
  }
  RaiseBlockWrites();
}

// The watchdog ended a wait: what was still to come will not, and its box
// has said so.
void WaitTimedOut() {
  g_read.running = false;
  DropCheck();
}

// The device dims 1-19 % at 20 % and treats 0 % as off; the list says so at once.
void DimmingRangeRule(Dialog& window, int id, int row) {
  if (row < 0 || row > 19) return;
  window.ShowBox(t::DimmingRange, t::DimmingRangeTitle, BoxIconInformation | BoxOk);
  window.SelectRow(id, row == 0 ? DimOff : 20);
}

// An unlit globe has no colour to choose: slot 0 again.
void GlobeColourReset(Dialog& window, int globeList, int row) {
  if (g_appConfig.model == ModelTwoColours && (row == 0 || row == DimOff))
    window.SelectRow(globeList + (IdStepColour - IdStepGlobe), 0);
}

// The enabled steps stay an unbroken run from step 0.
void StepChain(Dialog& window, int step) {
  if (window.IsChecked(IdStepBox + step)) {
    for (int i = 0; i <= step; ++i) SetStepEnabled(window, i, true);
  } else {
    for (int i = step; i < StepsPerSchedule; ++i) SetStepEnabled(window, i, false);
  }
}

void About(Dialog& window) {
  char version[32];
  std::snprintf(version, sizeof version, t::VersionFormat, t::VersionMajor, t::VersionMinor,
                t::VersionBuild);
  if (g_mainWindowHooks.about) g_mainWindowHooks.about(window, t::AboutTitle, version);
}

bool InRange(int id, int first, int count) { return id >= first && id < first + count; }

}  // namespace

MainWindowHooks DefaultMainWindowHooks() {
  MainWindowHooks hooks;
  hooks.connect = [] { return g_controllerLink != nullptr && g_controllerLink->Connect() != 0; };
  hooks.shutdown = [] { ShutdownComms(); };
  return hooks;
}

MainWindowHooks g_mainWindowHooks = DefaultMainWindowHooks();

int CurrentScheduleTab() { return g_currentTab; }

bool MainWindowInit(Dialog& window) {
  g_currentTab = 0;
  g_read = {};
  DropCheck();
  if (g_mainWindowHooks.connect && g_mainWindowHooks.connect()) {
    window.Centre();
    FillMainLists(window);
    ShowExternalInputs(window);
    ShowSchedule(window, 0);
    return true;
  }
  window.ShowBox(t::ConnectFailed, t::ConnectFailedTitle, BoxIconExclamation | BoxOk);
  if (g_mainWindowHooks.shutdown) g_mainWindowHooks.shutdown();
  window.Destroy();
  return true;
}

bool MainWindowNotify(Dialog& window, int code) {
  if (code != TcnSelChange) return true;
  // The strip already shows the new tab; the panel still shows the old one.
  const auto shown = static_cast<uint8_t>(g_currentTab);
  ScheduleBlock scratch;
  if (GatherSchedule(window, shown, scratch) &&
      window.ShowBox(t::KeepEdits, t::KeepEditsTitle, BoxIconQuestion | BoxYesNo) == AnswerYes) {
    CommitSchedule(window, shown);  // a failed check has shown its message; the switch goes on
  }
  g_currentTab = window.SelectedTab(IdScheduleTabs);
  ShowSchedule(window, static_cast<uint8_t>(g_currentTab));
  return true;
}

bool MainWindowCommand(Dialog& window, int id, int code) {
  const bool selChange = code == CbnSelChange;
  if (id == IdCancel || id == IDM_FILE_EXIT) {
    ExitSequence(window);
  } else if (id == IdRead) {
    RaiseFullRead();
  } else if (id == IdWrite) {
    PressWrite(window);
  } else if (id == IdContactOn || id == IdContactOff || InRange(id, IdStepRing, StepsPerSchedule)) {
    if (selChange) DimmingRangeRule(window, id, window.SelectedRow(id));
  } else if (InRange(id, IdStepGlobe, StepsPerSchedule)) {
    if (selChange) {
      const int row = window.SelectedRow(id);
      DimmingRangeRule(window, id, row);
      GlobeColourReset(window, id, row);
    }
  } else if (id == IdScheduleEnabled) {
    SetScheduleEnabled(window, window.IsChecked(id));
  } else if (id == IdCommit) {
    CommitSchedule(window, static_cast<uint8_t>(window.SelectedTab(IdScheduleTabs)));
  } else if (InRange(id, IdStepBox, StepsPerSchedule)) {
    StepChain(window, id - IdStepBox);
  } else if (id == IdStartMonth || id == IdEndMonth) {
    if (selChange) RebuildDayList(window, id, false, false);
  } else if (InRange(id, IdContactBandBox, 4)) {
    SetTimeBandEnabled(window, id, BandFirstList(id), window.IsChecked(id));
  } else if (id == IDM_HELP_ABOUT) {
    About(window);
  } else if (id == IDM_DEVICE_CLOCK) {
    window.OpenChild(IDD_DATETIME);
  } else if (id == IDM_DEVICE_VERSION) {
    Raise(PendingRequests.readVersion);  // before the dialog, which then awaits the answer
    window.OpenChild(IDD_VERSION);
  } else if (id == IDM_FILE_SAVE) {
    if (g_mainWindowHooks.saveFile) g_mainWindowHooks.saveFile(window);
  } else if (id == IDM_FILE_OPEN) {
    if (g_mainWindowHooks.loadFile) g_mainWindowHooks.loadFile(window);
    ShowExternalInputs(window);
    ShowSchedule(window, static_cast<uint8_t>(g_currentTab));
  }
  return true;
}

bool MainWindowMessage(Dialog& window, unsigned message, uintptr_t wParam) {
  if (CheckingRead()) {
    // The read-back is compared, not shown.
    if (message > UM_SCHEDULE_READ && message <= UM_SCHEDULE_READ + ScheduleCount) {
      ReadBackAnswered(window, static_cast<int>(message - UM_SCHEDULE_READ), BlockRead::Arrived);
      return true;
    }
    if (message == UM_EXTINPUT_READ) {
      ReadBackAnswered(window, 0, BlockRead::Arrived);
      return true;
    }
    if (message == UM_READ_DROPPED) {
      const int slot = DroppedSlot(wParam, g_check.slots);
      if (slot >= 0) ReadBackAnswered(window, slot, BlockRead::Dropped);
      return true;
    }
  }
  if (message > UM_SCHEDULE_READ && message <= UM_SCHEDULE_READ + ScheduleCount) {
    const int n = static_cast<int>(message - UM_SCHEDULE_READ);
    if (window.SelectedTab(IdScheduleTabs) == n - 1) ShowSchedule(window, static_cast<uint8_t>(n - 1));
    SlotAnswered(window, n, BlockRead::Arrived);
    return true;
  }
  switch (message) {
    case UM_EXTINPUT_READ:
      ShowExternalInputs(window);
      SlotAnswered(window, 0, BlockRead::Arrived);
      return true;
    case UM_WRITE_DONE:
      if (g_check.state == WriteCheck::State::Writing) {
        StartReadBack();  // its last answer shows the one box
        return true;
      }
      window.ShowBox(t::WriteDone, t::WriteDoneTitle, BoxOk);
      return true;
    case UM_WRITE_FAILED:
      CheckedWriteRefused();
      window.ShowBox(t::WriteFailed, t::ErrorTitle, BoxIconExclamation | BoxOk);
      return true;
    case UM_WAIT_TIMED_OUT:
      WaitTimedOut();
      return true;
    case UM_READ_DROPPED: {
      const int slot = DroppedSlot(wParam, g_read.slots);
      if (slot >= 0) SlotAnswered(window, slot, BlockRead::Dropped);
      return true;
    }
    default:
      return false;
  }
}
