/*
 * Connects the settings file functions with the held records and turns a failed result into a
 * message box.
 */
#include "ui/file_commands.h"

namespace {

void Report(Dialog& owner, const FileResult& result) {
  owner.ShowBox(FileErrorText(result), FileErrorTitle(result), BoxOk);
}

}  // namespace

void SaveSettingsToPath(const std::string& path, Dialog& owner, Cursor& cursor, SettingsFileIo& io) {
  const FileResult result = WriteSettingsFile(path, HeldSettings(), &cursor, io);
  if (!result.Ok()) Report(owner, result);
}

int LoadSettingsFromPath(const std::string& path, Dialog& owner, Cursor& cursor, SettingsFileIo& io) {
  // A local image takes the read, so the held records are replaced only after Ok().
  SettingsImage image;
  const FileResult result = ReadSettingsFile(path, image, &cursor, io);
  if (!result.Ok()) {
    Report(owner, result);
    return 0;
  }
  HoldSettings(image);
  return 1;
}
