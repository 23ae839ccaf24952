// The main window's file commands once a name has been chosen: the held
// records to a file and back, failures shown in boxes owned by the window.
#pragma once

#include <string>

#include "settings/settings_file.h"
#include "ui/dialog.h"

void SaveSettingsToPath(const std::string& path, Dialog& owner, Cursor& cursor,
                        SettingsFileIo& io = PlatformFileIo());

// 1 when all six records were read and taken; 0 after a reported failure,
// with every record left as it was.
int LoadSettingsFromPath(const std::string& path, Dialog& owner, Cursor& cursor,
                         SettingsFileIo& io = PlatformFileIo());
