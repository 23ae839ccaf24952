/*
 * Fills the port and model lists, then turns the chosen rows into g_appConfig. Init must run
 * first, because the command handler reads back row numbers, not texts. The model is stored when
 * its list changes and again at start, so an untouched list still yields row 0.
 */
#include "ui/startup_dialog.h"

#include <cstdint>
#include <cstdio>

#include "settings/app_config.h"
#include "settings/records.h"
#include "ui/resources/resource_ids.h"

namespace {

constexpr const char* PortFormat = "COM%d";
constexpr int PortCount = 10;

void StoreModel(Dialog& dialog) {
  // The row number is the model number; with no selection, -1 would be stored as 255.
  g_appConfig.model = static_cast<uint8_t>(dialog.SelectedRow(IDC_MODEL_LIST));
}

}  // namespace

bool StartupDialogInit(Dialog& dialog) {
  char text[16];
  for (int row = 0; row < PortCount; ++row) {
    std::snprintf(text, sizeof text, PortFormat, row + 1);
    dialog.InsertRow(IDC_PORT_LIST, row, text);
  }
  dialog.SelectRow(IDC_PORT_LIST, 0);
  int row = 0;
  for (const ModelInfo& model : ModelTable) dialog.InsertRow(IDC_MODEL_LIST, row++, model.listRow);
  dialog.SelectRow(IDC_MODEL_LIST, 0);
  dialog.Centre();
  return true;  // the focus goes to the start button
}

bool StartupDialogCommand(Dialog& dialog, int id, int code) {
  if (id == IDC_START_TOOL) {
    StoreModel(dialog);
    // Row 0 is COM1, so row 2 stores 3.
    g_appConfig.comPort = static_cast<uint8_t>(dialog.SelectedRow(IDC_PORT_LIST) + 1);
    dialog.End(1);
  } else if (id == IDC_MODEL_LIST && code == CbnSelChange) {
    StoreModel(dialog);
    const uint8_t model = g_appConfig.model;
    if (model == ModelOneColour || model == ModelTwoColours) {
      dialog.OpenChild(IDD_GLOBE_COLOUR);
      g_appConfig.globeColourCount = model == ModelOneColour ? 1 : 2;
    }
  }
  // Everything else, IDCANCEL included: there is no way out but the start button.
  return true;
}
