/*
 * Runs a SerialPort over a fake device and checks the order of device calls, how received bytes
 * are cut into chunks, and how opening and closing deal with the reader thread. The test and the
 * device share one FakeLine: the test sets its failure switches before Open, then reads its call
 * log and counters. The reader runs on its own thread, so tests poll with WaitUntil for the state
 * they need before they deliver bytes or close.
 */
#include "link/serial_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "tests/link/fake_device.h"

namespace link_test {
namespace {

using Calls = std::vector<std::string>;

const PortSettings LineSettings{8, 0, 0, 0, "\\\\.\\COM3", 9600};

// Keeps the bytes of each OnReceive call as a separate entry, so a test can check where the stream
// was cut as well as what it held. The mutex is needed because chunks arrive while the test thread
// is polling.
class ChunkPort : public SerialPort {
 public:
  explicit ChunkPort(std::shared_ptr<FakeLine> line) : SerialPort(std::make_unique<FakeDevice>(line)) {}
  void OnReceive(const uint8_t* bytes, int32_t count) override {
    std::lock_guard<std::mutex> lock(m_);
    chunks_.emplace_back(bytes, bytes + count);
  }
  // Returns a copy made under the lock, so a caller can walk it while further chunks come in.
  std::vector<Bytes> Chunks() const {
    std::lock_guard<std::mutex> lock(m_);
    return chunks_;
  }
  // Takes no lock itself: Chunks() locks m_, and std::mutex must not be locked twice by the same
  // thread.
  size_t Received() const {
    size_t n = 0;
    for (const Bytes& c : Chunks()) n += c.size();
    return n;
  }

 private:
  mutable std::mutex m_;
  std::vector<Bytes> chunks_;
};

class SerialPortTest : public ::testing::Test {
 protected:
  // Must stay declared before port, which is built from it; members are initialised in declaration
  // order.
  std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
  ChunkPort port{line};
};

TEST_F(SerialPortTest, OpenConfiguresTheDeviceStartsTheReaderThenRaisesRtsAndDtr) {
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  EXPECT_TRUE(port.IsOpen());
  // Open may return before the reader has got as far as its wait, hence the polling. The exact log
  // below also shows that arming and waiting leave no entry in it.
  EXPECT_TRUE(WaitUntil([&] { return line->Get(line->inWait); })) << "reader never waited";
  EXPECT_EQ(line->Calls(), (Calls{"open", "SetRts", "SetDtr"}));
  const DeviceSettings s = line->Get(line->settings);
  EXPECT_EQ(line->Get(line->path), "\\\\.\\COM3");
  EXPECT_EQ(s.baud, 9600u);
  EXPECT_EQ(s.byteSize, 8);
  EXPECT_EQ(s.parity, 0);
  EXPECT_EQ(s.stopBits, 0);
  EXPECT_EQ(s.flags, 0);
  EXPECT_EQ(s.xonChar, 0x11);
  EXPECT_EQ(s.xoffChar, 0x13);
  port.Close();
}

TEST_F(SerialPortTest, CloseEndsTheReaderBeforeItDropsTheLinesPurgesAndCloses) {
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  ASSERT_TRUE(WaitUntil([&] { return line->Get(line->inWait); }));
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(line->Calls(), (Calls{"open", "SetRts", "SetDtr", "endwait", "ClearDtr", "ClearRts", "purge", "close"}));
  EXPECT_FALSE(line->Get(line->closedDuringWait));
}

TEST_F(SerialPortTest, OpenOnAnOpenPortClosesTheFirstDeviceFirst) {
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  // The second Open first runs the whole close sequence: eight entries for the first device's
  // life, then three for the new one.
  EXPECT_EQ(line->Calls(), (Calls{"open", "SetRts", "SetDtr", "endwait", "ClearDtr", "ClearRts", "purge", "close", "open",
                                  "SetRts", "SetDtr"}));
  EXPECT_TRUE(WaitUntil([&] { return line->Get(line->arms) == 2; })) << "one reader for each open";
  port.Close();
}

TEST_F(SerialPortTest, CloseOnAClosedPortTouchesNothing) {
  port.Close();
  EXPECT_TRUE(line->Calls().empty());
}

TEST_F(SerialPortTest, FailedOpenLeavesNoReaderAndNothingOpen) {
  line->openFails = true;
  EXPECT_EQ(port.Open(LineSettings, 0x11, 0x13), 0);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(line->Calls(), (Calls{"open"}));
  EXPECT_EQ(line->Get(line->arms), 0);
  port.Close();
  // The log is unchanged by the Close above, so a failed open leaves nothing to purge or close.
  EXPECT_EQ(line->Calls(), (Calls{"open"}));
}

TEST_F(SerialPortTest, WaitingBytesGoOnInChunksOf80InOrder) {
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  ASSERT_TRUE(WaitUntil([&] { return line->Get(line->inWait); }));
  Bytes sent(200);
  // The values 0 to 199 fit a byte without wrapping, so a lost, repeated or swapped byte shows in
  // the joined result.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i);
  line->Deliver(sent);
  ASSERT_TRUE(WaitUntil([&] { return port.Received() == 200; }));
  const std::vector<Bytes> chunks = port.Chunks();
  // Stops the test here on a wrong count, since the lines below index chunks 0 to 2. 200 bytes
  // split into 80, 80 and 40.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 80u);
  EXPECT_EQ(chunks[1].size(), 80u);
  EXPECT_EQ(chunks[2].size(), 40u);
  Bytes joined;
  for (const Bytes& c : chunks) joined.insert(joined.end(), c.begin(), c.end());
  EXPECT_EQ(joined, sent);
  port.Close();
}

TEST_F(SerialPortTest, ReadWithNothingWaitingStartsNoRead) {
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  uint8_t buffer[ChunkSize];
  EXPECT_EQ(port.Read(buffer, ChunkSize), 0u);
  // Tells a Read that returned early from one that asked the device and got nothing.
  EXPECT_EQ(line->Get(line->reads), 0);
  port.Close();
}

TEST_F(SerialPortTest, WriteReportsWhatTheDeviceWrote) {
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  const uint8_t frame[6] = {0x02, 0x54, 0x32, 0x03, 0x36, 0x35};
  EXPECT_EQ(port.Write(frame, 6), 6u);
  line->writeResult = [](uint32_t) { return 0u; };
  EXPECT_EQ(port.Write(frame, 6), 0u);
  port.Close();
  EXPECT_EQ(port.Write(frame, 6), 0u) << "nothing written on a closed port";
}

TEST_F(SerialPortTest, ReaderThatCannotArmItsWaitEndsAndTheDeviceStaysOpenUntilClose) {
  line->armFails = true;
  // Open still reports success: the arming fails on the reader's side and does not change Open's
  // result.
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  EXPECT_TRUE(port.IsOpen());
  port.Close();
  // Checked after Close, when the reader has ended and the count can no longer grow.
  EXPECT_EQ(line->Get(line->waits), 0);
  EXPECT_FALSE(port.IsOpen());
}

// The first look at the reader's end mark comes after the first sleep.
TEST_F(SerialPortTest, CloseOfAnOpenPortSleepsBeforeItsFirstLookEvenWithTheReaderEnded) {
  line->armFails = true;
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  ASSERT_TRUE(WaitUntil([&] { return line->Get(line->arms) == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the reader is out
  const auto start = std::chrono::steady_clock::now();
  port.Close();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_FALSE(port.IsOpen());
}

// A prompt close looks as soon as the reader has ended: with its looks far
// apart it still returns once the reader is out, without a look's wait.
TEST_F(SerialPortTest, PromptCloseReturnsOnceTheReaderHasEnded) {
  // The look interval is set through a free function and outlasts this test, so the destructor
  // puts 100 ms back even when an ASSERT returns early. Being declared before the future, it is
  // destroyed after it, once the closing task has finished.
  struct Restore {
    ~Restore() { SetCloseLookInterval(std::chrono::milliseconds(100)); }
  } restore;
  // Twice the Deadline, so a Close that slept through even one interval would miss the wait_for
  // below.
  SetCloseLookInterval(2 * std::chrono::duration_cast<std::chrono::milliseconds>(Deadline));
  port.SetPromptClose(true);
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  ASSERT_TRUE(WaitUntil([&] { return line->Get(line->inWait); }));
  auto close = std::async(std::launch::async, [&] { port.Close(); });
  EXPECT_EQ(close.wait_for(Deadline), std::future_status::ready) << "the close waited for its look";
  close.wait();
  EXPECT_FALSE(line->Get(line->closedDuringWait));
  EXPECT_EQ(line->Calls().back(), "close");
  EXPECT_FALSE(port.IsOpen());
}

// An adapter pulled out: every wait fails at once. The reader must neither
// spin nor stop looking at its running flag.
TEST_F(SerialPortTest, FailingWaitIsRetriedSlowlyAndCloseStillEndsTheReader) {
  line->waitFails = true;
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GE(line->Get(line->waits), 1);
  // 50 waits in 500 ms allows one every 10 ms on average; a loop without a pause would go far
  // beyond that.
  EXPECT_LE(line->Get(line->waits), 50) << "the reader spins on a failing wait";
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

// A reader still in its wait after Close's ten looks: the device stays open
// under it, and Close returns only once it has ended.
TEST_F(SerialPortTest, CloseWaitsForAReaderThatOutlastsTheTenLooks) {
  line->ignoreEndWait = true;
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  ASSERT_TRUE(WaitUntil([&] { return line->Get(line->inWait); }));
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    port.Close();
    closed = true;
  });
  // Ten looks 100 ms apart take about 1000 ms, so at 1500 ms Close is past them and still held by
  // the reader.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(line->Get(line->isOpen));
  line->ReleaseWait();
  closer.join();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(line->Get(line->closedDuringWait));
  EXPECT_FALSE(port.IsOpen());
}

// The first end-of-wait signal is lost (it came before the reader was in its
// wait, say): Close must go on signalling after its ten looks, or the exit
// hangs for good.
TEST_F(SerialPortTest, CloseEndsAReaderThatMissedTheFirstSignal) {
  line->missedEndWaits = 1;
  ASSERT_EQ(port.Open(LineSettings, 0x11, 0x13), 1);
  ASSERT_TRUE(WaitUntil([&] { return line->Get(line->inWait); }));
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    port.Close();
    closed = true;
  });
  // The ten looks use up about one second of the five, which leaves time for a repeated signal to
  // reach the reader.
  const bool ended = WaitUntil([&] { return closed.load(); }, std::chrono::seconds(5));
  if (!ended) line->ReleaseWait();  // so that the test ends
  closer.join();
  EXPECT_TRUE(ended) << "Close hangs on a reader that missed the first signal";
  const Calls calls = line->Calls();
  // One signal is lost and another must get through, so two is the least; timing may add more.
  EXPECT_GE(std::count(calls.begin(), calls.end(), "endwait"), 2);
  EXPECT_FALSE(line->Get(line->closedDuringWait));
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace link_test
