#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "settings/settings_file_io.h"

namespace {

// "No sharing" is an exclusive flock: another program that holds the file
// with flock keeps us out, as a share mode of 0 would on Windows. Only a
// regular file is taken: the open does not wait (a FIFO would wait for its
// other end, a terminal for its carrier), and a FIFO, a device or a folder
// is refused, as Windows refuses what is not a disk file.
int OpenExclusive(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class PosixFile : public IoFile {
 public:
  PosixFile(int fd, bool writing) : fd_(fd), writing_(writing) {}
  ~PosixFile() override { Close(); }
  // Two copies would both close the same descriptor.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int Read(uint8_t* bytes, int count) override {
    int done = 0;
    // One read may return less than asked, so it repeats until count is reached, the file ends (0)
    // or an error occurs. EINTR only means a signal came first.
    while (fd_ >= 0 && done < count) {
      const ssize_t n = read(fd_, bytes + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<int>(n);
    }
    return done;
  }

  int Write(const uint8_t* bytes, int count) override {
    int done = 0;
    while (fd_ >= 0 && done < count) {
      const ssize_t n = write(fd_, bytes + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<int>(n);
    }
    return done;
  }

  bool Close() override {
    // A second call does nothing, which lets the destructor run after an explicit Close.
    if (fd_ < 0) return true;
    bool ok = !writing_ || fsync(fd_) == 0;
    // close stands before ok so that it runs even when fsync has failed.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
  bool writing_;
};

class PosixFileIo : public SettingsFileIo {
 public:
  std::unique_ptr<IoFile> OpenForReading(const std::string& path) override {
    const int fd = OpenExclusive(path, O_RDONLY);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFile>(fd, false);
  }

  std::unique_ptr<IoFile> CreateBeside(const std::string& target, std::string& name) override {
    // A short name, so a target near the length limit still has room.
    const size_t slash = target.find_last_of('/');
    // For "/data/a.SDT" this gives "/data/.sdtXXXXXX"; without a slash the file goes in the
    // current folder. mkostemp overwrites the X's in the string.
    std::string pattern = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".sdtXXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    // mkstemp makes it 0600; a settings file is as readable as any other.
    fchmod(fd, 0644);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      // The caller gets no name on failure, so the file has to be removed here.
      unlink(pattern.c_str());
      return nullptr;
    }
    name = pattern;
    return std::make_unique<PosixFile>(fd, true);
  }

  bool CanReplace(const std::string& path) override {
    const int fd = OpenExclusive(path, O_WRONLY);
    // A missing folder gives ENOENT too and passes here; CreateBeside then fails. A held lock
    // leaves a different errno and returns false.
    if (fd < 0) return errno == ENOENT;
    close(fd);
    return true;
  }

  bool Replace(const std::string& from, const std::string& to) override {
    // rename replaces an existing target in one step but cannot cross file systems, hence the
    // scratch file in the target's folder.
    return std::rename(from.c_str(), to.c_str()) == 0;
  }

  void Remove(const std::string& path) override { unlink(path.c_str()); }
};

}  // namespace

SettingsFileIo& PlatformFileIo() {
  static PosixFileIo io;
  return io;
}
