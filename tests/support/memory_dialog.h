// A Dialog that keeps the controls' state in memory, built from a template
// of the real resource script, for driving behaviours in tests.
//
// Misuse fails loudly: any call on an ID the template lacks (or shares among
// several controls), a list call on a control that is not a list and so on,
// throws DialogMisuse, which fails the running test. So do user actions the
// real dialog would not allow (clicking a disabled control, choosing a row a
// list does not have), a question box without a scripted answer, and a child
// dialog that no handler ends.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/resource_script.h"
#include "ui/dialog.h"

class DialogMisuse : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct RecordedBox {
  std::string text;
  std::string title;
  unsigned style;
  int answer;
};

class MemoryDialog : public Dialog {
 public:
  // Runs a child dialog: typically calls its init and commands, and must end it.
  using ChildHandler = std::function<void(MemoryDialog& child)>;

  MemoryDialog(std::shared_ptr<const ResourceScript> script, int templateId);

  // Dialog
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

  // What the user does; the test then sends the command or notification the
  // real control would send (BN_CLICKED, CBN_SELCHANGE, TCN_SELCHANGE).
  void Click(int id);  // auto check boxes toggle; an auto radio button checks itself and clears its group
  void ChooseRow(int id, int row);
  void ChooseTab(int id, int index);

  // Scripting and inspection.
  void QueueAnswer(int answer);  // for the next box; OK boxes answer AnswerOk unscripted
  void OnChild(int templateId, ChildHandler handler);
  const std::vector<RecordedBox>& Boxes() const { return boxes_; }
  void ClearBoxes() { boxes_.clear(); }  // a long run forgets what it has looked at
  const std::vector<int>& OpenedChildren() const { return children_; }
  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  bool Destroyed() const { return destroyed_; }
  int CentreCount() const { return centred_; }
  std::vector<std::string> Rows(int id);
  std::vector<std::string> Tabs(int id);
  const DialogTemplate& Template() const { return *template_; }

 private:
  struct Control {
    const ControlTemplate* source = nullptr;
    bool enabled = true;
    bool checked = false;
    std::string text;
    std::vector<std::string> rows;  // list rows or tabs
    int selected = -1;
  };

  Control& Find(int id, const char* call);
  Control& FindKind(int id, ControlKind kind, const char* call);
  Control& FindButton(int id, const char* call);
  [[noreturn]] void Misuse(const std::string& what) const;

  std::shared_ptr<const ResourceScript> script_;
  const DialogTemplate* template_;
  std::vector<Control> controls_;
  std::vector<RecordedBox> boxes_;
  std::deque<int> answers_;
  std::vector<int> children_;
  std::map<int, ChildHandler> handlers_;
  bool ended_ = false;
  int result_ = 0;
  bool destroyed_ = false;
  int centred_ = 0;
};
