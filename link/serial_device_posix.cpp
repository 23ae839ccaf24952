// The serial device on a POSIX tty (a real port, or the slave side of a pty).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <string>

#include "link/device_path.h"
#include "link/serial_device.h"

namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

bool SpeedOf(uint32_t baud, speed_t& speed) {
  switch (baud) {
    case 1200: speed = B1200; return true;
    case 2400: speed = B2400; return true;
    case 4800: speed = B4800; return true;
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
    default: return false;
  }
}

// The line settings of the control block, on a line without any character
// processing. false when the tty refuses them.
bool ApplyLineSettings(int fd, const DeviceSettings& s) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  speed_t speed;
  if (!SpeedOf(s.baud, speed)) return false;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  switch (s.byteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return false;
  }
  if (s.parity == 1 || s.parity == 2) {
    t.c_cflag |= PARENB | (s.parity == 1 ? PARODD : 0);
    t.c_iflag |= INPCK;
  } else if (s.parity != 0) {
#ifdef CMSPAR
    t.c_cflag |= PARENB | CMSPAR | (s.parity == 3 ? PARODD : 0);
    t.c_iflag |= INPCK;
#else
    return false;
#endif
  }
  if (s.stopBits != 0) t.c_cflag |= CSTOPB;
  // Bit 0 (DSR/DTR handshake) has no termios form; the tool never sets it.
  if (s.flags & 0x02) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (s.flags & 0x04) {
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = s.xonChar;
    t.c_cc[VSTOP] = s.xoffChar;
  }
  // Reads return at once with what is there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

class PosixSerialDevice : public SerialDevice {
 public:
  ~PosixSerialDevice() override { Close(); }

  int Open(const DeviceSettings& settings) override {
    Close();
    const std::string path = NativeDevicePath(settings.path);
    failure_.clear();
    Fd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return Failed(std::strerror(errno));
    // Exclusive: flock against other users of this tool (root too), and
    // TIOCEXCL below against any other open of the tty.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
      return Failed(errno == EWOULDBLOCK ? std::strerror(EBUSY) : std::strerror(errno));
    int pipeFds[2];
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return Failed(std::strerror(errno));
    Fd wakeRead(pipeFds[0]);
    Fd wakeWrite(pipeFds[1]);
    tcflush(fd.get(), TCIOFLUSH);
    if (!ApplyLineSettings(fd.get(), settings)) return Failed(std::strerror(ENOTTY));
    ioctl(fd.get(), TIOCEXCL);
    msPerByte_ = settings.baud == 0 ? 0 : 19200 / settings.baud;
    fd_ = std::move(fd);
    wakeRead_ = std::move(wakeRead);
    wakeWrite_ = std::move(wakeWrite);
    return 1;
  }

  bool IsOpen() const override { return fd_.valid(); }
  std::string FailureText() const override { return failure_; }

  void Close() override {
    if (fd_.valid()) ioctl(fd_.get(), TIOCNXCL);
    fd_.Reset();
    wakeRead_.Reset();
    wakeWrite_.Reset();
  }

  int ArmWait() override {
    if (!fd_.valid()) return 0;
    uint8_t drain[16];
    while (::read(wakeRead_.get(), drain, sizeof drain) > 0) {
    }
    return 1;
  }

  int WaitForData() override {
    if (!fd_.valid()) return WaitFailed;
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    int r;
    do {
      r = ::poll(fds, 2, -1);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return WaitFailed;
    if (fds[1].revents != 0) return WaitEnded;
    // A hung-up line (the other side gone) also reads as readable; without
    // bytes it is a failed wait, not data, so the reader does not spin.
    if (fds[0].revents != 0) return BytesWaiting() > 0 ? WaitData : WaitFailed;
    return WaitEnded;
  }

  void EndWait() override {
    if (!wakeWrite_.valid()) return;
    const uint8_t b = 1;
    // A full pipe is already readable; nothing more is needed then.
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_.get(), &b, 1);
  }

  uint32_t BytesWaiting() override {
    int n = 0;
    if (!fd_.valid() || ioctl(fd_.get(), FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<uint32_t>(n);
  }

  uint32_t Read(uint8_t* buffer, uint32_t n) override {
    if (!fd_.valid()) return 0;
    ssize_t r;
    do {
      r = ::read(fd_.get(), buffer, n);
    } while (r < 0 && errno == EINTR);
    return r > 0 ? static_cast<uint32_t>(r) : 0;
  }

  uint32_t Write(const uint8_t* bytes, uint32_t n) override {
    if (!fd_.valid()) return 0;
    using Clock = std::chrono::steady_clock;
    // As the write time-out of the Win32 line: (19200 / baud) ms a byte, and
    // none at all when that is 0.
    const bool timed = msPerByte_ > 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(uint64_t{n} * msPerByte_);
    uint32_t written = 0;
    while (written < n) {
      const ssize_t r = ::write(fd_.get(), bytes + written, n - written);
      if (r > 0) {
        written += static_cast<uint32_t>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      int waitMs = -1;
      if (timed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        waitMs = static_cast<int>(left);
      }
      pollfd p{fd_.get(), POLLOUT, 0};
      const int ready = ::poll(&p, 1, waitMs);
      if (ready == 0 || (ready < 0 && errno != EINTR)) break;
      if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
    }
    return written;
  }

  int Escape(LineOp op) override {
    if (!fd_.valid()) return 0;
    int bits = (op == LineOp::SetRts || op == LineOp::ClearRts) ? TIOCM_RTS : TIOCM_DTR;
    const bool raise = op == LineOp::SetRts || op == LineOp::SetDtr;
    return ioctl(fd_.get(), raise ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 1 : 0;
  }

  void Purge() override {
    if (fd_.valid()) tcflush(fd_.get(), TCIOFLUSH);
  }

 private:
  // The system's words for why the open failed: "Permission denied".
  int Failed(const char* why) {
    failure_ = why;
    return 0;
  }

  std::string failure_;
  Fd fd_;
  Fd wakeRead_;
  Fd wakeWrite_;
  uint32_t msPerByte_ = 0;
};

}  // namespace

std::unique_ptr<SerialDevice> MakePlatformSerialDevice() { return std::make_unique<PosixSerialDevice>(); }
