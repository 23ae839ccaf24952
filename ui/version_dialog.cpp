/*
 * Shows the controller's version in two stages: the dialog opens first, and the text is filled in
 * when UM_VERSION_READ arrives, from DeviceVersion as it stands then.
 */
#include "ui/version_dialog.h"

#include <cstdio>

#include "protocol/commands.h"
#include "ui/resources/resource_ids.h"

namespace {

// The middle two numbers stand side by side: 1, 0, 2, 3 gives "1.02.3".
constexpr const char* VersionFormat = "%d.%d%d.%d";

}  // namespace

bool VersionDialogInit(Dialog& dialog) {
  dialog.Centre();
  return true;
}

bool VersionDialogCommand(Dialog& dialog, int id, int /*code*/) {
  if (id == IdCancel) dialog.End(1);
  return true;
}

bool VersionDialogVersionRead(Dialog& dialog) {
  char text[32];
  std::snprintf(text, sizeof text, VersionFormat, DeviceVersion[0], DeviceVersion[1], DeviceVersion[2],
                DeviceVersion[3]);
  dialog.SetText(IDC_VERSION_TEXT, text);
  return true;
}
