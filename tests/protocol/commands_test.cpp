/*
 * Drives the request functions and the answer decoder against a recorded link and notifier. The
 * sending half fills shared records such as g_scheduleTable or ClockToSet, calls a Send function
 * and compares LastSent() byte by byte. The receiving half builds an answer, often from the write
 * frame just sent, feeds it in and checks three results: the shared record, whether the wait has
 * ended, and the posts made. Because writing and reading use the same global records, a test
 * unsets the record after building the answer, so that equal bytes afterwards can only have come
 * from decoding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/seams.h"
#include "settings/records.h"
#include "wire_fixture.h"

namespace {

using namespace wire_fixture;

using CommandsTest = WireTest;

// Fills in StepMarker, so callers give only the values that vary. Hour and minute are BCD: 0x18
// means 18.
ScheduleStep Step(uint8_t hour, uint8_t minute, uint8_t ring, uint8_t globe, uint8_t slot) {
  return ScheduleStep{hour, minute, StepMarker, ring, globe, slot};
}

// The eight characters of an unset step. Hour and minute, each 0xFF, travel as nibble pairs and
// give four times 0x3F; the marker, ring code, globe code and colour take one character each and
// stay 0xFF.
ByteVec Unset8() { return {0x3F, 0x3F, 0x3F, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF}; }

// Pins whole frames, including the block check, which is the XOR of the bytes after STX up to and
// including ETX. For "T2" that is 0x54 ^ 0x32 ^ 0x03 = 0x65, sent as 0x36 0x35.
TEST_F(CommandsTest, FixedRequestsAreByteExact) {
  struct Case {
    const char* name;
    std::function<void()> send;
    ByteVec wire;
  } cases[] = {
      {"T2", SendReadClock, {0x02, 'T', '2', 0x03, 0x36, 0x35}},
      {"T5", SendReadCorrection, {0x02, 'T', '5', 0x03, 0x36, 0x32}},
      {"V1", SendReadVersion, {0x02, 'V', '1', 0x03, 0x36, 0x34}},
      {"D2 s", [] { SendReadBlock('s'); }, {0x02, 0x44, 0x32, 0x73, 0x03, 0x30, 0x36}},
      {"D2 3", [] { SendReadBlock('3'); }, {0x02, 'D', '2', '3', 0x03, 0x34, 0x36}},
      {"T1",
       [] {
         // The third field, the day of the week (1), does not travel: the frame holds year, month,
         // day, hour, minute and second as 14 digits.
         ClockToSet = {2000, 12, 1, 25, 9, 30, 0, 0};
         SendSetClock();
       },
       {0x02, 'T', '1', '2', '0', '0', '0', '1', '2', '2', '5', '0', '9', '3', '0', '0', '0', 0x03, 0x36, 0x3A}},
      {"T4",
       [] {
         // The correction travels as hexadecimal text, so 0xA7 becomes 'A' '7' (0x41 0x37). The
         // block check uses the nibble form instead, where a ten would be 0x3A.
         ClockCorrection = 0xA7;
         SendSetCorrection();
       },
       {0x02, 0x54, 0x34, 0x41, 0x37, 0x03, 0x31, 0x35}},
  };
  for (const Case& c : cases) {
    c.send();
    EXPECT_EQ(LastSent(), c.wire) << c.name;
    EXPECT_TRUE(IsAwaiting()) << c.name;
  }
}

// A five-digit year must not push the later fields along. The length stays STX + 2 code characters
// + 14 digits + ETX + 2 check characters = 20.
TEST_F(CommandsTest, ClockFrameKeepsItsLengthForAnOddYear) {
  ClockToSet = {12345, 1, 0, 2, 3, 4, 0, 0};
  SendSetClock();
  EXPECT_EQ(LastSent().size(), 20u);
}

// A schedule takes 7 bytes of header, 8 for the period, 10 steps of 8, then ETX and two check
// characters: 98. External inputs take 7 of header, 4 for the levels, 4 bands of 8, 53 filler
// bytes and the same three at the end: 99.
TEST_F(CommandsTest, BlockWritesHaveTheirLengths) {
  SendWriteSchedule(1);
  EXPECT_EQ(LastSent().size(), 98u);
  SendWriteExternalInputs();
  EXPECT_EQ(LastSent().size(), 99u);
}

// An invalid number must not open a wait either, since no answer would come to end it.
TEST_F(CommandsTest, ScheduleNumberOutsideOneToFiveSendsNothing) {
  SendWriteSchedule(0);
  SendWriteSchedule(6);
  EXPECT_TRUE(link.frames.empty());
  EXPECT_FALSE(IsAwaiting());
}

// The sum runs over a 64-byte image. With every byte 0xFF it is 64 * 0xFF, which is -64 modulo
// 256, or 0xC0.
TEST_F(CommandsTest, UnsetBlocksHaveDataSumC0) {
  uint8_t image[BlockSize];
  SumImage(g_scheduleTable[0], image);
  EXPECT_EQ(DataSum('1', image), 0xC0);
  SumImage(g_externalInputBlock, image);
  EXPECT_EQ(DataSum('s', image), 0xC0);
  // '6' and 'S' select no block, so their sum is 0 whatever the image holds. The selector is
  // case-sensitive.
  EXPECT_EQ(DataSum('6', image), 0);
  EXPECT_EQ(DataSum('S', image), 0);

  SendWriteSchedule(4);
  // Positions 5 and 6 carry the data sum as a nibble pair, so 0xC0 travels as 0x3C 0x30.
  EXPECT_EQ(LastSent()[5], 0x3C);
  EXPECT_EQ(LastSent()[6], 0x30);
  // Step i starts at position 15 + 8 * i, after the header (0 to 6) and the period (7 to 14). Step
  // 0 therefore covers 15 to 22 and step 9 covers 87 to 94.
  for (int i = 0; i < StepsPerSchedule; ++i) {
    EXPECT_EQ(ByteVec(LastSent().begin() + 15 + 8 * i, LastSent().begin() + 23 + 8 * i), Unset8()) << i;
  }
  SendWriteExternalInputs();
  EXPECT_EQ(LastSent()[5], 0x3C);
  EXPECT_EQ(LastSent()[6], 0x30);
}

// Covers both ways a field travels. BCD bytes are split into two nibble characters, while the
// marker and the dimming codes go out as single bytes. Level 0 becomes 0x30, 50 becomes 0x62,
// DimOff 0xFE and DimLinked 0xFF; the colour slot is one nibble character.
TEST_F(CommandsTest, ScheduleWriteLayout) {
  ScheduleBlock& b = g_scheduleTable[1];
  b.period = {0x04, 0x01, 0x09, 0x30};
  b.steps[0] = Step(0x06, 0x30, 0, DimLinked, ColourSlot2);
  b.steps[1] = Step(0x18, 0x00, DimOff, 50, ColourSlot1);
  SendWriteSchedule(2);

  // SumImage: 04 01 09 30 | 06 30 2A 30 FF 01 | 18 00 2A FE 62 00 | 48 x FF = 0x40.
  ByteVec expected = {0x02, 'D', '1', '2', 0x00, 0x34, 0x30,
                      0x30, 0x34, 0x30, 0x31, 0x30, 0x39, 0x33, 0x30,
                      0x30, 0x36, 0x33, 0x30, 0x2A, 0x30, 0xFF, 0x31,
                      0x31, 0x38, 0x30, 0x30, 0x2A, 0xFE, 0x62, 0x30};
  // The eight untouched steps supply the 48 bytes of 0xFF in the sum: six image bytes each, though
  // each takes eight characters on the wire.
  for (int i = 2; i < StepsPerSchedule; ++i) {
    const ByteVec unset = Unset8();
    expected.insert(expected.end(), unset.begin(), unset.end());
  }
  // The two zeros reserve room for the block check, which FixBlockCheck fills in once everything
  // before it is final.
  expected.insert(expected.end(), {ETX, 0, 0});
  FixBlockCheck(expected);
  EXPECT_EQ(LastSent(), expected);
}

// The sum image and the wire differ here. The image's fourth byte counts as 0xFF but travels as
// 0x00, and the tail of the image also counts as 0xFF while the frame carries zeros there.
TEST_F(CommandsTest, ExternalInputWriteLayout) {
  ExternalInputBlock& e = g_externalInputBlock;
  e.contactOnLevel = DimNoSetting;
  e.contactOffLevel = 0;
  e.changeThreshold = 10;
  e.dimmingBands[0] = {0x18, 0x00, 0x06, 0x00};
  e.contactBands[0] = {0x22, 0x30, 0x05, 0x15};
  SendWriteExternalInputs();

  // SumImage: FD 30 3A FF | 18 00 06 00 | 4 x FF | 22 30 05 15 | 48 x FF = 0xBC.
  ByteVec expected = {0x02, 'D', '1', 's', 0x00, 0x3B, 0x3C, 0xFD, 0x30, 0x3A, 0x00,
                      0x31, 0x38, 0x30, 0x30, 0x30, 0x36, 0x30, 0x30,
                      0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                      0x32, 0x32, 0x33, 0x30, 0x30, 0x35, 0x31, 0x35,
                      0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
  // The filler after the four bands occupies positions 43 to 95, which puts ETX at 96 and brings
  // the frame to 99 bytes.
  expected.insert(expected.end(), 53, 0x00);
  expected.insert(expected.end(), {ETX, 0, 0});
  FixBlockCheck(expected);
  EXPECT_EQ(LastSent(), expected);
}

// A plain level is sent as level + 0x30, with 0xFD, 0xFE and 0xFF reserved for special settings.
// The class matters only when encoding; DecodeDimming sees nothing but the code.
TEST_F(CommandsTest, DimmingCodes) {
  struct Case {
    uint8_t value;
    DimmingClass cls;
    uint8_t code;
    // Not always equal to value: 0 comes back as DimOff, and UnsetByte comes back as 102 because
    // both are sent as 0xFF. 0xD0 + 0x30 wraps to 0x00, and 0x00 - 0x30 wraps back to 0xD0.
    uint8_t readBack;
  } cases[] = {
      {0, StepLevelClass, 0x30, DimOff},  // 0 % comes back as off
      {1, StepLevelClass, 0x31, 1},
      {50, ContactLevelClass, 0x62, 50},
      {100, ThresholdClass, 0x94, 100},
      {DimOff, StepLevelClass, 0xFE, DimOff},
      {DimOff, ContactLevelClass, 0xFE, DimOff},
      {DimLinked, StepLevelClass, 0xFF, DimLinked},
      {DimNoSetting, ContactLevelClass, 0xFD, DimNoSetting},
      {102, ThresholdClass, 0xFF, 102},
      {UnsetByte, ContactLevelClass, 0xFF, 102},
      {UnsetByte, StepLevelClass, 0xFF, 102},
      {0xD0, StepLevelClass, 0x00, 0xD0},  // modulo 256 both ways
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDimming(c.value, c.cls), c.code) << int(c.value) << " class " << c.cls;
    EXPECT_EQ(DecodeDimming(c.code), c.readBack) << int(c.code);
  }
}

// Only capital letters count as hex digits. The value is built from the digits before the first
// bad character, without padding, so "7c" gives 7 and not 0x70. At most n characters are read:
// "1A2" with n = 2 gives 0x1A.
TEST_F(CommandsTest, ParseHexStopsAtTheFirstNonHexCharacter) {
  struct Case {
    const char* text;
    int n;
    int value;
  } cases[] = {
      {"C7", 2, 0xC7}, {"c7", 2, 0},   {"7c", 2, 7},     {"FF", 2, 0xFF}, {"09", 2, 9},
      {"1A2", 2, 0x1A}, {"1A2", 3, 0x1A2}, {"G1", 2, 0},  {"", 2, 0},      {"12", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHex(reinterpret_cast<const uint8_t*>(c.text), c.n), c.value) << c.text << " " << c.n;
  }
}

TEST_F(CommandsTest, ScheduleRoundTripThroughTheDevice) {
  for (int n = 1; n <= ScheduleCount; ++n) {
    ScheduleBlock b;
    SetUnset(b);
    // The end month goes through BCD for each schedule: n = 1 gives 0x08, n = 5 gives 0x12.
    b.period = {0x03, 0x21, NumberToBcd(7 + n), 0x31};
    // Level 0 is left out on purpose, since it would come back as DimOff and break the byte
    // comparison.
    const uint8_t levels[] = {1, 37, 100, DimOff, DimLinked};
    // Fills eight of the ten steps, so that the same answer also has to bring back two unset ones.
    // The offset of 2 gives ring and globe different levels in each step, which would reveal the
    // two being swapped.
    for (int i = 0; i < 8; ++i) {
      b.steps[i] = Step(NumberToBcd(2 * i + n), NumberToBcd(5 * i), levels[i % 5], levels[(i + 2) % 5],
                        static_cast<uint8_t>(i % 2));
    }
    g_scheduleTable[n - 1] = b;
    SendWriteSchedule(n);
    const ByteVec answer = ReadAnswerFor(LastSent());
    // Clears the table only after the answer has been built from it, so that the comparison below
    // proves the decoder stored the block.
    SetUnset(g_scheduleTable[n - 1]);
    notifier.posts.clear();

    Answer(answer);
    EXPECT_TRUE(SameBytes(g_scheduleTable[n - 1], b)) << n;
    EXPECT_FALSE(IsAwaiting());
    // The message number itself carries the schedule: UM_SCHEDULE_READ + n. Comparing the whole
    // list also proves that nothing else was posted.
    EXPECT_EQ(notifier.posts, (std::vector<Post>{{NotifyTarget::MainWindow, UM_SCHEDULE_READ + n}})) << n;
  }
}

// The second contact band stays unset, so set and unset bands are both compared. All three levels
// are set, because the code of an unset level, 0xFF, decodes to 102 on its own.
TEST_F(CommandsTest, ExternalInputRoundTripThroughTheDevice) {
  ExternalInputBlock e;
  SetUnset(e);
  e.contactOnLevel = 80;
  e.contactOffLevel = DimNoSetting;
  e.changeThreshold = 5;
  e.dimmingBands[0] = {0x17, 0x30, 0x23, 0x59};
  e.dimmingBands[1] = {0x00, 0x00, 0x05, 0x45};
  e.contactBands[0] = {0x12, 0x00, 0x13, 0x00};
  g_externalInputBlock = e;
  SendWriteExternalInputs();
  const ByteVec answer = ReadAnswerFor(LastSent());
  SetUnset(g_externalInputBlock);

  Answer(answer);
  EXPECT_TRUE(SameBytes(g_externalInputBlock, e));
  EXPECT_FALSE(IsAwaiting());
  EXPECT_EQ(notifier.posts, (std::vector<Post>{{NotifyTarget::MainWindow, UM_EXTINPUT_READ}}));
}

// The colour character decides whether a step's levels are used. With 0xFF there, ring and globe
// are stored as unset whatever their codes say, yet those codes still belong to the data sum, so
// the sum must be worked out from the characters received and not from the stored result.
TEST_F(CommandsTest, UnsetColourMakesTheLevelsUnsetButTheirCodesStillCount) {
  SendWriteSchedule(1);
  ByteVec answer = ReadAnswerFor(LastSent());
  answer[20] = 0x40;  // step 0 ring code
  answer[21] = 0x50;  // step 0 globe code; its colour character stays 0xFF
  // 0xC0 - 2 * 0xFF + 0x40 + 0x50 = 0x52 (mod 256)
  answer[5] = 0x35;
  // Completes the sum 0x52 as the nibble pair 0x35 0x32. The block check covers these characters
  // too, so it has to be recomputed after them.
  answer[6] = 0x32;
  FixBlockCheck(answer);
  // A leftover level that the decoder must overwrite with unset; without it the comparison would
  // pass even if nothing were stored.
  g_scheduleTable[0].steps[0].ringLevel = 7;

  Answer(answer);
  ScheduleBlock unset;
  SetUnset(unset);
  EXPECT_TRUE(SameBytes(g_scheduleTable[0], unset));
  EXPECT_EQ(notifier.posts, (std::vector<Post>{{NotifyTarget::MainWindow, UM_SCHEDULE_READ + 1}}));
}

// What a D3 answer that was not stored leaves behind: one drop notice.
const std::vector<Post> kDropped{{NotifyTarget::MainWindow, UM_READ_DROPPED}};

// Posts other than the drop notice (which the block answers also send).
std::vector<Post> StoredPosts(const std::vector<Post>& posts) {
  std::vector<Post> out;
  for (const Post& p : posts) {
    if (p.second != UM_READ_DROPPED) out.push_back(p);
  }
  return out;
}

// A block answer has two checks: the block check over the whole frame and the data sum over its
// contents. Failing only the second still counts as an answer, so the wait ends, but the record is
// left alone and a drop notice is posted.
TEST_F(CommandsTest, DataSumMismatchEndsTheWaitAndStoresNothing) {
  struct Case {
    const char* name;
    std::function<void()> write;
    int sumPos;
    uintptr_t selector;
  } cases[] = {
      {"schedule, first char", [] { SendWriteSchedule(3); }, 5, '3'},
      {"schedule, second char", [] { SendWriteSchedule(3); }, 6, '3'},
      {"external input", [] { SendWriteExternalInputs(); }, 6, 's'},
  };
  for (const Case& c : cases) {
    // Values other than unset, so that storing the answer by mistake would show in the checks
    // below.
    g_scheduleTable[2].period = {0x01, 0x01, 0x12, 0x31};
    g_externalInputBlock.contactOnLevel = 20;
    c.write();
    ByteVec answer = ReadAnswerFor(LastSent());
    // Flips one bit of one sum character. Repairing the block check afterwards leaves the data sum
    // as the only fault, so the frame gets as far as the sum comparison.
    answer[c.sumPos] ^= 0x01;
    FixBlockCheck(answer);
    SetUnset(g_scheduleTable[2]);
    SetUnset(g_externalInputBlock);
    notifier.posts.clear();
    notifier.params.clear();

    Answer(answer);
    EXPECT_FALSE(IsAwaiting()) << c.name;
    // -1 means that no wait is being timed; a running wait starts at 0.
    EXPECT_EQ(Ticks(), -1) << c.name;
    EXPECT_EQ(g_scheduleTable[2].period.startMonth, UnsetByte) << c.name;
    EXPECT_EQ(g_externalInputBlock.contactOnLevel, UnsetByte) << c.name;
    EXPECT_EQ(notifier.posts, kDropped) << c.name;
    // The drop notice carries the selector of the block that was dropped.
    EXPECT_EQ(notifier.params, std::vector<uintptr_t>{c.selector}) << c.name;
  }
}

// The data sum is stricter than the block check, which compares only low nibbles and would accept
// such characters.
TEST_F(CommandsTest, DataSumCharactersAreComparedExactly) {
  // 0x0C and 0x00 as 'L' '@': the same low nibbles as 3C 30, still wrong.
  SendWriteSchedule(1);
  ByteVec answer = ReadAnswerFor(LastSent());
  answer[5] = 0x4C;
  answer[6] = 0x40;
  FixBlockCheck(answer);
  // The answer carries an unset period, so this month would turn into 0xFF if the block were
  // stored.
  g_scheduleTable[0].period.startMonth = 0x05;
  Answer(answer);
  EXPECT_EQ(g_scheduleTable[0].period.startMonth, 0x05);
  EXPECT_EQ(notifier.posts, kDropped);
}

// A damaged or unknown frame is no answer, so the real one may still come and the wait must go on.
// This is the opposite of a data sum error, which ends the wait.
TEST_F(CommandsTest, FramesThatAreNotAnswersLeaveTheWaitRunning) {
  ByteVec badCheck = MakeFrame("T320001225093015");
  badCheck.back() ^= 0x01;
  SendWriteSchedule(1);
  ByteVec badBlock = ReadAnswerFor(LastSent());
  // Damages the first check character, while badCheck has its second one damaged; both must be
  // compared.
  badBlock[badBlock.size() - 2] ^= 0x01;
  struct Case {
    const char* name;
    ByteVec frame;
  } cases[] = {
      {"wrong block check", badCheck},
      {"wrong block check on a block", badBlock},
      {"unknown code", MakeFrame("T9")},
      {"lower-case code", MakeFrame("d3s")},
      {"request code", MakeFrame("D1s")},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh wait. Any open wait will do, as an answer is not matched against the
    // request that opened it.
    ResetFrameState();
    SendReadClock();
    ClockRead = {};
    notifier.posts.clear();
    SetUnset(g_scheduleTable[0]);

    Answer(c.frame);
    EXPECT_TRUE(IsAwaiting()) << c.name;
    EXPECT_EQ(Ticks(), 0) << c.name;
    EXPECT_EQ(ClockRead.wYear, 0) << c.name;
    EXPECT_EQ(g_scheduleTable[0].period.startMonth, UnsetByte) << c.name;
    EXPECT_TRUE(notifier.posts.empty()) << c.name;
  }
}

// The body is padded to 95 characters, long enough for either block layout, so the selector is the
// only reason to drop it. The notice then carries 0, as there is no block to name.
TEST_F(CommandsTest, BlockAnswerWithAnotherSelectorOnlyEndsTheWait) {
  for (const char* body : {"D30", "D36", "D3S"}) {
    ResetFrameState();
    SendReadBlock('1');
    ByteVec frame(body, body + 3);
    frame.resize(95, 0x3F);
    notifier.posts.clear();
    notifier.params.clear();
    Answer(MakeFrame(frame));
    EXPECT_FALSE(IsAwaiting()) << body;
    EXPECT_EQ(notifier.posts, kDropped) << body;
    EXPECT_EQ(notifier.params, std::vector<uintptr_t>{0}) << body;
  }
}

// The notifier hears of every end of a wait, after what the answer posted,
// also of the ends that post nothing; never of a frame that ends none.
TEST_F(CommandsTest, EveryEndOfAWaitIsToldAfterItsPosts) {
  ByteVec badCheck = MakeFrame("V21020");
  badCheck.back() ^= 0x01;
  ByteVec block = {'D', '3', '9'};
  block.resize(95, 0x3F);
  struct Case {
    const char* name;
    ByteVec bytes;
    // The code that ended the wait, and how many posts had been made by then. {"V2", 1} means that
    // the version message was already posted; {"T3", 0} means that the short answer posted
    // nothing.
    std::vector<std::pair<std::string, size_t>> ended;
  } cases[] = {
      {"ACK, no write pending", {ACK}, {{"ACK", 0}}},
      {"write-error byte", {WriteErrorByte}, {{"!", 1}}},
      {"another answer", MakeFrame("V21020"), {{"V2", 1}}},
      {"an answer too short", MakeFrame("T320"), {{"T3", 0}}},
      {"a block answer of no block", MakeFrame(block), {{"D3", 1}}},
      {"NAK", {NAK}, {}},
      {"bad block check", badCheck, {}},
      {"unknown code", MakeFrame("ZZ"), {}},
  };
  for (const Case& c : cases) {
    ResetFrameState();
    SendReadClock();
    notifier.posts.clear();
    notifier.ended.clear();
    Feed(c.bytes);
    FrameBuffer copy{};
    // Single bytes such as ACK act during Feed and leave no frame to take. A complete frame is
    // dispatched here without calling CheckFrame first, so DispatchFrame itself has to refuse the
    // bad block check.
    if (TakeFrame(copy)) DispatchFrame(copy);
    EXPECT_EQ(notifier.ended, c.ended) << c.name;
  }
}

// The answer holds no day of the week and no milliseconds, so the decoder must leave those fields
// as they were: 3 and 777. In the last case month "1:" gives 10 + 10 = 20, and day "/5" gives -10
// + 5 = -5, stored as 65531.
TEST_F(CommandsTest, ClockAnswer) {
  struct Case {
    const char* digits;
    SystemTime read;
  } cases[] = {
      {"20001225093015", {2000, 12, 3, 25, 9, 30, 15, 777}},
      {"20991231235959", {2099, 12, 3, 31, 23, 59, 59, 777}},
      // No digit check: ':' counts 10, '/' wraps round in 16 bits.
      {"20001:/5050000", {2000, 20, 3, 65531, 5, 0, 0, 777}},
  };
  for (const Case& c : cases) {
    ClockRead = {1, 1, 3, 1, 1, 1, 1, 777};
    notifier.posts.clear();
    SendReadClock();
    Answer(MakeFrame(std::string("T3") + c.digits));
    EXPECT_EQ(std::memcmp(&ClockRead, &c.read, sizeof ClockRead), 0)
        << c.digits << ": " << ClockRead.wYear << "-" << ClockRead.wMonth << "-" << ClockRead.wDay << " "
        << ClockRead.wHour << ":" << ClockRead.wMinute << ":" << ClockRead.wSecond;
    EXPECT_FALSE(IsAwaiting());
    EXPECT_EQ(notifier.posts, (std::vector<Post>{{NotifyTarget::DateTimeDialog, UM_DATETIME_READ}}));
  }
}

// Bad characters do not cause a drop. ParseHex stops at them and the result is stored and
// announced: "c7" replaces the old 0x55 with 0, and "8z" gives 8.
TEST_F(CommandsTest, CorrectionAnswer) {
  struct Case {
    const char* chars;
    uint8_t stored;
  } cases[] = {{"C7", 0xC7}, {"c7", 0}, {"A7", 0xA7}, {"FF", 0xFF}, {"7B", 0x7B}, {"8z", 8}};
  for (const Case& c : cases) {
    // A value that no case expects, so each one proves that a store took place.
    ClockCorrection = 0x55;
    notifier.posts.clear();
    SendReadCorrection();
    Answer(MakeFrame(std::string("T6") + c.chars));
    EXPECT_EQ(ClockCorrection, c.stored) << c.chars;
    EXPECT_FALSE(IsAwaiting());
    EXPECT_EQ(notifier.posts, (std::vector<Post>{{NotifyTarget::DateTimeDialog, UM_CORRECTION_READ}}));
  }
}

// Each character is stored as its code minus '0' in eight bits, without a digit check: 'A' gives
// 0x41 - 0x30 = 0x11 and '/' wraps to 0xFF.
TEST_F(CommandsTest, VersionAnswer) {
  struct Case {
    const char* chars;
    uint8_t version[4];
  } cases[] = {{"1203", {1, 2, 0, 3}}, {"9A0/", {9, 0x11, 0, 0xFF}}};
  for (const Case& c : cases) {
    notifier.posts.clear();
    SendReadVersion();
    Answer(MakeFrame(std::string("V2") + c.chars));
    EXPECT_EQ(ByteVec(DeviceVersion, DeviceVersion + 4), ByteVec(c.version, c.version + 4)) << c.chars;
    EXPECT_FALSE(IsAwaiting());
    EXPECT_EQ(notifier.posts, (std::vector<Post>{{NotifyTarget::VersionDialog, UM_VERSION_READ}}));
  }
}

// A short answer would be decoded partly from the bytes an earlier, longer
// frame left in the receive buffer.
TEST_F(CommandsTest, AnswerShorterThanItsLayoutEndsTheWaitAndIsDropped) {
  // A schedule whose DataSum characters, '4' '5', are the very block check
  // that a seven-byte "D3" "1" frame puts at positions 5 and 6.
  ScheduleBlock stale;
  SetUnset(stale);
  // Changes the sum from 0xC0 to 0xC0 - 0xFF + 0x84 = 0x45 modulo 256. The short frame's check is
  // 0x44 ^ 0x33 ^ 0x31 ^ 0x03, also 0x45, so the sum comparison alone could not tell it from the
  // stale block.
  stale.period.startMonth = 0x84;
  g_scheduleTable[0] = stale;
  SendWriteSchedule(1);
  const ByteVec staleSchedule = ReadAnswerFor(LastSent());
  ASSERT_EQ(staleSchedule[5], '4');
  ASSERT_EQ(staleSchedule[6], '5');
  // Likewise '0' '7' for "D3" "s".
  g_externalInputBlock.contactOnLevel = 22;
  // Level 22 has the code 0x46, so the sum is 0xC0 - 0xFF + 0x46 = 0x07. The check of "D3s" is
  // 0x44 ^ 0x33 ^ 0x73 ^ 0x03, which is 0x07 as well.
  SendWriteExternalInputs();
  const ByteVec staleExternal = ReadAnswerFor(LastSent());
  ASSERT_EQ(staleExternal[5], '0');
  ASSERT_EQ(staleExternal[6], '7');

  struct Case {
    const char* name;
    ByteVec earlier;
    ByteVec shortAnswer;
  } cases[] = {
      {"T3", MakeFrame("T320001225093015"), MakeFrame("T3200012250930")},
      {"T6", MakeFrame("T6C7"), MakeFrame("T6C")},
      {"V2", MakeFrame("V21203"), MakeFrame("V212")},
      {"D3 schedule", staleSchedule, MakeFrame("D31")},
      {"D3 no selector", staleSchedule, MakeFrame("D3")},
      {"D3 s", staleExternal, MakeFrame("D3s")},
  };
  for (const Case& c : cases) {
    ResetFrameState();
    // Leaves the longer frame's bytes in the receive buffer. The records are reset after it, so
    // that only the short answer could change them.
    Answer(c.earlier);
    ClockRead = {};
    ClockCorrection = 0x55;
    std::memset(DeviceVersion, 9, sizeof DeviceVersion);
    SetUnset(g_scheduleTable[0]);
    SetUnset(g_externalInputBlock);
    notifier.posts.clear();

    SendReadClock();
    Answer(c.shortAnswer);
    EXPECT_FALSE(IsAwaiting()) << c.name;
    EXPECT_TRUE(StoredPosts(notifier.posts).empty()) << c.name;
    EXPECT_EQ(ClockRead.wYear, 0) << c.name;
    EXPECT_EQ(ClockCorrection, 0x55) << c.name;
    EXPECT_EQ(DeviceVersion[0], 9) << c.name;
    EXPECT_EQ(g_scheduleTable[0].period.startMonth, UnsetByte) << c.name;
    EXPECT_EQ(g_externalInputBlock.contactOnLevel, UnsetByte) << c.name;
  }
}

// Each answer at exactly the length its layout needs is decoded, and one
// character shorter is dropped, however sound the rest of it is. The clock,
// correction and version answers lose their last character, so a check off
// by one would decode their ETX as data; the block answers keep every
// position their decoder reads, with the right DataSum, and carry their ETX
// at position 4, which no decoder reads.
TEST_F(CommandsTest, AnswerOneCharacterShortOfItsLayoutIsDropped) {
  ScheduleBlock b;
  SetUnset(b);
  b.period = {0x04, 0x01, 0x09, 0x30};
  // The last step is set so that position 94, its colour character, carries real data.
  b.steps[9] = {0x23, 0x59, StepMarker, 40, DimOff, 1};
  g_scheduleTable[1] = b;
  SendWriteSchedule(2);
  const ByteVec scheduleAnswer = ReadAnswerFor(LastSent());
  ExternalInputBlock e;
  SetUnset(e);
  e.contactOnLevel = 30;
  e.contactOffLevel = DimOff;
  e.changeThreshold = 7;
  e.contactBands[1] = {0x18, 0x11, 0x21, 0x53};
  g_externalInputBlock = e;
  SendWriteExternalInputs();
  const ByteVec inputAnswer = ReadAnswerFor(LastSent());

  // Positions 0 to last of answer, then ETX and the block check; or with the
  // ETX at position 4 instead, one character shorter.
  auto layout = [](const ByteVec& answer, size_t last, bool etxInside) {
    // Schedules end at position 94, the colour of step 9, and external inputs at 42, the last
    // character of the second contact band. Adding ETX and two check characters gives 98 and 46
    // bytes.
    ByteVec f(answer.begin(), answer.begin() + static_cast<long>(last) + 1);
    if (etxInside)
      f[4] = ETX;
    else
      f.push_back(ETX);
    f.insert(f.end(), {0, 0});
    FixBlockCheck(f);
    return f;
  };
  // Tells by case name whether the right record was filled, looking at the last field of the
  // layout, which is the one a length error would spoil.
  auto stored = [&](const char* name) {
    if (!std::strcmp(name, "T3")) return ClockRead.wSecond == 15 && ClockRead.wYear == 2000;
    if (!std::strcmp(name, "T6")) return ClockCorrection == 0xC7;
    if (!std::strcmp(name, "V2")) return DeviceVersion[3] == 3;
    if (!std::strcmp(name, "D3 2")) return SameBytes(g_scheduleTable[1], b);
    return SameBytes(g_externalInputBlock, e);
  };

  struct Case {
    const char* name;
    ByteVec atLength;
    ByteVec oneShort;
    size_t length;
  } cases[] = {
      {"T3", MakeFrame("T320001225093015"), MakeFrame("T32000122509301"), 20},
      {"T6", MakeFrame("T6C7"), MakeFrame("T6C"), 8},
      {"V2", MakeFrame("V21203"), MakeFrame("V2120"), 10},
      {"D3 2", layout(scheduleAnswer, 94, false), layout(scheduleAnswer, 94, true), 98},
      {"D3 s", layout(inputAnswer, 42, false), layout(inputAnswer, 42, true), 46},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.atLength.size(), c.length) << c.name;
    ASSERT_EQ(c.oneShort.size(), c.length - 1) << c.name;
    // The short form runs first and the records are reset before each run, so data stored at full
    // length cannot pass for data from the short one.
    for (const bool shortOne : {true, false}) {
      ResetSharedRecords();
      ClockRead = {};
      notifier.posts.clear();
      SendReadClock();
      Answer(shortOne ? c.oneShort : c.atLength);
      EXPECT_FALSE(IsAwaiting()) << c.name;
      EXPECT_EQ(stored(c.name), !shortOne) << c.name << (shortOne ? " one short" : " at length");
      EXPECT_EQ(StoredPosts(notifier.posts).size(), shortOne ? 0u : 1u) << c.name;
    }
  }
}

// The receive buffer holds 128 bytes: a frame of exactly that length is kept
// whole and checked; one more byte drops it and the wait goes on.
TEST_F(CommandsTest, FrameOfExactly128BytesIsKeptAndOf129Dropped) {
  for (const size_t length : {size_t{128}, size_t{129}}) {
    ResetSharedRecords();
    notifier.posts.clear();
    // The first 16 characters form a full clock answer and the padding follows it, so the kept
    // frame still decodes to second 15. MakeFrame adds four bytes, hence a body of 124 for a frame
    // of 128.
    std::string body = "T320001225093015";
    while (body.size() + 4 < length) body += static_cast<char>('0' + body.size() % 10);
    const ByteVec frame = MakeFrame(body);
    ASSERT_EQ(frame.size(), length);

    SendReadClock();
    Feed(frame);
    FrameBuffer copy{};
    const bool kept = length == FrameCapacity;
    ASSERT_EQ(TakeFrame(copy), kept) << length;
    EXPECT_LE(RxFrame.length, FrameCapacity);
    if (!kept) {
      EXPECT_TRUE(IsAwaiting()) << length;
      continue;
    }
    EXPECT_EQ(ByteVec(copy.data, copy.data + copy.length), frame);
    EXPECT_TRUE(CheckFrame(copy));
    DispatchFrame(copy);
    EXPECT_EQ(ClockRead.wSecond, 15);
    EXPECT_FALSE(IsAwaiting());
    EXPECT_EQ(notifier.posts, (std::vector<Post>{{NotifyTarget::DateTimeDialog, UM_DATETIME_READ}}));
  }
}

// Cuts real answers by position. For a schedule, keeping 94 bytes loses position 94, the last
// colour character. For external inputs, 43 bytes are enough because the filler after the bands is
// not needed, while 42 lose the last band character.
TEST_F(CommandsTest, BlockAnswerCutAtTheEndOfItsLayout) {
  ScheduleBlock b;
  SetUnset(b);
  b.period = {0x01, 0x01, 0x12, 0x31};
  b.steps[9] = Step(0x23, 0x00, 40, 60, ColourSlot2);
  g_scheduleTable[0] = b;
  SendWriteSchedule(1);
  const ByteVec schedule = ReadAnswerFor(LastSent());
  g_externalInputBlock.contactOnLevel = 30;
  g_externalInputBlock.contactOffLevel = DimOff;
  g_externalInputBlock.changeThreshold = 3;
  g_externalInputBlock.contactBands[1] = {0x01, 0x02, 0x03, 0x04};
  // Copied now because the loop unsets the global block before each case.
  const ExternalInputBlock e = g_externalInputBlock;
  SendWriteExternalInputs();
  const ByteVec external = ReadAnswerFor(LastSent());

  // The first `keep` bytes of an answer, then ETX and a right block check.
  auto cut = [](const ByteVec& frame, size_t keep) {
    ByteVec f(frame.begin(), frame.begin() + keep);
    f.insert(f.end(), {ETX, 0, 0});
    FixBlockCheck(f);
    return f;
  };
  struct Case {
    const char* name;
    ByteVec frame;
    bool stored;
  } cases[] = {
      {"schedule, whole", schedule, true},
      {"schedule, colour of step 9 missing", cut(schedule, 94), false},
      {"s, up to the contact bands", cut(external, 43), true},
      {"s, last band character missing", cut(external, 42), false},
  };
  for (const Case& c : cases) {
    ResetFrameState();
    SetUnset(g_scheduleTable[0]);
    SetUnset(g_externalInputBlock);
    notifier.posts.clear();
    Answer(c.frame);
    const bool stored = SameBytes(g_scheduleTable[0], b) || SameBytes(g_externalInputBlock, e);
    EXPECT_EQ(stored, c.stored) << c.name;
    EXPECT_EQ(StoredPosts(notifier.posts).size(), c.stored ? 1u : 0u) << c.name;
    // One post in either outcome: the read message if the block was stored, the drop notice if
    // not.
    EXPECT_EQ(notifier.posts.size(), 1u) << c.name;
  }
}

// Decoding and ending the wait must not depend on a notifier being present.
TEST_F(CommandsTest, AnswersAreDecodedWithoutWindows) {
  g_notifier = nullptr;
  SendReadCorrection();
  Answer(MakeFrame("T6C7"));
  EXPECT_EQ(ClockCorrection, 0xC7);
  EXPECT_FALSE(IsAwaiting());
}

}  // namespace
