#include <windows.h>

#include "tools/dimctl/platform/file_identity.h"

namespace dimctl {

namespace {

// Opened for no access at all, which any sharing allows; a folder needs
// backup semantics to open.
class Handle {
 public:
  explicit Handle(const std::string& path)
      : handle_(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool Identity(BY_HANDLE_FILE_INFORMATION& info) const {
    return handle_ != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle_, &info);
  }
  bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD Type() const { return GetFileType(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  if (!Handle(a).Identity(x) || !Handle(b).Identity(y)) return false;
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

bool FileKey(const std::string&, std::string&) { return false; }

// Opened for no access, which neither waits nor is refused for another
// program's hold; a name that will not open even so is taken for a file.
FileKind KindOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
  const Handle file(path);
  return !file.Opened() || file.Type() == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

MadeFolder MakeFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return MadeFolder::Made;
  return GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(path) ? MadeFolder::Exists : MadeFolder::Failed;
}

bool RemoveEmptyFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

}  // namespace dimctl
