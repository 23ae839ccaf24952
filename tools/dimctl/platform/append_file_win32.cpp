#include <windows.h>

#include "tools/dimctl/platform/append_file.h"

namespace dimctl {

bool AppendLine(const std::string& path, const std::string& line) {
  // FILE_APPEND_DATA alone: every write goes to the end, as O_APPEND does.
  const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                     written == line.size() && FlushFileBuffers(file);
  return CloseHandle(file) && whole;
}

}  // namespace dimctl
