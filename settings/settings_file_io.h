// The few file calls the settings file needs, so that its logic can run on
// any platform and a test can make a transfer fail part-way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// An open file, closed when dropped.
class IoFile {
 public:
  virtual ~IoFile() = default;
  // Moves up to count bytes at the file position; fewer only at the end of
  // the file or on failure.
  virtual int Read(uint8_t* bytes, int count) = 0;
  virtual int Write(const uint8_t* bytes, int count) = 0;
  // Flushes what was written to the disk and closes; false when that failed.
  virtual bool Close() = 0;
};

class SettingsFileIo {
 public:
  virtual ~SettingsFileIo() = default;
  // Read access, no sharing, the file must exist; positioned at offset 0.
  // Null when it cannot be opened (missing, held by another program).
  virtual std::unique_ptr<IoFile> OpenForReading(const std::string& path) = 0;
  // A new, empty file with a name no other file has, in the folder of
  // target; write access, no sharing. Null on failure; name gets its path.
  virtual std::unique_ptr<IoFile> CreateBeside(const std::string& target, std::string& name) = 0;
  // True when path may be replaced: it is missing, or it opens for writing
  // without sharing (no other program holds it, it is not read-only).
  virtual bool CanReplace(const std::string& path) = 0;
  // Puts from in the place of to, replacing it.
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
  virtual void Remove(const std::string& path) = 0;
};

// The real files of the platform.
SettingsFileIo& PlatformFileIo();
