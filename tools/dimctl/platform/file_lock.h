// An exclusive lock on a file, held while the object lives; the system
// releases it when its process ends in any way (killed too), so no lock is
// ever left behind. The holder's note (who it is) is the file's text.
#pragma once

#include <string>

namespace dimctl {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();  // its note cleared, then released
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class Result { Taken, Held, Failed };
  // Takes the lock on path (made when missing) without waiting. Taken: note
  // is now the file's text. Held: another holds it; text is its note (""
  // when it has not written it yet). Failed: text is the system's reason.
  Result Take(const std::string& path, const std::string& note, std::string& text);

 private:
  long long handle_ = -1;  // fd or handle
};

// Who this process is, for a lock's note.
long long ProcessId();
std::string HostName();

}  // namespace dimctl
