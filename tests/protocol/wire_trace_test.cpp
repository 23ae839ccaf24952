/*
 * Drives the wire trace through its hooks and checks the text files it leaves behind. The tests of
 * the file's content start a trace in their own temporary folder, call the hooks on the test's
 * thread and compare the lines read back. The hooks put lines into a ring which a separate thread
 * writes out, so a test either stops the trace before it reads or polls the file until the lines
 * are there. Where the ring has to overflow, HeldWriter blocks that thread first, which makes the
 * number of lost lines exact. The trace is shared by the whole process, so a start is paired with
 * a stop before the next test begins.
 */
#include "protocol/wire_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "counted_allocations.h"
#include "settings/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives no lines, and a last line without its newline still counts as
// one. The file is opened anew on each call, so a caller can poll it while the trace is writing.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The two check characters are placeholders: the right ones for D23 and ETX would be 0x34 0x36.
// The trace is expected to show the bytes as they were handed to it.
const uint8_t ReadRequest[] = {STX, 'D', '2', '3', ETX, 0x30, 0x30};

TEST(WireTrace, PastItsBoundTheFileBecomesTheOlderOneAndOnlyOneIsKept) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  constexpr size_t Bound = 4096;
  ASSERT_TRUE(StartWireTrace(path, Bound));
  constexpr int Frames = 500;  // about 30 kB of lines
  for (int i = 0; i < Frames; ++i) TraceSent(ReadRequest, sizeof ReadRequest);
  TraceTimeout();
  StopWireTrace();

  EXPECT_LE(fs::file_size(path), Bound);
  ASSERT_TRUE(fs::exists(path + ".1"));
  EXPECT_LE(fs::file_size(path + ".1"), Bound);
  // A line here takes 60 bytes with its newline: 23 of time, 36 of text, 1 for the end. 68 of them
  // make 4080, and a 69th would pass 4096, so a full file has less than one line's room left, well
  // inside the 100 allowed.
  EXPECT_GT(fs::file_size(path + ".1"), Bound - 100) << "filled up to the bound";
  // Counts the whole folder, so a second older file under some other name would show up here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 2);
  const std::vector<std::string> older = Lines(path + ".1");
  const std::vector<std::string> newer = Lines(path);
  ASSERT_FALSE(newer.empty());
  EXPECT_NE(newer.back().find("-- time-out"), std::string::npos) << "the newest line is in the file itself";
  // The start line is not excepted below: at about 30 kB written into two files of 4 kB it has
  // long been pushed out with the oldest frames.
  for (const auto* lines : {&older, &newer}) {
    for (const std::string& line : *lines) {
      if (line.find("time-out") == std::string::npos) {
        EXPECT_NE(line.find(" tx D2 3 read | 02 44 32 33 03 30 30"), std::string::npos) << line;
      }
    }
  }
  EXPECT_LT(older.size() + newer.size(), static_cast<size_t>(Frames)) << "the oldest lines are gone";
}

// The bound counts what the file already held: a later run does not begin
// a file of its own beside it.
TEST(WireTrace, AppendedToAFileNearItsBoundTheFileStaysWithinIt) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  constexpr size_t Bound = 4096;
  // One line of 4000 characters and its newline leaves 95 bytes below the bound. The start line of
  // about 41 bytes still fits, giving 4042, but a frame line of 60 would make 4102, so the file
  // must change over while this short run is written.
  std::vector<uint8_t> old(4001, 'x');
  old.back() = '\n';
  WriteBytes(path, old);
  ASSERT_TRUE(StartWireTrace(path, Bound));
  for (int i = 0; i < 40; ++i) TraceSent(ReadRequest, sizeof ReadRequest);
  TraceTimeout();
  StopWireTrace();

  EXPECT_LE(fs::file_size(path), Bound);
  ASSERT_TRUE(fs::exists(path + ".1"));
  EXPECT_LE(fs::file_size(path + ".1"), Bound);
  const std::vector<uint8_t> older = ReadBytes(path + ".1");
  // Stops the test before std::equal could read past the end of a shorter file.
  ASSERT_GE(older.size(), old.size());
  EXPECT_TRUE(std::equal(old.begin(), old.end(), older.begin())) << "the old lines went first, whole";
  EXPECT_EQ(Lines(path + ".1").size() + Lines(path).size(), 1u + 1u + 40u + 1u);  // old text, start, frames, time-out
}

// Each kind of line, after its time: the label, what the caller said about
// it (a result, the reason it was dropped or not sent) and the bytes.
TEST(WireTrace, EveryLineKeepsItsLabelItsReasonAndItsBytes) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  ASSERT_TRUE(StartWireTrace(path));
  FrameBuffer answer{};
  const uint8_t version[] = {STX, 'V', '2', '1', '2', '0', '3', ETX, 0x30, 0x31};
  std::memcpy(answer.data, version, sizeof version);
  answer.length = sizeof version;
  TraceSent(ReadRequest, sizeof ReadRequest);
  TraceNotSent(ReadRequest, sizeof ReadRequest, "ten writes failed");
  TraceNotSent(ReadRequest, sizeof ReadRequest, "received bytes were being handed on");
  TraceReceivedByte(NAK);
  TraceReceivedFrame(answer, "taken");
  // The length given decides what is shown: 3 of the version answer's 10 bytes, so the expected
  // line ends after 02 56 32.
  TraceDropped(version, 3, "bad block check");
  TraceBytesDropped(12288, "the receive queue was full");
  TraceTimeout();
  StopWireTrace();

  // Each text starts with the blank that follows the time, as the comparison cuts off exactly the
  // stamp's 23 characters.
  const std::vector<std::string> expected = {
      " -- trace started",
      " tx D2 3 read | 02 44 32 33 03 30 30",
      " tx D2 3 read, not sent: ten writes failed | 02 44 32 33 03 30 30",
      " tx D2 3 read, not sent: received bytes were being handed on | 02 44 32 33 03 30 30",
      " rx NAK | 15",
      " rx V2 version answer, taken | 02 56 32 31 32 30 33 03 30 31",
      " rx dropped: bad block check | 02 56 32",
      " rx dropped: 12288 bytes, the receive queue was full",
      " -- time-out: no answer within 200 ticks",
  };
  const std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(lines.size(), expected.size());
  constexpr size_t Stamp = 23;  // "2026-12-22 18:22:09.436"
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line no longer than its stamp has nothing to compare, and substr throws when the line is
    // shorter still.
    ASSERT_GT(lines[i].size(), Stamp) << lines[i];
    EXPECT_EQ(lines[i].substr(Stamp), expected[i]);
    EXPECT_EQ(lines[i][4], '-') << lines[i];
    EXPECT_EQ(lines[i][13], ':') << lines[i];
    EXPECT_EQ(lines[i][19], '.') << lines[i];
  }
}

// Holds the trace's thread back at its first round, until Open.
struct HeldWriter {
  std::mutex m;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> rounds{0};

  // The hook is a plain function without an argument, so it finds its object here; two HeldWriters
  // at once would overwrite each other's entry.
  static HeldWriter* current;
  static void Round() {
    HeldWriter& h = *current;
    // The first call sees 0 and goes on to wait; later rounds return at once, so the trace runs
    // freely after Open.
    if (h.rounds++ > 0) return;
    std::unique_lock<std::mutex> lock(h.m);
    // The condition is tested under the mutex, so an Open that comes before the thread gets here
    // is not missed.
    h.opened.wait(lock, [&] { return h.open; });
  }
  // Must exist before StartWireTrace, or the thread's first round could pass without being held.
  HeldWriter() {
    current = this;
    g_wireTraceRoundHook = Round;
  }
  // The order matters: a thread still held in Round could not finish its writing for the stop, and
  // the hook is taken away only after the stop, while the object it uses still exists.
  ~HeldWriter() {
    Open();
    StopWireTrace();
    g_wireTraceRoundHook = nullptr;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    opened.notify_all();
  }
  // Until the thread has written what it held and come round again.
  bool WaitUntilDrained() {
    // A second entry into the hook means the first round's writing is done. The wait gives up
    // after some 20 seconds, so a stuck thread fails the test instead of hanging it.
    for (int i = 0; i < 20000 && rounds < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return rounds >= 2;
  }
};
HeldWriter* HeldWriter::current = nullptr;

constexpr const char* LostText = " trace lines lost: the file did not keep up";

// While the file does not keep up the ring fills; what does not fit is
// counted, and the next line written says how many were lost.
TEST(WireTrace, AFullRingDropsLinesAndTheNextLineSaysHowMany) {
  constexpr size_t Extra = 11;
  for (bool lineAfter : {true, false}) {
    SCOPED_TRACE(lineAfter ? "a line after the loss" : "stopped after the loss");
    TempDir dir;
    const std::string path = dir.File("wire.txt");
    {
      // The inner block ends the trace through the destructor before the file is read, and the
      // folder outlives the writer.
      HeldWriter writer;
      ASSERT_TRUE(StartWireTrace(path));
      // The start's own line holds one slot.
      for (size_t i = 0; i < WireTraceRingLines - 1 + Extra; ++i) TraceSent(ReadRequest, sizeof ReadRequest);
      writer.Open();
      if (lineAfter) {
        // Without this wait the ACK could meet a ring that is still full and be lost as well,
        // making the count 12 instead of 11.
        ASSERT_TRUE(writer.WaitUntilDrained());
        TraceReceivedByte(ACK);
      }
    }
    const std::vector<std::string> lines = Lines(path);
    // One line for each ring slot, the start line included, then the loss line, then the ACK if
    // one was sent. With no line after the loss, the stop has to bring out the count.
    ASSERT_EQ(lines.size(), WireTraceRingLines + 1 + (lineAfter ? 1 : 0));
    EXPECT_NE(lines[0].find(" -- trace started"), std::string::npos);
    for (size_t i = 1; i < WireTraceRingLines; ++i)
      ASSERT_NE(lines[i].find(" tx D2 3 read | 02 44 32 33 03 30 30"), std::string::npos) << i << ": " << lines[i];
    EXPECT_NE(lines[WireTraceRingLines].find(" -- " + std::to_string(Extra) + LostText), std::string::npos)
        << lines[WireTraceRingLines];
    if (lineAfter) {
      EXPECT_NE(lines.back().find(" rx ACK | 06"), std::string::npos) << lines.back();
    }
  }
}

// The hooks run where the bytes pass, the reader's hand-on among them while
// it holds LinkLock: they copy into the ring and allocate nothing, with room
// in it or without.
TEST(WireTrace, TheHooksAllocateNothing) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  FrameBuffer answer{};
  std::memcpy(answer.data, ReadRequest, sizeof ReadRequest);
  answer.length = FrameCapacity;  // the longest a frame can be
  // Whole rounds of six calls, at least 595 more than the ring holds, so the calls run first with
  // room and then without.
  constexpr size_t Rounds = (WireTraceRingLines + 600) / 6, Calls = 6 * Rounds;
  size_t allocations = 0;
  constexpr int AssemblerRounds = 10;  // five lines each: three answers, two frames dropped
  {
    HeldWriter writer;
    ASSERT_TRUE(StartWireTrace(path));
    // Turned on after the start, whose own allocations are not in question, and off again before
    // the test goes on to build strings.
    CountAllocations(true);
    for (size_t i = 0; i < Rounds; ++i) {
      TraceSent(ReadRequest, sizeof ReadRequest);
      TraceNotSent(ReadRequest, sizeof ReadRequest, "ten writes failed");
      TraceReceivedByte(ACK);
      TraceReceivedFrame(answer, "DataSum ok");
      TraceDropped(answer.data, answer.length, "longer than 128 bytes");
      TraceTimeout();
    }
    // And the assembler as the reader drives it: single-byte answers, a
    // frame cut short by the next one, a frame longer than 128 bytes.
    for (int round = 0; round < AssemblerRounds; ++round) {
      // The last STX cuts off the frame begun before it and opens the one that the loop below
      // overfills; the bytes after the overflow add no line.
      for (uint8_t b : {ACK, NAK, WriteErrorByte, STX, uint8_t{'D'}, uint8_t{'3'}, STX}) OnFrameByte(b);
      for (int i = 0; i < FrameCapacity + 10; ++i) OnFrameByte('5');
    }
    CountAllocations(false);
    allocations = CountedAllocations();
    ResetFrameState();
  }
  EXPECT_EQ(allocations, 0u);
  const std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(lines.size(), WireTraceRingLines + 1);
  // Everything offered, the start line included, less what the held ring kept. With a ring of 1000
  // lines, Rounds would be 266 and Calls 1596, so 1596 + 50 + 1 - 1000 = 647 lost.
  const size_t lost = Calls + 5 * AssemblerRounds + 1 - WireTraceRingLines;
  EXPECT_NE(lines.back().find(" -- " + std::to_string(lost) + LostText), std::string::npos) << lines.back();
}

// Written as they come, not kept for the stop: the engineer reads the file
// while the tool still runs.
TEST(WireTrace, LinesReachTheFileWhileTheTraceRuns) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  ASSERT_TRUE(StartWireTrace(path));
  for (int n = 1; n <= 3; ++n) {
    TraceReceivedByte(ACK);
    bool written = false;
    for (int i = 0; i < 20000 && !written; ++i) {
      // The start line and n ACKs. The next ACK is sent only after this one was looked for, so
      // lines held back until more arrive would not pass.
      if (Lines(path).size() == static_cast<size_t>(1 + n)) written = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(written) << n;
  }
  StopWireTrace();
}

TEST(WireTrace, ATraceThatCannotBeOpenedStaysOffAndChangesNothing) {
  TempDir dir;
  // Two ways to fail: a folder that does not exist, and a path that is itself a folder.
  for (const std::string& path : {dir.File("no/such/folder/wire.txt"), dir.Path().string()}) {
    EXPECT_FALSE(StartWireTrace(path)) << path;
    EXPECT_FALSE(WireTraceOn());
    TraceSent(ReadRequest, sizeof ReadRequest);
    TraceTimeout();
    StopWireTrace();
  }
  // The failed start must not have created the missing folders or left a file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 0);
}

TEST(WireTrace, ALaterRunAppendsToTheSameFile) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(StartWireTrace(path));
    EXPECT_TRUE(WireTraceOn());
    TraceReceivedByte(ACK);
    StopWireTrace();
    EXPECT_FALSE(WireTraceOn());
  }
  const std::vector<std::string> lines = Lines(path);
  // Two runs of a start line and an ACK each; the third line is the second run's start, so the
  // first run's lines were kept.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find(" rx ACK | 06"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" -- trace started"), std::string::npos) << lines[2];
}

// The labels come from the leading bytes alone, as most of these frames are cut short. A block
// answer that names no block shows a question mark, an unknown code is quoted, and several bytes
// without an STX are just bytes.
TEST(WireTrace, LabelsNameEveryRequestAndAnswer) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* label;
  } cases[] = {
      {{STX, 'D', '1', '3', 0x00}, "D1 3 write"},
      {{STX, 'D', '1', 's', 0x00}, "D1 s write"},
      {{STX, 'D', '2', '5', ETX}, "D2 5 read"},
      {{STX, 'D', '3', 's', 0x00}, "D3 s answer"},
      {{STX, 'D', '3', ETX, 0x30}, "D3 ? answer"},
      {{STX, 'T', '1', '2'}, "T1 set clock"},
      {{STX, 'T', '2', ETX}, "T2 read clock"},
      {{STX, 'T', '3', '2'}, "T3 clock answer"},
      {{STX, 'T', '4', '0'}, "T4 set correction"},
      {{STX, 'T', '5', ETX}, "T5 read correction"},
      {{STX, 'T', '6', '0'}, "T6 correction answer"},
      {{STX, 'V', '1', ETX}, "V1 read version"},
      {{STX, 'V', '2', '1'}, "V2 version answer"},
      {{STX, 'X', 'Y', ETX}, "XY (unknown code)"},
      {{ACK}, "ACK"},
      {{NAK}, "NAK"},
      {{WriteErrorByte}, "write error"},
      {{0x41, 0x42}, "bytes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameLabel(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.label);
}

}  // namespace
