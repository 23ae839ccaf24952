#include <windows.h>

#include "settings/settings_file_io.h"

namespace {

class Win32File : public IoFile {
 public:
  Win32File(HANDLE handle, bool writing) : handle_(handle), writing_(writing) {}
  ~Win32File() override { Close(); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  int Read(uint8_t* bytes, int count) override {
    int done = 0;
    while (handle_ != INVALID_HANDLE_VALUE && done < count) {
      DWORD n = 0;
      // ReadFile reports the end of the file as success with 0 bytes, so n has to be tested as
      // well.
      if (!ReadFile(handle_, bytes + done, static_cast<DWORD>(count - done), &n, nullptr) || n == 0) break;
      done += static_cast<int>(n);
    }
    return done;
  }

  int Write(const uint8_t* bytes, int count) override {
    int done = 0;
    while (handle_ != INVALID_HANDLE_VALUE && done < count) {
      DWORD n = 0;
      if (!WriteFile(handle_, bytes + done, static_cast<DWORD>(count - done), &n, nullptr) || n == 0) break;
      done += static_cast<int>(n);
    }
    return done;
  }

  bool Close() override {
    // Makes a repeated Close harmless, as the destructor calls it again.
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    // FlushFileBuffers needs write access, so it is skipped for a file opened for reading.
    bool ok = !writing_ || FlushFileBuffers(handle_) != 0;
    // CloseHandle stands before ok so that the handle is released even after a failed flush.
    ok = CloseHandle(handle_) != 0 && ok;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
  bool writing_;
};

// A disk file only: a console, a COM port or a pipe would wait for input.
bool IsDiskFile(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

std::unique_ptr<IoFile> Opened(HANDLE handle, bool writing) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!IsDiskFile(handle)) {
    CloseHandle(handle);
    return nullptr;
  }
  if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<Win32File>(handle, writing);
}

// Where the file name begins: after the last separator that is not the
// second byte of a double-byte character (表 is 0x95 0x5C).
size_t NameStart(const std::string& path) {
  // For "C:\a\x.SDT" the result is 5, which leaves "C:\a\" as the folder with its separator. A
  // path without a separator gives 0 and an empty folder.
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // A lead byte at the very end has no partner and is treated as a single character.
    if (IsDBCSLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
    }
  }
  return start;
}

// GetTempFileNameA makes "sdtXXXX.tmp" in the folder, a name no file has
// yet, and creates it; it is then opened without sharing. It takes a folder
// of at most MAX_PATH - 14 characters.
std::unique_ptr<IoFile> CreateTempFile(const std::string& folder, std::string& name) {
  if (folder.size() > MAX_PATH - 14) return nullptr;
  char unique[MAX_PATH];
  if (GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "sdt", 0, unique) == 0) return nullptr;
  // GetTempFileNameA has already created the file, so it is opened with TRUNCATE_EXISTING;
  // CREATE_NEW would fail here.
  auto file =
      Opened(CreateFileA(unique, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr), true);
  if (!file) {
    // The file exists although it could not be opened, and no caller knows its name yet.
    DeleteFileA(unique);
    return nullptr;
  }
  name = unique;
  return file;
}

// A folder too long for GetTempFileNameA still takes the target itself, so
// the scratch name is "~" and hex digits no longer than the target's own
// name, created only where no file is. Never the target's name.
std::unique_ptr<IoFile> CreateOwnScratch(const std::string& folder, const std::string& targetName,
                                         std::string& name) {
  static constexpr char Digits[] = "0123456789abcdef";
  // "settings.SDT" gives length 8, so "~" and 7 digits; a name of one character gives a single
  // digit without "~".
  const size_t length = targetName.size() < 8 ? targetName.size() : 8;
  if (length == 0) return nullptr;
  const size_t digits = length == 1 ? 1 : length - 1;
  // Mixing in the process id makes it likely that two processes start from different names.
  uint32_t seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 64; ++attempt, ++seed) {
    std::string candidate = length == 1 ? "" : "~";
    // Takes the low digits of the seed, highest first: 0x1234ABCD with 7 digits becomes
    // "~234abcd".
    for (size_t i = 0; i < digits; ++i) candidate += Digits[(seed >> (4 * (digits - 1 - i))) & 0x0F];
    // When the target does not exist yet, CREATE_NEW would accept its name and the scratch file
    // would be the target itself. Case is ignored, as it is in Windows file names.
    if (lstrcmpiA(candidate.c_str(), targetName.c_str()) == 0) continue;
    const std::string path = folder + candidate;
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // Only a taken name is worth another try; errors such as a missing folder would come back
      // for the next candidate too.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return nullptr;
    }
    auto file = Opened(handle, true);
    if (!file) {
      DeleteFileA(path.c_str());
      return nullptr;
    }
    name = path;
    return file;
  }
  return nullptr;
}

class Win32FileIo : public SettingsFileIo {
 public:
  std::unique_ptr<IoFile> OpenForReading(const std::string& path) override {
    return Opened(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                  false);
  }

  std::unique_ptr<IoFile> CreateBeside(const std::string& target, std::string& name) override {
    const std::string folder = target.substr(0, NameStart(target));
    // The fallback runs after any failure of CreateTempFile, not just for a long folder.
    if (auto file = CreateTempFile(folder, name)) return file;
    return CreateOwnScratch(folder, target.substr(folder.size()), name);
  }

  bool CanReplace(const std::string& path) override {
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    const bool disk = IsDiskFile(handle);
    CloseHandle(handle);
    return disk;
  }

  bool Replace(const std::string& from, const std::string& to) override {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than turning into a
    // copy. WRITE_THROUGH delays the return until the move has reached the disk.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  void Remove(const std::string& path) override { DeleteFileA(path.c_str()); }
};

}  // namespace

SettingsFileIo& PlatformFileIo() {
  static Win32FileIo io;
  return io;
}
