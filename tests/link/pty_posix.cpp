// The POSIX back end on a real pty pair: the port opens the slave side, the
// test plays the other end on the master side.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/app_config.h"
#include "link/controller_link.h"
#include "link/device_path.h"
#include "link/serial_port.h"
#include "tests/link/fake_device.h"

namespace link_test {
namespace {

const PortSettings Line9600{8, 0, 0, 0, nullptr, 9600};

// The count includes the "." and ".." entries and the descriptor opendir itself uses, so only the
// difference between two calls means anything.
int OpenFdCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

// Owns the master descriptor only; the slave is known by its path and is opened by the code under
// test.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can be opened only after grantpt and unlockpt. An early return leaves path_ empty,
    // which is how ok() reports failure, and the destructor still closes the master.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    path_ = name;
  }
  ~Pty() { CloseMaster(); }
  bool ok() const { return !path_.empty(); }
  const char* path() const { return path_.c_str(); }
  int master() const { return master_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    // Makes a second call harmless: the destructor calls this again after a test has hung up, when
    // the old number may already belong to another descriptor.
    master_ = -1;
  }
  // A short write counts as failure, since the rest is not sent again.
  bool Send(const Bytes& bytes) { return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()); }
  // Reads n bytes from the master side, waiting at most the deadline.
  Bytes Receive(size_t n) {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + Deadline;
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      // Waits in steps of 100 ms so that the deadline is looked at again. The result can be
      // shorter than n after the deadline or a failed read, or longer if one read brings more, so
      // callers compare the whole content.
      if (::poll(&p, 1, 100) <= 0) continue;
      uint8_t buffer[256];
      const ssize_t r = ::read(master_, buffer, sizeof buffer);
      if (r <= 0) break;
      got.insert(got.end(), buffer, buffer + r);
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string path_;
};

// The lock lets a test poll Got() while bytes are still being added on another thread; Got() hands
// out a copy for the same reason.
class CollectingPort : public SerialPort {
 public:
  void OnReceive(const uint8_t* bytes, int32_t count) override {
    std::lock_guard<std::mutex> lock(m_);
    // Stays set once a single delivery exceeds ChunkSize, so one check at the end covers the whole
    // run.
    if (count > ChunkSize) oversized_ = true;
    got_.insert(got_.end(), bytes, bytes + count);
  }
  Bytes Got() const {
    std::lock_guard<std::mutex> lock(m_);
    return got_;
  }
  bool Oversized() const {
    std::lock_guard<std::mutex> lock(m_);
    return oversized_;
  }

 private:
  mutable std::mutex m_;
  Bytes got_;
  bool oversized_ = false;
};

PortSettings On(const Pty& pty) {
  PortSettings s = Line9600;
  s.devicePath = pty.path();
  return s;
}

TEST(PtyLine, OpenSetsARaw9600EightNoneOneLineWithoutFlowControl) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  CollectingPort port;
  ASSERT_EQ(port.Open(On(pty), 0x11, 0x13), 1) << "DTR/RTS failing on a pty must not fail the open";
  // On the master side, the slave's settings.
  termios t{};
  ASSERT_EQ(tcgetattr(pty.master(), &t), 0);
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  // Each of these flags would alter or swallow binary data: ICRNL turns 0x0D into 0x0A, ISTRIP
  // clears the top bit, and IXON takes 0x11 and 0x13 as flow control.
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  port.Close();
}

TEST(PtyLine, EveryByteValueCrossesUnchangedBothWays) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  CollectingPort port;
  ASSERT_EQ(port.Open(On(pty), 0x11, 0x13), 1);
  // Covers the values a terminal line treats specially, among them 0x11 and 0x13, which are also
  // passed to Open.
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  std::thread peer([&] { pty.Send(all); });
  peer.join();
  EXPECT_TRUE(WaitUntil([&] { return port.Got().size() >= all.size(); }));
  EXPECT_EQ(port.Got(), all);
  EXPECT_FALSE(port.Oversized());
  EXPECT_EQ(port.Write(all.data(), 256), 256u);
  EXPECT_EQ(pty.Receive(256), all);
  port.Close();
}

TEST(PtyLine, BytesQueuedBeforeTheOpenAreDiscarded) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.Send({'o', 'l', 'd'}));
  CollectingPort port;
  ASSERT_EQ(port.Open(On(pty), 0x11, 0x13), 1);
  ASSERT_TRUE(pty.Send({'n', 'e', 'w'}));
  EXPECT_TRUE(WaitUntil([&] { return port.Got().size() >= 3; }));
  // Had "old" survived the open, its three bytes would have satisfied the wait or stood in front
  // of "new", and this comparison would fail.
  EXPECT_EQ(port.Got(), (Bytes{'n', 'e', 'w'}));
  port.Close();
}

TEST(PtyLine, OpenIsExclusive) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  CollectingPort first;
  CollectingPort second;
  ASSERT_EQ(first.Open(On(pty), 0x11, 0x13), 1);
  EXPECT_EQ(second.Open(On(pty), 0x11, 0x13), 0);
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  // The same port object that was refused must be able to open once the first has let go of the
  // line.
  EXPECT_EQ(second.Open(On(pty), 0x11, 0x13), 1);
  second.Close();
}

TEST(PtyLine, OpenOfAMissingDeviceFailsAndLeavesNothingOpen) {
  // Taken before the port exists, so a descriptor left by its constructor or by the failed open
  // would show up.
  const int before = OpenFdCount();
  CollectingPort port;
  PortSettings s = Line9600;
  s.devicePath = "/dev/no-such-serial-device";
  EXPECT_EQ(port.Open(s, 0x11, 0x13), 0);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(OpenFdCount(), before);
  // Close must also be harmless on a port that never opened.
  port.Close();
}

TEST(PtyLine, CloseReleasesEveryDescriptor) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // Taken after the pty is set up, so its master counts on both sides of the comparison.
  const int before = OpenFdCount();
  CollectingPort port;
  ASSERT_EQ(port.Open(On(pty), 0x11, 0x13), 1);
  EXPECT_GT(OpenFdCount(), before);
  port.Close();
  EXPECT_EQ(OpenFdCount(), before);
}

// The other end hangs up (a USB adapter pulled out): the wait reports a
// failure instead of data, so the reader backs off, and Close still ends it.
TEST(PtyLine, HungUpLineFailsTheWaitAndCloseStillEndsTheReader) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  std::unique_ptr<SerialDevice> device = MakePlatformSerialDevice();
  const DeviceSettings s{pty.path(), 9600, 8, 0, 0, 0, 0x11, 0x13};
  ASSERT_EQ(device->Open(s), 1);
  ASSERT_EQ(device->ArmWait(), 1);
  pty.CloseMaster();
  EXPECT_EQ(device->WaitForData(), WaitFailed);
  device->Close();

  Pty second;
  ASSERT_TRUE(second.ok());
  CollectingPort port;
  ASSERT_EQ(port.Open(On(second), 0x11, 0x13), 1);
  second.CloseMaster();
  // Gives the reader time to run into the failing wait before Close has to end it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

TEST(PtyLine, EndWaitEndsAWaitInAnotherThread) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  std::unique_ptr<SerialDevice> device = MakePlatformSerialDevice();
  const DeviceSettings s{pty.path(), 9600, 8, 0, 0, 0, 0x11, 0x13};
  ASSERT_EQ(device->Open(s), 1);
  ASSERT_EQ(device->ArmWait(), 1);
  // Starts at a value the test does not expect, so a result that was never stored cannot pass.
  std::atomic<int> result{99};
  std::thread waiter([&] { result = device->WaitForData(); });
  // May run before or after the waiter enters WaitForData. Both orders must give WaitEnded,
  // because the ended state lasts until the next ArmWait; otherwise the join could hang.
  device->EndWait();
  waiter.join();
  EXPECT_EQ(result, WaitEnded);
  EXPECT_EQ(device->WaitForData(), WaitEnded) << "ended until armed again";
  ASSERT_EQ(device->ArmWait(), 1);
  ASSERT_TRUE(pty.Send({'x'}));
  EXPECT_EQ(device->WaitForData(), WaitData);
  device->Close();
}

TEST(PtyLine, ControllerLinkConnectsThroughThePathSetForItsComPort) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // Connect takes no arguments: it finds port 7 through g_appConfig, and the path set here leads
  // from that number to the pty.
  SetDevicePathForPort(7, pty.path());
  g_appConfig.comPort = 7;
  {
    // The inner scope destroys the link before the path for port 7 is reset and before the pty
    // goes away.
    ControllerLink link;
    EXPECT_EQ(link.Connect(), 1);
    EXPECT_TRUE(link.IsOpen());
  }
  SetDevicePathForPort(7, nullptr);
}

}  // namespace
}  // namespace link_test
