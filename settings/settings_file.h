// The settings file (*.SDT): the external-input record, then the five
// schedules, 384 bytes as they are held in memory.
#pragma once

#include <string>

#include "settings/domain.h"
#include "settings/records.h"
#include "settings/settings_file_io.h"

constexpr int SettingsFileSize = 6 * static_cast<int>(BlockSize);

// The six records of one file or of the tool's memory.
struct SettingsImage {
  ExternalInputBlock inputs;
  ScheduleTable schedules;
};
static_assert(sizeof(SettingsImage) == SettingsFileSize);

SettingsImage HeldSettings();                     // the process's records
void HoldSettings(const SettingsImage& image);    // replaces them whole
void SetUnset(SettingsImage& image);

// The mouse cursor during a transfer.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual void ShowWait() = 0;
  virtual void ShowArrow() = 0;
};

enum class FileError : uint8_t {
  None,
  CannotCreate,   // also a target another program holds, or a failed replace
  SystemWrite,    // the external-input record was not written whole
  ScheduleWrite,  // a schedule record was not written whole
  CannotOpen,
  SystemRead,     // the external-input record was not read whole
  ScheduleRead,   // a schedule record was not read whole
  OutOfDomain,    // a field holds a value no panel can have stored
};

struct FileResult {
  FileError error = FileError::None;
  int moved = 0;       // bytes of the short record that were moved
  DomainFault fault;   // OutOfDomain: the first such field
  bool Ok() const { return error == FileError::None; }
};

// Writes the image to path through a new file beside it, put in place only
// once all 384 bytes were written, so a failed save leaves an existing file
// as it was. The wait cursor shows from the creation to the end.
FileResult WriteSettingsFile(const std::string& path, const SettingsImage& image, Cursor* cursor = nullptr,
                             SettingsFileIo& io = PlatformFileIo());

// Reads the first 384 bytes of path and checks every field's domain; out is
// replaced only when all of it was read and is sound.
FileResult ReadSettingsFile(const std::string& path, SettingsImage& out, Cursor* cursor = nullptr,
                            SettingsFileIo& io = PlatformFileIo());

// The first field of the six records outside its domain, in file order.
DomainFault FindDomainFault(const SettingsImage& image);

// The message box a failure is reported in.
std::string FileErrorText(const FileResult& result);
const char* FileErrorTitle(const FileResult& result);
