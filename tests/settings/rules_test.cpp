// The rules on records alone: what a held, loaded or imported set must pass.
// The panel's view of the same rules is in tests/ui/validation_test.cpp.
#include <gtest/gtest.h>

#include <functional>

#include "settings/rules.h"

namespace {

// Gives a block that passes the rules with the periods used here: steps at 08:00 and 12:00, the
// others left off by the 0xFF fill.
ScheduleBlock Schedule(SchedulePeriod period) {
  ScheduleBlock b;
  SetUnset(b);
  b.period = period;
  b.steps[0] = {0x08, 0x00, StepMarker, 50, 60, 0};
  b.steps[1] = {0x12, 0x00, StepMarker, 30, DimOff, 1};
  return b;
}

// Each case starts from a sound schedule for 1 to 30 April and varies it, so the expected rule is
// the one that change triggers. Start month and day both unset switch the schedule off, and even
// an hour of 0x99 is then ignored; the month unset alone is a failed entry.
TEST(Rules, ScheduleRulesOnRecords) {
  struct Case {
    const char* name;
    std::function<void(ScheduleBlock&, ScheduleTable&, uint8_t&)> change;
    RuleId expected;
  } cases[] = {
      {"sound", [](auto&, auto&, auto&) {}, RuleId::None},
      {"disabled schedule of garbage steps is not looked at",
       [](ScheduleBlock& b, auto&, auto&) { b.period.startMonth = b.period.startDay = UnsetByte; b.steps[0].hour = 0x99; },
       RuleId::None},
      {"start month unset alone: no entry", [](ScheduleBlock& b, auto&, auto&) { b.period.startMonth = UnsetByte; },
       RuleId::PeriodEntry},
      {"start day 0x32", [](ScheduleBlock& b, auto&, auto&) { b.period.startDay = 0x32; }, RuleId::PeriodEntry},
      {"end before start", [](ScheduleBlock& b, auto&, auto&) { b.period = {0x05, 0x02, 0x05, 0x01}; },
       RuleId::PeriodOrder},
      {"overlap with a held schedule",
       [](auto&, ScheduleTable& t, auto&) { t[3] = Schedule({0x04, 0x30, 0x06, 0x01}); }, RuleId::PeriodOverlap},
      {"own held block is not compared",
       [](auto&, ScheduleTable& t, auto&) { t[0] = Schedule({0x04, 0x01, 0x04, 0x30}); }, RuleId::None},
      {"level outside every list", [](ScheduleBlock& b, auto&, auto&) { b.steps[1].globeLevel = 0xC0; },
       RuleId::StepEntry},
      {"colour slot 2", [](ScheduleBlock& b, auto&, auto&) { b.steps[0].colourSlot = 2; }, RuleId::StepEntry},
      {"steps at the same time", [](ScheduleBlock& b, auto&, auto&) { b.steps[1].hour = 0x08; }, RuleId::StepOrder},
      {"gap before a step", [](ScheduleBlock& b, auto&, auto&) { b.steps[3] = b.steps[1]; b.steps[3].hour = 0x20; },
       RuleId::StepOrder},
      {"linked, threshold 0 (empty list)",
       [](ScheduleBlock& b, auto&, uint8_t& t) { b.steps[0].ringLevel = DimLinked; t = 0; }, RuleId::LinkedThreshold},
      {"linked, threshold unset",
       [](ScheduleBlock& b, auto&, uint8_t& t) { b.steps[1].globeLevel = DimLinked; t = UnsetByte; },
       RuleId::LinkedThreshold},
      {"linked, threshold 101 as a device gives 0 back",
       [](ScheduleBlock& b, auto&, uint8_t& t) { b.steps[1].globeLevel = DimLinked; t = DimOff; },
       RuleId::LinkedThreshold},
      {"linked, threshold 100", [](ScheduleBlock& b, auto&, uint8_t& t) { b.steps[0].ringLevel = DimLinked; t = 100; },
       RuleId::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so a schedule one case puts in the table cannot overlap the next
    // case's.
    ScheduleTable table;
    for (ScheduleBlock& b : table.blocks) SetUnset(b);
    // The overlap case holds 30 April to 1 June in another place: the single shared day, 30 April,
    // is enough to fail.
    ScheduleBlock block = Schedule({0x04, 0x01, 0x04, 0x30});
    // A usable threshold, so LinkedThreshold can only come from the cases that replace it: 0, 101
    // and 0xFF fail there while 100 passes.
    uint8_t threshold = 10;
    c.change(block, table, threshold);
    // Index 0 names the block's own place in the table. The case that stores the same period at
    // t[0] passes only because that place is skipped.
    EXPECT_EQ(CheckSchedule(block, 0, table, threshold), c.expected);
  }
}

TEST(Rules, ExternalInputRulesOnRecords) {
  struct Case {
    const char* name;
    std::function<void(ExternalInputBlock&)> change;
    RuleId expected;
  } cases[] = {
      {"all unset", [](auto&) {}, RuleId::None},
      {"contact band, levels 50 and none",
       [](ExternalInputBlock& e) { e.contactBands[0] = {0x08, 0, 0x12, 0}; e.contactOnLevel = 50; e.contactOffLevel = DimNoSetting; },
       RuleId::None},
      {"contact band with an unset level",
       [](ExternalInputBlock& e) { e.contactBands[1] = {0x08, 0, 0x12, 0}; e.contactOnLevel = 50; }, RuleId::ContactLevel},
      {"contact band minute 0x60",
       [](ExternalInputBlock& e) { e.contactBands[0] = {0x08, 0x60, 0x12, 0}; }, RuleId::ContactEntry},
      {"contact band ends before it starts",
       [](ExternalInputBlock& e) { e.contactBands[0] = {0x12, 0, 0x08, 0}; }, RuleId::ContactOrder},
      {"contact bands touching",
       [](ExternalInputBlock& e) {
         // 08:00 to 12:00 and 12:00 to 13:00 share only the minute 12:00, and that counts as
         // overlap.
         e.contactBands[0] = {0x08, 0, 0x12, 0};
         e.contactBands[1] = {0x12, 0, 0x13, 0};
       },
       RuleId::ContactOverlap},
      {"levels both none, no band", [](ExternalInputBlock& e) { e.contactOnLevel = e.contactOffLevel = DimNoSetting; },
       RuleId::None},
      {"dimming band, threshold unset", [](ExternalInputBlock& e) { e.dimmingBands[0] = {0x06, 0, 0x07, 0}; },
       RuleId::Threshold},
      {"dimming band, threshold 1",
       [](ExternalInputBlock& e) { e.dimmingBands[1] = {0x06, 0, 0x07, 0}; e.changeThreshold = 1; }, RuleId::None},
      {"dimming bands inside each other",
       [](ExternalInputBlock& e) {
         e.dimmingBands[0] = {0x06, 0, 0x09, 0};
         e.dimmingBands[1] = {0x07, 0, 0x08, 0};
         // Set so that a missing threshold cannot be what fails; 07:00 to 08:00 lying inside 06:00
         // to 09:00 is.
         e.changeThreshold = 5;
       },
       RuleId::DimmingOverlap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExternalInputBlock block;
    // Levels stay unset unless a case sets them. The cases with a bad minute, a reversed band or
    // touching bands leave them so, yet expect their own rule, so ContactLevel has to give way to
    // those.
    SetUnset(block);
    c.change(block);
    EXPECT_EQ(CheckExternalInputs(block), c.expected);
  }
}

TEST(Rules, ASetIsCheckedInTheOrderTheWindowMeetsIt) {
  ExternalInputBlock inputs;
  SetUnset(inputs);
  ScheduleTable table;
  for (ScheduleBlock& b : table.blocks) SetUnset(b);
  EXPECT_EQ(CheckSettings(inputs, table).id, RuleId::None);

  table[2] = Schedule({0x03, 0x01, 0x03, 0x31});
  table[4] = Schedule({0x03, 0x31, 0x04, 0x30});
  const SetRuleFailure overlap = CheckSettings(inputs, table);
  EXPECT_EQ(overlap.id, RuleId::PeriodOverlap);
  // The record counts the inputs as 0 and the schedules from 1, so table[2] is 3: the earlier of
  // the two that share 31 March is named.
  EXPECT_EQ(overlap.record, 3);

  // The overlap stays in the table, so this shows that a failure in the inputs is reported before
  // one in the schedules.
  inputs.dimmingBands[0] = {0x06, 0, 0x07, 0};
  const SetRuleFailure threshold = CheckSettings(inputs, table);
  EXPECT_EQ(threshold.id, RuleId::Threshold);
  EXPECT_EQ(threshold.record, 0);
  EXPECT_STREQ(RuleOf(threshold.id).text, "調光入力変化量の閾値が未設定です。");
  EXPECT_STREQ(RuleOf(threshold.id).name, "threshold");
}

}  // namespace
