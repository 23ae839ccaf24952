/*
 * Streams a journal through a fixed 16 KiB buffer and hands it to a callback line by line. A line
 * may span chunks, so it is gathered in a string that outlives each read.
 */
#include "tools/dimctl/site/journal_file.h"

#include <cstdint>

#include "settings/settings_file_io.h"
#include "tools/dimctl/platform/file_identity.h"

namespace dimctl {

JournalFile ReadJournalLines(const std::string& path, const std::function<void(const std::string& line)>& take) {
  SettingsFileIo& io = PlatformFileIo();
  auto file = io.OpenForReading(path);
  if (IsFolder(path)) return JournalFile::Unreadable;
  if (!file) return SameFile(path, path) ? JournalFile::Unreadable : JournalFile::Missing;
  std::string line;
  uint8_t chunk[16384];
  for (;;) {
    const int n = file->Read(chunk, sizeof chunk);
    for (int i = 0; i < n; ++i) {
      if (chunk[i] != '\n') {
        line += static_cast<char>(chunk[i]);
        continue;
      }
      // The string is cleared and reused, so take must copy what it wants to keep.
      take(line);
      line.clear();
    }
    if (n < static_cast<int>(sizeof chunk)) break;
  }
  if (!line.empty()) take(line);
  return JournalFile::Read;
}

}  // namespace dimctl
