#include "settings/domain.h"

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
    {Field::StepHour, "設定時刻（時）"},
    {Field::StepMinute, "設定時刻（分）"},
    {Field::RingLevel, "リング部調光値"},
    {Field::GlobeLevel, "グローブ部調光値"},
    {Field::ColourSlot, "グローブ部光色"},
    {Field::ContactOnLevel, "接点入力 ＯＮ時 調光値"},
    {Field::ContactOffLevel, "接点入力 ＯＦＦ時 調光値"},
    {Field::ChangeThreshold, "調光入力変化量 閾値"},
    {Field::BandStartHour, "開始時刻（時）"},
    {Field::BandStartMinute, "開始時刻（分）"},
    {Field::BandEndHour, "終了時刻（時）"},
    {Field::BandEndMinute, "終了時刻（分）"},
};

DomainFault Fault(int record, Field field, int index, const uint8_t* base, const uint8_t* at) {
  return {record, field, index, static_cast<int>(at - base), *at};
}

// A field of a part that is on may still be unset: a file saved after a
// short load keeps the old record's 0xFF bytes behind the new ones, and the
// device reads a step back with unset levels when its colour came as 0xFF.
bool OrUnset(bool inDomain, uint8_t b) { return inDomain || b == UnsetByte; }

// A colour slot travels as slot + 0x30; 0xCF would travel as 0xFF, which the
// device reads as an unset step, so the block's DataSum could not match. No
// answer holds it either: it is refused also where the rest is free.
constexpr uint8_t SlotSentAsUnset = 0xCF;

}  // namespace

// A part whose first byte is unset is off, whatever the bytes behind it hold
// (the panels show it off and gather it as all 0xFF); only the parts that are
// on are looked into.
DomainFault FindDomainFault(const ScheduleBlock& block, int record) {
  const uint8_t* base = Bytes(block);
  const SchedulePeriod& p = block.period;
  const bool on = p.startMonth != UnsetByte;
  if (on) {
    if (!IsMonth(p.startMonth)) return Fault(record, Field::StartMonth, -1, base, &p.startMonth);
    if (!OrUnset(IsDay(p.startDay), p.startDay)) return Fault(record, Field::StartDay, -1, base, &p.startDay);
    if (!OrUnset(IsMonth(p.endMonth), p.endMonth)) return Fault(record, Field::EndMonth, -1, base, &p.endMonth);
    if (!OrUnset(IsDay(p.endDay), p.endDay)) return Fault(record, Field::EndDay, -1, base, &p.endDay);
  }
  for (int i = 0; i < StepsPerSchedule; ++i) {
    const ScheduleStep& s = block.steps[i];
    if (!on || s.hour == UnsetByte) {
      if (s.colourSlot == SlotSentAsUnset) return Fault(record, Field::ColourSlot, i, base, &s.colourSlot);
      continue;
    }
    if (!IsHour(s.hour)) return Fault(record, Field::StepHour, i, base, &s.hour);
    if (!OrUnset(IsMinute(s.minute), s.minute)) return Fault(record, Field::StepMinute, i, base, &s.minute);
    if (!OrUnset(IsLevel(s.ringLevel), s.ringLevel)) return Fault(record, Field::RingLevel, i, base, &s.ringLevel);
    if (!OrUnset(IsLevel(s.globeLevel), s.globeLevel))
      return Fault(record, Field::GlobeLevel, i, base, &s.globeLevel);
    if (!OrUnset(s.colourSlot <= ColourSlot2, s.colourSlot))
      return Fault(record, Field::ColourSlot, i, base, &s.colourSlot);
  }
  return {};
}

DomainFault FindDomainFault(const ExternalInputBlock& block) {
  const uint8_t* base = Bytes(block);
  constexpr int r = ExternalInputRecord;
  // A level is unset (0xFF) when no entry was chosen; the threshold is 0 when
  // gathered from an empty list, and comes back from the device as 101 or 102
  // for 0 and unset.
  if (!OrUnset(IsLevel(block.contactOnLevel), block.contactOnLevel))
    return Fault(r, Field::ContactOnLevel, -1, base, &block.contactOnLevel);
  if (!OrUnset(IsLevel(block.contactOffLevel), block.contactOffLevel))
    return Fault(r, Field::ContactOffLevel, -1, base, &block.contactOffLevel);
  if (!OrUnset(IsLevel(block.changeThreshold), block.changeThreshold))
    return Fault(r, Field::ChangeThreshold, -1, base, &block.changeThreshold);
  for (int k = 0; k < 4; ++k) {
    const TimeBand& b = k < 2 ? block.dimmingBands[k] : block.contactBands[k - 2];
    if (b.startHour == UnsetByte) continue;
    if (!IsHour(b.startHour)) return Fault(r, Field::BandStartHour, k, base, &b.startHour);
    if (!OrUnset(IsMinute(b.startMinute), b.startMinute))
      return Fault(r, Field::BandStartMinute, k, base, &b.startMinute);
    if (!OrUnset(IsHour(b.endHour), b.endHour)) return Fault(r, Field::BandEndHour, k, base, &b.endHour);
    if (!OrUnset(IsMinute(b.endMinute), b.endMinute)) return Fault(r, Field::BandEndMinute, k, base, &b.endMinute);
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
