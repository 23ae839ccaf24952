// One TCP connection to a serial device server, as the network back end
// needs it: a connect with a time-out, sends with a time-out, a wait for
// received bytes that another thread can end. tcp_connection_posix.cpp
// (BSD sockets) and tcp_connection_win32.cpp (Winsock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class SocketWait { Readable, Woken, TimedOut, Failed };

// Receive's results besides a count.
constexpr int ReceiveClosed = 0;    // the server closed the connection
constexpr int ReceiveNone = -1;     // nothing there now
constexpr int ReceiveFailed = -2;   // reset or otherwise broken; see Error()

class TcpConnection {
 public:
  TcpConnection();
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // "" when connected (TCP_NODELAY and keep-alive on), else why not:
  // "connection refused", "unknown host site-a", "no connection within 5 s".
  std::string Connect(const std::string& host, uint16_t port, int timeoutMs);
  bool IsOpen() const;
  void Close();

  // All n bytes within timeoutMs, or false.
  bool Send(const uint8_t* bytes, size_t n, int timeoutMs);
  // What is there now, at most n bytes: a count, or one of the results above.
  int Receive(uint8_t* buffer, size_t n);
  // Until bytes (or the close) arrive, Wake is called, or timeoutMs (-1: no limit).
  SocketWait Wait(int timeoutMs);
  // From any thread: ends the Wait in progress and every later one until ClearWake.
  void Wake();
  void ClearWake();
  // The last failure of Receive or Send, in words.
  std::string Error() const { return error_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

// "5 s", "300 ms": a time-out as the messages give it.
std::string DurationText(int ms);

// RFC 6761: names under .invalid never resolve, so none is looked up.
bool IsInvalidHostName(const std::string& host);
