#include <windows.h>

#include "tools/dimctl/platform/file_lock.h"

namespace dimctl {
namespace {

HANDLE AsHandle(long long h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }

// The byte that is locked: far past the note, which a locked range would
// keep others from reading.
OVERLAPPED LockedByte() {
  OVERLAPPED at{};
  at.OffsetHigh = 0x40000000;
  return at;
}

std::string SystemText(DWORD error) {
  char text[512] = "";
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                 sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s.empty() ? "error " + std::to_string(error) : s;
}

}  // namespace

FileLock::~FileLock() {
  if (handle_ == -1) return;
  const HANDLE file = AsHandle(handle_);
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  OVERLAPPED at = LockedByte();
  UnlockFileEx(file, 0, 1, 0, &at);
  CloseHandle(file);
}

FileLock::Result FileLock::Take(const std::string& path, const std::string& note, std::string& text) {
  text.clear();
  // Not inheritable: a child must never hold the lock after its parent has gone.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    text = SystemText(GetLastError());
    return Result::Failed;
  }
  OVERLAPPED at = LockedByte();
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      text = SystemText(error);
      CloseHandle(file);
      return Result::Failed;
    }
    char buffer[1024];
    DWORD n = 0;
    if (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) text.assign(buffer, n);
    CloseHandle(file);
    return Result::Held;
  }
  // The note is for the runs that find it held; the lock holds without it.
  DWORD written = 0;
  SetEndOfFile(file);  // at 0: the last holder's note, if it left one, goes
  WriteFile(file, note.data(), static_cast<DWORD>(note.size()), &written, nullptr);
  handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(file));
  return Result::Taken;
}

long long ProcessId() { return GetCurrentProcessId(); }

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

}  // namespace dimctl
