// Base of the tests that create real dialogs from the linked templates.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "ui/win32/win32_dialog.h"
#include "wine/gui_support.h"

class WineGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_appConfig.instance = GetModuleHandleA(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    ResetMissingControls();
    watcher_ = std::make_unique<gui::ModalWatcher>();
  }

  void TearDown() override {
    EXPECT_TRUE(watcher_->WaitDone()) << "an expected window never came";
    for (const std::string& w : watcher_->Unexpected()) ADD_FAILURE() << "unexpected window: " << gui::Utf8(w);
    for (HWND window : windows_) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    gui::Pump();
    watcher_.reset();
    // Whatever the test did, no call may have named a control its window lacks.
    EXPECT_EQ(MissingControlCount(), 0) << "last missing control " << LastMissingControl();
  }

  static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

  // The dialog runs modeless, so the test drives it from this thread; its
  // own modal windows (boxes, child dialogs) go to the watcher.
  HWND Open(int templateId, DLGPROC proc, HWND owner = nullptr) {
    HWND window = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(templateId), owner, proc, 0);
    if (window) {
      watcher_->Ignore(window);
      windows_.push_back(window);
    }
    return window;
  }

  gui::ModalWatcher& Watcher() { return *watcher_; }

  std::vector<HWND> windows_;

 private:
  std::unique_ptr<gui::ModalWatcher> watcher_;
};

// One control of a template, as the window has it.
struct ControlRow {
  int id;  // -1: no ID
  const char* className;
  const char* text;  // null: not compared (lists show their selection)
  int x, y, width, height;  // dialog units; height -1: not compared (combo boxes)
};

// The window's children in Z order (which is template order) against rows.
void ExpectControls(HWND dialog, const std::vector<ControlRow>& rows);
