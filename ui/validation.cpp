#include "ui/validation.h"

#include "settings/rules.h"
#include "ui/resources/main_window_ids.h"

namespace {

bool Passed(Dialog& mainWindow, RuleId failed) {
  if (failed == RuleId::None) return true;
  mainWindow.ShowBox(RuleOf(failed).text, RuleErrorTitle, BoxOk | BoxIconExclamation);
  return false;
}

}  // namespace

bool ValidateSchedule(Dialog& mainWindow, const ScheduleBlock& gathered, int n) {
  // An unchecked schedule gathers as all 0xFF and passes; nothing else is read.
  if (!mainWindow.IsChecked(IdScheduleEnabled)) return true;
  // The threshold as the panel would gather it: an empty list gives 0.
  const auto threshold = static_cast<uint8_t>(mainWindow.SelectedRow(IdThreshold) + 1);
  return Passed(mainWindow, CheckSchedule(gathered, n, HeldSchedules(), threshold));
}

bool ValidateExternalInputs(Dialog& mainWindow, const ExternalInputBlock& gathered) {
  return Passed(mainWindow, CheckExternalInputs(gathered));
}
