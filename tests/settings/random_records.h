// Random records whose every field lies in its domain, as a panel, a file or
// a sound device can hold them (not necessarily passing the rules).
#pragma once

#include <cstdint>
#include <random>

#include "settings/records.h"
#include "settings/settings_file.h"

class RandomRecords {
 public:
  explicit RandomRecords(uint32_t seed) : random_(seed) {}

  uint8_t Bcd(int low, int high) { return NumberToBcd(Int(low, high)); }
  uint8_t Level() { return static_cast<uint8_t>(Int(0, DimLinked)); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  ScheduleBlock Schedule() {
    ScheduleBlock b;
    SetUnset(b);
    if (Chance(20)) return b;
    b.period = {Bcd(1, 12), Bcd(1, 31), Bcd(1, 12), Bcd(1, 31)};
    for (ScheduleStep& s : b.steps) {
      if (Chance(30)) {
        if (Chance(10)) s.marker = static_cast<uint8_t>(Int(0, 255));  // the marker is the device's
        continue;
      }
      s = {Bcd(0, 23), Bcd(0, 59), Chance(90) ? StepMarker : static_cast<uint8_t>(Int(0, 255)), Level(), Level(),
           static_cast<uint8_t>(Int(0, 1))};
    }
    return b;
  }

  TimeBand Band() {
    if (Chance(30)) return {UnsetByte, UnsetByte, UnsetByte, UnsetByte};
    return {Bcd(0, 23), Bcd(0, 59), Bcd(0, 23), Bcd(0, 59)};
  }

  uint8_t LevelOrUnset() { return Chance(15) ? UnsetByte : Level(); }

  ExternalInputBlock Inputs() {
    ExternalInputBlock b;
    SetUnset(b);
    b.contactOnLevel = LevelOrUnset();
    b.contactOffLevel = LevelOrUnset();
    b.changeThreshold = LevelOrUnset();
    for (TimeBand& band : b.dimmingBands) band = Band();
    for (TimeBand& band : b.contactBands) band = Band();
    if (Chance(10)) b.reserved = static_cast<uint8_t>(Int(0, 255));  // kept as it is
    return b;
  }

  SettingsImage Image() {
    SettingsImage image;
    image.inputs = Inputs();
    for (ScheduleBlock& b : image.schedules.blocks) b = Schedule();
    return image;
  }

  // Records over the whole domain, as the device gives them back and a short
  // load leaves them: fields of a part that is on may be unset, and a part
  // whose first byte is unset may hold anything behind it.
  uint8_t OrUnset(uint8_t b) { return Chance(15) ? UnsetByte : b; }
  uint8_t Any() { return Chance(40) ? UnsetByte : static_cast<uint8_t>(Int(0, 255)); }

  template <typename Part>
  void FillBehindFirst(Part& part) {
    auto* bytes = reinterpret_cast<uint8_t*>(&part);
    bytes[0] = UnsetByte;
    for (size_t i = 1; i < sizeof part; ++i) bytes[i] = Any();
  }
  void FillBehindFirst(ScheduleStep& step) {
    FillBehindFirst<ScheduleStep>(step);
    if (step.colourSlot == 0xCF) step.colourSlot = UnsetByte;  // it would travel as unset
  }
  void FillBehindFirst(ScheduleBlock& block) {
    FillBehindFirst<ScheduleBlock>(block);
    for (ScheduleStep& s : block.steps)
      if (s.colourSlot == 0xCF) s.colourSlot = UnsetByte;
  }

  ScheduleBlock WideSchedule() {
    ScheduleBlock b;
    SetUnset(b);
    if (Chance(20)) {
      if (Chance(60)) FillBehindFirst(b);
      return b;
    }
    b.period = {Bcd(1, 12), OrUnset(Bcd(1, 31)), OrUnset(Bcd(1, 12)), OrUnset(Bcd(1, 31))};
    for (ScheduleStep& s : b.steps) {
      if (Chance(30)) {
        if (Chance(40)) FillBehindFirst(s);
        continue;
      }
      s = {Bcd(0, 23), OrUnset(Bcd(0, 59)), Chance(90) ? StepMarker : static_cast<uint8_t>(Int(0, 255)),
           OrUnset(Level()), OrUnset(Level()), OrUnset(static_cast<uint8_t>(Int(0, 1)))};
    }
    return b;
  }

  TimeBand WideBand() {
    TimeBand b = {UnsetByte, UnsetByte, UnsetByte, UnsetByte};
    if (Chance(30)) {
      if (Chance(40)) FillBehindFirst(b);
      return b;
    }
    return {Bcd(0, 23), OrUnset(Bcd(0, 59)), OrUnset(Bcd(0, 23)), OrUnset(Bcd(0, 59))};
  }

  SettingsImage WideImage() {
    SettingsImage image;
    image.inputs = Inputs();
    for (TimeBand& band : image.inputs.dimmingBands) band = WideBand();
    for (TimeBand& band : image.inputs.contactBands) band = WideBand();
    if (Chance(10)) image.inputs.spare[Int(0, 43)] = static_cast<uint8_t>(Int(0, 255));
    for (ScheduleBlock& b : image.schedules.blocks) b = WideSchedule();
    return image;
  }

 private:
  std::mt19937 random_;
};
