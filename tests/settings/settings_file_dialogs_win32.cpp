// The menu commands through the real common file dialogs, answered by a
// thread that types a name into the dialog as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "fake_dialog.h"
#include "settings/records.h"
#include "settings/temp_dir.h"
#include "ui/win32/settings_file_dialogs.h"

namespace {

constexpr int FileNameBox = 0x47C;      // cmb13, the Explorer-style name field
constexpr int OldFileNameBox = 0x480;  // edt1

// Waits for the file dialog titled title, types name (or cancels when name
// is empty) and presses OK. Whatever the dialog then shows instead of
// closing is recorded in refused and the dialog is cancelled.
class FileDialogUser {
 public:
  FileDialogUser(std::string title, std::string name)
      : thread_([this, title, name] { Run(title, name); }) {}
  ~FileDialogUser() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool found = false;
  std::string refused;

 private:
  void Run(const std::string& title, const std::string& name) {
    HWND dialog = nullptr;
    for (int i = 0; i < 200 && !dialog; ++i) {
      Sleep(50);
      dialog = FindWindowA("#32770", title.c_str());
    }
    if (!dialog) return;
    found = true;
    if (name.empty()) {
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    SetDlgItemTextA(dialog, FileNameBox, name.c_str());
    SetDlgItemTextA(dialog, OldFileNameBox, name.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(50);
    if (!IsWindow(dialog)) return;
    HWND popup = GetWindow(dialog, GW_ENABLEDPOPUP);
    char text[256] = "still open";
    if (popup && popup != dialog) {
      GetWindowTextA(popup, text, sizeof text);
      PostMessageA(popup, WM_COMMAND, IDOK, 0);
      Sleep(500);
    }
    refused = text;
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  std::thread thread_;
};

class SettingsFileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "the file dialogs need a display";
    for (int i = 0; i < ScheduleCount; ++i) SetUnset(g_scheduleTable[i]);
    SetUnset(g_externalInputBlock);
  }
  TempDir dir_;
  FakeDialog owner_;
};

TEST_F(SettingsFileDialogs, NewNameWithoutExtensionIsSavedAsSdt) {
  g_externalInputBlock.changeThreshold = 42;
  FileDialogUser user("設定ファイル保存", dir_.File("settings"));
  SaveSettingsFile(nullptr, owner_);
  user.Join();
  ASSERT_TRUE(user.found);
  EXPECT_EQ(user.refused, "");
  const std::string saved = dir_.File("settings.sdt");
  ASSERT_TRUE(std::filesystem::exists(saved));  // the names on Windows disks ignore case
  const auto bytes = ReadBytes(saved);
  ASSERT_EQ(bytes.size(), 384u);
  EXPECT_EQ(bytes[2], 42);
  EXPECT_TRUE(owner_.boxes.empty());
}

TEST_F(SettingsFileDialogs, ChosenFileOpensIntoTheRecords) {
  std::vector<uint8_t> image(384, 0xFF);
  image[2] = 7;  // the threshold
  const uint8_t schedule5[] = {0x01, 0x01, 0x12, 0x31, 0x08, 0x00, StepMarker, 50, 60, 1};
  std::copy(std::begin(schedule5), std::end(schedule5), image.begin() + 320);
  WriteBytes(dir_.File("chosen.SDT"), image);
  FileDialogUser user("設定ファイル選択", dir_.File("chosen.SDT"));
  EXPECT_EQ(LoadSettingsFile(nullptr, owner_), 1);
  user.Join();
  ASSERT_TRUE(user.found);
  EXPECT_EQ(g_externalInputBlock.changeThreshold, 7);
  EXPECT_EQ(g_scheduleTable[4].steps[0].colourSlot, 1);
  EXPECT_TRUE(owner_.boxes.empty());
}

TEST_F(SettingsFileDialogs, CancelledDialogsDoNothing) {
  {
    FileDialogUser user("設定ファイル保存", "");
    SaveSettingsFile(nullptr, owner_);
    user.Join();
    EXPECT_TRUE(user.found);
  }
  {
    FileDialogUser user("設定ファイル選択", "");
    EXPECT_EQ(LoadSettingsFile(nullptr, owner_), 0);
    user.Join();
    EXPECT_TRUE(user.found);
  }
  EXPECT_TRUE(owner_.boxes.empty());
  EXPECT_EQ(g_externalInputBlock.changeThreshold, 0xFF);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

}  // namespace
