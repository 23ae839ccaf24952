/*
 * Drives a simulated device with requests built by the tool's own senders and checks its answers,
 * its stored state and its log. Sent yields the bytes of a request so that a test can alter them
 * before device.Receive; Ask carries a request through to the device and returns the answer;
 * ToolReceives passes an answer to the tool's receive side, which fills the tool's globals and
 * posts messages. Those globals, such as g_scheduleTable, are both the source of writes and the
 * target of reads, so tests unset them between the two. Later tests spoil answers through
 * DeviceOptions, and the last ones check fault names, clock and image without the tool side.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/devsim/tool_side.h"

using namespace devsim_test;
using devsim::DeviceClock;
using devsim::DeviceOptions;
using devsim::Fault;

namespace {

class DeviceAnswers : public ToolSide {};

TEST_F(DeviceAnswers, EachReadGetsItsExactAnswer) {
  device.SetClock({2000, 12, 25, 9, 30, 15});
  device.SetCorrection(0xA7);
  // Each version byte travels as a single digit, so 1, 0, 2, 0 is answered as "1020" after the
  // code V2.
  const uint8_t version[4] = {1, 0, 2, 0};
  device.SetVersion(version);
  struct Case {
    const char* name;
    std::function<void()> request;
    Bytes_ answer;
  } cases[] = {
      {"T2", SendReadClock, MakeFrame("T320001225093015")},
      {"T5", SendReadCorrection, MakeFrame("T6A7")},
      {"V1", SendReadVersion, MakeFrame("V21020")},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.request), c.answer) << c.name;
  EXPECT_EQ(device.Log(), (std::vector<std::string>{"T2", "T5", "V1"}));
}

TEST_F(DeviceAnswers, TheToolDecodesTheReadAnswers) {
  device.SetClock({2031, 2, 28, 23, 59, 7});
  device.SetCorrection(0x7B);
  const uint8_t version[4] = {9, 8, 7, 6};
  device.SetVersion(version);

  ToolReceives(Ask(SendReadClock));
  EXPECT_EQ(ClockRead.wYear, 2031);
  EXPECT_EQ(ClockRead.wMonth, 2);
  EXPECT_EQ(ClockRead.wDay, 28);
  EXPECT_EQ(ClockRead.wHour, 23);
  EXPECT_EQ(ClockRead.wMinute, 59);
  EXPECT_EQ(ClockRead.wSecond, 7);
  ToolReceives(Ask(SendReadCorrection));
  EXPECT_EQ(ClockCorrection, 0x7B);
  ToolReceives(Ask(SendReadVersion));
  EXPECT_EQ(Bytes_(DeviceVersion, DeviceVersion + 4), (Bytes_{9, 8, 7, 6}));
  // Each decoded answer posts its own message, and the list also fixes their order.
  EXPECT_EQ(notifier.posts, (std::vector<unsigned>{UM_DATETIME_READ, UM_CORRECTION_READ, UM_VERSION_READ}));
}

TEST_F(DeviceAnswers, SetsClockAndCorrection) {
  // The third field is the day of the week, which comes before the day of the month. It is not
  // sent: the T1 logged below carries only 20001225093000.
  ClockToSet = {2000, 12, 1, 25, 9, 30, 0, 0};
  EXPECT_EQ(Ask(SendSetClock), Bytes_{ACK});
  EXPECT_EQ(device.Clock(), (DeviceClock{2000, 12, 25, 9, 30, 0}));
  ClockCorrection = 0xC7;
  EXPECT_EQ(Ask(SendSetCorrection), Bytes_{ACK});
  EXPECT_EQ(device.Correction(), 0xC7);
  EXPECT_EQ(Ask(SendReadCorrection), MakeFrame("T6C7"));
  EXPECT_EQ(device.Log(), (std::vector<std::string>{"T1 20001225093000", "T4 C7", "T5"}));
}

TEST_F(DeviceAnswers, RefusesAClockOrCodeItCannotTake) {
  device.SetClock({2010, 1, 1, 0, 0, 0});
  device.SetCorrection(0xFF);
  // A T1 needs 14 digits that form a real date and time. The rows break this one way at a time: a
  // day or month that does not exist, hour 24 with minute 60, 13 digits, and a letter at the end.
  // A T4 needs two hex digits in upper case, so "a7" and the single "A" are both refused.
  struct Case {
    std::string payload;
    std::string log;
  } cases[] = {
      {"T120010229120000", "T1 bad clock 20010229120000"},  // no 29 February in 2001
      {"T120001301120000", "T1 bad clock 20001301120000"},
      {"T120001225246000", "T1 bad clock 20001225246000"},
      {"T12000122509300", "T1 bad clock 2000122509300"},
      {"T12000122509300A", "T1 bad clock 2000122509300A"},
      {"T4a7", "T4 bad code a7"},
      {"T4A", "T4 bad code A"},
  };
  for (const auto& c : cases) {
    device.ClearLog();
    EXPECT_EQ(device.Receive(MakeFrame(c.payload)), Bytes_{WriteErrorByte}) << c.payload;
    EXPECT_EQ(device.Log(), std::vector<std::string>{c.log});
  }
  // A refused value must leave the earlier one in place, so both settings still hold what was set
  // at the start.
  EXPECT_EQ(device.Clock(), (DeviceClock{2010, 1, 1, 0, 0, 0}));
  EXPECT_EQ(device.Correction(), 0xFF);
}

TEST_F(DeviceAnswers, StoresAScheduleWriteAsTheToolWouldDecodeIt) {
  ScheduleBlock written = SampleSchedule();
  written.steps[4] = {0x07, 0x15, StepMarker, 0, 0, ColourSlot1};  // 0 % comes back as off
  g_scheduleTable[2] = written;
  // The frame is kept because it serves twice: once as the device's input and once, altered, as
  // input for the tool's decoder. Schedule 3 on the line is index 2 in the table.
  const Bytes_ write = Sent([] { SendWriteSchedule(3); });
  EXPECT_EQ(device.Receive(write), Bytes_{ACK});
  EXPECT_EQ(device.Log(), std::vector<std::string>{"D1 3 ok"});

  // The tool's own decoder, given the write as if it were an answer.
  Bytes_ asAnswer = write;
  // Byte 2 is the digit after 'D': '1' marks a write and '3' an answer. Changing it makes the
  // closing block check wrong, so that has to be computed again, while the DataSum can stay
  // because it does not cover the code.
  asAnswer[2] = '3';
  FixBlockCheck(asAnswer);
  // The table entry is the source of the write, so it is unset first; otherwise the comparison
  // would pass even if the decoder stored nothing.
  SetUnset(g_scheduleTable[2]);
  ASSERT_TRUE(DecodeScheduleBlock(ToBuffer(asAnswer), 2));
  EXPECT_TRUE(SameBlock(device.Schedule(2), g_scheduleTable[2]));
  EXPECT_EQ(device.Schedule(2).steps[4].ringLevel, DimOff);
  ScheduleBlock unset;
  SetUnset(unset);
  for (int i : {0, 1, 3, 4}) EXPECT_TRUE(SameBlock(device.Schedule(i), unset)) << "schedule " << i + 1;
}

TEST_F(DeviceAnswers, AnUnsetStepIsStoredAsSixUnsetBytes) {
  ScheduleBlock b = SampleSchedule();
  // The step has a time and two levels of 40 but no colour. The time must survive, while both
  // levels must arrive as UnsetByte.
  b.steps[5] = {0x10, 0x00, StepMarker, 40, 40, UnsetByte};  // levels dropped with the colour
  g_scheduleTable[0] = b;
  EXPECT_EQ(Ask([] { SendWriteSchedule(1); }), Bytes_{ACK});
  const ScheduleStep s = device.Schedule(0).steps[5];
  EXPECT_EQ(s.hour, 0x10);
  EXPECT_EQ(s.ringLevel, UnsetByte);
  EXPECT_EQ(s.globeLevel, UnsetByte);
  EXPECT_EQ(s.colourSlot, UnsetByte);
  for (int i = 6; i < StepsPerSchedule; ++i) {
    const ScheduleStep& u = device.Schedule(0).steps[i];
    // Reads the step as six consecutive bytes, which holds only while hour is its first member and
    // there is no padding between the members.
    EXPECT_EQ(Bytes_(&u.hour, &u.hour + 6), Bytes_(6, UnsetByte)) << i;
  }
}

TEST_F(DeviceAnswers, ReadAnswersHaveTheWriteLayout) {
  g_scheduleTable[4] = SampleSchedule();
  g_externalInputBlock = SampleExternalInputs();
  struct Case {
    const char* name;
    std::function<void()> write;
    char selector;
  } cases[] = {
      {"schedule 5", [] { SendWriteSchedule(5); }, '5'},
      {"external inputs", SendWriteExternalInputs, 's'},
  };
  for (const auto& c : cases) {
    const Bytes_ write = Sent(c.write);
    ASSERT_EQ(device.Receive(write), Bytes_{ACK}) << c.name;
    // A read answer repeats the write byte for byte, DataSum included. Only the code digit and the
    // block check that depends on it differ.
    Bytes_ expected = write;
    expected[2] = '3';
    FixBlockCheck(expected);
    const char selector = c.selector;
    EXPECT_EQ(Ask([selector] { SendReadBlock(selector); }), expected) << c.name;
  }
}

TEST_F(DeviceAnswers, TheToolReadsBackWhatItWrote) {
  g_scheduleTable[1] = SampleSchedule();
  g_externalInputBlock = SampleExternalInputs();
  ASSERT_EQ(Ask([] { SendWriteSchedule(2); }), Bytes_{ACK});
  ASSERT_EQ(Ask(SendWriteExternalInputs), Bytes_{ACK});
  // Both blocks are wiped on the tool's side, so the values compared below can only have come back
  // from the device.
  SetUnset(g_scheduleTable[1]);
  SetUnset(g_externalInputBlock);

  ToolReceives(Ask([] { SendReadBlock('2'); }));
  ToolReceives(Ask([] { SendReadBlock('s'); }));
  EXPECT_TRUE(SameBlock(g_scheduleTable[1], SampleSchedule()));
  EXPECT_TRUE(SameBytes(g_externalInputBlock, SampleExternalInputs()));
  // The schedule message is offset by the schedule number counted from 1, so table index 1 posts
  // UM_SCHEDULE_READ + 2.
  EXPECT_EQ(notifier.posts, (std::vector<unsigned>{UM_SCHEDULE_READ + 2, UM_EXTINPUT_READ}));
  EXPECT_FALSE(IsAwaiting());
}

TEST_F(DeviceAnswers, AFreshDeviceAnswersUnsetBlocks) {
  // All 0xFF: DataSum 0xC0, sent as 0x3C 0x30.
  const Bytes_ answer = Ask([] { SendReadBlock('1'); });
  // The sum runs over 64 bytes: 64 x 0xFF = 0x3FC0, of which the low byte 0xC0 is kept. Each half
  // is sent as 0x30 plus its four bits, the high half first, giving 0x3C and 0x30.
  ASSERT_EQ(answer.size(), 98u);
  EXPECT_EQ(answer[5], 0x3C);
  EXPECT_EQ(answer[6], 0x30);
  const Bytes_ s = Ask([] { SendReadBlock('s'); });
  ASSERT_EQ(s.size(), 99u);
  // The data starts at byte 7, after STX, code, selector, a zero and the two DataSum characters.
  // Bytes 43 to 95 are 53 zeros of fill, so ETX falls on 96 and the two check characters bring the
  // frame to 99 bytes.
  EXPECT_EQ(Bytes_(s.begin(), s.begin() + 11), (Bytes_{STX, 'D', '3', 's', 0x00, 0x3C, 0x30, 0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(Bytes_(s.begin() + 43, s.begin() + 96), Bytes_(53, 0x00));
  EXPECT_EQ(s[96], ETX);
}

TEST_F(DeviceAnswers, AWriteWithAWrongDataSumGetsTheWriteErrorByte) {
  g_scheduleTable[0] = SampleSchedule();
  g_externalInputBlock = SampleExternalInputs();
  struct Case {
    std::function<void()> write;
    // Bytes 5 and 6 are the DataSum itself, while 12 and 20 lie in the data it covers, so the
    // mismatch is provoked from both sides.
    size_t position;
    std::string log;
  } cases[] = {
      {[] { SendWriteSchedule(1); }, 6, "D1 1 bad DataSum"},
      {[] { SendWriteSchedule(1); }, 5, "D1 1 bad DataSum"},
      {[] { SendWriteSchedule(1); }, 20, "D1 1 bad DataSum"},  // a level code changed under the sum
      {SendWriteExternalInputs, 6, "D1 s bad DataSum"},
      {SendWriteExternalInputs, 12, "D1 s bad DataSum"},
  };
  for (const auto& c : cases) {
    Bytes_ f = Sent(c.write);
    f[c.position] ^= 0x01;
    // The block check is made right again, so the frame as a whole is accepted and only the
    // DataSum can be the reason for the refusal.
    FixBlockCheck(f);
    device.ClearLog();
    EXPECT_EQ(device.Receive(f), Bytes_{WriteErrorByte}) << c.log << " at " << c.position;
    EXPECT_EQ(device.Log(), std::vector<std::string>{c.log});
  }
  ScheduleBlock unset;
  SetUnset(unset);
  EXPECT_TRUE(SameBlock(device.Schedule(0), unset));
  EXPECT_EQ(device.ExternalInputs().contactOnLevel, UnsetByte);
}

// The tool's sum of an external-input block covers bytes the frame does not
// carry; the device holds them unset, so other values there make the sums differ.
TEST_F(DeviceAnswers, ExternalInputsWithSpareBytesSetFailTheSum) {
  ExternalInputBlock e = SampleExternalInputs();
  // The device counts this byte as 0xFF and the tool now counts it as 0. The tool's total is 255
  // lower, which modulo 256 makes its DataSum one higher, and the write is refused.
  e.spare[10] = 0x00;
  g_externalInputBlock = e;
  EXPECT_EQ(Ask(SendWriteExternalInputs), Bytes_{WriteErrorByte});
}

TEST_F(DeviceAnswers, MalformedRequests) {
  // The kind of request decides the refusal: a bad D1 gets the write error byte, while a bad D2 or
  // an unknown code gets NAK. "bad length 7" counts the whole frame: STX, three payload bytes, ETX
  // and two check characters. A missing selector is logged as <00>, and an empty payload leaves an
  // empty code in the log.
  struct Case {
    Bytes_ frame;
    Bytes_ answer;
    std::string log;
  } cases[] = {
      {MakeFrame("X9"), {NAK}, "X9 unknown code"},
      {MakeFrame("D2x"), {NAK}, "D2 x bad selector"},
      {MakeFrame("D2"), {NAK}, "D2 <00> bad selector"},
      {MakeFrame("D16"), {WriteErrorByte}, "D1 6 bad selector"},
      {MakeFrame("D11"), {WriteErrorByte}, "D1 1 bad length 7"},
      {MakeFrame(""), {NAK}, " unknown code"},
  };
  for (const auto& c : cases) {
    device.ClearLog();
    EXPECT_EQ(device.Receive(c.frame), c.answer) << c.log;
    EXPECT_EQ(device.Log(), std::vector<std::string>{c.log});
  }
}

TEST_F(DeviceAnswers, AWrongBlockCheckIsIgnoredOrNaked) {
  Bytes_ f = Sent(SendReadClock);
  // The last check character turns from 0x35 to 0x34, so it no longer matches the contents. By
  // default the device stays silent; with nakOnBadCheck it answers NAK. The log line is the same
  // in both cases.
  f.back() ^= 0x01;
  EXPECT_EQ(device.Receive(f), Bytes_{});
  DeviceOptions o;
  o.nakOnBadCheck = true;
  device.SetOptions(o);
  EXPECT_EQ(device.Receive(f), Bytes_{NAK});
  EXPECT_EQ(device.Log(), (std::vector<std::string>{"bad block check: T2", "bad block check: T2"}));
}

TEST_F(DeviceAnswers, AssemblesFramesAsTheToolDoes) {
  device.SetClock({2000, 1, 2, 3, 4, 5});
  // The check is the XOR of everything after STX up to and including ETX: 0x54 ^ 0x32 ^ 0x03 =
  // 0x65, sent as 0x36 0x35. Only the low four bits of each character count, so 0x46 0x45 in the
  // third row is accepted as well.
  const Bytes_ t2 = Sent(SendReadClock);  // 02 54 32 03 36 35
  const Bytes_ t3 = MakeFrame("T320000102030405");
  const Bytes_ v2 = MakeFrame("V21020");
  auto join = [](std::initializer_list<Bytes_> parts) {
    Bytes_ all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    Bytes_ received;
    Bytes_ answer;
  } cases[] = {
      {"bytes before an STX are dropped", join({{'x', ETX, '1', '2'}, t2}), t3},
      {"an STX restarts the frame", join({{STX, 'V', '1'}, t2}), t3},
      {"check characters count by their low bits", {STX, 'T', '2', ETX, 0x46, 0x45}, t3},
      {"two frames in one chunk", join({t2, Sent(SendReadVersion)}), join({t3, v2})},
      {"bytes after a complete frame are dropped", join({t2, {'9', '9'}}), t3},
      {"an overlong frame is dropped", join({{STX}, Bytes_(200, 'T'), {ETX, '0', '0'}, t2}), t3},
  };
  for (const auto& c : cases) EXPECT_EQ(device.Receive(c.received), c.answer) << c.name;

  Bytes_ byByte;
  // Only the sixth and last byte completes the frame, so the answer must appear once, and the
  // state between calls must be kept by the device.
  for (uint8_t b : t2) {
    const Bytes_ out = device.Receive(&b, 1);
    byByte.insert(byByte.end(), out.begin(), out.end());
  }
  EXPECT_EQ(byByte, t3) << "a frame split over many chunks";
  // The first three rows log one T2 each, the fourth logs T2 and V1, and the fifth one more T2.
  // That fills entries 0 to 5, so the overlong frame is entry 6.
  EXPECT_EQ(device.Log().at(6), "overlong frame dropped");
}

// Each fault, as the tool's receive side sees the answer to a clock read
// and to a schedule read.
TEST_F(DeviceAnswers, FaultsSpoilTheAnswers) {
  // Schedule 1 is stored while no fault is set, so that the block reads below have real data to
  // spoil.
  g_scheduleTable[0] = SampleSchedule();
  ASSERT_EQ(Ask([] { SendWriteSchedule(1); }), Bytes_{ACK});
  device.SetClock({2000, 12, 25, 9, 30, 15});
  const Bytes_ t3 = MakeFrame("T320001225093015");

  struct Case {
    Fault fault;
    // Receives the untouched bytes of both answers. A check passes them to the tool itself when
    // the tool's reaction matters.
    std::function<void(const Bytes_& clock, const Bytes_& block)> check;
  } cases[] = {
      {Fault::Silent, [&](const Bytes_& a, const Bytes_& b) {
         EXPECT_TRUE(a.empty());
         EXPECT_TRUE(b.empty());
       }},
      {Fault::Nak, [&](const Bytes_& a, const Bytes_& b) {
         EXPECT_EQ(a, Bytes_{NAK});
         EXPECT_EQ(b, Bytes_{NAK});
       }},
      {Fault::WriteError, [&](const Bytes_& a, const Bytes_&) { EXPECT_EQ(a, t3); }},  // reads are untouched
      {Fault::BadCheck, [&](const Bytes_& a, const Bytes_&) {
         // The size is asserted first because the ranges below depend on it. Only the two check
         // characters may differ. The tool takes this as one frame, finds the check wrong and goes
         // on waiting.
         ASSERT_EQ(a.size(), t3.size());
         EXPECT_EQ(Bytes_(a.begin(), a.end() - 2), Bytes_(t3.begin(), t3.end() - 2));
         EXPECT_EQ(ToolReceives(a), 1);
         EXPECT_FALSE(CheckFrame(lastTaken));
         EXPECT_TRUE(IsAwaiting());
       }},
      {Fault::BadDataSum, [&](const Bytes_& a, const Bytes_& b) {
         EXPECT_EQ(a, t3);
         ToolReceives(b);
         EXPECT_TRUE(CheckFrame(lastTaken));
         EXPECT_FALSE(IsAwaiting());  // a recognised answer ends the wait...
         EXPECT_EQ(g_scheduleTable[0].period.startMonth, UnsetByte);  // ...but stores nothing
       }},
      {Fault::AckInside, [&](const Bytes_& a, const Bytes_& b) {
         // The answer is one byte longer, with an ACK between its first byte and its check
         // characters. The tool must drop that byte and still decode the block.
         EXPECT_EQ(a.size(), t3.size() + 1);
         EXPECT_NE(std::find(a.begin() + 1, a.end() - 2, ACK), a.end() - 2);
         ToolReceives(b);
         EXPECT_TRUE(SameBlock(g_scheduleTable[0], SampleSchedule()));
       }},
      {Fault::StrayByte, [&](const Bytes_& a, const Bytes_&) {
         // The extra byte follows a frame that is complete, yet it still makes the tool's check of
         // what it took fail.
         EXPECT_EQ(Bytes_(a.begin(), a.end() - 1), t3);
         ToolReceives(a);
         EXPECT_FALSE(CheckFrame(lastTaken));
       }},
      {Fault::Noise, [&](const Bytes_& a, const Bytes_& b) {
         EXPECT_GT(a.size(), t3.size());
         // The noise comes before the frame, so the intact answer is found at the end of the bytes
         // and the tool still decodes the block.
         EXPECT_EQ(Bytes_(a.end() - static_cast<long>(t3.size()), a.end()), t3);
         ToolReceives(b);
         EXPECT_TRUE(SameBlock(g_scheduleTable[0], SampleSchedule()));
       }},
      {Fault::Overlong, [&](const Bytes_& a, const Bytes_& b) {
         EXPECT_GT(a.size(), size_t{FrameCapacity});
         EXPECT_GT(b.size(), size_t{FrameCapacity});
         // ETX is third from the end, before the two check characters. Recomputing the check
         // changes nothing, so the tool must reject the answer for its length alone.
         EXPECT_EQ(a[a.size() - 3], ETX);
         Bytes_ fixed = a;
         FixBlockCheck(fixed);
         EXPECT_EQ(fixed, a) << "only the length is wrong";
         ToolReceives(b);
         EXPECT_EQ(g_scheduleTable[0].period.startMonth, UnsetByte);
       }},
      {Fault::Cut, [&](const Bytes_& a, const Bytes_&) {
         // Only the two check characters are missing, so the tool never sees a complete frame and
         // takes none.
         EXPECT_EQ(a, Bytes_(t3.begin(), t3.end() - 2));
         EXPECT_EQ(ToolReceives(a), 0);
       }},
      {Fault::AckOnly, [&](const Bytes_& a, const Bytes_& b) {
         EXPECT_EQ(a, Bytes_{ACK});
         EXPECT_EQ(b, Bytes_{ACK});
         EXPECT_EQ(device.Log().back(), "D2 1 (fault ack-only)");
         // A lone ACK is not a frame, hence 0, but it ends the tool's wait all the same and leaves
         // the table unset.
         EXPECT_EQ(ToolReceives(b), 0);
         EXPECT_FALSE(IsAwaiting());
         EXPECT_EQ(g_scheduleTable[0].period.startMonth, UnsetByte);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(devsim::FaultName(c.fault));
    DeviceOptions o;
    o.fault = c.fault;
    device.SetOptions(o);
    // Both requests are sent before either answer is handed to the tool, so the frame state is
    // reset ahead of each. When check runs, the tool is waiting for the block, the later of the
    // two.
    ResetFrameState();
    // Unset again for each fault, so that startMonth tells whether this answer was stored.
    SetUnset(g_scheduleTable[0]);
    const Bytes_ clock = Ask(SendReadClock);
    ResetFrameState();
    const Bytes_ block = Ask([] { SendReadBlock('1'); });
    c.check(clock, block);
  }
}

TEST_F(DeviceAnswers, FaultsThatRefuseWritesStoreNothing) {
  g_scheduleTable[0] = SampleSchedule();
  ClockToSet = {2001, 2, 0, 3, 4, 5, 0, 0};
  ClockCorrection = 0x27;
  device.SetClock({2010, 1, 1, 0, 0, 0});
  struct Case {
    Fault fault;
    Bytes_ answer;
  } cases[] = {{Fault::Silent, {}}, {Fault::Nak, {NAK}}, {Fault::WriteError, {WriteErrorByte}}};
  for (const auto& c : cases) {
    DeviceOptions o;
    o.fault = c.fault;
    device.SetOptions(o);
    device.ClearLog();
    EXPECT_EQ(Ask([] { SendWriteSchedule(1); }), c.answer) << FaultName(c.fault);
    EXPECT_EQ(Ask(SendSetClock), c.answer) << FaultName(c.fault);
    EXPECT_EQ(Ask(SendSetCorrection), c.answer) << FaultName(c.fault);
    // The log is cleared for each fault, so its first entry belongs to the schedule write and must
    // name the fault in brackets.
    EXPECT_EQ(device.Log().front().find(std::string("(fault ") + FaultName(c.fault) + ")") != std::string::npos, true)
        << device.Log().front();
  }
  // Three refusals of each write must leave the device as it was: no schedule, the clock as set,
  // and the correction a new device starts with.
  EXPECT_EQ(device.Schedule(0).period.startMonth, UnsetByte);
  EXPECT_EQ(device.Clock(), (DeviceClock{2010, 1, 1, 0, 0, 0}));
  EXPECT_EQ(device.Correction(), 0xFF);
}

// The fault a verify must find: every block write is acknowledged, none is stored.
TEST_F(DeviceAnswers, AckKeepAcknowledgesBlockWritesButKeepsTheOldBlocks) {
  g_scheduleTable[2] = SampleSchedule();
  g_externalInputBlock.contactOnLevel = 50;
  DeviceOptions o;
  o.fault = Fault::AckKeep;
  device.SetOptions(o);
  EXPECT_EQ(Ask([] { SendWriteSchedule(3); }), Bytes_{ACK});
  EXPECT_EQ(Ask(SendWriteExternalInputs), Bytes_{ACK});
  EXPECT_EQ(device.Schedule(2).period.startMonth, UnsetByte);
  EXPECT_EQ(device.ExternalInputs().contactOnLevel, UnsetByte);
  // The log says "ok" because the writes passed their checks; only the bracketed note tells that
  // they were not kept.
  EXPECT_EQ(device.Log(), (std::vector<std::string>{"D1 3 ok (fault ack-keep)", "D1 s ok (fault ack-keep)"}));
  ClockCorrection = 0x27;
  EXPECT_EQ(Ask(SendSetCorrection), Bytes_{ACK});
  EXPECT_EQ(device.Correction(), 0x27) << "only block writes are kept back";
}

TEST_F(DeviceAnswers, AFaultCanBeLimitedToOneRequest) {
  g_scheduleTable[0] = SampleSchedule();
  g_scheduleTable[4] = SampleSchedule();
  DeviceOptions o;
  o.fault = Fault::WriteError;
  // The key is matched against the code followed by the selector. "D15" meets only the write of
  // schedule 5, while "T" meets T2 through its first letter and leaves V1 alone.
  o.faultKey = "D15";
  device.SetOptions(o);
  EXPECT_EQ(Ask([] { SendWriteSchedule(1); }), Bytes_{ACK});
  EXPECT_EQ(Ask([] { SendWriteSchedule(5); }), Bytes_{WriteErrorByte});
  EXPECT_EQ(device.Log(), (std::vector<std::string>{"D1 1 ok", "D1 5 ok (fault write-error)"}));
  o.fault = Fault::Nak;
  o.faultKey = "T";
  device.SetOptions(o);
  EXPECT_EQ(Ask(SendReadClock), Bytes_{NAK});
  EXPECT_EQ(Ask(SendReadVersion), MakeFrame("V21020"));
}

TEST(FaultNames, RoundTrip) {
  // The faults are listed by hand, so a new one has to be added here to be covered.
  for (Fault f : {Fault::None, Fault::Silent, Fault::Nak, Fault::WriteError, Fault::BadCheck, Fault::BadDataSum,
                  Fault::AckInside, Fault::StrayByte, Fault::Noise, Fault::Overlong, Fault::Cut, Fault::AckKeep,
                  Fault::AckOnly}) {
    Fault back = Fault::None;
    EXPECT_TRUE(devsim::ParseFault(devsim::FaultName(f), back)) << devsim::FaultName(f);
    EXPECT_EQ(back, f);
  }
  Fault unchanged = Fault::Nak;
  // Names are matched with their case, so "Nak" is unknown, and a failed parse must not touch the
  // caller's value.
  EXPECT_FALSE(devsim::ParseFault("Nak", unchanged));
  EXPECT_EQ(unchanged, Fault::Nak);
}

TEST(DeviceClock, StoppedHoldsAndRunningAdvances) {
  devsim::SimulatedDevice device;
  // Even in a leap year such as 2000, February has no 30th, so the date is refused.
  EXPECT_FALSE(device.SetClock({2000, 2, 30, 0, 0, 0}));
  ASSERT_TRUE(device.SetClock({1999, 12, 31, 23, 59, 59}));
  device.SetClockRunning(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(device.Clock(), (DeviceClock{1999, 12, 31, 23, 59, 59}));
  device.SetClockRunning(true);
  // 1.1 seconds is just over one tick, enough to carry 23:59:59 into the new year. The same wait
  // with the clock stopped must change nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const DeviceClock later = device.Clock();
  EXPECT_EQ(later.year, 2000) << "runs on over the year's end";
  EXPECT_EQ(later.month, 1);
  EXPECT_EQ(later.day, 1);
}

TEST(DeviceImage, SavesAndLoadsTheSettingsFileLayout) {
  devsim::SimulatedDevice device;
  uint8_t image[devsim::ImageSize];
  device.SaveImage(image);
  EXPECT_EQ(Bytes_(image, image + devsim::ImageSize), Bytes_(devsim::ImageSize, UnsetByte));
  // Numbers the image in blocks of 64 bytes: bytes 0 to 63 hold 1, 64 to 127 hold 2, and so on up
  // to 6. The values read back show the order, with the external inputs first and then schedules 0
  // to 4.
  for (size_t i = 0; i < devsim::ImageSize; ++i) image[i] = static_cast<uint8_t>(i / 64 + 1);
  device.LoadImage(image);
  EXPECT_EQ(device.ExternalInputs().contactOnLevel, 1);
  EXPECT_EQ(device.Schedule(0).period.startMonth, 2);
  EXPECT_EQ(device.Schedule(4).steps[9].colourSlot, 6);
  uint8_t again[devsim::ImageSize];
  device.SaveImage(again);
  EXPECT_EQ(Bytes_(again, again + devsim::ImageSize), Bytes_(image, image + devsim::ImageSize));
}

}  // namespace
