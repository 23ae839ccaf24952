// The main window in memory, built from the real template 101, with its
// links to the world replaced by recorders.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "protocol/scheduler.h"
#include "settings/records.h"
#include "tool_script.h"
#include "ui/main_panels.h"
#include "ui/main_window.h"
#include "support/memory_dialog.h"
#include "ui/resources/main_window_ids.h"
#include "ui/resources/resource_ids.h"

inline void LowerAllRequests() {
  auto& r = PendingRequests;
  r.readExternalInputs = r.readClock = r.readCorrection = r.readVersion = false;
  r.writeExternalInputs = r.setClock = r.setCorrection = false;
  for (auto& f : r.readSchedule) f = false;
  for (auto& f : r.writeSchedule) f = false;
}

inline ScheduleBlock UnsetSchedule() {
  ScheduleBlock b;
  SetUnset(b);
  return b;
}

// A period and the first steps; the other steps unset.
inline ScheduleBlock Schedule(SchedulePeriod period, std::vector<ScheduleStep> steps) {
  ScheduleBlock b = UnsetSchedule();
  b.period = period;
  for (size_t i = 0; i < steps.size(); ++i) b.steps[i] = steps[i];
  return b;
}

inline ExternalInputBlock UnsetInputs() {
  ExternalInputBlock b;
  SetUnset(b);
  return b;
}

constexpr TimeBand UnsetBand = {0xFF, 0xFF, 0xFF, 0xFF};

// What the start-up dialogs leave in g_appConfig.
inline void ChooseModel(LuminaireModel model, int colour1 = ColourDaylight, int colour2 = ColourBulb) {
  g_appConfig.model = model;
  g_appConfig.globeColourCount = model == ModelNoGlobe ? 0 : model;
  g_appConfig.globeColours[0] = colour1;
  g_appConfig.globeColours[1] = colour2;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LowerAllRequests();
    g_mainWindowHooks.connect = [this] {
      log.push_back("connect");
      return connects;
    };
    g_mainWindowHooks.shutdown = [this] {
      log.push_back("shutdown");
      endedAtShutdown = window.Ended();
      destroyedAtShutdown = window.Destroyed();
    };
    g_mainWindowHooks.about = [this](Dialog&, const std::string& title, const std::string& text) {
      log.push_back("about " + title + " / " + text);
    };
    g_mainWindowHooks.saveFile = [this](Dialog&) { log.push_back("save"); };
    g_mainWindowHooks.loadFile = [this](Dialog&) {
      log.push_back("load");
      return 0;
    };
  }

  void TearDown() override {
    g_mainWindowHooks = DefaultMainWindowHooks();
    LowerAllRequests();
  }

  // The start-up choices, then WM_INITDIALOG.
  void Start(LuminaireModel model, int colour1 = ColourDaylight, int colour2 = ColourBulb) {
    ChooseModel(model, colour1, colour2);
    EXPECT_TRUE(MainWindowInit(window));
  }

  // A fresh window for the next case of a table.
  void Restart(LuminaireModel model) {
    window = MemoryDialog(ToolScript(), IDD_MAIN_WINDOW);
    log.clear();
    Start(model);
  }

  // What the user does, then what the control sends.
  void Click(int id) {
    window.Click(id);
    EXPECT_TRUE(MainWindowCommand(window, id, 0));
  }
  void Choose(int id, int row) {
    window.ChooseRow(id, row);
    EXPECT_TRUE(MainWindowCommand(window, id, CbnSelChange));
  }
  void ChooseTab(int index) {
    window.ChooseTab(IdScheduleTabs, index);
    EXPECT_TRUE(MainWindowNotify(window, TcnSelChange));
  }
  bool Post(unsigned message, uintptr_t wParam = 0) { return MainWindowMessage(window, message, wParam); }

  // Stores the block as schedule n and shows it.
  void ShowStored(int n, const ScheduleBlock& block) {
    g_scheduleTable[n] = block;
    ShowSchedule(window, static_cast<uint8_t>(n));
  }

  MemoryDialog window{ToolScript(), IDD_MAIN_WINDOW};
  bool connects = true;
  std::vector<std::string> log;
  bool endedAtShutdown = false;
  bool destroyedAtShutdown = false;
};
