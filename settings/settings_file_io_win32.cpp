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
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    bool ok = !writing_ || FlushFileBuffers(handle_) != 0;
    ok = CloseHandle(handle_) != 0 && ok;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
  bool writing_;
};

std::unique_ptr<IoFile> Opened(HANDLE handle, bool writing) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<Win32File>(handle, writing);
}

class Win32FileIo : public SettingsFileIo {
 public:
  std::unique_ptr<IoFile> OpenForReading(const std::string& path) override {
    return Opened(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                  false);
  }

  std::unique_ptr<IoFile> CreateBeside(const std::string& target, std::string& name) override {
    // GetTempFileNameA makes "sdtXXXX.tmp" in the folder, a name no file has
    // yet, and creates it; it is then opened without sharing.
    const size_t slash = target.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    char unique[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "sdt", 0, unique) == 0) return nullptr;
    auto file = Opened(
        CreateFileA(unique, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr), true);
    if (!file) {
      DeleteFileA(unique);
      return nullptr;
    }
    name = unique;
    return file;
  }

  bool CanReplace(const std::string& path) override {
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(handle);
    return true;
  }

  bool Replace(const std::string& from, const std::string& to) override {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  void Remove(const std::string& path) override { DeleteFileA(path.c_str()); }
};

}  // namespace

SettingsFileIo& PlatformFileIo() {
  static Win32FileIo io;
  return io;
}
