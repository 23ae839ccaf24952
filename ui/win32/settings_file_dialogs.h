// The settings file commands of the main window's menu: the common file
// dialogs in front of the 384-byte transfer.
#pragma once

#include <windows.h>

#include "ui/dialog.h"

// Asks for a name and saves the records there; mainDialog shows the boxes.
void SaveSettingsFile(HWND mainWindow, Dialog& mainDialog);
// Asks for a file and opens it into the records: 1 when all six records were
// read, 0 when the user cancelled or anything failed.
int LoadSettingsFile(HWND mainWindow, Dialog& mainDialog);

// The same, with the boxes shown by the window itself.
void SaveSettingsFile(HWND mainWindow);
int LoadSettingsFile(HWND mainWindow);
