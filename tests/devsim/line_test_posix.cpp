/*
 * Runs SerialLine, which serves a simulated device on a pseudo terminal, and talks to it through a
 * second descriptor as the tool would. Start opens the terminal and, if a link path is given,
 * places a symbolic link to it; ToolEnd opens that path, sends frames and collects answers until
 * enough bytes have come or the line falls quiet. The tests cover requests, reopening, the link's
 * lifetime, timing and stopping, and they use real time.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/devsim/tool_side.h"
#include "tools/devsim/line.h"

using namespace devsim_test;

namespace {

// The tool's end of the pty: raw, as its serial back end opens it.
class ToolEnd {
 public:
  explicit ToolEnd(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
    if (fd_ < 0) return;
    termios t{};
    tcgetattr(fd_, &t);
    // Raw mode is essential: a terminal in its default mode would echo answers back to the device,
    // hold input until a line ends, and take control bytes such as ETX (0x03) as an interrupt.
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
  }
  ~ToolEnd() { if (fd_ >= 0) ::close(fd_); }
  // The destructor closes the descriptor, so a copy would close it twice.
  ToolEnd(const ToolEnd&) = delete;
  ToolEnd& operator=(const ToolEnd&) = delete;
  bool ok() const { return fd_ >= 0; }

  // A failed assertion leaves only this function, not the test that called it.
  void Send(const Bytes_& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Reads until `count` bytes have come or nothing more comes for quietMs.
  Bytes_ Receive(size_t count, int quietMs = 3000) {
    Bytes_ got;
    while (got.size() < count) {
      pollfd p{fd_, POLLIN, 0};
      // The quiet time starts afresh for each chunk. On a timeout or an error the bytes so far are
      // returned, so callers must compare the length or the contents.
      if (::poll(&p, 1, quietMs) <= 0) break;
      uint8_t buf[256];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

 private:
  int fd_;
};

// The process id keeps test runs that go on at the same time from sharing a link.
std::string TempLinkPath() { return "/tmp/devsim_test_link_" + std::to_string(::getpid()); }

TEST(SerialLine, ServesARequestOverThePty) {
  devsim::SimulatedDevice device;
  device.SetClock({2000, 12, 25, 9, 30, 15});
  // With the clock stopped, the seconds in the answer stay at 15 however long the exchange takes.
  device.SetClockRunning(false);
  devsim::SerialLine line(device);
  std::string error;
  ASSERT_TRUE(line.Start({}, error)) << error;
  EXPECT_TRUE(line.Running());
  EXPECT_EQ(line.Path().rfind("/dev/pts/", 0), 0u) << line.Path();

  ToolEnd tool(line.Path());
  ASSERT_TRUE(tool.ok());
  tool.Send(MakeFrame("T2"));
  const Bytes_ expected = MakeFrame("T320001225093015");
  EXPECT_EQ(tool.Receive(expected.size()), expected);
  tool.Send(MakeFrame("V1"));
  EXPECT_EQ(tool.Receive(10), MakeFrame("V21020"));
  EXPECT_EQ(device.Log(), (std::vector<std::string>{"T2", "V1"}));

  line.Stop();
  EXPECT_FALSE(line.Running());
  EXPECT_TRUE(line.Path().empty());
  line.Stop();  // a second stop does nothing
}

TEST(SerialLine, TheToolMayCloseAndReopenThePort) {
  devsim::SimulatedDevice device;
  devsim::SerialLine line(device);
  std::string error;
  ASSERT_TRUE(line.Start({}, error)) << error;
  // Each round closes its end before the next one opens. The line must outlive the moment when
  // nobody holds the port.
  for (int round = 0; round < 2; ++round) {
    ToolEnd tool(line.Path());
    ASSERT_TRUE(tool.ok());
    tool.Send(MakeFrame("V1"));
    EXPECT_EQ(tool.Receive(10), MakeFrame("V21020")) << "round " << round;
  }
}

TEST(SerialLine, MakesAndRemovesTheLink) {
  const std::string link = TempLinkPath();
  ::unlink(link.c_str());
  ASSERT_EQ(::symlink("/nonexistent", link.c_str()), 0);  // a stale link is replaced
  devsim::SimulatedDevice device;
  {
    // Stop is not called here; leaving the block must remove the link through the destructor.
    devsim::SerialLine line(device);
    std::string error;
    ASSERT_TRUE(line.Start({link, 1}, error)) << error;
    // readlink adds no terminator, so the buffer is zeroed and one byte is held back.
    char target[256] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), line.Path());
    ToolEnd tool(link);
    ASSERT_TRUE(tool.ok());
    tool.Send(MakeFrame("T5"));
    EXPECT_EQ(tool.Receive(8), MakeFrame("T6FF"));
    std::string again;
    EXPECT_FALSE(line.Start({}, again));
    EXPECT_NE(again.find("already"), std::string::npos) << again;
  }
  struct stat st{};
  // lstat looks at the link itself. A plain stat would also fail on a link left dangling, and so
  // miss it.
  EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link outlived the line";
}

TEST(SerialLine, RefusesToReplaceAFileWithTheLink) {
  const std::string path = TempLinkPath() + "_file";
  { FILE* f = std::fopen(path.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  devsim::SimulatedDevice device;
  devsim::SerialLine line(device);
  std::string error;
  // Only a symbolic link may be replaced; an ordinary file makes Start fail, and the line is not
  // running afterwards.
  EXPECT_FALSE(line.Start({path, 1}, error));
  EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;
  EXPECT_FALSE(line.Running());
  ::unlink(path.c_str());
}

TEST(SerialLine, WaitsTheDelayAndPacesAtTheLineRate) {
  devsim::SimulatedDevice device;
  devsim::DeviceOptions o;
  o.responseDelayMs = 200;
  o.lineRate = 960;
  device.SetOptions(o);
  devsim::SerialLine line(device);
  std::string error;
  ASSERT_TRUE(line.Start({}, error)) << error;
  ToolEnd tool(line.Path());
  ASSERT_TRUE(tool.ok());
  const auto start = std::chrono::steady_clock::now();
  tool.Send(MakeFrame("D2s"));
  const Bytes_ answer = tool.Receive(99);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer.size(), 99u);
  // The 7 request bytes cross the line, 200 ms pass, then 98 byte times of
  // about 1 ms after the first answer byte.
  EXPECT_GE(took, std::chrono::milliseconds((7 + 98) * 1000 / 960 + 200));

  // A long request is charged its own line time before its one-byte answer.
  o.responseDelayMs = 0;
  device.SetOptions(o);
  const auto writeStart = std::chrono::steady_clock::now();
  // Three characters and 91 of filler make 94, and framing brings that to 98 bytes, or 102 ms.
  // Whether the write is accepted does not matter, only that one byte comes back.
  tool.Send(MakeFrame("D11" + std::string(91, '?')));  // 98 bytes
  EXPECT_EQ(tool.Receive(1).size(), 1u);
  EXPECT_GE(std::chrono::steady_clock::now() - writeStart, std::chrono::milliseconds(98 * 1000 / 960));
}

TEST(SerialLine, StopsWhileAnAnswerIsStillDue) {
  devsim::SimulatedDevice device;
  devsim::DeviceOptions o;
  o.responseDelayMs = 60000;
  device.SetOptions(o);
  devsim::SerialLine line(device);
  std::string error;
  ASSERT_TRUE(line.Start({}, error)) << error;
  ToolEnd tool(line.Path());
  tool.Send(MakeFrame("V1"));
  while (device.Log().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The log shows that the request has been handled, so its answer is now held back for a minute.
  // Stop must end that wait early, not sit it out.
  line.Stop();
  EXPECT_FALSE(line.Running());
}

}  // namespace
