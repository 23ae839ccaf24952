// The settings records: five yearly schedules and the external-input block,
// each a fixed 64-byte image that moves whole between panels, file and wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

constexpr uint8_t UnsetByte = 0xFF;
constexpr uint8_t StepMarker = 0x2A;  // "*", in every step the panel fills

// DimmingValue: 0-100 percent, then the two special codes.
using DimmingValue = uint8_t;
constexpr DimmingValue DimOff = 101;
constexpr DimmingValue DimLinked = 102;     // ring/globe: follows the dimming input
constexpr DimmingValue DimNoSetting = 102;  // contact ON/OFF: no level for that state

enum GlobeColour : int32_t {
  ColourDaylight = 0,  // 昼白色
  ColourBulb = 1,      // 電球色
  ColourBlue = 2,      // 青色
  ColourGreen = 3,     // 緑色
  ColourOther = 4,     // その他
};

enum GlobeColourSlot : uint8_t {
  ColourSlot1 = 0,
  ColourSlot2 = 1,
};

enum LuminaireModel : uint8_t {
  ModelNoGlobe = 0,
  ModelOneColour = 1,
  ModelTwoColours = 2,
};

struct SchedulePeriod {
  uint8_t startMonth;
  uint8_t startDay;
  uint8_t endMonth;
  uint8_t endDay;
};

struct ScheduleStep {
  uint8_t hour;
  uint8_t minute;
  uint8_t marker;
  uint8_t ringLevel;
  uint8_t globeLevel;
  uint8_t colourSlot;
};

constexpr int StepsPerSchedule = 10;
constexpr int ScheduleCount = 5;
constexpr size_t BlockSize = 64;

struct ScheduleBlock {
  SchedulePeriod period;
  ScheduleStep steps[StepsPerSchedule];
};

struct TimeBand {
  uint8_t startHour;
  uint8_t startMinute;
  uint8_t endHour;
  uint8_t endMinute;
};

struct ExternalInputBlock {
  uint8_t contactOnLevel;
  uint8_t contactOffLevel;
  uint8_t changeThreshold;
  uint8_t reserved;
  TimeBand dimmingBands[2];
  TimeBand contactBands[2];
  uint8_t spare[44];
};

struct ScheduleTable {
  ScheduleBlock blocks[ScheduleCount];
  ScheduleBlock& operator[](int i) { return blocks[i]; }
  const ScheduleBlock& operator[](int i) const { return blocks[i]; }
};

static_assert(sizeof(SchedulePeriod) == 4);
static_assert(sizeof(ScheduleStep) == 6);
static_assert(sizeof(ScheduleBlock) == BlockSize);
static_assert(offsetof(ScheduleBlock, steps) == 4);
static_assert(offsetof(ScheduleStep, colourSlot) == 5);
static_assert(sizeof(TimeBand) == 4);
static_assert(sizeof(ExternalInputBlock) == BlockSize);
static_assert(offsetof(ExternalInputBlock, reserved) == 3);
static_assert(offsetof(ExternalInputBlock, dimmingBands) == 4);
static_assert(offsetof(ExternalInputBlock, contactBands) == 12);
static_assert(offsetof(ExternalInputBlock, spare) == 20);
static_assert(sizeof(ScheduleTable) == 5 * BlockSize);

// The one table and block of the process, shared by the main window and the
// protocol worker.
extern ScheduleTable g_scheduleTable;
extern ExternalInputBlock g_externalInputBlock;

// Guards g_scheduleTable and g_externalInputBlock whenever more than one
// thread may run: a record moves in or out whole under it, so a write never
// sends half of two versions and a read never shows one. Held only for a
// copy: never across I/O or a message box, and no other lock is taken under
// it. The functions below take it.
extern std::mutex RecordsLock;

ScheduleBlock HeldSchedule(int index);  // index 0-4
ScheduleTable HeldSchedules();
ExternalInputBlock HeldExternalInputs();
void HoldSchedule(int index, const ScheduleBlock& block);
void HoldExternalInputs(const ExternalInputBlock& block);

// Byte views, for copying and comparing records whole.
inline uint8_t* Bytes(ScheduleBlock& b) { return reinterpret_cast<uint8_t*>(&b); }
inline const uint8_t* Bytes(const ScheduleBlock& b) { return reinterpret_cast<const uint8_t*>(&b); }
inline uint8_t* Bytes(ExternalInputBlock& b) { return reinterpret_cast<uint8_t*>(&b); }
inline const uint8_t* Bytes(const ExternalInputBlock& b) { return reinterpret_cast<const uint8_t*>(&b); }

void SetUnset(ScheduleBlock& b);        // all 64 bytes 0xFF
void SetUnset(ExternalInputBlock& b);   // all 64 bytes 0xFF
bool SameBytes(const ScheduleBlock& a, const ScheduleBlock& b);
bool SameBytes(const ExternalInputBlock& a, const ExternalInputBlock& b);

// ColourNames[5 * slot + colour]: what a colour list shows for a slot.
constexpr const char* ColourNames[10] = {
    "昼白色", "電球色", "青色", "緑色", "光色１",
    "昼白色", "電球色", "青色", "緑色", "光色２",
};

struct ModelInfo {
  const char* listRow;   // row of the start-up model list
  bool globeLevels;      // globe level list 0-100 %, 消灯, 調光入力連動; else "－－"
  int colourEntries;     // entries of the colour list (0: the single "－－")
};

constexpr ModelInfo ModelTable[3] = {
    {"LUMREN FIELD (Ptype)", false, 0},
    {"LUMREN FIELD (Ktype ｸﾞﾛｰﾌﾞ部：１色)", true, 1},
    {"LUMREN FIELD (Ktype ｸﾞﾛｰﾌﾞ部：２色)", true, 2},
};

constexpr int BcdToNumber(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
constexpr uint8_t NumberToBcd(int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }
constexpr uint16_t BcdPairKey(uint8_t b0, uint8_t b1) { return static_cast<uint16_t>(b0 * 256 + b1); }
