// The main window commits and opens files while full writes are on their way
// to the simulator: every block the device gets is one whole version of its
// record, never half of two, and its DataSum agrees with it. Run under TSan,
// an unguarded record shows as a race.
#include <gtest/gtest.h>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "link/device_path.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "settings/settings_file.h"
#include "tests/link/fake_device.h"
#include "tests/link/link_records.h"
#include "tests/settings/temp_dir.h"
#include "tools/devsim/device.h"
#include "tools/devsim/line.h"
#include "ui/file_commands.h"
#include "ui/main_panels.h"
#include "ui/main_window.h"
#include "ui/resources/main_window_ids.h"
#include "ui/resources/resource_ids.h"
#include "ui/tool_script.h"

namespace link_test {
namespace {

class NoCursor : public Cursor {
 public:
  void ShowWait() override {}
  void ShowArrow() override {}
};

// Two full sets that pass the panel's rules and differ in every step, so a
// block made of both is told from either.
SettingsImage Version(int v) {
  SettingsImage image;
  SetUnset(image);
  image.inputs = MakeExternalInputs(v == 0 ? 4 : 9);
  for (int n = 0; n < ScheduleCount; ++n) {
    ScheduleBlock& b = image.schedules[n];
    b.period = {NumberToBcd(2 * n + 1), NumberToBcd(1 + v), NumberToBcd(2 * n + 2), NumberToBcd(20 + v)};
    for (int i = 0; i < StepsPerSchedule; ++i) {
      const uint8_t ring = static_cast<uint8_t>(v == 0 ? 30 + n : 80 + i);
      b.steps[i] = {NumberToBcd(10 * v + i), NumberToBcd(v == 0 ? 0 : 30), StepMarker, ring,
                    v == 0 ? uint8_t{40} : DimOff, static_cast<uint8_t>(v)};
    }
  }
  return image;
}

TEST(TornWrite, CommitsAndFileOpensDuringWritesNeverTearABlock) {
  const SettingsImage versions[2] = {Version(0), Version(1)};
  TempDir dir;
  const std::string files[2] = {dir.File("a.SDT"), dir.File("b.SDT")};
  for (int v = 0; v < 2; ++v) ASSERT_TRUE(WriteSettingsFile(files[v], versions[v]).Ok());

  devsim::SimulatedDevice device;
  devsim::SerialLine line(device);
  std::string error;
  ASSERT_TRUE(line.Start(devsim::LineConfig{}, error)) << error;
  ResetFrameState();
  SetProtocolTick(std::chrono::milliseconds(1));
  ThreadSafeNotifier notifier;
  g_notifier = &notifier;
  SetDevicePathForPort(1, line.Path().c_str());
  g_appConfig.comPort = 1;
  g_appConfig.model = ModelTwoColours;
  g_appConfig.globeColourCount = 2;
  g_linkMaker = MakeControllerLink;
  ASSERT_TRUE(StartProtocolWorker());
  ASSERT_TRUE(StartResponseWatchdog());
  ASSERT_EQ(g_controllerLink->Connect(), 1);

  // The real main window in memory; the link is already connected.
  g_mainWindowHooks = DefaultMainWindowHooks();
  g_mainWindowHooks.connect = [] { return true; };
  g_mainWindowHooks.shutdown = [] {};
  MemoryDialog window = ToolDialog(IDD_MAIN_WINDOW);
  MainWindowInit(window);
  HoldSettings(versions[0]);

  NoCursor cursor;
  constexpr int Writes = 25;
  int done = 0;
  int step = 0;
  RaiseBlockWrites();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (done < Writes && std::chrono::steady_clock::now() < end) {
    // Open a file, show and commit one schedule of it: both replace records
    // the worker may be encoding.
    const int v = step % 2;
    const int n = step % ScheduleCount;
    ++step;
    const bool loaded = LoadSettingsFromPath(files[v], window, cursor) == 1;
    ShowSchedule(window, static_cast<uint8_t>(n));
    ShowExternalInputs(window);
    const bool committed = CommitSchedule(window, static_cast<uint8_t>(n));
    EXPECT_TRUE(loaded && committed) << "version " << v << " schedule " << n;
    if (!loaded || !committed) break;
    int writeDone = 0;
    for (unsigned m : notifier.Posts()) writeDone += m == UM_WRITE_DONE;
    if (writeDone > done) {
      done = writeDone;
      RaiseBlockWrites();
    }
  }
  EXPECT_EQ(done, Writes) << "full writes in 60 s, " << step << " commits";
  ClearAllRequests();
  ShutdownComms();
  line.Stop();

  for (const std::string& entry : device.Log()) EXPECT_EQ(entry.find("bad"), std::string::npos) << entry;
  for (int n = 0; n < ScheduleCount; ++n) {
    const ScheduleBlock held = device.Schedule(n);
    EXPECT_TRUE(SameBytes(held, versions[0].schedules[n]) || SameBytes(held, versions[1].schedules[n])) << n;
  }
  const ExternalInputBlock inputs = device.ExternalInputs();
  EXPECT_TRUE(SameBytes(inputs, versions[0].inputs) || SameBytes(inputs, versions[1].inputs));
  EXPECT_EQ(notifier.BoxesShown(), 0);

  g_mainWindowHooks = DefaultMainWindowHooks();
  SetDevicePathForPort(1, nullptr);
  SetProtocolTick(std::chrono::milliseconds(100));
  g_notifier = nullptr;
  ResetFrameState();
}

}  // namespace
}  // namespace link_test
