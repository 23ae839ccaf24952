// The settings file: any bytes opened through the main window's file command
// into the in-memory main window, every record shown, gathered and committed
// as the user's presses would, then written to the device.
//
// Invariants: a refused file changes no record and says why in a box; an
// accepted one is held byte for byte and lies in every field's domain; no
// write frame (the schedules as opened and as committed, the external inputs
// as gathered) carries a control byte anywhere but its one ETX, each passes
// its block check, and the device's echo of it ("D3") passes its DataSum.
// The first input byte chooses the luminaire model; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app_config.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/seams.h"
#include "settings/domain.h"
#include "settings/settings_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_file_io.h"
#include "tests/settings/random_records.h"
#include "tests/ui/tool_script.h"
#include "ui/file_commands.h"
#include "ui/main_panels.h"
#include "ui/main_window.h"
#include "ui/resources/main_window_ids.h"
#include "ui/resources/resource_ids.h"

namespace {

// Frames kept as the link would send them; the lock is the worker's alone here.
class CapturingLink : public LinkPort {
 public:
  void Transmit(const uint8_t* bytes, uint32_t count) override { frames.emplace_back(bytes, bytes + count); }
  void Lock() override {}
  void Unlock() override {}
  std::vector<std::vector<uint8_t>> frames;
};

class NoCursor : public Cursor {
 public:
  void ShowWait() override {}
  void ShowArrow() override {}
};

void CheckWriteFrame(const std::vector<uint8_t>& f, size_t length) {
  FUZZ_CHECK(f.size() == length);
  FUZZ_CHECK(f[0] == STX && f[length - 3] == ETX);
  for (size_t i = 1; i < length; ++i)
    if (i != length - 3) FUZZ_CHECK(!IsControl(f[i]));
  FrameBuffer copy{};
  std::memcpy(copy.data, f.data(), length);
  copy.length = static_cast<uint16_t>(length);
  FUZZ_CHECK(CheckFrame(copy));
  // The device answers a read with the bytes it was written, as "D3".
  copy.data[2] = '3';
  const SettingsImage held = HeldSettings();
  const bool stored = copy.data[3] == 's' ? DecodeExternalInputBlock(copy) : DecodeScheduleBlock(copy, copy.data[3] - '1');
  HoldSettings(held);
  FUZZ_CHECK(stored);
}

struct Windows {
  MemoryDialog pristine[3] = {ToolDialog(IDD_MAIN_WINDOW), ToolDialog(IDD_MAIN_WINDOW), ToolDialog(IDD_MAIN_WINDOW)};
  MemoryDialog live[3] = {ToolDialog(IDD_MAIN_WINDOW), ToolDialog(IDD_MAIN_WINDOW), ToolDialog(IDD_MAIN_WINDOW)};
};

void ChooseModel(int model) {
  g_appConfig.model = static_cast<uint8_t>(model);
  g_appConfig.globeColourCount = model;
  g_appConfig.globeColours[0] = ColourBulb;
  g_appConfig.globeColours[1] = ColourGreen;
}

Windows& OpenWindows() {
  static Windows* windows = [] {
    g_mainWindowHooks.connect = [] { return true; };
    g_mainWindowHooks.shutdown = [] {};
    auto* w = new Windows;
    for (int m = 0; m < 3; ++m) {
      ChooseModel(m);
      MainWindowInit(w->pristine[m]);
      w->live[m] = w->pristine[m];
    }
    return w;
  }();
  return *windows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CapturingLink link;
  static MemoryFileIo io;
  static NoCursor cursor;
  static const SettingsImage start = RandomRecords(7).Image();
  Windows& windows = OpenWindows();
  if (size == 0) return 0;

  const int model = data[0] % 3;
  ChooseModel(model);
  MemoryDialog& window = windows.live[model];
  if (window.Boxes().size() > 1000) window = windows.pristine[model];
  io.contents.assign(data + 1, data + size);
  g_mainWindowHooks.loadFile = [](Dialog& owner) { return LoadSettingsFromPath("fuzz.SDT", owner, cursor, io); };

  HoldSettings(start);  // the panels still show the last input's records; the open shows these or the file's
  const size_t boxes = window.Boxes().size();
  MainWindowCommand(window, IDM_FILE_OPEN, 0);
  const SettingsImage opened = HeldSettings();
  SettingsImage file;
  const bool whole = size - 1 >= static_cast<size_t>(SettingsFileSize);
  if (whole) std::memcpy(&file, data + 1, sizeof file);
  if (!whole || FindDomainFault(file).Found()) {
    // Refused: every record as it was, and a box that says so.
    FUZZ_CHECK(std::memcmp(&opened, &start, sizeof start) == 0);
    FUZZ_CHECK(window.Boxes().size() == boxes + 1);
    return 0;
  }
  FUZZ_CHECK(std::memcmp(&opened, &file, sizeof file) == 0);
  FUZZ_CHECK(window.Boxes().size() == boxes);

  // What the user's presses would keep: each schedule shown and committed,
  // the external inputs gathered by the write button.
  for (uint8_t n = 0; n < ScheduleCount; ++n) {
    ShowSchedule(window, n);
    CommitSchedule(window, n);
  }
  ShowSchedule(window, static_cast<uint8_t>(CurrentScheduleTab()));
  const bool inputsGathered = GatherExternalInputs(window);  // else the write button raises nothing
  FUZZ_CHECK(!FindDomainFault(HeldSettings()).Found());

  // A full write sends the schedules as they are held, edited or not, and
  // the external inputs only as the write button gathered them (which makes
  // the bytes the frame does not carry unset, as the device holds them).
  g_linkPort = &link;
  const SettingsImage gathered = HeldSettings();
  HoldSettings(opened);
  link.frames.clear();
  for (int n = 1; n <= ScheduleCount; ++n) SendWriteSchedule(n);
  HoldSettings(gathered);
  for (int n = 1; n <= ScheduleCount; ++n) SendWriteSchedule(n);
  if (inputsGathered) SendWriteExternalInputs();
  FUZZ_CHECK(link.frames.size() == (inputsGathered ? 11u : 10u));
  for (int n = 0; n < 2 * ScheduleCount; ++n) CheckWriteFrame(link.frames[n], 98);
  if (inputsGathered) CheckWriteFrame(link.frames[10], 99);
  g_linkPort = nullptr;
  ResetFrameState();
  return 0;
}
