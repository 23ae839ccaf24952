#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/dimctl/platform/append_file.h"

namespace dimctl {

bool AppendLine(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // One appender at a time (a run and its children), so the length read here
  // is where this line goes and cutting back to it takes no one else's line.
  // A file system without locks still takes the line.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  bool whole = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1) last = '\0';
    const std::string text = last == '\n' ? line : "\n" + line;
    const ssize_t written = ::write(fd, text.data(), text.size());
    whole = written == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // A short write (a full disk) or one that did not reach the disk is taken
    // back: the caller knows the line as not written, and so must the file.
    if (!whole && written > 0) {
      (void)!::ftruncate(fd, st.st_size);
      (void)!::fsync(fd);
    }
  }
  return ::close(fd) == 0 && whole;
}

}  // namespace dimctl
