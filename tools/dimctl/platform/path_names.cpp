/*
 * Joins and splits paths by looking at their characters alone, so nothing here touches the disk.
 */
#include "tools/dimctl/platform/path_names.h"

namespace dimctl {

std::string JoinPath(const std::string& dir, const std::string& name, char separator) {
  const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
  if (absolute || dir.empty()) return name;
  const char last = dir.back();
  return last == '/' || last == '\\' ? dir + name : dir + separator + name;
}

std::string JoinPath(const std::string& dir, const std::string& name) { return JoinPath(dir, name, PathSeparator); }

std::string FolderOf(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  if (sep == std::string::npos) return "";
  // A root keeps its separator: "/a" has it at 0 and gives "/", while "C:\a" is cut to "C:" and
  // gets its backslash back below.
  std::string folder = path.substr(0, sep == 0 ? 1 : sep);
  if (folder.back() == ':') folder += path[sep];  // "C:\\", not the drive's current folder
  return folder;
}

}  // namespace dimctl
