// The Dialog seam over a real dialog window: every call goes to the
// window's controls by their template IDs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/dialog.h"

class Win32Dialog : public Dialog {
 public:
  explicit Win32Dialog(HWND window) : window_(window) {}

  HWND Handle() const { return window_; }

  void InsertRow(int id, int index, const std::string& text) override;
  void ClearRows(int id) override;
  int RowCount(int id) override;
  void SelectRow(int id, int index) override;
  int SelectedRow(int id) override;

  void SetChecked(int id, bool checked) override;
  bool IsChecked(int id) override;

  void SetEnabled(int id, bool enabled) override;
  bool IsEnabled(int id) override;
  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) override;

  void InsertTab(int id, int index, const std::string& text) override;
  int SelectedTab(int id) override;

  int ShowBox(const std::string& text, const std::string& title, unsigned style) override;
  void OpenChild(int templateId) override;
  void End(int result) override;
  void Destroy() override;
  void Centre() override;

 private:
  // The control, or null after reporting that the window lacks it.
  HWND Control(int id);

  HWND window_;
};

// Centres the window on the desktop and shows it; returns 0.
int32_t CentreWindow(HWND window);

// How often a call named a control that its window lacks, and the last such
// ID (0 when none); every such call is also reported with OutputDebugString.
int MissingControlCount();
int LastMissingControl();
void ResetMissingControls();
