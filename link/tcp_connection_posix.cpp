// TcpConnection on BSD sockets: a non-blocking socket, poll, and a pipe
// that ends the wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/tcp_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 once the deadline has passed, because poll takes a negative time-out as no limit.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string ConnectError(int error) {
  switch (error) {
    case ECONNREFUSED: return "connection refused";
    case ENETUNREACH: return "network unreachable";
    case EHOSTUNREACH: return "host unreachable";
    case ETIMEDOUT: return "connection timed out";
    default: return std::strerror(error);
  }
}

// Takes the descriptor by reference and leaves -1 in it, so a second call does nothing and cannot
// close a number the system has since given to another file.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Connect fills all three descriptors together as its last step and Reset clears them together, so
// an open fd implies a usable wake pipe.
struct TcpConnection::Impl {
  int fd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  ~Impl() { Reset(); }
  void Reset() {
    CloseFd(fd);
    CloseFd(wakeRead);
    CloseFd(wakeWrite);
  }
};

TcpConnection::TcpConnection() : impl_(std::make_unique<Impl>()) {}
TcpConnection::~TcpConnection() = default;

bool TcpConnection::IsOpen() const { return impl_->fd >= 0; }
void TcpConnection::Close() { impl_->Reset(); }

std::string TcpConnection::Connect(const std::string& host, uint16_t port, int timeoutMs) {
  // Any earlier connection goes first, so each failure return below leaves the object closed.
  Close();
  error_.clear();
  if (IsInvalidHostName(host)) return "unknown host " + host;
  // Taken before the lookup and shared by all addresses: with 5000 ms and a lookup of 2000 ms, the
  // connection attempts together have 3000 ms left.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int gai = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (gai == EAI_NONAME || gai == EAI_AGAIN || gai == EAI_FAIL
#ifdef EAI_NODATA
      || gai == EAI_NODATA
#endif
  )
    return "unknown host " + host;
  if (gai != 0) return "cannot look up " + host + ": " + ::gai_strerror(gai);
  std::string why = "no address for " + host;
  int fd = -1;
  // Tries the addresses in the order found until one connects. A failed attempt puts fd back to
  // -1, which keeps the loop going, and why holds the latest reason.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    int error = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int r;
        do {
          r = ::poll(&p, 1, MsLeft(deadline));
        } while (r < 0 && errno == EINTR);
        // A finished poll only says that the attempt is over; SO_ERROR says how it ended, with 0
        // for a connection.
        socklen_t length = sizeof error;
        // -1 marks the time-out, since errno values are positive. The deadline is then spent, so
        // the loop stops instead of trying the next address.
        if (r == 0) error = -1;
        else if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
    if (error != 0) {
      why = error == -1 ? "no connection within " + DurationText(timeoutMs) : ConnectError(error);
      CloseFd(fd);
      if (error == -1) break;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return why;

  const int on = 1;
  // Frames go out as they are written; a dead server is noticed on long runs.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef TCP_KEEPIDLE
  // The first probe goes out after 30 s of silence, then one each 10 s; three unanswered ones
  // break the connection, about 60 s after the last traffic.
  const int idle = 30, interval = 10, count = 3;
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#endif
  int pipeFds[2];
  // Both ends are non-blocking: ClearWake reads until the pipe is empty and would otherwise hang
  // there, and Wake could hang on a full pipe.
  if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    // The text is taken before CloseFd, because close may change errno.
    const std::string error = std::strerror(errno);
    CloseFd(fd);
    return error;
  }
  impl_->fd = fd;
  impl_->wakeRead = pipeFds[0];
  impl_->wakeWrite = pipeFds[1];
  return "";
}

bool TcpConnection::Send(const uint8_t* bytes, size_t n, int timeoutMs) {
  if (impl_->fd < 0) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t sent = 0;
  while (sent < n) {
    // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error; without it SIGPIPE
    // would by default end the process.
    const ssize_t r = ::send(impl_->fd, bytes + sent, n - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      sent += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      error_ = std::strerror(errno);
      return false;
    }
    // The send buffer is full, so wait for room for what is left of the time-out and then send the
    // rest. When this ends in false, the first part of the bytes may already have gone out.
    pollfd p{impl_->fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, MsLeft(deadline));
    if (ready == 0) {
      error_ = "the server takes no more bytes";
      return false;
    }
    if (ready < 0 && errno != EINTR) return false;
  }
  return true;
}

// Returns at once whether or not bytes are there. n must be above 0, since a recv of no bytes also
// returns 0 and would look like a close.
int TcpConnection::Receive(uint8_t* buffer, size_t n) {
  if (impl_->fd < 0) return ReceiveFailed;
  for (;;) {
    const ssize_t r = ::recv(impl_->fd, buffer, n, MSG_DONTWAIT);
    if (r > 0) return static_cast<int>(r);
    if (r == 0) return ReceiveClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReceiveNone;
    error_ = errno == ECONNRESET ? "the connection was reset" : std::strerror(errno);
    return ReceiveFailed;
  }
}

SocketWait TcpConnection::Wait(int timeoutMs) {
  if (impl_->fd < 0) return SocketWait::Failed;
  pollfd fds[2] = {{impl_->fd, POLLIN, 0}, {impl_->wakeRead, POLLIN, 0}};
  int r;
  do {
    r = ::poll(fds, 2, timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return SocketWait::Failed;
  // Looked at first, so a Wake wins over bytes that are also waiting. The pipe is not read here,
  // which is why later waits end too until ClearWake empties it.
  if (fds[1].revents != 0) return SocketWait::Woken;
  if (fds[0].revents != 0) return SocketWait::Readable;  // a close or an error reads too
  return SocketWait::TimedOut;
}

void TcpConnection::Wake() {
  if (impl_->wakeWrite < 0) return;
  const uint8_t b = 1;
  // A full pipe is already readable.
  [[maybe_unused]] ssize_t n = ::write(impl_->wakeWrite, &b, 1);
}

void TcpConnection::ClearWake() {
  if (impl_->wakeRead < 0) return;
  uint8_t drain[16];
  while (::read(impl_->wakeRead, drain, sizeof drain) > 0) {
  }
}
