#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/dimctl/platform/file_identity.h"

namespace dimctl {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  if (stat(a.c_str(), &x) != 0 || stat(b.c_str(), &y) != 0) return false;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool FileKey(const std::string& path, std::string& key) {
  struct stat x {};
  if (stat(path.c_str(), &x) != 0) return false;
  key = std::to_string(x.st_dev) + ":" + std::to_string(x.st_ino);
  return true;
}

FileKind KindOf(const std::string& path) {
  struct stat x {};
  if (stat(path.c_str(), &x) != 0) return FileKind::Missing;
  return S_ISREG(x.st_mode) ? FileKind::Regular : S_ISDIR(x.st_mode) ? FileKind::Folder : FileKind::Other;
}

bool IsFolder(const std::string& path) {
  struct stat x {};
  return stat(path.c_str(), &x) == 0 && S_ISDIR(x.st_mode);
}

MadeFolder MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return MadeFolder::Made;
  return errno == EEXIST && IsFolder(path) ? MadeFolder::Exists : MadeFolder::Failed;
}

bool RemoveEmptyFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

}  // namespace dimctl
