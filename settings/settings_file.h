// The settings file (*.SDT): the external-input record, then the five
// schedules, 384 bytes as they are held in memory.
#pragma once

#include <string>

#include "settings/records.h"
#include "settings/settings_file_io.h"
#include "ui/dialog.h"

constexpr int SettingsFileSize = 6 * static_cast<int>(BlockSize);

// The mouse cursor during a transfer.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual void ShowWait() = 0;
  virtual void ShowArrow() = 0;
};

// Writes the records to path. The file is put in place only once all 384
// bytes were written, so a failed save leaves an existing file as it was.
// Failures are reported in message boxes owned by owner.
void SaveSettingsToPath(const std::string& path, Dialog& owner, Cursor& cursor,
                        SettingsFileIo& io = PlatformFileIo());

// Reads the first 384 bytes of path into the records: 1 when all six were
// read; 0 after a reported failure, with every record left as it was.
int LoadSettingsFromPath(const std::string& path, Dialog& owner, Cursor& cursor,
                         SettingsFileIo& io = PlatformFileIo());
