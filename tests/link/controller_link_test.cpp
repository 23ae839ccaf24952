/*
 * Runs ControllerLink against an in-memory serial line, and checks the COM path helpers by
 * themselves. Received bytes go in either by a direct OnReceive call, which keeps a test on its
 * own thread, or through the fake line and the link's reader thread. Either way they pass through
 * the ring into the frame assembler, whose RxFrame and LinkState are globals. The fixture
 * therefore resets that state around each test, and tests that share it with another thread take
 * LinkLock first.
 */
#include "link/controller_link.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/app_config.h"
#include "link/device_path.h"
#include "protocol/frame.h"
#include "tests/link/fake_device.h"

namespace link_test {
namespace {

using Calls = std::vector<std::string>;

// The link in place for the frame assembler, with the frame state reset.
class ControllerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_linkPort = &link;
    g_notifier = &notifier;
    ResetFrameState();
    g_appConfig.comPort = 3;
  }
  void TearDown() override {
    // Disconnect comes first: a connected link has a reader thread that may still feed the
    // assembler and post through g_notifier, so the globals may go only after it.
    link.Disconnect();
    ResetFrameState();
    g_notifier = nullptr;
    g_linkPort = nullptr;
  }

  // Declared before link, whose initializer copies this pointer into the device. The test keeps
  // its own share, so it can read the record of calls and writes whatever the link does with the
  // device.
  std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
  ControllerLink link{std::make_unique<FakeDevice>(line)};
  ThreadSafeNotifier notifier;
};

TEST(ComPath, IsTheBackslashPathWithTheNumberInDecimal) {
  const struct {
    unsigned port;
    const char* path;
  } cases[] = {{1, "\\\\.\\COM1"}, {3, "\\\\.\\COM3"}, {10, "\\\\.\\COM10"}, {255, "\\\\.\\COM255"}};
  for (const auto& c : cases) {
    char buffer[24];
    ASSERT_TRUE(FormatComPath(c.port, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, c.path);
  }
  // COM10's path has 9 characters and needs 10 bytes with its terminator, so 8 must be refused.
  char tooSmall[8];
  EXPECT_FALSE(FormatComPath(10, tooSmall, sizeof tooSmall));
}

TEST(ComPath, NativeBuildsFindThePortThroughThePathSetForIt) {
  SetDevicePathForPort(4, "/dev/pts/77");
  EXPECT_EQ(NativeDevicePath("\\\\.\\COM4"), "/dev/pts/77");
  SetDevicePathForPort(4, nullptr);
  EXPECT_EQ(NativeDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0") << "a native path is used as it is";
  EXPECT_EQ(NativeDevicePath("\\\\.\\COM0"), "\\\\.\\COM0");
}

TEST_F(ControllerLinkTest, ConnectOpensTheComPortAt9600EightNoneOneWithoutFlowControl) {
  // The second pass connects a link that is still open, so the call list then also holds the
  // closing of COM3. That is why only its last two entries are compared below.
  for (uint8_t port : {3, 10}) {
    g_appConfig.comPort = port;
    ASSERT_EQ(link.Connect(), 1);
    EXPECT_EQ(line->Get(line->path), "\\\\.\\COM" + std::to_string(port));
    const DeviceSettings s = line->Get(line->settings);
    EXPECT_EQ(s.baud, 9600u);
    EXPECT_EQ(s.byteSize, 8);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.stopBits, 0);
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.xonChar, 0x11);
    EXPECT_EQ(s.xoffChar, 0x13);
    const Calls calls = line->Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ((Calls{calls.end() - 2, calls.end()}), (Calls{"SetRts", "SetDtr"}));
  }
}

TEST_F(ControllerLinkTest, ConnectOnAConnectedLinkClosesTheOldPortAndEmptiesTheRing) {
  ASSERT_EQ(link.Connect(), 1);
  const uint8_t bytes[5] = {'a', 'b', 'c', 'd', 'e'};
  link.OnReceive(bytes, 5);
  ASSERT_EQ(link.RxWriteIndex(), 5);
  ASSERT_EQ(link.Connect(), 1);
  EXPECT_EQ(link.RxWriteIndex(), 0);
  EXPECT_EQ(link.RxReadIndex(), 0);
  // The reader's wait is ended before the lines drop and the port closes. ArmWait, WaitForData and
  // Read only bump counters in the fake, so the reader thread cannot disturb this list.
  EXPECT_EQ(line->Calls(), (Calls{"open", "SetRts", "SetDtr", "endwait", "ClearDtr", "ClearRts", "purge", "close", "open",
                                  "SetRts", "SetDtr"}));
}

TEST_F(ControllerLinkTest, FailedConnectLeavesThePortClosed) {
  line->openFails = true;
  EXPECT_EQ(link.Connect(), 0);
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(ControllerLinkTest, ChunkReachesTheAssemblerWholeInOrderWithinOneHoldOfLinkLock) {
  // The "D2s" request as bytes: STX, code, selector, ETX, two check characters.
  const Bytes chunk{0x02, 0x44, 0x32, 0x73, 0x03, 0x30, 0x36};
  std::atomic<bool> received{false};
  link.Lock();
  std::thread reader([&] {
    link.OnReceive(chunk.data(), static_cast<int32_t>(chunk.size()));
    received = true;
  });
  // While another thread holds LinkLock, not even the first byte goes in.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(received);
  // An unset flag alone would only show that OnReceive has not returned; the zero length shows
  // that no byte got through. The read is safe from a race because this thread holds the lock.
  EXPECT_EQ(RxFrame.length, 0);
  link.Unlock();
  reader.join();
  link.Lock();
  EXPECT_EQ(Bytes(RxFrame.data, RxFrame.data + RxFrame.length), chunk);
  EXPECT_EQ(LinkState & FrameReady, FrameReady);
  link.Unlock();
  EXPECT_EQ(link.RxWriteIndex(), 7);
  EXPECT_EQ(link.RxReadIndex(), 7);
  uint8_t b;
  EXPECT_EQ(link.TakeByte(b), 0);
}

TEST_F(ControllerLinkTest, IndicesWrapPast65536AndBytesStayInOrder) {
  // Chunks of STX and 79 ordinary bytes: after each, RxFrame holds the chunk.
  uint16_t lastWrite = 0;
  bool wrapped = false;
  uint32_t total = 0;
  for (int n = 0; n < 820; ++n) {
    Bytes chunk{STX};
    // The values stay within 0x40 to 0x7E, clear of STX and ETX, and shift with n, so a frame left
    // over from the chunk before would not compare equal.
    for (int i = 1; i < ChunkSize; ++i) chunk.push_back(static_cast<uint8_t>(0x40 + (n + i) % 0x3F));
    link.OnReceive(chunk.data(), ChunkSize);
    total += ChunkSize;
    ASSERT_EQ(Bytes(RxFrame.data, RxFrame.data + RxFrame.length), chunk) << "chunk " << n;
    ASSERT_EQ(link.RxWriteIndex(), link.RxReadIndex());
    if (link.RxWriteIndex() < lastWrite) wrapped = true;
    lastWrite = link.RxWriteIndex();
  }
  EXPECT_TRUE(wrapped);
  EXPECT_GT(total, RxRingSize);
  // 820 chunks of 80 bytes make 65,600, so the index passes 65,536 once and ends at 64.
  EXPECT_EQ(link.RxWriteIndex(), total % RxRingSize);
}

// The ring holds 65,535 unread bytes: the byte that would make the indices
// equal again, and the rest of its chunk, are dropped.
TEST_F(ControllerLinkTest, FullRingDropsTheRestOfTheChunk) {
  const Bytes chunk(RxRingSize + 100, 'x');
  link.OnReceive(chunk.data(), static_cast<int32_t>(chunk.size()));
  // Of the 65,636 bytes 65,535 fit and 101 are dropped. The ring can only fill because the whole
  // chunk is put in before the first byte is taken out; the reading then catches up to the same
  // index.
  EXPECT_EQ(link.RxWriteIndex(), RxRingSize - 1);
  EXPECT_EQ(link.RxReadIndex(), RxRingSize - 1);
}

TEST_F(ControllerLinkTest, TransmitAgainstAFailingDeviceMakesExactlyTenWrites) {
  ASSERT_EQ(link.Connect(), 1);
  line->writeResult = [](uint32_t) { return 0u; };
  const uint8_t frame[6] = {0x02, 0x54, 0x32, 0x03, 0x36, 0x35};
  link.Transmit(frame, 6);
  EXPECT_EQ(line->Writes().size(), 10u);
  // Leaves time for a late retry from another thread to show up as an eleventh write.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(line->Writes().size(), 10u) << "a given-up frame is not retried later";
}

TEST_F(ControllerLinkTest, PartlyWrittenFrameCountsAsSent) {
  ASSERT_EQ(link.Connect(), 1);
  // Three of six bytes is neither failure nor completion: any count above zero ends the retries.
  // The fake records the frame it was handed, so the comparison below sees all six bytes.
  line->writeResult = [](uint32_t) { return 3u; };
  const uint8_t frame[6] = {0x02, 0x54, 0x32, 0x03, 0x36, 0x35};
  link.Transmit(frame, 6);
  ASSERT_EQ(line->Writes().size(), 1u);
  EXPECT_EQ(line->Writes()[0], Bytes(frame, frame + 6));
}

// The write-error byte posts a notification while the rest of its chunk is
// still in the ring; a frame sent from there is held back.
TEST_F(ControllerLinkTest, TransmitWhileUnreadBytesWaitMakesNoWrite) {
  ASSERT_EQ(link.Connect(), 1);
  const uint8_t frame[6] = {0x02, 0x54, 0x32, 0x03, 0x36, 0x35};
  bool sawUnread = false;
  // The hook runs inside OnReceive, on this same thread, after the notifier has released its own
  // mutex. Here 'x' is still unread, so the indices differ.
  notifier.onPost = [&](unsigned message) {
    if (message != UM_WRITE_FAILED) return;
    sawUnread = link.RxWriteIndex() != link.RxReadIndex();
    link.Transmit(frame, 6);
  };
  const uint8_t chunk[2] = {WriteErrorByte, 'x'};
  link.OnReceive(chunk, 2);
  EXPECT_TRUE(sawUnread);
  EXPECT_TRUE(line->Writes().empty());
  link.Transmit(frame, 6);
  EXPECT_EQ(line->Writes().size(), 1u) << "an empty ring lets the frame out";
}

TEST_F(ControllerLinkTest, BytesFromTheReaderThreadReachTheAssembler) {
  ASSERT_EQ(link.Connect(), 1);
  {
    // Awaiting is set by hand, as no request was sent, to give the ACK something to clear. The
    // scope ends before Deliver because the reader needs LinkLock to pass the byte on.
    LinkLockGuard lock;
    LinkState |= Awaiting;
  }
  line->Deliver({ACK});
  EXPECT_TRUE(WaitUntil([] { return !IsAwaiting(); }));
}

}  // namespace
}  // namespace link_test
