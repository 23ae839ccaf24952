// The network back end against a loopback server of the test's own: the
// reader's wait ends at EndWait, a closed connection is WaitGone with its
// reason, and a server's refusal text ends the open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "link/network_device.h"

namespace {

using Clock = std::chrono::steady_clock;

// One listening socket on 127.0.0.1, and the connection it accepted.
class Listener {
 public:
  // backlog 0: one connection waits to be accepted, the next one's SYN is dropped.
  explicit Listener(int backlog = 4) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one; getsockname reads it back for Url.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, backlog);
    socklen_t length = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    CloseClient();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string Url(const char* scheme = "socket://") const { return scheme + std::string("127.0.0.1:") + std::to_string(port_); }
  // Blocks until a client connects, so the tests run it on a thread of its own. Join that thread
  // before using the connection from another one, as client_ has no lock.
  void Accept() { client_ = ::accept(fd_, nullptr, nullptr); }
  void Send(const std::string& text) { ASSERT_EQ(::send(client_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size())); }
  void CloseClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }
  // Returns what one recv brings, which may be part of a message or several together, and an empty
  // string once the peer has closed. Blocks while nothing has come.
  std::string Received() {
    char buffer[256];
    const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
};

// The same line settings that ControllerLink asks for. The rate of 9600 is 0x2580, the value an
// RFC 2217 answer has to repeat.
DeviceSettings Settings(const std::string& url) { return DeviceSettings{url.c_str(), 9600, 8, 0, 0, 0, 0x11, 0x13}; }

TEST(NetworkDevice, EndWaitEndsTheReadersWaitAndDataArrivesWhole) {
  Listener server;
  const std::string url = server.Url();
  auto device = MakeNetworkDevice();
  std::thread accept([&] { server.Accept(); });
  ASSERT_EQ(device->Open(Settings(url)), 1) << device->FailureText();
  accept.join();
  ASSERT_EQ(device->ArmWait(), 1);
  // The wait needs its own thread, since EndWait must reach it from outside while it blocks.
  auto wait = std::async(std::launch::async, [&] { return device->WaitForData(); });
  EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "a silent line waits";
  device->EndWait();
  ASSERT_EQ(wait.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(wait.get(), WaitEnded);
  EXPECT_EQ(device->WaitForData(), WaitEnded) << "ended until the next ArmWait";

  ASSERT_EQ(device->ArmWait(), 1);
  server.Send(std::string("\x02\xff\x41\x03", 4));
  EXPECT_EQ(device->WaitForData(), WaitData);
  uint8_t buffer[8];
  ASSERT_EQ(device->BytesWaiting(), 4u);
  EXPECT_EQ(device->Read(buffer, 8), 4u);
  EXPECT_EQ(buffer[1], 0xFF) << "a raw port carries every byte as it is";
  const uint8_t frame[3] = {0x02, 0xFF, 0x03};
  EXPECT_EQ(device->Write(frame, 3), 3u);
  EXPECT_EQ(server.Received(), std::string("\x02\xff\x03", 3));
  device->Close();
}

TEST(NetworkDevice, AClosedConnectionIsTheLineGoneWithTheServersWords) {
  Listener server;
  const std::string url = server.Url();
  auto device = MakeNetworkDevice();
  std::thread accept([&] { server.Accept(); });
  ASSERT_EQ(device->Open(Settings(url)), 1);
  accept.join();
  ASSERT_EQ(device->ArmWait(), 1);
  server.CloseClient();
  // The closing ends the wait by itself, without EndWait, and has its own result so that a caller
  // can tell a lost line from a requested stop.
  EXPECT_EQ(device->WaitForData(), WaitGone);
  EXPECT_EQ(device->FailureText(), "the server closed the connection");
  EXPECT_EQ(device->WaitForData(), WaitGone) << "gone stays gone";
  EXPECT_EQ(device->Write(reinterpret_cast<const uint8_t*>("x"), 1), 0u);
}

TEST(NetworkDevice, ARefusingServerEndsTheOpenAtOnceWithItsText) {
  Listener server;
  const std::string url = server.Url();
  std::thread refuse([&] {
    server.Accept();
    server.Send("Port already in use\r\n");
    server.CloseClient();
  });
  auto device = MakeNetworkDevice();
  const auto start = Clock::now();
  // The TCP connection itself succeeds here, so Open has to notice the text and the close that
  // follow it before it reports success.
  EXPECT_EQ(device->Open(Settings(url)), 0);
  refuse.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  // The text is joined to the reason without its trailing CR LF.
  EXPECT_EQ(device->FailureText(), "the server closed the connection: Port already in use");
  EXPECT_FALSE(device->IsOpen());
}

TEST(NetworkDevice, Rfc2217OpenFailsOnARefusedSettingOrNoAnswer) {
  struct Case {
    std::string agreement;  // after our greeting
    std::string answers;    // after our line settings
    const char* says;
  };
  // The bytes are IAC, DO and option 44. The first case below sends DONT (0xFE) in place of DO,
  // which ends the open before any setting counts.
  const std::string agree = "\xff\xfd\x2c";  // DO COM-PORT
  // Wraps a body as a COM-PORT subnegotiation: IAC SB 44, the body, IAC SE. Bodies with zero bytes
  // need an explicit length, or the string would end at the first zero.
  auto sb = [](std::string body) { return "\xff\xfa\x2c" + body + "\xff\xf0"; };
  // An answer's code is the request's plus 100, so 0x65 answers the baud rate request 1. In the
  // second case 0x00004B00 is 19200 against the 9600 asked; in the third the rate matches and only
  // the data size, 7, differs. The last case agrees to the option and then stays silent, which
  // runs into the timeout.
  const Case cases[] = {
      {"\xff\xfe\x2c", "", "does not take the COM-PORT option"},
      {agree, sb(std::string("\x65\x00\x00\x4b\x00", 5)) + sb("\x66\x08") + sb("\x67\x01") + sb("\x68\x01") +
           sb("\x69\x01") + sb("\x70\x03"),
       "baud rate 9600 asked, 19200 set"},
      {agree, sb(std::string("\x65\x00\x00\x25\x80", 5)) + sb("\x66\x07") + sb("\x67\x01") + sb("\x68\x01") +
           sb("\x69\x01") + sb("\x70\x03"),
       "data bits 8 asked, 7 set"},
      {agree, "", "no answer from the server to the line settings within 300 ms"},
  };
  // Applies to the whole process, so it is put back to the default with 0 after the loop.
  SetConnectTimeout(300);
  for (const Case& c : cases) {
    Listener server;
    const std::string url = server.Url("rfc2217://");
    // Holds the server's end open until Open has returned. An earlier close could be reported as
    // the reason instead of the one the case expects.
    std::promise<void> opened;
    std::thread answer([&] {
      server.Accept();
      server.Send(c.agreement);
      // Answers come to requests that have arrived.
      std::string got;
      // Command 0x0C is the purge, the last request, so the earlier ones have been sent once it
      // shows up. The count bounds the loop if the device gives up and closes, when each receive
      // returns empty.
      for (int k = 0; k < 10 && got.find("\xff\xfa\x2c\x0c") == std::string::npos && !c.answers.empty(); ++k)
        got += server.Received();
      if (!c.answers.empty()) server.Send(c.answers);
      opened.get_future().wait();
      server.CloseClient();
    });
    auto device = MakeNetworkDevice();
    EXPECT_EQ(device->Open(Settings(url)), 0) << c.says;
    // Must come before the join, since the server thread waits for it.
    opened.set_value();
    EXPECT_NE(device->FailureText().find(c.says), std::string::npos) << device->FailureText();
    answer.join();
  }
  SetConnectTimeout(0);
  EXPECT_EQ(ConnectTimeoutMs(), DefaultConnectTimeoutMs);
}

// Reads what the device sent until it holds `until`.
std::string ReceivedUntil(Listener& server, const std::string& until) {
  std::string got;
  // Searches everything gathered so far, because the marker may be split across two receives.
  for (int k = 0; k < 20 && got.find(until) == std::string::npos; ++k) got += server.Received();
  return got;
}

TEST(NetworkDevice, Rfc2217DoublesIacOutUndoublesItInAndSetsTheModemLines) {
  Listener server;
  const std::string url = server.Url("rfc2217://");
  auto sb = [](std::string body) { return "\xff\xfa\x2c" + body + "\xff\xf0"; };
  std::thread answer([&] {
    server.Accept();
    server.Send("\xff\xfd\x2c");
    // Reading through the purge's final IAC SE leaves none of the setup bytes in the socket to mix
    // with the control request checked later.
    ReceivedUntil(server, "\xff\xfa\x2c\x0c\x03\xff\xf0");  // the purge, the last request
    server.Send(sb(std::string("\x65\x00\x00\x25\x80", 5)) + sb("\x66\x08") + sb("\x67\x01") + sb("\x68\x01") +
                sb("\x69\x01") + sb("\x70\x03"));
  });
  auto device = MakeNetworkDevice();
  ASSERT_EQ(device->Open(Settings(url)), 1) << device->FailureText();
  // From here this thread reads from the server, so the other one must be done with it.
  answer.join();
  EXPECT_EQ(device->Escape(LineOp::SetDtr), 1);
  EXPECT_EQ(ReceivedUntil(server, "\xff\xf0"), "\xff\xfa\x2c\x05\x08\xff\xf0") << "SET-CONTROL DTR on";
  const uint8_t frame[3] = {0x02, 0xFF, 0x03};
  // The result counts the caller's bytes: 3, although the doubled 0xFF makes 4 on the wire.
  EXPECT_EQ(device->Write(frame, 3), 3u);
  EXPECT_EQ(ReceivedUntil(server, "\x03"), std::string("\x02\xff\xff\x03", 4));
  ASSERT_EQ(device->ArmWait(), 1);
  server.Send(std::string("\x02\xff\xff\x41", 4) + sb("\x6b\x30") + "\x03");
  std::string data;
  // The bytes may come in several pieces, with the notice between them, so one wait and one read
  // need not bring all four.
  while (data.size() < 4 && device->WaitForData() == WaitData) {
    uint8_t buffer[8];
    const uint32_t n = device->Read(buffer, sizeof buffer);
    data.append(reinterpret_cast<char*>(buffer), n);
  }
  EXPECT_EQ(data, std::string("\x02\xff\x41\x03", 4)) << "the modem-state notice is taken out";
  device->Close();
}

TEST(NetworkDevice, ConnectFailuresSayWhich) {
  uint16_t closedPort;
  {
    // Closing a listener right after learning its port leaves a number that nothing listens on, so
    // the connect is refused at once.
    Listener gone;
    closedPort = gone.Port();
  }
  const std::string refused = "socket://127.0.0.1:" + std::to_string(closedPort);
  // The .invalid top-level domain is reserved and never resolves.
  const std::string unknown = "rfc2217://controller.invalid:2001";
  const std::string bad = "rfc2217://127.0.0.1";
  // One device serves all three attempts, so each failure text must replace the one before.
  auto device = MakeNetworkDevice();
  EXPECT_EQ(device->Open(Settings(refused)), 0);
  EXPECT_EQ(device->FailureText(), "connection refused");
  EXPECT_EQ(device->Open(Settings(unknown)), 0);
  EXPECT_EQ(device->FailureText(), "unknown host controller.invalid");
  EXPECT_EQ(device->Open(Settings(bad)), 0);
  EXPECT_NE(device->FailureText().find("no TCP port"), std::string::npos);
}

TEST(NetworkDevice, AConnectThatHangsEndsAtTheConnectTimeout) {
  Listener full(0);
  const std::string url = full.Url();
  auto first = MakeNetworkDevice();
  // Nothing calls Accept. The system completes this connection by itself and keeps it queued,
  // which fills the backlog for the next one.
  ASSERT_EQ(first->Open(Settings(url)), 1) << "the one the backlog holds";
  SetConnectTimeout(300);
  auto device = MakeNetworkDevice();
  const auto start = Clock::now();
  EXPECT_EQ(device->Open(Settings(url)), 0);
  const auto took = Clock::now() - start;
  SetConnectTimeout(0);
  EXPECT_EQ(device->FailureText(), "no connection within 300 ms");
  // The lower bound allows for a little timer slack. The upper one shows that the 300 ms limit
  // ended the connect, not the system's own, much longer one.
  EXPECT_GE(took, std::chrono::milliseconds(280));
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
