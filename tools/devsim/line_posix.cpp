// The device's end of a pty pair: it serves the master, the tool opens the slave.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/devsim/line.h"

namespace devsim {
namespace {

// Owns one descriptor and closes it on destruction; a negative value means there is none. Copying
// is deleted because two owners would close the same number twice, the second time perhaps after
// the system had given it to another open file.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor to a new owner; the -1 left behind keeps the destructor from closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Reads errno when called, so it has to follow the failed call before another one overwrites the
// value.
std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// Reads the current settings first, so that the fields cfmakeraw leaves alone are written back
// unchanged. The speed does not pace a pty; pacing comes from DeviceOptions::lineRate in
// SerialLine.
bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// All traffic goes through the master; the slave descriptor is never read or written here. path_
// names the slave and is also what the destructor compares the link's target with.
class PtyEndpoint : public LineEndpoint {
 public:
  PtyEndpoint(int master, int slave, std::string path) : master_(master), slave_(slave), path_(std::move(path)) {}
  ~PtyEndpoint() override {
    // Remove the link only while it still leads to this pty.
    if (link_.empty()) return;
    char target[256] = {};
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    // readlink adds no terminator, so its count sets the string's length. If another run has since
    // pointed the link at its own pty, the paths differ and the link stays.
    if (n > 0 && path_ == std::string(target, static_cast<size_t>(n))) ::unlink(link_.c_str());
  }

  bool MakeLink(const std::string& link, std::string& error) {
    struct stat st{};
    // lstat looks at the link itself, so a dangling one from an earlier run is found and replaced,
    // while a regular file or directory is refused.
    if (::lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        error = link + " exists and is not a symbolic link";
        return false;
      }
      ::unlink(link.c_str());
    }
    if (::symlink(path_.c_str(), link.c_str()) != 0) {
      error = Reason("cannot make the link " + link);
      return false;
    }
    // Recorded only once the link exists, so the destructor never touches a path this object did
    // not link.
    link_ = link;
    return true;
  }

  int Read(uint8_t* bytes, int capacity, int timeoutMs) override {
    pollfd p{master_.get(), POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    // A time-out and an interrupted wait both count as no bytes, which sends Serve back to check
    // running_.
    if (r == 0 || (r < 0 && errno == EINTR)) return 0;
    if (r < 0) return -1;
    const ssize_t n = ::read(master_.get(), bytes, static_cast<size_t>(capacity));
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return static_cast<int>(n);
  }

  bool Write(const uint8_t* bytes, int count) override {
    int done = 0;
    // The master is non-blocking and may take only part: of 100 bytes it might accept 60, and the
    // next write then offers the remaining 40 from bytes + 60.
    while (done < count) {
      const ssize_t n = ::write(master_.get(), bytes + done, static_cast<size_t>(count - done));
      if (n > 0) {
        done += static_cast<int>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      // Nobody drains the slave side: give up rather than hang.
      pollfd p{master_.get(), POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
    }
    return true;
  }

  std::string Path() const override { return path_; }

 private:
  Fd master_;
  // Held open so the master never sees a hang-up between the tool's opens,
  // and so the raw settings stay in place.
  Fd slave_;
  std::string path_;
  std::string link_;
};

}  // namespace

// The slave can be opened only after grantpt and unlockpt. Until the endpoint takes over, the two
// guards close the descriptors on each early return.
std::unique_ptr<LineEndpoint> OpenLineEndpoint(const LineConfig& config, std::string& error) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    error = Reason("cannot make a pty pair");
    return nullptr;
  }
  Fd masterGuard(master);
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    error = Reason("cannot unlock the pty pair");
    return nullptr;
  }
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) {
    error = Reason("cannot name the pty");
    return nullptr;
  }
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    error = Reason(std::string("cannot open ") + name);
    return nullptr;
  }
  Fd slaveGuard(slave);
  // No echo and no character translation in either direction.
  if (!MakeRaw(slave) || ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
    error = Reason("cannot set up the pty");
    return nullptr;
  }
  auto endpoint = std::make_unique<PtyEndpoint>(masterGuard.release(), slaveGuard.release(), name);
  // On failure the endpoint is destroyed here, closing both ends; link_ is still empty, so nothing
  // is unlinked.
  if (!config.linkPath.empty() && !endpoint->MakeLink(config.linkPath, error)) return nullptr;
  return endpoint;
}

}  // namespace devsim
