/*
 * Reads and writes whole texts through a SettingsFileIo, so the same code serves real files and
 * the standard streams.
 */
#include "tools/dimctl/platform/text_file.h"

#include <cstdint>

namespace dimctl {

TextFileError ReadTextFile(const std::string& path, std::string& text, SettingsFileIo& io, size_t limit) {
  auto file = io.OpenForReading(path);
  if (!file) return TextFileError::CannotOpen;
  std::string read;
  uint8_t chunk[16384];
  for (;;) {
    const int n = file->Read(chunk, sizeof chunk);
    read.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
    if (read.size() > limit) return TextFileError::TooLarge;
    // A short read marks the end, so a file of exactly 16384 bytes takes a second read that
    // returns 0.
    if (n < static_cast<int>(sizeof chunk)) break;
  }
  // The caller's text changes only on success, not when the file turns out too large.
  text = std::move(read);
  return TextFileError::None;
}

TextFileError WriteTextFile(const std::string& path, const std::string& text, SettingsFileIo& io) {
  if (!io.CanReplace(path)) return TextFileError::CannotWrite;
  std::string scratch;
  auto file = io.CreateBeside(path, scratch);
  if (!file) return TextFileError::CannotWrite;
  const int size = static_cast<int>(text.size());
  const bool written = file->Write(reinterpret_cast<const uint8_t*>(text.data()), size) == size;
  const bool closed = file->Close();
  // The file object goes before the replace, as Windows can refuse to rename a file that is still
  // open.
  file.reset();
  if (written && closed && io.Replace(scratch, path)) return TextFileError::None;
  io.Remove(scratch);
  return TextFileError::CannotWrite;
}

// Goes through the steps of WriteTextFile up to the new file, then removes that file, so the
// target itself is not touched.
bool CanWriteTextFile(const std::string& path, SettingsFileIo& io) {
  if (!io.CanReplace(path)) return false;
  std::string scratch;
  auto file = io.CreateBeside(path, scratch);
  if (!file) return false;
  file->Close();
  file.reset();
  io.Remove(scratch);
  return true;
}

}  // namespace dimctl
