#include <windows.h>

#include "tools/dimctl/platform/append_file.h"

namespace dimctl {
namespace {

// The byte the appenders lock to take turns: far past any end, so the lines
// themselves stay readable by others while it is held.
OVERLAPPED TurnByte() {
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x40000000;
  return at;
}

}  // namespace

bool AppendLine(const std::string& path, const std::string& line) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One appender at a time (a run and its children), so the end found here is
  // where this line goes and cutting back to it takes no one else's line.
  OVERLAPPED turn = TurnByte();
  const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn) != 0;
  bool whole = false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size)) {
    char last = '\n';
    DWORD got = 0;
    if (size.QuadPart > 0) {
      LARGE_INTEGER before{};
      before.QuadPart = size.QuadPart - 1;
      if (!SetFilePointerEx(file, before, nullptr, FILE_BEGIN) || !ReadFile(file, &last, 1, &got, nullptr) || got != 1)
        last = '\0';
    }
    const std::string text = last == '\n' ? line : "\n" + line;
    DWORD written = 0;
    const bool wrote = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) &&
                       WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    whole = wrote && written == text.size() && FlushFileBuffers(file);
    // A short write (a full disk) or one that did not reach the disk is taken
    // back: the caller knows the line as not written, and so must the file.
    if (!whole && written > 0 && SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) {
      SetEndOfFile(file);
      FlushFileBuffers(file);
    }
  }
  if (locked) UnlockFileEx(file, 0, 1, 0, &turn);
  return CloseHandle(file) && whole;
}

}  // namespace dimctl
