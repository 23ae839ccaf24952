// A main window as the settings code sees it: list selections and check
// boxes set by the test, every control read and every message box recorded.
// Nothing here may change a control, so those calls fail the test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/file_commands.h"
#include "ui/dialog.h"

struct ShownBox {
  std::string text;
  std::string title;
  unsigned style;
  bool operator==(const ShownBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownBox& box) {
  return out << "[" << box.title << "] " << box.text << " (style " << box.style << ")";
}

class FakeDialog : public Dialog {
 public:
  std::map<int, int> selected;  // lists with an entry chosen
  std::map<int, bool> checked;
  std::vector<int> read;        // controls looked at, in order
  std::vector<ShownBox> boxes;

  int SelectedRow(int id) override {
    read.push_back(id);
    auto it = selected.find(id);
    return it == selected.end() ? -1 : it->second;
  }
  bool IsChecked(int id) override {
    read.push_back(id);
    auto it = checked.find(id);
    return it != checked.end() && it->second;
  }
  int ShowBox(const std::string& text, const std::string& title, unsigned style) override {
    boxes.push_back({text, title, style});
    return AnswerOk;
  }

  void InsertRow(int id, int, const std::string&) override { Changed(id); }
  void ClearRows(int id) override { Changed(id); }
  int RowCount(int id) override { read.push_back(id); return 0; }
  void SelectRow(int id, int) override { Changed(id); }
  void SetChecked(int id, bool) override { Changed(id); }
  void SetEnabled(int id, bool) override { Changed(id); }
  bool IsEnabled(int id) override { read.push_back(id); return true; }
  void SetText(int id, const std::string&) override { Changed(id); }
  std::string GetText(int id) override { read.push_back(id); return {}; }
  void InsertTab(int id, int, const std::string&) override { Changed(id); }
  int SelectedTab(int id) override { read.push_back(id); return 0; }
  void OpenChild(int templateId) override { ADD_FAILURE() << "child dialog " << templateId; }
  void End(int) override { ADD_FAILURE() << "dialog ended"; }
  void Destroy() override { ADD_FAILURE() << "dialog destroyed"; }
  void Centre() override { ADD_FAILURE() << "dialog moved"; }

 private:
  static void Changed(int id) { ADD_FAILURE() << "control " << id << " changed"; }
};

class FakeCursor : public Cursor {
 public:
  std::vector<std::string> shown;
  void ShowWait() override { shown.push_back("wait"); }
  void ShowArrow() override { shown.push_back("arrow"); }
  bool Waiting() const { return !shown.empty() && shown.back() == "wait"; }
};
