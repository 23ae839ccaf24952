// The controller date/time dialog (template 104). Its message boxes are owned
// by the main window, passed as `mainWindow`. Each function returns what the
// dialog procedure returns for its message.
#pragma once

#include "ui/dialog.h"

bool DateTimeDialogInit(Dialog& dialog);
bool DateTimeDialogCommand(Dialog& dialog, Dialog& mainWindow, int id, int code);
bool DateTimeDialogClockRead(Dialog& dialog);                          // UM_DATETIME_READ
bool DateTimeDialogCorrectionRead(Dialog& dialog, Dialog& mainWindow);  // UM_CORRECTION_READ
