// Which values each field of a record may hold. A record from a file or the
// device is taken only when every field lies in its domain, so the tool never
// holds, shows, saves or sends bytes that no panel, device answer or file of
// the tool's own could have held.
// A field of a part that is on lies in its own domain or is unset (0xFF): a
// file saved after a short load mixes a record's new bytes with old unset
// ones, and the device gives a step back with unset levels. A part whose
// first byte is unset (a schedule's start month, a step's hour, a band's
// start hour) is off whatever follows it, but for a colour slot 0xCF, which
// would travel as the unset character 0xFF. The step marker and the bytes the
// device keeps for itself (the reserved and spare bytes of the external-input
// block) are taken as they are.
#pragma once

#include <cstdint>
#include <string>

#include "settings/records.h"

enum class Field : uint8_t {
  StartMonth,
  StartDay,
  EndMonth,
  EndDay,
  StepHour,
  StepMinute,
  RingLevel,
  GlobeLevel,
  ColourSlot,
  ContactOnLevel,
  ContactOffLevel,
  ChangeThreshold,
  BandStartHour,
  BandStartMinute,
  BandEndHour,
  BandEndMinute,
};

// The record numbers of the settings file: 0 the external inputs, n schedule n.
constexpr int ExternalInputRecord = 0;

struct DomainFault {
  int record = -1;  // 0 external inputs, 1-5 schedule n; -1 no fault
  Field field = Field::StartMonth;
  int index = -1;   // step 0-9, or band: 0-1 dimming bands, 2-3 contact bands; -1 none
  int offset = 0;   // byte offset in the record
  uint8_t value = 0;
  bool Found() const { return record >= 0; }
};

// The first field outside its domain, in byte order; !Found() when none.
// record is the number the fault is reported with.
DomainFault FindDomainFault(const ScheduleBlock& block, int record);
DomainFault FindDomainFault(const ExternalInputBlock& block);

// Single fields, as the panels store them.
constexpr bool IsBcd(uint8_t b, int low, int high) {
  return (b >> 4) <= 9 && (b & 0x0F) <= 9 && BcdToNumber(b) >= low && BcdToNumber(b) <= high;
}
constexpr bool IsMonth(uint8_t b) { return IsBcd(b, 1, 12); }
constexpr bool IsDay(uint8_t b) { return IsBcd(b, 1, 31); }
constexpr bool IsHour(uint8_t b) { return IsBcd(b, 0, 23); }
constexpr bool IsMinute(uint8_t b) { return IsBcd(b, 0, 59); }
constexpr bool IsLevel(uint8_t b) { return b <= DimLinked; }  // 0-100 %, 消灯, 連動/設定無

// The record and the field in words, as the main window labels them:
// "スケジュール２", "ステップ３ 設定時刻（時）".
std::string RecordName(int record);
std::string FieldName(const DomainFault& fault);
// A step of a schedule (record 1-5) or a band of the external inputs (record
// 0, band as DomainFault numbers them): "ステップ３", "調光入力 時間帯１".
std::string PartName(int record, int index);
