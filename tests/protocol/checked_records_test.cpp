// Records on the wire: a write never carries a control byte inside its frame,
// a read never stores a record outside the fields' domains, and whatever a
// read stores saves and opens again unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "protocol/commands.h"
#include "settings/domain.h"
#include "settings/random_records.h"
#include "settings/settings_file.h"
#include "settings/temp_dir.h"
#include "wire_fixture.h"

namespace {

using namespace wire_fixture;

// Between STX and ETX, and the two check characters after it.
void ExpectNoControlInside(const ByteVec& f, size_t length) {
  ASSERT_EQ(f.size(), length);
  EXPECT_EQ(f.front(), STX);
  EXPECT_EQ(f[f.size() - 3], ETX);
  for (size_t i = 1; i < f.size(); ++i)
    if (i != f.size() - 3) {
      EXPECT_FALSE(IsControl(f[i])) << "byte " << i << " is 0x" << std::hex << int(f[i]);
    }
  EXPECT_TRUE(CheckFrame(ToBuffer(f)));
}

class CheckedRecords : public WireTest {
 protected:
  // The answer with the DataSum characters that make it pass, if any does.
  bool AnswerWithEverySum(ByteVec frame) {
    for (int sum = 0; sum < 256; ++sum) {
      frame[5] = static_cast<uint8_t>(0x30 + (sum >> 4));
      frame[6] = static_cast<uint8_t>(0x30 + (sum & 0x0F));
      FixBlockCheck(frame);
      notifier.posts.clear();
      Answer(frame);
      if (notifier.posts.size() == 1 && notifier.posts[0].second != UM_READ_DROPPED) return true;
    }
    return false;
  }
};

TEST_F(CheckedRecords, ScheduleWriteCarriesNoControlByteWhateverTheRecordHolds) {
  // Step 3's raw fields: marker, ring and globe level, colour slot.
  for (int field : {2, 3, 4, 5}) {
    for (int value = 0; value < 256; ++value) {
      SCOPED_TRACE(testing::Message() << "field " << field << " value " << value);
      ScheduleBlock b = RandomRecords(static_cast<uint32_t>(value)).Schedule();
      b.period = {0x01, 0x01, 0x12, 0x31};
      b.steps[3] = {0x12, 0x00, StepMarker, 50, 50, 0};
      reinterpret_cast<uint8_t*>(&b.steps[3])[field] = static_cast<uint8_t>(value);
      g_scheduleTable[2] = b;
      link.frames.clear();
      SendWriteSchedule(3);
      ASSERT_EQ(link.frames.size(), 1u);
      ExpectNoControlInside(LastSent(), 98);
      ResetFrameState();
    }
  }
}

TEST_F(CheckedRecords, ExternalInputWriteCarriesNoControlByteWhateverTheRecordHolds) {
  for (int field : {0, 1, 2}) {
    for (int value = 0; value < 256; ++value) {
      SCOPED_TRACE(testing::Message() << "field " << field << " value " << value);
      SetUnset(g_externalInputBlock);
      Bytes(g_externalInputBlock)[field] = static_cast<uint8_t>(value);
      link.frames.clear();
      SendWriteExternalInputs();
      ExpectNoControlInside(LastSent(), 99);
      ResetFrameState();
    }
  }
}

TEST_F(CheckedRecords, SoundRecordsAreSentAsTheyAre) {
  // The guard changes nothing that a panel, a file or the device can hold:
  // the device reads back exactly what was held.
  for (uint32_t seed = 0; seed < 200; ++seed) {
    RandomRecords random(seed);
    ScheduleBlock b = random.Schedule();
    for (ScheduleStep& s : b.steps)
      if (IsControl(s.marker)) s.marker = StepMarker;  // a marker is sent as stored
    g_scheduleTable[0] = b;
    SendWriteSchedule(1);
    const ByteVec answer = ReadAnswerFor(LastSent());
    ResetFrameState();
    SetUnset(g_scheduleTable[0]);
    Answer(answer);
    // The device gives 0 % back as 消灯; every other field comes back as held.
    for (ScheduleStep& s : b.steps) {
      if (s.hour == UnsetByte) continue;
      if (s.ringLevel == 0) s.ringLevel = DimOff;
      if (s.globeLevel == 0) s.globeLevel = DimOff;
    }
    if (b.period.startMonth == UnsetByte) SetUnset(b);  // and unset steps as all 0xFF
    EXPECT_TRUE(SameBytes(g_scheduleTable[0], b)) << seed;
  }
}

TEST_F(CheckedRecords, ReadAnswersOutsideTheDomainAreDroppedAsABadDataSumIs) {
  ScheduleBlock b;
  SetUnset(b);
  b.period = {0x04, 0x01, 0x09, 0x30};
  b.steps[0] = {0x08, 0x00, StepMarker, 50, 60, 1};
  b.steps[1] = {0x17, 0x30, StepMarker, DimOff, DimLinked, 0};
  g_scheduleTable[1] = b;
  SendWriteSchedule(2);
  const ByteVec schedule = ReadAnswerFor(LastSent());
  ResetFrameState();
  g_externalInputBlock.contactOnLevel = 30;
  g_externalInputBlock.changeThreshold = 10;
  g_externalInputBlock.contactBands[0] = {0x08, 0x00, 0x12, 0x00};
  SendWriteExternalInputs();
  const ByteVec external = ReadAnswerFor(LastSent());
  ResetFrameState();

  struct Case {
    const char* name;
    const ByteVec& frame;
    int pos;
    ByteVec bytes;  // from pos on
  } cases[] = {
      {"step hour 0x9A", schedule, 15, {0x39, 0x3A}},  // nibble form
      {"step minute 0x60", schedule, 17, {0x36, 0x30}},
      {"period end month 0x13", schedule, 11, {0x31, 0x33}},
      {"ring level code 0xD0", schedule, 20, {0xD0}},
      {"colour character 0x39", schedule, 22, {0x39}},
      {"step hour 0x0A", schedule, 15, {0x30, 0x3A}},
      {"colour character 0x32 in a timed step", schedule, 22, {0x32}},
      {"contact ON code 0xC0", external, 7, {0xC0}},
      {"dimming band hour 0x24", external, 11, {0x32, 0x34}},
      {"contact band end hour 0x24", external, 31, {0x32, 0x34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteVec frame = c.frame;
    std::copy(c.bytes.begin(), c.bytes.end(), frame.begin() + c.pos);
    SetUnset(g_scheduleTable[1]);
    SetUnset(g_externalInputBlock);
    const bool passed = AnswerWithEverySum(frame);
    EXPECT_FALSE(passed);
    EXPECT_FALSE(IsAwaiting());
    ScheduleBlock unset;
    SetUnset(unset);
    EXPECT_TRUE(SameBytes(g_scheduleTable[1], unset));
    EXPECT_EQ(g_externalInputBlock.contactOnLevel, UnsetByte);
    ASSERT_EQ(notifier.posts.size(), 1u);
    EXPECT_EQ(notifier.posts[0].second, UM_READ_DROPPED);
  }
}

TEST_F(CheckedRecords, WhateverAReadStoresSavesAndOpensToTheSameBytes) {
  TempDir dir;
  const std::string path = dir.File("read.SDT");
  std::mt19937 random(11);
  int stored = 0;
  for (uint32_t round = 0; round < 300; ++round) {
    // A sound device's answer, with one payload byte changed.
    RandomRecords records(round);
    const bool schedule = round % 3 != 0;
    if (schedule) {
      g_scheduleTable[0] = records.Schedule();
      SendWriteSchedule(1);
    } else {
      g_externalInputBlock = records.Inputs();
      SendWriteExternalInputs();
    }
    ByteVec frame = ReadAnswerFor(LastSent());
    ResetFrameState();
    const size_t last = schedule ? 94 : 42;
    const size_t pos = 7 + random() % (last - 6);
    frame[pos] = static_cast<uint8_t>(random());
    if (IsControl(frame[pos])) frame[pos] = 0x30;
    SetUnset(g_scheduleTable[0]);
    SetUnset(g_externalInputBlock);
    if (!AnswerWithEverySum(frame)) continue;
    ++stored;
    const SettingsImage held = HeldSettings();
    ASSERT_FALSE(FindDomainFault(held).Found()) << round;
    ASSERT_TRUE(WriteSettingsFile(path, held).Ok());
    SettingsImage back;
    ASSERT_TRUE(ReadSettingsFile(path, back).Ok()) << round;
    ASSERT_EQ(std::memcmp(&back, &held, sizeof held), 0) << round;
  }
  EXPECT_GT(stored, 100);  // the rounds reached the store, not only the drop
}

// A well-formed answer from a device holding whatever the tool, a file or a
// short load can have given it: nibble characters of field values or 0xFF,
// anything behind a part's unset first byte, the level codes 0x30-0x94,
// 0xFD, 0xFE and 0xFF, the colour characters 0x30, 0x31 and 0xFF, and the
// right DataSum. Every such answer is stored as decoded and lies in the
// domain; saved, it opens to the same bytes.
class WellFormedAnswers {
 public:
  explicit WellFormedAnswers(uint32_t seed) : random_(seed) {}

  // The answer for schedule n (1-5) and the block it decodes to.
  ByteVec Schedule(int n, ScheduleBlock& decoded) {
    uint8_t period[4];
    const bool off = Chance(15);
    period[0] = off ? UnsetByte : Bcd(1, 12);
    period[1] = off ? Any() : OrUnset(Bcd(1, 31));
    period[2] = off ? Any() : OrUnset(Bcd(1, 12));
    period[3] = off ? Any() : OrUnset(Bcd(1, 31));
    std::memcpy(&decoded.period, period, 4);
    ByteVec body{'D', '3', static_cast<uint8_t>('0' + n), 0x00, 0, 0};
    for (uint8_t b : period) Nibbles(body, b);
    uint8_t sum = static_cast<uint8_t>(period[0] + period[1] + period[2] + period[3]);
    for (ScheduleStep& step : decoded.steps) {
      const bool stepOff = Chance(25);
      const uint8_t hour = stepOff ? UnsetByte : Bcd(0, 23);
      const uint8_t minute = stepOff || off ? Any() : OrUnset(Bcd(0, 59));
      const uint8_t marker = Chance(80) ? StepMarker : NotControl();
      const uint8_t ring = LevelCode(), globe = LevelCode();
      const uint8_t colour = ColourChar();
      Nibbles(body, hour);
      Nibbles(body, minute);
      body.insert(body.end(), {marker, ring, globe, colour});
      const uint8_t slot = colour == UnsetByte ? UnsetByte : static_cast<uint8_t>(colour - 0x30);
      sum = static_cast<uint8_t>(sum + hour + minute + marker + ring + globe + slot);
      step = {hour, minute, marker, colour == UnsetByte ? UnsetByte : Level(ring),
              colour == UnsetByte ? UnsetByte : Level(globe), slot};
    }
    return Finish(body, sum);
  }

  ByteVec Inputs(ExternalInputBlock& decoded) {
    SetUnset(decoded);
    ByteVec body{'D', '3', 's', 0x00, 0, 0};
    uint8_t sum = static_cast<uint8_t>(UnsetByte * 45);  // byte 3 and the spare bytes
    for (int k = 0; k < 3; ++k) {
      const uint8_t code = LevelCode();
      body.push_back(code);
      Bytes(decoded)[k] = Level(code);
      sum = static_cast<uint8_t>(sum + code);
    }
    body.push_back(0x00);
    for (int band = 0; band < 4; ++band) {
      const bool off = Chance(30);
      const uint8_t bytes[4] = {off ? UnsetByte : Bcd(0, 23), off ? Any() : OrUnset(Bcd(0, 59)),
                                off ? Any() : OrUnset(Bcd(0, 23)), off ? Any() : OrUnset(Bcd(0, 59))};
      for (int i = 0; i < 4; ++i) {
        Nibbles(body, bytes[i]);
        Bytes(decoded)[4 + 4 * band + i] = bytes[i];
        sum = static_cast<uint8_t>(sum + bytes[i]);
      }
    }
    body.resize(body.size() + 53, 0x00);
    return Finish(body, sum);
  }

 private:
  bool Chance(int percent) { return Int(0, 99) < percent; }
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  uint8_t Bcd(int low, int high) { return NumberToBcd(Int(low, high)); }
  uint8_t OrUnset(uint8_t b) { return Chance(10) ? UnsetByte : b; }
  uint8_t Any() { return Chance(50) ? UnsetByte : static_cast<uint8_t>(Int(0, 255)); }
  uint8_t NotControl() {
    uint8_t b;
    do b = static_cast<uint8_t>(Int(0, 255));
    while (IsControl(b));
    return b;
  }
  uint8_t LevelCode() {
    switch (Int(0, 4)) {
      case 0: return 0xFD;
      case 1: return 0xFE;
      case 2: return 0xFF;
      default: return static_cast<uint8_t>(Int(0x30, 0x94));
    }
  }
  uint8_t ColourChar() {
    const int c = Int(0, 2);
    return c == 2 ? UnsetByte : static_cast<uint8_t>(0x30 + c);
  }
  // The codes as the device's documentation gives them.
  static uint8_t Level(uint8_t code) {
    if (code == 0x30 || code == 0xFE) return DimOff;
    if (code == 0xFD || code == 0xFF) return DimLinked;
    return static_cast<uint8_t>(code - 0x30);
  }
  static void Nibbles(ByteVec& body, uint8_t b) {
    body.push_back(static_cast<uint8_t>(0x30 + (b >> 4)));
    body.push_back(static_cast<uint8_t>(0x30 + (b & 0x0F)));
  }
  static ByteVec Finish(ByteVec body, uint8_t sum) {
    body[4] = static_cast<uint8_t>(0x30 + (sum >> 4));
    body[5] = static_cast<uint8_t>(0x30 + (sum & 0x0F));
    return MakeFrame(body);
  }

  std::mt19937 random_;
};

TEST_F(CheckedRecords, EveryWellFormedAnswerIsStoredAsDecodedAndSavesAndOpensToTheSameBytes) {
  TempDir dir;
  const std::string path = dir.File("answers.SDT");
  for (uint32_t round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    WellFormedAnswers answers(round);
    SettingsImage expected;
    for (int n = 1; n <= ScheduleCount; ++n) {
      const ByteVec frame = answers.Schedule(n, expected.schedules[n - 1]);
      notifier.posts.clear();
      Answer(frame);
      ASSERT_EQ(notifier.posts.size(), 1u);
      ASSERT_EQ(notifier.posts[0].second, UM_SCHEDULE_READ + n);
    }
    notifier.posts.clear();
    Answer(answers.Inputs(expected.inputs));
    ASSERT_EQ(notifier.posts.size(), 1u);
    ASSERT_EQ(notifier.posts[0].second, UM_EXTINPUT_READ);

    const SettingsImage held = HeldSettings();
    ASSERT_EQ(std::memcmp(&held, &expected, sizeof held), 0);
    ASSERT_FALSE(FindDomainFault(held).Found());
    ASSERT_TRUE(WriteSettingsFile(path, held).Ok());
    SettingsImage back;
    ASSERT_TRUE(ReadSettingsFile(path, back).Ok());
    ASSERT_EQ(std::memcmp(&back, &held, sizeof held), 0);
  }
}

}  // namespace
