// Each block read is told once, by its block or by its loss, also when an
// ACK inside the answer frame ends the wait before the block is in: the
// worker is run by hand, one cycle at a time, and the answer fed in pieces
// between cycles, as a line at 9600 baud brings it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "protocol/block_reads.h"
#include "protocol/scheduler.h"
#include "protocol/wire_trace.h"
#include "settings/temp_dir.h"
#include "wire_fixture.h"

namespace {

using namespace wire_fixture;

class BlockReadsTest : public WireTest {
 protected:
  void SetUp() override {
    WireTest::SetUp();
    Lower();
  }
  void TearDown() override {
    TakeOnlyAwaitedBlocks(false);
    Lower();
    WireTest::TearDown();
  }
  static void Lower() {
    ClearAllRequests();
    PendingRequests.readCorrection = false;
    PendingRequests.setCorrection = false;
  }

  // The device's answer for schedule n: the frame its write carries, as "D3".
  ByteVec BlockAnswer(int n) {
    g_scheduleTable[n - 1].period = {0x04, 0x01, 0x04, 0x30};
    SendWriteSchedule(n);
    const ByteVec answer = ReadAnswerFor(LastSent());
    ResetFrameState();
    link.frames.clear();
    return answer;
  }

  // The frame with an ACK put in before byte `at`.
  static ByteVec WithAck(ByteVec frame, size_t at) {
    frame.insert(frame.begin() + static_cast<long>(at), ACK);
    return frame;
  }

  void Cycles(int n) {
    for (int i = 0; i < n; ++i) WorkerCycle();
  }
};

const Post Schedule5Read{NotifyTarget::MainWindow, UM_SCHEDULE_READ + 5};
const Post Dropped{NotifyTarget::MainWindow, UM_READ_DROPPED};

TEST_F(BlockReadsTest, AnAckInsideTheAnswerLeavesTheReadToItsBlock) {
  const ByteVec answer = BlockAnswer(5);
  const size_t etx = answer.size() - 3;
  struct Case {
    const char* name;
    size_t ack;  // the ACK comes before this byte of the answer
    size_t cut;  // what has come when the worker looks after the ACK
  };
  const Case cases[] = {
      {"right after the STX", 1, 2},
      {"in the middle", answer.size() / 2, answer.size() / 2 + 1},
      {"before the ETX", etx, etx + 1},
      {"between the check characters", etx + 2, etx + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFrameState();
    notifier.posts.clear();
    const ByteVec paced = WithAck(answer, c.ack);
    Raise(PendingRequests.readSchedule[4]);
    WorkerCycle();
    ASSERT_TRUE(IsAwaiting());
    Feed(ByteVec(paced.begin(), paced.begin() + static_cast<long>(c.cut)));
    ASSERT_FALSE(IsAwaiting());
    WorkerCycle();
    EXPECT_TRUE(notifier.posts.empty()) << "told before its block came";
    Feed(ByteVec(paced.begin() + static_cast<long>(c.cut), paced.end()));
    Cycles(3);
    EXPECT_EQ(notifier.posts, std::vector<Post>{Schedule5Read});
    EXPECT_FALSE(BlockReadsOpen());
  }
}

// A read whose wait ended without its block is told lost once its grace is
// over, once, after what the answer that ended it posted.
TEST_F(BlockReadsTest, AReadEndedWithoutItsBlockIsToldLostOnceAfterTheGrace) {
  const ByteVec answer = BlockAnswer(5);
  struct Case {
    const char* name;
    ByteVec bytes;
    std::vector<Post> before;  // what the answer posts itself
  };
  const Case cases[] = {
      {"ACK alone", {ACK}, {}},
      {"ACK inside an answer cut short", WithAck(ByteVec(answer.begin(), answer.begin() + 40), 20), {}},
      {"the write-error byte", {WriteErrorByte}, {{NotifyTarget::MainWindow, UM_WRITE_FAILED}}},
      {"another answer", MakeFrame("V21020"), {{NotifyTarget::VersionDialog, UM_VERSION_READ}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFrameState();
    notifier.posts.clear();
    notifier.params.clear();
    Raise(PendingRequests.readSchedule[4]);
    WorkerCycle();
    Feed(c.bytes);
    Cycles(AnswerGraceCycles);
    EXPECT_EQ(notifier.posts, c.before);
    WorkerCycle();
    std::vector<Post> told = c.before;
    told.push_back(Dropped);
    EXPECT_EQ(notifier.posts, told);
    EXPECT_EQ(notifier.params.back(), uintptr_t{'5'});
    Cycles(AnswerGraceCycles);
    EXPECT_EQ(notifier.posts, told);
    EXPECT_FALSE(BlockReadsOpen());
  }
}

// The next read goes out as soon as the wait has ended, before the block of
// the one before is in; each is still told by its own block.
TEST_F(BlockReadsTest, TheNextReadGoesOutWhileTheBlockBeforeIsComing) {
  const ByteVec third = BlockAnswer(3);
  const ByteVec fourth = BlockAnswer(4);
  const ByteVec paced = WithAck(third, 30);
  Raise({&PendingRequests.readSchedule[2], &PendingRequests.readSchedule[3]});
  WorkerCycle();
  Feed(ByteVec(paced.begin(), paced.begin() + 40));
  WorkerCycle();
  ASSERT_EQ(link.frames.size(), 2u) << "D2 4 waits for nothing but the end of the wait";
  Feed(ByteVec(paced.begin() + 40, paced.end()));
  WorkerCycle();
  Feed(fourth);
  Cycles(2);
  EXPECT_EQ(notifier.posts, (std::vector<Post>{{NotifyTarget::MainWindow, UM_SCHEDULE_READ + 3},
                                               {NotifyTarget::MainWindow, UM_SCHEDULE_READ + 4}}));
  EXPECT_FALSE(BlockReadsOpen());
}

// dimctl takes a block answer only for a read it awaits: one for another
// block, or while no block is read, is an earlier run's late answer, traced
// and passed over, and the wait goes on to its own answer. The setting tool
// takes each, and it ends the wait in flight.
TEST_F(BlockReadsTest, OnlyTheBlocksAwaitedAreTakenWhenSoAsked) {
  const ByteVec fifth = BlockAnswer(5);
  ByteVec noBlock = {'D', '3', '9'};
  noBlock.resize(95, 0x3F);
  struct Case {
    const char* name;
    std::function<void()> send;
    ByteVec late;
    ByteVec own;
  };
  const Case cases[] = {
      {"another block's", [] { SendReadBlock('4'); }, fifth, BlockAnswer(4)},
      {"a block while the version is asked", SendReadVersion, fifth, MakeFrame("V21020")},
      {"one naming no block while the clock is asked", SendReadClock, MakeFrame(noBlock),
       MakeFrame("T320001225093015")},
  };
  for (const Case& c : cases) {
    for (const bool awaitedOnly : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (awaitedOnly ? ", awaited only" : ", every one"));
      ResetFrameState();
      notifier.posts.clear();
      SetUnset(g_scheduleTable[4]);
      TakeOnlyAwaitedBlocks(awaitedOnly);
      TempDir dir;
      ASSERT_TRUE(StartWireTrace(dir.File("wire.txt")));
      c.send();
      Answer(c.late);
      StopWireTrace();
      std::ifstream in(dir.File("wire.txt"));
      std::stringstream trace;
      trace << in.rdbuf();
      EXPECT_EQ(IsAwaiting(), awaitedOnly);
      EXPECT_EQ(notifier.posts.empty(), awaitedOnly);
      EXPECT_EQ(g_scheduleTable[4].period.startMonth == UnsetByte, awaitedOnly || c.late != fifth);
      EXPECT_EQ(trace.str().find("a block no read awaits") != std::string::npos, awaitedOnly) << trace.str();
      if (!awaitedOnly) continue;
      Answer(c.own);
      EXPECT_FALSE(IsAwaiting());
      EXPECT_EQ(notifier.posts.size(), 1u);
    }
  }
}

}  // namespace
