// The network back end against a loopback server of the test's own: the
// reader's wait ends at EndWait, a closed connection is WaitGone with its
// reason, a server's refusal text ends the open, and a server that never
// pauses holds no wait and fills no memory.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "fake_device.h"
#include "link/network_device.h"
#include "protocol/wire_trace.h"
#include "settings/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// One listening socket on 127.0.0.1, and the connection it accepted.
class Listener {
 public:
  // backlog 0: one connection waits to be accepted, the next one's SYN is dropped.
  explicit Listener(int backlog = 4) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
  // Bounded: a client that never comes fails the test, not hangs it.
  void Accept() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10000) == 1) client_ = ::accept(fd_, nullptr, nullptr);
  }
  void Send(const std::string& text) {
    ASSERT_EQ(::send(client_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  void CloseClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }
  std::string Received() {
    char buffer[256];
    const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  uint16_t Port() const { return port_; }
  // Until the client's side has taken in all that was sent (bounded).
  bool Delivered() {
    return link_test::WaitUntil([&] {
      int queued = 0;
      return ::ioctl(client_, SIOCOUTQ, &queued) == 0 && queued == 0;
    }, std::chrono::seconds(10));
  }

  // Sends unit over and over, without pause, until stop is set, the client
  // goes, or 10 s or 8 GB have passed (bounds for a hang elsewhere); sent counts.
  void Flood(const std::string& unit, const std::atomic<bool>& stop, std::atomic<uint64_t>& sent) {
    std::string chunk;
    while (chunk.size() < 256 * 1024) chunk += unit;
    // Blocking sends, each given up after 100 ms to look at stop.
    const timeval look{0, 100000};
    ::setsockopt(client_, SOL_SOCKET, SO_SNDTIMEO, &look, sizeof look);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!stop && Clock::now() < end && sent < (uint64_t{8} << 30)) {
      const ssize_t n = ::send(client_, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      if (n > 0) sent += static_cast<size_t>(n);
    }
  }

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
  const std::string agree = "\xff\xfd\x2c";  // DO COM-PORT
  auto sb = [](std::string body) { return "\xff\xfa\x2c" + body + "\xff\xf0"; };
  const Case cases[] = {
      {"\xff\xfe\x2c", "", "does not take the COM-PORT option"},
      {agree, sb(std::string("\x65\x00\x00\x4b\x00", 5)) + sb("\x66\x08") + sb("\x67\x01") + sb("\x68\x01") +
           sb("\x69\x01") + sb("\x70\x03"),
       "baud rate 9600 asked, 19200 set"},
      {agree, sb(std::string("\x65\x00\x00\x25\x80", 5)) + sb("\x66\x07") + sb("\x67\x01") + sb("\x68\x01") +
           sb("\x69\x01") + sb("\x70\x03"),
       "data bits 8 asked, 7 set"},
      {agree, "", "no answer from the server to the line settings within 300 ms"},
      {agree + "\xff\xfe\x2c", "", "the server turned the COM-PORT option off"},
  };
  SetConnectTimeout(300);
  for (const Case& c : cases) {
    Listener server;
    const std::string url = server.Url("rfc2217://");
    std::promise<void> opened;
    std::thread answer([&] {
      server.Accept();
      server.Send(c.agreement);
      // Answers come to requests that have arrived.
      std::string got;
      for (int k = 0; k < 10 && got.find("\xff\xfa\x2c\x0c") == std::string::npos && !c.answers.empty(); ++k)
        got += server.Received();
      if (!c.answers.empty()) server.Send(c.answers);
      opened.get_future().wait();
      server.CloseClient();
    });
    auto device = MakeNetworkDevice();
    EXPECT_EQ(device->Open(Settings(url)), 0) << c.says;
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

std::string Sb(const std::string& body) { return "\xff\xfa\x2c" + body + "\xff\xf0"; }

// The server's side of an rfc2217:// open: DO COM-PORT, then the answers
// to our line settings once they have come.
void Handshake(Listener& server) {
  server.Send("\xff\xfd\x2c");
  ReceivedUntil(server, "\xff\xfa\x2c\x0c\x03\xff\xf0");  // the purge, the last request
  server.Send(Sb(std::string("\x65\x00\x00\x25\x80", 5)) + Sb("\x66\x08") + Sb("\x67\x01") + Sb("\x68\x01") +
              Sb("\x69\x01") + Sb("\x70\x03"));
}

TEST(NetworkDevice, Rfc2217DoublesIacOutUndoublesItInAndSetsTheModemLines) {
  Listener server;
  const std::string url = server.Url("rfc2217://");
  std::thread answer([&] {
    server.Accept();
    Handshake(server);
  });
  auto device = MakeNetworkDevice();
  ASSERT_EQ(device->Open(Settings(url)), 1) << device->FailureText();
  answer.join();
  EXPECT_EQ(device->Escape(LineOp::SetDtr), 1);
  EXPECT_EQ(ReceivedUntil(server, "\xff\xf0"), "\xff\xfa\x2c\x05\x08\xff\xf0") << "SET-CONTROL DTR on";
  const uint8_t frame[3] = {0x02, 0xFF, 0x03};
  EXPECT_EQ(device->Write(frame, 3), 3u);
  EXPECT_EQ(ReceivedUntil(server, "\x03"), std::string("\x02\xff\xff\x03", 4));
  ASSERT_EQ(device->ArmWait(), 1);
  server.Send(std::string("\x02\xff\xff\x41", 4) + Sb("\x6b\x30") + "\x03");
  std::string data;
  while (data.size() < 4 && device->WaitForData() == WaitData) {
    uint8_t buffer[8];
    const uint32_t n = device->Read(buffer, sizeof buffer);
    data.append(reinterpret_cast<char*>(buffer), n);
  }
  EXPECT_EQ(data, std::string("\x02\xff\x41\x03", 4)) << "the modem-state notice is taken out";
  device->Close();
}

// Once agreed, COM-PORT turned off by the server is the line gone; a DONT
// is acknowledged first, as RFC 1143 asks.
TEST(NetworkDevice, ComPortTurnedOffIsTheLineGone) {
  struct Case {
    std::string off;
    std::string acknowledged;
  };
  const Case cases[] = {
      {"\xff\xfe\x2c", "\xff\xfc\x2c"},  // DONT: WONT
      {"\xff\xfc\x2c", ""},              // WONT: nothing was on to switch off
  };
  for (const Case& c : cases) {
    Listener server;
    std::jthread answer([&] {
      server.Accept();
      Handshake(server);
    });
    auto device = MakeNetworkDevice();
    ASSERT_EQ(device->Open(Settings(server.Url("rfc2217://"))), 1) << device->FailureText();
    answer.join();
    ASSERT_EQ(device->ArmWait(), 1);
    server.Send(c.off + "\x41");
    EXPECT_EQ(device->WaitForData(), WaitGone);
    EXPECT_EQ(device->FailureText(), "the server turned the COM-PORT option off");
    const uint8_t frame[3] = {0x02, 0x41, 0x03};
    EXPECT_EQ(device->Write(frame, 3), 0u);
    device->Close();
    EXPECT_EQ(ReceivedUntil(server, "\xff\xf0"), c.acknowledged);
  }
}

// A server that refuses and asks again, or asks again for what was refused,
// gets an answer once, not one for each time it asks.
TEST(NetworkDevice, AServerThatKeepsAskingIsAnsweredOnce) {
  Listener server;
  std::jthread answer([&] {
    server.Accept();
    Handshake(server);
  });
  auto device = MakeNetworkDevice();
  ASSERT_EQ(device->Open(Settings(server.Url("rfc2217://"))), 1) << device->FailureText();
  answer.join();
  std::string asking;
  for (int i = 0; i < 10000; ++i) asking += "\xff\xfc\x03\xff\xfb\x03\xff\xfb\x01";  // WONT SGA, WILL SGA, WILL ECHO
  server.Send(asking + "\x41");
  ASSERT_EQ(device->ArmWait(), 1);
  EXPECT_EQ(device->WaitForData(), WaitData) << "after all the asking";
  const uint8_t mark = 0x42;
  EXPECT_EQ(device->Write(&mark, 1), 1u);
  device->Close();
  EXPECT_EQ(ReceivedUntil(server, "\x42"), "\xff\xfe\x03\xff\xfe\x01\x42") << "DONT SGA, DONT ECHO, the mark";
}

// A raw port's server refuses in words; the device's own answers, which may
// come while the open waits for a refusal, are never taken for those words,
// before the open has ended or after.
TEST(NetworkDevice, TheDevicesAnswersAreNeverTakenForTheServersWords) {
  const std::string version = "\x02V21203\x03" "01";
  const std::string block = "\x02" "D3s" + std::string(120, '5') + "\x03" "2:";
  struct Case {
    std::string sent;
    bool closeAtOnce;  // else once the open has ended
    const char* says;
  };
  const Case cases[] = {
      {version, true, "the server closed the connection"},
      {"\x06" + block + "\x06" + version, true, "the server closed the connection"},
      {version, false, "the server closed the connection"},
      {"\x06\x02V212", true, "the server closed the connection"},  // cut off in the middle
      {block + "Port already in use\r\n", true, "the server closed the connection: Port already in use"},
  };
  for (const Case& c : cases) {
    Listener server;
    std::promise<void> opened;
    std::thread serve([&] {
      server.Accept();
      server.Send(c.sent);
      if (!c.closeAtOnce) opened.get_future().wait_for(std::chrono::seconds(10));
      server.CloseClient();
    });
    auto device = MakeNetworkDevice();
    const int result = device->Open(Settings(server.Url()));
    opened.set_value();
    if (!c.closeAtOnce) {
      EXPECT_EQ(result, 1) << "bytes from the line are no refusal";
    }
    // The close may come after the open's wait: then the reader sees it.
    if (result == 1) {
      ASSERT_EQ(device->ArmWait(), 1);
      int w;
      while ((w = device->WaitForData()) == WaitData) {
        uint8_t buffer[256];
        device->Read(buffer, sizeof buffer);
      }
      EXPECT_EQ(w, WaitGone);
    }
    serve.join();
    EXPECT_EQ(device->FailureText(), c.says);
  }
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

// A server of the test's own that floods without pause once Go is called,
// after the rfc2217:// handshake when asked for, on a thread that ends with it.
class Flooder {
 public:
  Flooder(bool handshake, std::string unit) {
    thread_ = std::thread([this, handshake, unit] {
      server_.Accept();
      if (handshake) Handshake(server_);
      go_.get_future().wait_for(std::chrono::seconds(10));
      server_.Flood(unit, stop_, sent_);
    });
  }
  ~Flooder() { Stop(); }
  void Go() {
    if (!went_) go_.set_value();
    went_ = true;
  }
  void Stop() {
    stop_ = true;
    Go();
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const char* scheme) const { return server_.Url(scheme); }
  // Once this many more bytes have gone.
  bool Flooding(size_t bytes) {
    const uint64_t from = sent_;
    return link_test::WaitUntil([&] { return sent_ >= from + bytes; }, std::chrono::seconds(10));
  }

 private:
  Listener server_;
  std::promise<void> go_;
  bool went_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

// Whatever a server sends without pause, the reader's wait ends at EndWait
// and the bytes kept for it stay within their bound.
TEST(NetworkDevice, AServerThatNeverPausesHoldsNoWaitAndNoMemory) {
  struct Case {
    const char* scheme;
    std::string unit;
  };
  const Case cases[] = {
      {"socket://", "x"},
      {"socket://", "\xff"},
      {"rfc2217://", "\xff\xf1"},  // IAC NOP: no data at all
      {"rfc2217://", "\xff\xff"},  // 0xFF as data
      {"rfc2217://", "x"},
  };
  for (const Case& c : cases) {
    const bool rfc2217 = std::string(c.scheme) == "rfc2217://";
    Flooder flooder(rfc2217, c.unit);
    auto device = MakeNetworkDevice();
    ASSERT_EQ(device->Open(Settings(flooder.Url(c.scheme))), 1) << device->FailureText();
    // Far more than is kept waits in the socket before the reader begins,
    // and the flood goes on.
    flooder.Go();
    EXPECT_TRUE(flooder.Flooding(64 * 1024));
    ASSERT_EQ(device->ArmWait(), 1);
    std::atomic<size_t> most{0};
    auto reader = std::async(std::launch::async, [&] {
      for (;;) {
        const int w = device->WaitForData();
        if (w != WaitData) return w;
        most = std::max<size_t>(most, device->BytesWaiting());
        uint8_t buffer[80];
        while (device->Read(buffer, sizeof buffer) > 0) {
        }
      }
    });
    EXPECT_TRUE(flooder.Flooding(1024 * 1024));
    device->EndWait();
    const std::string what = c.scheme + std::to_string(static_cast<uint8_t>(c.unit.back()));
    EXPECT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready) << what;
    flooder.Stop();
    EXPECT_EQ(reader.get(), WaitEnded) << what;
    EXPECT_LE(most, NetworkReceiveLimit) << what;
  }
}

// Nor does a flood hold an open past its time-outs.
TEST(NetworkDevice, AServerThatNeverPausesHoldsNoOpen) {
  struct Case {
    const char* scheme;
    std::string greeting;  // before the flood
    int opened;
    const char* says;
  };
  const Case cases[] = {
      // A raw port's bytes are no refusal.
      {"socket://", "", 1, ""},
      // Agreed, then no answer to the line settings, only commands.
      {"rfc2217://", "\xff\xfd\x2c", 0, "no answer from the server to the line settings within 300 ms"},
  };
  SetConnectTimeout(300);
  for (const Case& c : cases) {
    Listener server;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    std::thread flood([&] {
      server.Accept();
      server.Send(c.greeting);
      server.Flood("\xff\xf1x", stop, sent);
    });
    auto device = MakeNetworkDevice();
    const std::string url = server.Url(c.scheme);
    auto open = std::async(std::launch::async, [&] { return device->Open(Settings(url)); });
    EXPECT_EQ(open.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.scheme;
    stop = true;
    flood.join();
    EXPECT_EQ(open.get(), c.opened) << c.scheme;
    EXPECT_EQ(device->FailureText(), c.says);
    EXPECT_EQ(device->BytesWaiting(), 0u) << "the open purges";
  }
  SetConnectTimeout(0);
}

// What had no room is counted in the wire trace: that and what the reader
// took are every byte the server sent.
TEST(NetworkDevice, WhatHadNoRoomIsCountedInTheTrace) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  Listener server;
  const std::string url = server.Url();
  const std::string first(64 * 1024, 'x'), rest(1024 * 1024, 'y');
  ASSERT_TRUE(StartWireTrace(path));
  std::promise<void> go, delivered;
  std::jthread send([&] {
    server.Accept();
    go.get_future().wait_for(std::chrono::seconds(10));
    server.Send(first);
    if (server.Delivered()) delivered.set_value();
    server.Send(rest);
    server.CloseClient();
  });
  auto device = MakeNetworkDevice();
  ASSERT_EQ(device->Open(Settings(url)), 1) << device->FailureText();
  go.set_value();
  // The first pump finds 64 kB: most of it has no room.
  EXPECT_EQ(delivered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_EQ(device->ArmWait(), 1);
  size_t taken = 0;
  uint8_t buffer[80];
  int w;
  while ((w = device->WaitForData()) == WaitData) {
    EXPECT_LE(device->BytesWaiting(), NetworkReceiveLimit);
    while (const uint32_t n = device->Read(buffer, sizeof buffer)) taken += n;
  }
  EXPECT_EQ(w, WaitGone);
  while (const uint32_t n = device->Read(buffer, sizeof buffer)) taken += n;
  send.join();
  device->Close();
  StopWireTrace();

  size_t dropped = 0;
  std::ifstream in(path);
  const std::string said = " bytes, the network receive queue was full";
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" rx dropped: ");
    if (at != std::string::npos && line.find(said) != std::string::npos) dropped += std::stoul(line.substr(at + 13));
  }
  EXPECT_GT(dropped, 0u);
  EXPECT_EQ(taken + dropped, first.size() + rest.size());
}

}  // namespace
