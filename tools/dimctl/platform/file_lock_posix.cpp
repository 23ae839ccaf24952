#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "tools/dimctl/platform/file_lock.h"

namespace dimctl {

FileLock::~FileLock() {
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  (void)!::ftruncate(fd, 0);
  ::close(fd);  // releases the lock
}

FileLock::Result FileLock::Take(const std::string& path, const std::string& note, std::string& text) {
  text.clear();
  // O_CLOEXEC: a child must never hold the lock after its parent has gone.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    text = std::strerror(errno);
    return Result::Failed;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int error = errno;
    if (error != EWOULDBLOCK) {
      text = std::strerror(error);
      ::close(fd);
      return Result::Failed;
    }
    char buffer[1024];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n > 0) text.assign(buffer, static_cast<size_t>(n));
    ::close(fd);
    return Result::Held;
  }
  // The note is for the runs that find it held; the lock holds without it.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, note.data(), note.size(), 0);
  handle_ = fd;
  return Result::Taken;
}

long long ProcessId() { return ::getpid(); }

std::string HostName() {
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace dimctl
