/*
 * Plays a dialog without opening a window: the constructor copies the starting state out of a
 * parsed template, and the code under test and the test itself then read and change that state.
 * Control calls go through Find or one of its two stricter forms, so a wrong ID or kind ends in
 * Misuse, which throws. User actions such as Click change state but send no notification to the
 * program. Boxes take their answers from a queue, and a child dialog runs to its end inside
 * OpenChild through a handler that must be registered beforehand.
 */
#include "support/memory_dialog.h"

#include <utility>

namespace {

// Words for the Misuse messages. Other leaves the switch and shares the final return.
const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button: return "push button";
    case ControlKind::Check: return "check box";
    case ControlKind::Radio: return "radio button";
    case ControlKind::Group: return "group box";
    case ControlKind::Combo: return "combo box";
    case ControlKind::Static: return "static text";
    case ControlKind::Tab: return "tab control";
    case ControlKind::Edit: return "edit field";
    case ControlKind::List: return "list box";
    case ControlKind::Other: break;
  }
  return "control";
}

// The mask cuts out the button type first, so flags such as WS_TABSTOP in the same word cannot
// disturb the comparison.
bool IsAutoCheck(uint32_t style) {
  uint32_t type = style & styles::BsTypeMask;
  return type == styles::BsAutoCheckBox || type == styles::BsAuto3State;
}

bool IsAutoRadio(uint32_t style) { return (style & styles::BsTypeMask) == styles::BsAutoRadioButton; }

}  // namespace

MemoryDialog::MemoryDialog(std::shared_ptr<const ResourceScript> script, int templateId)
    : script_(std::move(script)), template_(script_->FindDialog(templateId)) {
  // template_ is still null here, so Misuse leaves out the dialog prefix.
  if (!template_) Misuse("the script has no dialog template " + std::to_string(templateId));
  for (const ControlTemplate& c : template_->controls) {
    Control state;
    // Points into the template, which script_ keeps alive as long as this dialog.
    state.source = &c;
    state.enabled = (c.style & styles::WsDisabled) == 0;
    // A combo box shows its selection, not the template text.
    if (c.kind != ControlKind::Combo) state.text = c.text;
    controls_.push_back(std::move(state));
  }
}

void MemoryDialog::Misuse(const std::string& what) const {
  // Must cope with a null template_, because the constructor calls this when the lookup fails.
  std::string where = template_ ? "dialog " + std::to_string(template_->id) + ": " : "";
  throw DialogMisuse(where + what);
}

// Returns a reference into controls_, which stays valid because the vector grows only in the
// constructor.
MemoryDialog::Control& MemoryDialog::Find(int id, const char* call) {
  Control* found = nullptr;
  for (Control& c : controls_) {
    if (c.source->id != id) continue;
    // The loop goes on after a match to catch a second one. With a shared ID, such as one given to
    // several labels, picking the first would hide the mistake.
    if (found) Misuse(std::string(call) + "(" + std::to_string(id) + "): several controls have this ID");
    found = &c;
  }
  if (!found) Misuse(std::string(call) + "(" + std::to_string(id) + "): the template has no such control");
  return *found;
}

MemoryDialog::Control& MemoryDialog::FindKind(int id, ControlKind kind, const char* call) {
  Control& c = Find(id, call);
  if (c.source->kind != kind) {
    Misuse(std::string(call) + "(" + std::to_string(id) + "): a " + KindName(c.source->kind) +
           ", not a " + KindName(kind));
  }
  return c;
}

// Accepts both kinds that carry a check mark, whether or not their style is an automatic one.
MemoryDialog::Control& MemoryDialog::FindButton(int id, const char* call) {
  Control& c = Find(id, call);
  if (c.source->kind != ControlKind::Check && c.source->kind != ControlKind::Radio) {
    Misuse(std::string(call) + "(" + std::to_string(id) + "): a " + KindName(c.source->kind) +
           ", not a check box or radio button");
  }
  return c;
}

// CB_INSERTSTRING: -1 appends; an index past the end inserts nothing. The
// selection stays on the same row.
void MemoryDialog::InsertRow(int id, int index, const std::string& text) {
  Control& c = FindKind(id, ControlKind::Combo, "InsertRow");
  int count = static_cast<int>(c.rows.size());
  if (index == -1) index = count;
  if (index < 0 || index > count) return;
  c.rows.insert(c.rows.begin() + index, text);
  // With rows A, B and B selected (1), inserting at 0 moves the selection to 2, still B. With no
  // selection, -1 is below any index and stays -1.
  if (c.selected >= index) ++c.selected;
}

void MemoryDialog::ClearRows(int id) {
  Control& c = FindKind(id, ControlKind::Combo, "ClearRows");
  c.rows.clear();
  c.selected = -1;
  // The text mirrors the selected row, so it has to go along with the rows.
  c.text.clear();
}

int MemoryDialog::RowCount(int id) {
  return static_cast<int>(FindKind(id, ControlKind::Combo, "RowCount").rows.size());
}

// CB_SETCURSEL: an index the list lacks leaves no selection.
void MemoryDialog::SelectRow(int id, int index) {
  Control& c = FindKind(id, ControlKind::Combo, "SelectRow");
  bool valid = index >= 0 && index < static_cast<int>(c.rows.size());
  c.selected = valid ? index : -1;
  // Keeps GetText in step with the selection; without a valid row the text becomes empty.
  c.text = valid ? c.rows[index] : "";
}

int MemoryDialog::SelectedRow(int id) { return FindKind(id, ControlKind::Combo, "SelectedRow").selected; }

// BM_SETCHECK: only this button, whatever its group.
void MemoryDialog::SetChecked(int id, bool checked) { FindButton(id, "SetChecked").checked = checked; }

bool MemoryDialog::IsChecked(int id) { return FindButton(id, "IsChecked").checked; }

void MemoryDialog::SetEnabled(int id, bool enabled) { Find(id, "SetEnabled").enabled = enabled; }

bool MemoryDialog::IsEnabled(int id) { return Find(id, "IsEnabled").enabled; }

void MemoryDialog::SetText(int id, const std::string& text) { Find(id, "SetText").text = text; }

std::string MemoryDialog::GetText(int id) { return Find(id, "GetText").text; }

// TCM_INSERTITEM: an index past the end appends; the first tab is selected.
void MemoryDialog::InsertTab(int id, int index, const std::string& text) {
  Control& c = FindKind(id, ControlKind::Tab, "InsertTab");
  int count = static_cast<int>(c.rows.size());
  if (index < 0) return;
  // With two tabs, index 9 becomes 2, which keeps the insert position inside the vector.
  if (index > count) index = count;
  c.rows.insert(c.rows.begin() + index, text);
  // count is the number before the insert, so 0 means this is the first tab. Later inserts at or
  // before the selected tab push its index up by one: with tab 0 selected, an insert at 0 gives 1.
  if (count == 0) {
    c.selected = 0;
  } else if (index <= c.selected) {
    ++c.selected;
  }
}

int MemoryDialog::SelectedTab(int id) { return FindKind(id, ControlKind::Tab, "SelectedTab").selected; }

int MemoryDialog::ShowBox(const std::string& text, const std::string& title, unsigned style) {
  int answer = AnswerOk;
  // A queued answer goes to the next box of whatever style, so a plain OK box uses one up too if
  // the queue is not empty.
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  } else if ((style & 0x0F) != BoxOk) {
    Misuse("box \"" + text + "\" asks a question, but the test scripted no answer");
  }
  // Recorded after the answer is settled; a question that ends in Misuse leaves no record.
  boxes_.push_back({text, title, style, answer});
  return answer;
}

void MemoryDialog::OpenChild(int templateId) {
  // Noted before the handler lookup, so the attempt is listed even when the call then throws.
  children_.push_back(templateId);
  auto handler = handlers_.find(templateId);
  if (handler == handlers_.end()) Misuse("child " + std::to_string(templateId) + " opened, but no handler runs it");
  MemoryDialog child(script_, templateId);
  // The child gets a copy, so it can open further children, while handlers it registers itself do
  // not reach the parent. Its answers and boxes are its own: the handler must queue answers on the
  // child, not on the parent.
  child.handlers_ = handlers_;
  handler->second(child);
  // A modal child returns only once it has ended.
  if (!child.ended_ && !child.destroyed_) {
    Misuse("child " + std::to_string(templateId) + " was still open when its handler returned");
  }
}

// Just sets flags that OpenChild and the test read; the object stays usable, and a second call
// overwrites the result.
void MemoryDialog::End(int result) {
  ended_ = true;
  result_ = result;
}

void MemoryDialog::Destroy() { destroyed_ = true; }

void MemoryDialog::Centre() { ++centred_; }

void MemoryDialog::Click(int id) {
  Control& c = Find(id, "Click");
  if (!c.enabled) Misuse("Click(" + std::to_string(id) + "): the control is disabled");
  switch (c.source->kind) {
    case ControlKind::Button:
      // A push button has no state to change.
      return;
    case ControlKind::Check:
      // A check box without an automatic style stays as it is; the program has to call SetChecked
      // in answer to the click.
      if (IsAutoCheck(c.source->style)) c.checked = !c.checked;
      return;
    case ControlKind::Radio:
      break;
    default:
      Misuse("Click(" + std::to_string(id) + "): a " + KindName(c.source->kind) + " is not clicked");
  }
  if (!IsAutoRadio(c.source->style)) return;
  // The group runs from the last WS_GROUP at or before the button to the next
  // WS_GROUP; like the platform, only enabled auto radio buttons are cleared.
  size_t self = static_cast<size_t>(&c - controls_.data());
  size_t first = self;
  while (first > 0 && !(controls_[first].source->style & styles::WsGroup)) --first;
  // For radio buttons at 0 to 2 with WS_GROUP on 0 and on the control at 3, a click on 2 walks
  // back to 0, clears 0 and 1 and stops at 3. Without an earlier WS_GROUP the group starts at
  // control 0.
  for (size_t i = first; i < controls_.size(); ++i) {
    // The first control may carry WS_GROUP itself, so the test for the next group starts after it.
    if (i > first && (controls_[i].source->style & styles::WsGroup)) break;
    Control& other = controls_[i];
    if (i != self && other.enabled && other.source->kind == ControlKind::Radio && IsAutoRadio(other.source->style)) {
      other.checked = false;
    }
  }
  c.checked = true;
}

void MemoryDialog::ChooseRow(int id, int row) {
  Control& c = FindKind(id, ControlKind::Combo, "ChooseRow");
  if (!c.enabled) Misuse("ChooseRow(" + std::to_string(id) + "): the list is disabled");
  // Stricter than SelectRow, which takes a bad index as "no selection": a user cannot pick a row
  // that is not there.
  if (row < 0 || row >= static_cast<int>(c.rows.size())) {
    Misuse("ChooseRow(" + std::to_string(id) + ", " + std::to_string(row) + "): the list has " +
           std::to_string(c.rows.size()) + " rows");
  }
  SelectRow(id, row);
}

void MemoryDialog::ChooseTab(int id, int index) {
  Control& c = FindKind(id, ControlKind::Tab, "ChooseTab");
  if (!c.enabled) Misuse("ChooseTab(" + std::to_string(id) + "): the tab control is disabled");
  if (index < 0 || index >= static_cast<int>(c.rows.size())) {
    Misuse("ChooseTab(" + std::to_string(id) + ", " + std::to_string(index) + "): there are " +
           std::to_string(c.rows.size()) + " tabs");
  }
  c.selected = index;
}

void MemoryDialog::QueueAnswer(int answer) { answers_.push_back(answer); }

// A second handler for the same template replaces the first.
void MemoryDialog::OnChild(int templateId, ChildHandler handler) { handlers_[templateId] = std::move(handler); }

std::vector<std::string> MemoryDialog::Rows(int id) { return FindKind(id, ControlKind::Combo, "Rows").rows; }

std::vector<std::string> MemoryDialog::Tabs(int id) { return FindKind(id, ControlKind::Tab, "Tabs").rows; }
