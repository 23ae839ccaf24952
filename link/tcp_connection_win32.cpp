// TcpConnection on Winsock: a non-blocking socket whose FD_READ/FD_CLOSE
// event and a wake event are waited on together.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

#include <thread>  // std::chrono without <chrono>, which the CP932 build cannot compile
#include <cstdio>

#include "link/tcp_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

// Once a process; never undone (WSACleanup at exit helps nobody).
bool WinsockReady() {
  // The static is initialised by the first call, with other threads waiting for it; later calls
  // get the same result, a failure included.
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// A deadline that has passed gives 0, with which select tests once and returns; a negative timeval
// would be an error.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string SocketError(int error) {
  switch (error) {
    case WSAECONNREFUSED: return "connection refused";
    case WSAENETUNREACH: return "network unreachable";
    case WSAEHOSTUNREACH: return "host unreachable";
    case WSAETIMEDOUT: return "connection timed out";
    case WSAECONNRESET: return "the connection was reset";
    case WSAECONNABORTED: return "the connection was aborted";
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "socket error %d", error);
      return text;
    }
  }
}

// select's fd_set for one socket.
void OneSocket(fd_set& set, SOCKET s) {
  // select overwrites the sets it is given with its result, so they are filled again before each
  // call.
  FD_ZERO(&set);
  FD_SET(s, &set);
}

}  // namespace

// Owns the socket and both events. Connect sets the three together once all of them exist, and
// Reset returns each to its own empty value, so it can be called repeatedly.
struct TcpConnection::Impl {
  SOCKET socket = INVALID_SOCKET;
  WSAEVENT socketEvent = WSA_INVALID_EVENT;
  HANDLE wake = nullptr;
  ~Impl() { Reset(); }
  void Reset() {
    if (socket != INVALID_SOCKET) closesocket(socket);
    socket = INVALID_SOCKET;
    if (socketEvent != WSA_INVALID_EVENT) WSACloseEvent(socketEvent);
    socketEvent = WSA_INVALID_EVENT;
    if (wake) CloseHandle(wake);
    wake = nullptr;
  }
};

TcpConnection::TcpConnection() : impl_(std::make_unique<Impl>()) {}
TcpConnection::~TcpConnection() = default;

bool TcpConnection::IsOpen() const { return impl_->socket != INVALID_SOCKET; }
void TcpConnection::Close() { impl_->Reset(); }

std::string TcpConnection::Connect(const std::string& host, uint16_t port, int timeoutMs) {
  // Whatever was open is closed first, so a failed Connect leaves no connection behind.
  Close();
  error_.clear();
  if (IsInvalidHostName(host)) return "unknown host " + host;
  if (!WinsockReady()) return "Winsock cannot be started";
  // One deadline covers the lookup and every address after it; time used by an earlier address is
  // missing for the next.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int gai = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (gai == WSAHOST_NOT_FOUND || gai == WSANO_DATA || gai == WSATRY_AGAIN || gai == EAI_NONAME)
    return "unknown host " + host;
  if (gai != 0) return "cannot look up " + host + ": " + SocketError(gai);
  std::string why = "no address for " + host;
  SOCKET s = INVALID_SOCKET;
  for (addrinfo* a = found; a != nullptr && s == INVALID_SOCKET; a = a->ai_next) {
    s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
      why = SocketError(WSAGetLastError());
      continue;
    }
    u_long nonBlocking = 1;
    // Must come before connect, which then returns at once with WSAEWOULDBLOCK and leaves the
    // waiting to select and its time limit.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    int error = 0;
    if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
      error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        OneSocket(writable, s);
        // Winsock reports a failed attempt in the exception set, not as writable. Without this set
        // a refused connection would be noticed only as a time-out.
        OneSocket(failed, s);
        const int ms = MsLeft(deadline);
        // timeval holds seconds and microseconds: 2500 ms becomes 2 and 500000.
        timeval limit{ms / 1000, (ms % 1000) * 1000};
        const int r = select(0, nullptr, &writable, &failed, &limit);
        int length = sizeof error;
        if (r == 0) {
          // -1 stands for the time-out, apart from Winsock's positive error codes; it ends the
          // address loop below because no time is left.
          error = -1;
        } else if (r < 0) {
          // When select reports the socket, the getsockopt in the next condition replaces
          // WSAEWOULDBLOCK in error with the outcome of the attempt, 0 when connected.
          error = WSAGetLastError();
        } else if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
          error = WSAGetLastError();
        }
      }
    }
    if (error != 0) {
      why = error == -1 ? "no connection within " + DurationText(timeoutMs) : SocketError(error);
      closesocket(s);
      s = INVALID_SOCKET;
      if (error == -1) break;
    }
  }
  freeaddrinfo(found);
  if (s == INVALID_SOCKET) return why;

  // Frames go out as they are written; a dead server is noticed on long runs.
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
  // Switched on, with times in milliseconds: the first probe after 30 s of silence, then one each
  // 10 s while no answer comes.
  tcp_keepalive keepAlive{1, 30000, 10000};
  DWORD returned = 0;
  WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned, nullptr, nullptr);
  WSAEVENT event = WSACreateEvent();
  // Manual reset and initially unset: once Wake sets it, it stays set through any number of waits
  // until ClearWake.
  HANDLE wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event == WSA_INVALID_EVENT || wake == nullptr || WSAEventSelect(s, event, FD_READ | FD_CLOSE) != 0) {
    // The code is read before the clean-up calls, which may replace the last error.
    const std::string error = SocketError(WSAGetLastError());
    if (event != WSA_INVALID_EVENT) WSACloseEvent(event);
    if (wake) CloseHandle(wake);
    closesocket(s);
    return error;
  }
  // From here Impl owns the handles; until now each failure path had to close them itself.
  impl_->socket = s;
  impl_->socketEvent = event;
  impl_->wake = wake;
  return "";
}

bool TcpConnection::Send(const uint8_t* bytes, size_t n, int timeoutMs) {
  if (impl_->socket == INVALID_SOCKET) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t sent = 0;
  while (sent < n) {
    // Winsock may take only part of the bytes, so sent moves on by what it took and the loop
    // offers the rest.
    const int r = send(impl_->socket, reinterpret_cast<const char*>(bytes + sent), static_cast<int>(n - sent), 0);
    if (r > 0) {
      sent += static_cast<size_t>(r);
      continue;
    }
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
      error_ = SocketError(error);
      return false;
    }
    // The send buffer is full. select does the waiting because the socket's event covers only
    // FD_READ and FD_CLOSE, not room to send. After a false the first part may already have gone
    // out, so repeating the whole buffer could send it twice.
    fd_set writable;
    OneSocket(writable, impl_->socket);
    const int ms = MsLeft(deadline);
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    if (select(0, nullptr, &writable, nullptr, &limit) <= 0) {
      error_ = "the server takes no more bytes";
      return false;
    }
  }
  return true;
}

int TcpConnection::Receive(uint8_t* buffer, size_t n) {
  if (impl_->socket == INVALID_SOCKET) return ReceiveFailed;
  const int r = recv(impl_->socket, reinterpret_cast<char*>(buffer), static_cast<int>(n), 0);
  if (r > 0) return r;
  if (r == 0) return ReceiveClosed;
  const int error = WSAGetLastError();
  // A normal result even after Wait said Readable: the event can still be set for bytes that an
  // earlier Receive has taken.
  if (error == WSAEWOULDBLOCK) return ReceiveNone;
  error_ = SocketError(error);
  return ReceiveFailed;
}

SocketWait TcpConnection::Wait(int timeoutMs) {
  if (impl_->socket == INVALID_SOCKET) return SocketWait::Failed;
  // FD_READ is signalled again by every recv that leaves bytes behind, and
  // FD_CLOSE once; bytes already there count as readable as well.
  u_long waiting = 0;
  // The wake event is tested with a zero time-out, so a pending Wake comes before waiting bytes;
  // the call then falls through to the wait below, which returns Woken at once.
  if (ioctlsocket(impl_->socket, FIONREAD, &waiting) == 0 && waiting > 0 &&
      WaitForSingleObject(impl_->wake, 0) != WAIT_OBJECT_0)
    return SocketWait::Readable;
  // With both events set, WaitForMultipleObjects reports the lower index, so wake stands first to
  // take precedence.
  const HANDLE handles[2] = {impl_->wake, impl_->socketEvent};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (r == WAIT_OBJECT_0) return SocketWait::Woken;
  if (r == WAIT_OBJECT_0 + 1) {
    WSANETWORKEVENTS events;
    // This also resets the socket's event, which is manual reset; without it every later Wait
    // would return at once. A close or an error counts as Readable too, and Receive then tells
    // which it is.
    if (WSAEnumNetworkEvents(impl_->socket, impl_->socketEvent, &events) != 0) return SocketWait::Failed;
    return SocketWait::Readable;
  }
  if (r == WAIT_TIMEOUT) return SocketWait::TimedOut;
  return SocketWait::Failed;
}

void TcpConnection::Wake() {
  // The event exists only while connected, so a Wake before Connect or after Close has no effect
  // and is not remembered.
  if (impl_->wake) SetEvent(impl_->wake);
}

void TcpConnection::ClearWake() {
  if (impl_->wake) ResetEvent(impl_->wake);
}
