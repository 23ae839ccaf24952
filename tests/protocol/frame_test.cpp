/*
 * Checks the frame layer below the commands: building and sending a frame, assembling received
 * bytes, and opening and ending the wait for an answer. Sending goes from BeginFrame through
 * AppendByte to EndFrameAndSend; receiving goes from Feed, the reader's side, through TakeFrame,
 * the worker's side, to CheckFrame. Both sides share LinkState, the receive buffer and the tick
 * count under two locks, so several tests also check the order in which these are taken and
 * released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "protocol/frame.h"
#include "protocol/seams.h"
#include "wire_fixture.h"

namespace {

using namespace wire_fixture;

using FrameTest = WireTest;

// Masks out the other bits of LinkState, such as Awaiting, so that only the progress of assembly
// is compared.
constexpr uint8_t AssemblyBits = EtxSeen | CheckCharSeen | FrameReady;

// Sends any body, even an empty one. BeginFrame supplies the STX, EndFrameAndSend the ETX and the
// two check characters.
void SendRaw(const ByteVec& body) {
  BeginFrame();
  for (uint8_t b : body) AppendByte(b);
  EndFrameAndSend();
}

TEST_F(FrameTest, RequestFramesCarryTheirBlockCheckInNibbleForm) {
  struct Case {
    ByteVec body;
    ByteVec wire;
  } cases[] = {
      {{'T', '2'}, {0x02, 0x54, 0x32, 0x03, 0x36, 0x35}},
      {{'D', '2', 's'}, {0x02, 0x44, 0x32, 0x73, 0x03, 0x30, 0x36}},
      // 0xA8 ^ ETX = 0xAB: the letters of the check travel as 0x3A 0x3B.
      {{0xA8}, {0x02, 0xA8, 0x03, 0x3A, 0x3B}},
      {{}, {0x02, 0x03, 0x30, 0x33}},
  };
  for (const Case& c : cases) {
    SendRaw(c.body);
    EXPECT_EQ(LastSent(), c.wire);
  }
}

TEST_F(FrameTest, NibblePairsUseTheCharactersAfterTheDigits) {
  struct Case {
    uint8_t b;
    uint8_t first, second;
  } cases[] = {{0x00, 0x30, 0x30}, {0x59, 0x35, 0x39}, {0xAB, 0x3A, 0x3B}, {0xFF, 0x3F, 0x3F}, {0xC0, 0x3C, 0x30}};
  for (const Case& c : cases) {
    BeginFrame();
    AppendNibblePair(c.b);
    // The STX from BeginFrame plus the pair, which therefore sits at positions 1 and 2.
    ASSERT_EQ(TxFrame.length, 3);
    EXPECT_EQ(TxFrame.data[1], c.first) << int(c.b);
    EXPECT_EQ(TxFrame.data[2], c.second) << int(c.b);
    EXPECT_EQ(NibbleValue(c.first, c.second), c.b);
  }
  EXPECT_EQ(NibbleValue('F', 'E'), 0x65);  // only the low four bits count
}

// With a length of 0 or 1 there is nothing after the STX, so the XOR stays 0.
TEST_F(FrameTest, BlockCheckSkipsTheStx) {
  const uint8_t bytes[] = {0x02, 0x54, 0x32, 0x03};
  EXPECT_EQ(BlockCheck(bytes, 4), 0x65);
  EXPECT_EQ(BlockCheck(bytes, 1), 0);
  EXPECT_EQ(BlockCheck(bytes, 0), 0);
}

TEST_F(FrameTest, BeginFrameDiscardsTheFrameBefore) {
  SendRaw({'D', '2', '1'});
  SendRaw({'T', '2'});
  EXPECT_EQ(LastSent(), (ByteVec{0x02, 0x54, 0x32, 0x03, 0x36, 0x35}));
}

// An answer may arrive as soon as the bytes are out, so the wait has to be open and its ticks at 0
// before Transmit is called. The link records what it sees inside that call, and it must not be
// called with LinkLock held.
TEST_F(FrameTest, WaitIsOpenBeforeTheFrameLeaves) {
  link.checkLockOrder = true;
  SendRaw({'T', '2'});
  EXPECT_TRUE(link.stateAtTransmit & Awaiting);
  EXPECT_EQ(link.ticksAtTransmit, 0);
  EXPECT_EQ(link.depthAtTransmit, 0) << "Transmit called under LinkLock";
  EXPECT_FALSE(link.lockedUnderTimeoutLock);
  EXPECT_TRUE(IsAwaiting());
  EXPECT_EQ(Ticks(), 0);
}

// Bytes beyond the capacity are ignored, and ending a full frame does not make it longer.
TEST_F(FrameTest, AppendByteStopsAtTheEndOfTheBuffer) {
  BeginFrame();
  for (int i = 0; i < 300; ++i) AppendByte('A');
  EXPECT_EQ(TxFrame.length, FrameCapacity);
  EndFrameAndSend();
  EXPECT_EQ(LastSent().size(), static_cast<size_t>(FrameCapacity));
}

// 0x36 0x35 and 0x46 0x45 both pass for a check of 0x65, as only 6 and 5 are compared. A frame too
// short to hold a check fails.
TEST_F(FrameTest, CheckFrameComparesOnlyTheLowNibbles) {
  struct Case {
    ByteVec frame;
    bool valid;
  } cases[] = {
      {{0x02, 0x54, 0x32, 0x03, 0x36, 0x35}, true},
      {{0x02, 0x54, 0x32, 0x03, 0x46, 0x45}, true},
      {{0x02, 0x54, 0x32, 0x03, 0x36, 0x36}, false},
      {{0x02, 0x54, 0x32, 0x03, 0x36, 0x35, 0x30}, false},  // trailing byte
      {{0x02, 0x03, 0x30, 0x33}, true},
      {{0x30, 0x30}, false},  // too short to hold a check
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckFrame(ToBuffer(c.frame)), c.valid) << c.frame.size();
}

// ETX moves assembly on only the first time; a repeated one is neither a check character nor a
// restart. Only STX clears the bits. Single-byte answers pass through without counting, so after
// ACK, NAK and the error byte the '6' is still the first check character.
TEST_F(FrameTest, AssemblyFollowsItsStateTable) {
  struct Case {
    const char* name;
    ByteVec bytes;
    uint8_t bits;
  } cases[] = {
      {"stx", {STX}, 0},
      {"code", {STX, 'T', '2'}, 0},
      {"etx", {STX, 'T', '2', ETX}, EtxSeen},
      {"second etx", {STX, 'T', '2', ETX, ETX}, EtxSeen},
      {"first check char", {STX, 'T', '2', ETX, '6'}, EtxSeen | CheckCharSeen},
      {"etx after check char", {STX, 'T', '2', ETX, '6', ETX}, EtxSeen | CheckCharSeen},
      {"second check char", {STX, 'T', '2', ETX, '6', '5'}, AssemblyBits},
      {"trailing byte", {STX, 'T', '2', ETX, '6', '5', '0'}, AssemblyBits},
      {"stx restarts", {STX, 'T', '2', ETX, '6', '5', STX}, 0},
      {"single bytes change nothing", {STX, 'T', '2', ETX, ACK, NAK, WriteErrorByte, '6'}, EtxSeen | CheckCharSeen},
      {"no stx at all", {ETX, '6', '5'}, AssemblyBits},
  };
  for (const Case& c : cases) {
    ResetFrameState();
    Feed(c.bytes);
    EXPECT_EQ(LinkState & AssemblyBits, c.bits) << c.name;
  }
}

TEST_F(FrameTest, AckInsideAFrameEndsTheWaitAndTheFrameGoesOn) {
  SendRaw({'T', '2'});
  const ByteVec answer = MakeFrame("T320001225093015");
  ByteVec withAck = answer;
  // Places the ACK in the middle of the digits. It must end the wait and stay out of the stored
  // frame, or the block check would fail.
  withAck.insert(withAck.begin() + 8, ACK);
  Feed(withAck);
  EXPECT_FALSE(IsAwaiting());
  EXPECT_EQ(Ticks(), -1);
  FrameBuffer copy{};
  ASSERT_TRUE(TakeFrame(copy));
  EXPECT_EQ(ByteVec(copy.data, copy.data + copy.length), answer);
  EXPECT_TRUE(CheckFrame(copy));
}

TEST_F(FrameTest, StxRestartsTheFrame) {
  ByteVec bytes = {STX, 'T', '3', '2', '0'};
  const ByteVec answer = MakeFrame("T6C7");
  bytes.insert(bytes.end(), answer.begin(), answer.end());
  Feed(bytes);
  FrameBuffer copy{};
  ASSERT_TRUE(TakeFrame(copy));
  EXPECT_EQ(ByteVec(copy.data, copy.data + copy.length), answer);
  EXPECT_TRUE(CheckFrame(copy));
}

// A finished frame waits in the single receive buffer until it is taken, so a new STX before that
// also withdraws its ready state.
TEST_F(FrameTest, StxBeforeTheFrameIsTakenDiscardsIt) {
  Feed(MakeFrame("T6C7"));
  Feed({STX});
  FrameBuffer copy{};
  EXPECT_FALSE(TakeFrame(copy));
}

TEST_F(FrameTest, NakLeavesEverythingAsItIs) {
  SendRaw({'T', '2'});
  Feed({STX, 'T'});
  Feed({NAK});
  EXPECT_TRUE(IsAwaiting());
  EXPECT_EQ(Ticks(), 0);
  // The STX and the 'T'; the NAK is not stored.
  EXPECT_EQ(RxFrame.length, 2);
  EXPECT_TRUE(notifier.posts.empty());
}

// ACK is reported as a finished write only if a write was pending, whereas the write-error byte is
// reported either way. Both clear LastWritePending and leave the partly received frame in place.
TEST_F(FrameTest, AckAndWriteErrorByteEndTheWait) {
  struct Case {
    uint8_t byte;
    bool pending;
    std::vector<Post> posts;
  } cases[] = {
      {ACK, false, {}},
      {ACK, true, {{NotifyTarget::MainWindow, UM_WRITE_DONE}}},
      {WriteErrorByte, false, {{NotifyTarget::MainWindow, UM_WRITE_FAILED}}},
      {WriteErrorByte, true, {{NotifyTarget::MainWindow, UM_WRITE_FAILED}}},
  };
  for (const Case& c : cases) {
    ResetFrameState();
    notifier.posts.clear();
    SendRaw({'D', '1', '5'});
    // Set after the send, so that each case chooses its own starting point.
    LastWritePending = c.pending;
    Feed({STX, 'T'});
    Feed({c.byte});
    EXPECT_FALSE(IsAwaiting()) << int(c.byte);
    EXPECT_EQ(Ticks(), -1);
    EXPECT_FALSE(LastWritePending);
    EXPECT_EQ(notifier.posts, c.posts) << int(c.byte) << " pending " << c.pending;
    EXPECT_EQ(RxFrame.length, 2) << "single-byte answers are not stored";
  }
}

// Ending a wait touches both locks. LinkLock must never be requested while the timeout lock is
// held, since the reader takes them the other way round and the two threads could block each
// other.
TEST_F(FrameTest, ResponseArrivedReleasesTimeoutLockBeforeLinkLock) {
  link.checkLockOrder = true;
  SendRaw({'T', '2'});
  ResponseArrived();
  EXPECT_FALSE(IsAwaiting());
  EXPECT_EQ(Ticks(), -1);
  Feed({ACK});  // the reader's path: LinkLock already held
  EXPECT_FALSE(link.lockedUnderTimeoutLock);
}

TEST_F(FrameTest, TrailingByteMakesTheFrameFail) {
  // Before the worker takes the frame: one take, and it fails.
  ByteVec bytes = MakeFrame("T6C7");
  bytes.push_back('0');
  Feed(bytes);
  FrameBuffer copy{};
  ASSERT_TRUE(TakeFrame(copy));
  EXPECT_FALSE(CheckFrame(copy));
  EXPECT_FALSE(TakeFrame(copy));

  // After: the good frame, then a second take that fails.
  ResetFrameState();
  Feed(MakeFrame("T6C7"));
  ASSERT_TRUE(TakeFrame(copy));
  EXPECT_TRUE(CheckFrame(copy));
  EXPECT_FALSE(TakeFrame(copy));
  Feed({'0'});
  ASSERT_TRUE(TakeFrame(copy));
  EXPECT_FALSE(CheckFrame(copy));
}

TEST_F(FrameTest, OverlongFrameIsDroppedUpToTheNextStx) {
  // Its first 128 bytes alone would pass the check; the whole frame must not.
  ByteVec body = {'D', '3'};
  while (body.size() < FrameCapacity - 4) body.push_back(static_cast<uint8_t>('0' + body.size() % 10));
  ByteVec run = MakeFrame(body);
  ASSERT_EQ(run.size(), static_cast<size_t>(FrameCapacity));
  ASSERT_TRUE(CheckFrame(ToBuffer(run)));
  while (run.size() < 300) run.push_back(static_cast<uint8_t>('A' + run.size() % 20));
  // Past the buffer's end, an ETX must not complete the frame whose first 128 bytes are valid.
  run[200] = ETX;
  run[250] = ACK;  // single-byte answers are still handled meanwhile

  SendRaw({'D', '2', '1'});
  Feed(run);
  FrameBuffer copy{};
  EXPECT_FALSE(TakeFrame(copy));
  EXPECT_LE(RxFrame.length, FrameCapacity);
  EXPECT_FALSE(IsAwaiting());
  // Dropping lasts until an STX, so a new ETX with check characters does not yield a frame either.
  Feed({ETX, '0', '0', '0'});
  EXPECT_FALSE(TakeFrame(copy));

  const ByteVec next = MakeFrame("T6C7");
  Feed(next);
  ASSERT_TRUE(TakeFrame(copy));
  EXPECT_EQ(ByteVec(copy.data, copy.data + copy.length), next);
  EXPECT_TRUE(CheckFrame(copy));
}

// Storage is bounded even when no STX has ever started a frame.
TEST_F(FrameTest, OverlongRunWithoutStxIsNotStoredPastTheBuffer) {
  Feed(ByteVec(300, '7'));
  EXPECT_LE(RxFrame.length, FrameCapacity);
  FrameBuffer copy{};
  EXPECT_FALSE(TakeFrame(copy));
}

// The wait and the pending flag are kept up without a port or notifier; only the transmission and
// the posts fall away.
TEST_F(FrameTest, WorksWithoutLinkOrWindows) {
  g_linkPort = nullptr;
  g_notifier = nullptr;
  SendRaw({'T', '2'});
  EXPECT_TRUE(IsAwaiting());
  LastWritePending = true;
  Feed({ACK});
  EXPECT_FALSE(IsAwaiting());
  EXPECT_FALSE(LastWritePending);
  Feed({WriteErrorByte});
  Feed(MakeFrame("T6C7"));
  FrameBuffer copy{};
  ASSERT_TRUE(TakeFrame(copy));
  EXPECT_TRUE(CheckFrame(copy));
  EXPECT_TRUE(link.frames.empty());
}

// The worker sends and takes frames while the reader delivers answers: no
// deadlock between the two locks, and every answer ends its wait.
TEST_F(FrameTest, WorkerAndReaderShareTheLocks) {
  constexpr int Rounds = 200;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    const ByteVec answer = MakeFrame("T6C7");
    while (!done) {
      if (IsAwaiting()) {
        // The order matters. The frame alone does not end the wait, the ACK does, so once the
        // worker sees the wait over, the complete frame is ready to be taken. That is why every
        // round must count in taken.
        Feed(answer);
        Feed({ACK});
      } else {
        std::this_thread::yield();
      }
    }
  });
  int taken = 0;
  for (int i = 0; i < Rounds; ++i) {
    SendRaw({'T', '5'});
    while (IsAwaiting()) std::this_thread::yield();
    FrameBuffer copy{};
    if (TakeFrame(copy) && CheckFrame(copy)) ++taken;
  }
  done = true;
  // The reader uses done by reference, so it has to finish before the test returns.
  reader.join();
  EXPECT_EQ(link.frames.size(), static_cast<size_t>(Rounds));
  EXPECT_EQ(taken, Rounds);
}

}  // namespace
