#include "ui/globe_colour_dialog.h"

#include "settings/app_config.h"
#include "settings/records.h"
#include "ui/resources/resource_ids.h"

namespace {

constexpr const char* SameColourText =
    "「その他」以外では、「光色１」「光色２」を\r\n同じ色に設定できません。";
constexpr const char* SettingErrorTitle = "設定エラー";

constexpr int ColourCount = 5;

// Button first + n stands for GlobeColour n; the group always has one checked.
int CheckedColour(Dialog& dialog, int first) {
  int colour = ColourDaylight;
  for (int n = 0; n < ColourCount; ++n) {
    if (dialog.IsChecked(first + n)) colour = n;
  }
  return colour;
}

}  // namespace

bool GlobeColourDialogInit(Dialog& dialog) {
  dialog.SetChecked(IDC_COLOUR1_DAYLIGHT, true);
  dialog.SetChecked(IDC_COLOUR2_BULB, true);
  if (g_appConfig.model == ModelOneColour) {
    // The second group stays visible, disabled, with 電球色 checked.
    dialog.SetEnabled(IDC_COLOUR2_GROUP, false);
    for (int n = 0; n < ColourCount; ++n) dialog.SetEnabled(IDC_COLOUR2_DAYLIGHT + n, false);
  }
  dialog.Centre();
  return true;
}

bool GlobeColourDialogCommand(Dialog& dialog, int id, int /*code*/) {
  if (id != IdOk) return true;  // IDCANCEL included: no way out but OK
  const int colour1 = CheckedColour(dialog, IDC_COLOUR1_DAYLIGHT);
  const int colour2 = CheckedColour(dialog, IDC_COLOUR2_DAYLIGHT);
  if (g_appConfig.model == ModelTwoColours && colour1 == colour2 && colour1 != ColourOther) {
    dialog.ShowBox(SameColourText, SettingErrorTitle, BoxOk | BoxIconExclamation);
    return true;
  }
  g_appConfig.globeColours[ColourSlot1] = colour1;
  g_appConfig.globeColours[ColourSlot2] = colour2;
  dialog.End(1);
  return true;
}
