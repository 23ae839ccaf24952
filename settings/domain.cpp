#include "settings/domain.h"

#include <cstddef>

namespace {

constexpr const char* RecordNames[6] = {
    "外部入力", "スケジュール１", "スケジュール２", "スケジュール３", "スケジュール４", "スケジュール５",
};
constexpr const char* StepNumbers[10] = {"１", "２", "３", "４", "５", "６", "７", "８", "９", "１０"};
constexpr const char* BandNames[4] = {
    "調光入力 時間帯１", "調光入力 時間帯２", "接点入力 時間帯１", "接点入力 時間帯２",
};

struct FieldText {
  Field field;
  const char* text;
};
constexpr FieldText FieldTexts[] = {
    {Field::StartMonth, "適用期間 開始月"},
    {Field::StartDay, "適用期間 開始日"},
    {Field::EndMonth, "適用期間 終了月"},
    {Field::EndDay, "適用期間 終了日"},
    {Field::DisabledSchedule, "無効なスケジュール"},
    {Field::StepHour, "設定時刻（時）"},
    {Field::StepMinute, "設定時刻（分）"},
    {Field::RingLevel, "リング部調光値"},
    {Field::GlobeLevel, "グローブ部調光値"},
    {Field::ColourSlot, "グローブ部光色"},
    {Field::DisabledStep, "無効なステップ"},
    {Field::ContactOnLevel, "接点入力 ＯＮ時 調光値"},
    {Field::ContactOffLevel, "接点入力 ＯＦＦ時 調光値"},
    {Field::ChangeThreshold, "調光入力変化量 閾値"},
    {Field::BandStartHour, "開始時刻（時）"},
    {Field::BandStartMinute, "開始時刻（分）"},
    {Field::BandEndHour, "終了時刻（時）"},
    {Field::BandEndMinute, "終了時刻（分）"},
    {Field::DisabledBand, "無効な時間帯"},
};

DomainFault Fault(int record, Field field, int index, const uint8_t* base, const uint8_t* at) {
  return {record, field, index, static_cast<int>(at - base), *at};
}

// The first byte of a disabled part that is not 0xFF, skipping the marker.
const uint8_t* NotUnset(const uint8_t* first, int count, int skip = -1) {
  for (int i = 0; i < count; ++i)
    if (i != skip && first[i] != UnsetByte) return first + i;
  return nullptr;
}

}  // namespace

DomainFault FindDomainFault(const ScheduleBlock& block, int record) {
  const uint8_t* base = Bytes(block);
  const SchedulePeriod& p = block.period;
  if (p.startMonth == UnsetByte) {
    // Disabled: nothing but 0xFF, the markers aside.
    if (const uint8_t* at = NotUnset(base, 4)) return Fault(record, Field::DisabledSchedule, -1, base, at);
    for (int i = 0; i < StepsPerSchedule; ++i) {
      const uint8_t* step = reinterpret_cast<const uint8_t*>(&block.steps[i]);
      if (const uint8_t* at = NotUnset(step, 6, offsetof(ScheduleStep, marker)))
        return Fault(record, Field::DisabledSchedule, i, base, at);
    }
    return {};
  }
  if (!IsMonth(p.startMonth)) return Fault(record, Field::StartMonth, -1, base, &p.startMonth);
  if (!IsDay(p.startDay)) return Fault(record, Field::StartDay, -1, base, &p.startDay);
  if (!IsMonth(p.endMonth)) return Fault(record, Field::EndMonth, -1, base, &p.endMonth);
  if (!IsDay(p.endDay)) return Fault(record, Field::EndDay, -1, base, &p.endDay);
  for (int i = 0; i < StepsPerSchedule; ++i) {
    const ScheduleStep& s = block.steps[i];
    if (s.hour == UnsetByte) {
      const uint8_t* step = reinterpret_cast<const uint8_t*>(&s);
      if (const uint8_t* at = NotUnset(step, 6, offsetof(ScheduleStep, marker)))
        return Fault(record, Field::DisabledStep, i, base, at);
      continue;
    }
    if (!IsHour(s.hour)) return Fault(record, Field::StepHour, i, base, &s.hour);
    if (!IsMinute(s.minute)) return Fault(record, Field::StepMinute, i, base, &s.minute);
    if (!IsLevel(s.ringLevel)) return Fault(record, Field::RingLevel, i, base, &s.ringLevel);
    if (!IsLevel(s.globeLevel)) return Fault(record, Field::GlobeLevel, i, base, &s.globeLevel);
    if (s.colourSlot > ColourSlot2) return Fault(record, Field::ColourSlot, i, base, &s.colourSlot);
  }
  return {};
}

DomainFault FindDomainFault(const ExternalInputBlock& block) {
  const uint8_t* base = Bytes(block);
  constexpr int r = ExternalInputRecord;
  // A level is unset (0xFF) when no entry was chosen; the threshold is 0 when
  // gathered from an empty list, and comes back from the device as 101 or 102
  // for 0 and unset.
  if (!IsLevel(block.contactOnLevel) && block.contactOnLevel != UnsetByte)
    return Fault(r, Field::ContactOnLevel, -1, base, &block.contactOnLevel);
  if (!IsLevel(block.contactOffLevel) && block.contactOffLevel != UnsetByte)
    return Fault(r, Field::ContactOffLevel, -1, base, &block.contactOffLevel);
  if (!IsLevel(block.changeThreshold) && block.changeThreshold != UnsetByte)
    return Fault(r, Field::ChangeThreshold, -1, base, &block.changeThreshold);
  for (int k = 0; k < 4; ++k) {
    const TimeBand& b = k < 2 ? block.dimmingBands[k] : block.contactBands[k - 2];
    if (b.startHour == UnsetByte) {
      if (const uint8_t* at = NotUnset(&b.startHour, 4)) return Fault(r, Field::DisabledBand, k, base, at);
      continue;
    }
    if (!IsHour(b.startHour)) return Fault(r, Field::BandStartHour, k, base, &b.startHour);
    if (!IsMinute(b.startMinute)) return Fault(r, Field::BandStartMinute, k, base, &b.startMinute);
    if (!IsHour(b.endHour)) return Fault(r, Field::BandEndHour, k, base, &b.endHour);
    if (!IsMinute(b.endMinute)) return Fault(r, Field::BandEndMinute, k, base, &b.endMinute);
  }
  return {};
}

std::string RecordName(int record) { return record >= 0 && record <= 5 ? RecordNames[record] : "?"; }

std::string FieldName(const DomainFault& fault) {
  std::string text;
  for (const FieldText& f : FieldTexts)
    if (f.field == fault.field) text = f.text;
  if (fault.index < 0) return text;
  return PartName(fault.record, fault.index) + " " + text;
}

std::string PartName(int record, int index) {
  if (record == ExternalInputRecord) return BandNames[index & 3];
  return std::string("ステップ") + StepNumbers[index % 10];
}
