/*
 * Decides from the record bytes alone whether external inputs and schedules may be stored.
 * CheckSettings runs CheckExternalInputs first, then CheckSchedule for each schedule, and stops at
 * the first failure. A check hands back a RuleId, which RuleOf turns into a name and a message
 * from the Rules table. A range has its entries tested before its order and its order before any
 * overlap, because the later tests compare keys that mean little until the entries hold real
 * values.
 */
#include "settings/rules.h"

#include "settings/domain.h"

namespace {

// RuleOf uses the RuleId value as the index, so the rows must stand in the order of the enum.
constexpr Rule Rules[] = {
    {RuleId::None, "none", ""},
    {RuleId::PeriodEntry, "period-entry", "スケジュール適用期間に未設定項目があります。"},
    {RuleId::PeriodOrder, "period-order",
     "スケジュール適用期間の月日設定に不整合があります。\r\n適用期間の開始日は終了日以前の月日で設定してください。"},
    {RuleId::PeriodOverlap, "period-overlap",
     "スケジュール適用期間が重複しています。\r\nスケジュール１～５の期間で重複の無いように設定してください。"},
    {RuleId::StepEntry, "step-entry", "スケジュール・ステップ設定に未設定項目があります。"},
    {RuleId::StepOrder, "step-order",
     "スケジュール・ステップの時刻設定に不整合があります。\r\n各ステップの時刻は、昇順で並ぶように設定してください。"},
    {RuleId::LinkedThreshold, "linked-threshold",
     "「調光入力連動」設定を使用する場合は、「調光入力変化量 閾値」の設定が必要です。"},
    {RuleId::ContactEntry, "contact-entry", "接点入力の時間帯に未設定項目があります。"},
    {RuleId::ContactOrder, "contact-order",
     "接点入力の時間帯に不整合があります。\r\n開始時刻は終了時刻以前の時刻で設定してください。"},
    {RuleId::ContactOverlap, "contact-overlap",
     "接点入力の時間帯が重複しています。\r\n時間帯１と２の期間で重複の無いように設定してください。"},
    {RuleId::ContactLevel, "contact-level",
     "接点入力の調光値が未設定です。\r\n少なくとも、ＯＮ時調光値とＯＦＦ時調光値のどちらかを設定してください。"},
    {RuleId::DimmingEntry, "dimming-entry", "調光入力の時間帯に未設定項目があります。"},
    {RuleId::DimmingOrder, "dimming-order",
     "調光入力の時間帯に不整合があります。\r\n開始時刻は終了時刻以前の時刻で設定してください。"},
    {RuleId::DimmingOverlap, "dimming-overlap",
     "調光入力の時間帯設定が重複しています。\r\n時間帯１と２の期間で重複の無いように設定してください。"},
    {RuleId::Threshold, "threshold", "調光入力変化量の閾値が未設定です。"},
};
// Catches a missing or extra row (Threshold is 14, so 15 rows are needed) but not two rows that
// are swapped. Threshold has to stay the last enumerator.
static_assert(sizeof Rules / sizeof Rules[0] == static_cast<int>(RuleId::Threshold) + 1);

// One unset byte is not enough: a half-filled pair still counts as set and goes on to the entry
// check.
bool BothFF(uint8_t a, uint8_t b) { return a == UnsetByte && b == UnsetByte; }

// Both ends belong to a range, so touching ranges overlap too.
bool Overlap(uint16_t startA, uint16_t endA, uint16_t startB, uint16_t endB) {
  // A period ending June 30 and one starting June 30 overlap, since the second comparison holds on
  // equality; a start of July 1 would make it false.
  return startA <= endB && startB <= endA;
}

// The checks compare these keys with <= and >, so a key has to order by month or hour first and by
// day or minute second.
uint16_t Start(const SchedulePeriod& p) { return BcdPairKey(p.startMonth, p.startDay); }
uint16_t End(const SchedulePeriod& p) { return BcdPairKey(p.endMonth, p.endDay); }
uint16_t Start(const TimeBand& b) { return BcdPairKey(b.startHour, b.startMinute); }
uint16_t End(const TimeBand& b) { return BcdPairKey(b.endHour, b.endMinute); }
uint16_t Time(const ScheduleStep& s) { return BcdPairKey(s.hour, s.minute); }

// The start pair alone decides whether a period, step or band is in use; the end bytes are not
// consulted.
bool ScheduleEnabled(const SchedulePeriod& p) { return !BothFF(p.startMonth, p.startDay); }
bool StepEnabled(const ScheduleStep& s) { return !BothFF(s.hour, s.minute); }
bool BandSet(const TimeBand& b) { return !BothFF(b.startHour, b.startMinute); }

// Entries a list can hold; anything else stands for a list with no entry chosen.
bool PeriodChosen(const SchedulePeriod& p) {
  return IsMonth(p.startMonth) && IsDay(p.startDay) && IsMonth(p.endMonth) && IsDay(p.endDay);
}
bool StepChosen(const ScheduleStep& s) {
  return IsHour(s.hour) && IsMinute(s.minute) && IsLevel(s.ringLevel) && IsLevel(s.globeLevel) &&
         s.colourSlot <= ColourSlot2;
}
bool BandChosen(const TimeBand& b) {
  return IsHour(b.startHour) && IsMinute(b.startMinute) && IsHour(b.endHour) && IsMinute(b.endMinute);
}
// 1 and 100 pass; 0, which stands for no choice, and 101 fail.
bool ThresholdChosen(uint8_t threshold) { return threshold >= 1 && threshold <= 100; }

// The entries and order of the set bands, band 0 first.
RuleId BandsValid(const TimeBand (&bands)[2], RuleId entry, RuleId order) {
  for (const TimeBand& band : bands) {
    // An unset band is skipped whatever its end bytes hold. Equal start and end times pass the
    // order test below.
    if (!BandSet(band)) continue;
    if (!BandChosen(band)) return entry;
    if (Start(band) > End(band)) return order;
  }
  return RuleId::None;
}

// Call it after BandsValid, as it compares the keys without testing that they are real times.
bool BandsOverlap(const TimeBand (&bands)[2]) {
  return BandSet(bands[0]) && BandSet(bands[1]) &&
         Overlap(Start(bands[0]), End(bands[0]), Start(bands[1]), End(bands[1]));
}

}  // namespace

const Rule& RuleOf(RuleId id) { return Rules[static_cast<int>(id)]; }

RuleId CheckSchedule(const ScheduleBlock& block, int n, const ScheduleTable& table, uint8_t threshold) {
  const SchedulePeriod& period = block.period;
  // A disabled schedule passes at once, so its steps may hold anything.
  if (!ScheduleEnabled(period)) return RuleId::None;
  if (!PeriodChosen(period)) return RuleId::PeriodEntry;
  // The keys carry no year, so a period from November to February counts as reversed and fails.
  if (Start(period) > End(period)) return RuleId::PeriodOrder;

  for (int j = 0; j < ScheduleCount; ++j) {
    const SchedulePeriod& other = table[j].period;
    // The table's copy of schedule n may be older than block, and comparing the two would make an
    // edited period overlap itself.
    if (j == n || !ScheduleEnabled(other)) continue;
    if (Overlap(Start(period), End(period), Start(other), End(other))) return RuleId::PeriodOverlap;
  }

  // Remembered rather than tested at once, so a step order fault is reported before a missing
  // threshold.
  bool linked = false;
  for (const ScheduleStep& step : block.steps) {
    if (!StepEnabled(step)) continue;
    if (!StepChosen(step)) return RuleId::StepEntry;
    if (step.ringLevel == DimLinked || step.globeLevel == DimLinked) linked = true;
  }

  // A disabled step's time is 0xFFFF, so an enabled step after a gap fails too.
  for (int i = 1; i < StepsPerSchedule; ++i) {
    if (!StepEnabled(block.steps[i])) continue;
    // Times must rise strictly: 08:00 after 08:00 fails. With steps at 06:00, disabled and 18:00,
    // the last one compares 0xFFFF >= 18:00 and fails, so enabled steps must fill the list from
    // step 0.
    if (Time(block.steps[i - 1]) >= Time(block.steps[i])) return RuleId::StepOrder;
  }

  if (linked && !ThresholdChosen(threshold)) return RuleId::LinkedThreshold;
  return RuleId::None;
}

RuleId CheckExternalInputs(const ExternalInputBlock& block) {
  if (RuleId r = BandsValid(block.contactBands, RuleId::ContactEntry, RuleId::ContactOrder); r != RuleId::None)
    return r;
  if (BandsOverlap(block.contactBands)) return RuleId::ContactOverlap;

  if (BandSet(block.contactBands[0]) || BandSet(block.contactBands[1])) {
    const uint8_t on = block.contactOnLevel, off = block.contactOffLevel;
    // One of the two levels may be DimNoSetting, but not both.
    if (!IsLevel(on) || !IsLevel(off) || (on == DimNoSetting && off == DimNoSetting)) return RuleId::ContactLevel;
  }

  if (RuleId r = BandsValid(block.dimmingBands, RuleId::DimmingEntry, RuleId::DimmingOrder); r != RuleId::None)
    return r;
  if (BandsOverlap(block.dimmingBands)) return RuleId::DimmingOverlap;

  // Without a dimming band the threshold is not looked at here; CheckSchedule still asks for it
  // when an enabled step is linked.
  if ((BandSet(block.dimmingBands[0]) || BandSet(block.dimmingBands[1])) && !ThresholdChosen(block.changeThreshold))
    return RuleId::Threshold;
  return RuleId::None;
}

SetRuleFailure CheckSettings(const ExternalInputBlock& inputs, const ScheduleTable& table) {
  if (RuleId r = CheckExternalInputs(inputs); r != RuleId::None) return {r, ExternalInputRecord};
  // Schedule n is reported as record n + 1, leaving 0 for the inputs. When schedules 2 and 4
  // overlap, the failure is found while checking 2 and carries record 2.
  for (int n = 0; n < ScheduleCount; ++n)
    if (RuleId r = CheckSchedule(table[n], n, table, inputs.changeThreshold); r != RuleId::None) return {r, n + 1};
  return {};
}
