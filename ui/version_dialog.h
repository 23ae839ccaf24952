// The controller version dialog (template 105). Each function returns what
// the dialog procedure returns for its message.
#pragma once

#include "ui/dialog.h"

bool VersionDialogInit(Dialog& dialog);
bool VersionDialogCommand(Dialog& dialog, int id, int code);
bool VersionDialogVersionRead(Dialog& dialog);  // UM_VERSION_READ
