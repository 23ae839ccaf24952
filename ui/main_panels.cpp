/*
 * Moves settings between the main window's lists and the held records. FillMainLists has to run
 * first, since a row can be chosen only once it exists. The Show functions decode a record into
 * selections; GatherSchedule encodes the selections into a block and compares it, while
 * CommitSchedule and GatherExternalInputs also validate and hold the result. The model in
 * g_appConfig decides which globe and colour lists the user may change. An unticked box on the
 * panel and an unset entry in a record stand for each other.
 */
#include "ui/main_panels.h"

#include <cstdio>
#include <string>
#include <vector>

#include "settings/app_config.h"
#include "ui/validation.h"
#include "ui/day_list.h"
#include "ui/main_window_texts.h"
#include "ui/resources/main_window_ids.h"

namespace {

namespace t = main_texts;

std::string Format(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Rows first … last in the format, at indices 0 ….
void InsertNumbers(Dialog& window, int id, const char* format, int first, int last) {
  for (int v = first; v <= last; ++v) window.InsertRow(id, v - first, Format(format, v));
}

// The percentages take rows 0 to 100 and the two special entries follow at their own stored
// values, so a row's index goes into the record without translation.
void InsertStepLevels(Dialog& window, int id) {
  InsertNumbers(window, id, t::LevelFormat, 0, 100);
  window.InsertRow(id, DimOff, t::LevelOff);
  window.InsertRow(id, DimLinked, t::LevelLinked);
}

// A list whose single entry the model fixes: chosen, and out of the user's reach.
void FixSingleEntry(Dialog& window, int id) {
  window.SelectRow(id, 0);
  window.SetEnabled(id, false);
}

// The selected index as its low byte: no entry chosen gives 255.
uint8_t IndexByte(Dialog& window, int id) { return static_cast<uint8_t>(window.SelectedRow(id)); }

bool GlobeLevelFree() { return g_appConfig.model != ModelNoGlobe; }
bool ColourFree() { return g_appConfig.model == ModelTwoColours; }

// The lists of step i that the model lets the user change.
std::vector<int> StepLists(int i) {
  // A list the model fixes is left out, so SetStepEnabled neither clears its single entry nor
  // opens it to the user. ModelOneColour gives four lists (hour, minute, ring, globe),
  // ModelNoGlobe three.
  std::vector<int> ids = {IdStepHour + i, IdStepMinute + i, IdStepRing + i};
  if (GlobeLevelFree()) ids.push_back(IdStepGlobe + i);
  if (ColourFree()) ids.push_back(IdStepColour + i);
  return ids;
}

void ShowBand(Dialog& window, int box, const TimeBand& band) {
  const int first = BandFirstList(box);
  // The start hour alone decides whether the band is on; when it is unset the other three bytes
  // are not looked at.
  if (band.startHour == UnsetByte) {
    SetTimeBandEnabled(window, box, first, false);
    return;
  }
  SetTimeBandEnabled(window, box, first, true);
  // Hours and minutes count from 0, so the decoded BCD number is the row itself: 0x18 chooses row
  // 18. The four lists of a band have consecutive IDs: start hour, start minute, end hour, end
  // minute.
  window.SelectRow(first, BcdToNumber(band.startHour));
  window.SelectRow(first + 1, BcdToNumber(band.startMinute));
  window.SelectRow(first + 2, BcdToNumber(band.endHour));
  window.SelectRow(first + 3, BcdToNumber(band.endMinute));
}

TimeBand GatherBand(Dialog& window, int first) {
  return {NumberToBcd(IndexByte(window, first)), NumberToBcd(IndexByte(window, first + 1)),
          NumberToBcd(IndexByte(window, first + 2)), NumberToBcd(IndexByte(window, first + 3))};
}

}  // namespace

void FillMainLists(Dialog& window) {
  for (int i = 0; i < ScheduleCount; ++i) window.InsertTab(IdScheduleTabs, i, t::TabNames[i]);

  for (int id : {IdStartMonth, IdEndMonth}) InsertNumbers(window, id, t::MonthFormat, 1, 12);
  for (int id : {IdStartDay, IdEndDay}) InsertNumbers(window, id, t::DayFormat, 1, 31);

  for (int i = 0; i < StepsPerSchedule; ++i) {
    InsertNumbers(window, IdStepHour + i, t::HourFormat, 0, 23);
    InsertNumbers(window, IdStepMinute + i, t::MinuteFormat, 0, 59);
  }

  for (int i = 0; i < StepsPerSchedule; ++i) {
    const int ring = IdStepRing + i, globe = IdStepGlobe + i, colour = IdStepColour + i;
    InsertStepLevels(window, ring);
    // Without a globe both lists get one fixed entry, and the continue keeps the levels and
    // colours below from being added to it.
    if (g_appConfig.model == ModelNoGlobe) {
      window.InsertRow(globe, 0, t::FixedEntry);
      FixSingleEntry(window, globe);
      window.InsertRow(colour, 0, t::FixedEntry);
      FixSingleEntry(window, colour);
      continue;
    }
    InsertStepLevels(window, globe);
    // ColourNames holds five names for each slot in turn: slot 1 with colour 2 is entry 5 * 1 + 2
    // = 7.
    for (int s = 0; s < g_appConfig.globeColourCount && s < 2; ++s)
      window.InsertRow(colour, s, ColourNames[5 * s + g_appConfig.globeColours[s]]);
    if (g_appConfig.model == ModelOneColour) FixSingleEntry(window, colour);
  }

  // The held records start unset, so the Show functions called next switch the schedule and the
  // bands off. Calling this function a second time would discard the held settings and insert the
  // rows twice.
  ScheduleBlock unsetSchedule;
  SetUnset(unsetSchedule);
  for (int n = 0; n < ScheduleCount; ++n) HoldSchedule(n, unsetSchedule);

  // Hour and minute lists alternate, hence the step of 2; at four lists to a band, the 16 IDs
  // cover four bands.
  for (int id = IdContactBandList; id < IdContactBandList + 16; id += 2) {
    InsertNumbers(window, id, t::HourFormat, 0, 23);
    InsertNumbers(window, id + 1, t::MinuteFormat, 0, 59);
  }

  // Row 0 has a text of its own here, and the last entry is DimNoSetting where the step lists have
  // DimLinked.
  for (int id : {IdContactOn, IdContactOff}) {
    window.InsertRow(id, 0, t::ZeroPercent);
    for (int v = 1; v <= 100; ++v) window.InsertRow(id, v, Format(t::LevelFormat, v));
    window.InsertRow(id, DimOff, t::LevelOff);
    window.InsertRow(id, DimNoSetting, t::LevelNoSetting);
  }
  InsertNumbers(window, IdThreshold, t::LevelFormat, 1, 100);

  ExternalInputBlock unsetInputs;
  SetUnset(unsetInputs);
  HoldExternalInputs(unsetInputs);
}

void ShowSchedule(Dialog& window, uint8_t n) {
  // The callers cast a tab index to uint8_t, so -1 for no tab arrives as 255 and is turned away
  // here.
  if (n >= ScheduleCount) return;
  const ScheduleBlock block = HeldSchedule(n);
  if (block.period.startMonth == UnsetByte) {
    SetScheduleEnabled(window, false);
    return;
  }
  // This ticks every step as well; the loop further down switches off those the block leaves
  // unset.
  SetScheduleEnabled(window, true);

  // The day is chosen after its list has been rebuilt for the month.
  window.SelectRow(IdStartMonth, BcdToNumber(block.period.startMonth) - 1);
  RebuildDayList(window, IdStartMonth, false, false);
  window.SelectRow(IdStartDay, BcdToNumber(block.period.startDay) - 1);
  // Months and days count from 1, so 0x12 decodes to 12 and chooses row 11.
  window.SelectRow(IdEndMonth, BcdToNumber(block.period.endMonth) - 1);
  RebuildDayList(window, IdEndMonth, false, false);
  window.SelectRow(IdEndDay, BcdToNumber(block.period.endDay) - 1);

  for (int i = 0; i < StepsPerSchedule; ++i) {
    const ScheduleStep& step = block.steps[i];
    if (step.hour == UnsetByte) {
      SetStepEnabled(window, i, false);
      continue;
    }
    SetStepEnabled(window, i, true);
    window.SelectRow(IdStepHour + i, BcdToNumber(step.hour));
    window.SelectRow(IdStepMinute + i, BcdToNumber(step.minute));
    // Levels and the colour slot are stored as plain row indices, not as BCD like the times.
    window.SelectRow(IdStepRing + i, step.ringLevel);
    if (GlobeLevelFree()) window.SelectRow(IdStepGlobe + i, step.globeLevel);
    if (ColourFree()) window.SelectRow(IdStepColour + i, step.colourSlot);
  }
}

void ShowExternalInputs(Dialog& window) {
  const ExternalInputBlock block = HeldExternalInputs();
  for (int k = 0; k < 2; ++k) ShowBand(window, IdContactBandBox + k, block.contactBands[k]);
  window.SelectRow(IdContactOn, block.contactOnLevel);
  window.SelectRow(IdContactOff, block.contactOffLevel);
  for (int k = 0; k < 2; ++k) ShowBand(window, IdDimmingBandBox + k, block.dimmingBands[k]);
  // A threshold byte of 0xFF asks for row 254, which the list of 100 rows lacks, so it is left
  // without a selection; 0 asks for -1 with the same result.
  window.SelectRow(IdThreshold, block.changeThreshold - 1);
}

bool GatherSchedule(Dialog& window, uint8_t n, ScheduleBlock& out) {
  // An empty list gives index 255, so an enabled schedule or step is never
  // all 0xFF and validation reports the missing entry.
  SetUnset(out);
  // With the box unticked the block stays wholly unset, whatever the step boxes say.
  if (window.IsChecked(IdScheduleEnabled)) {
    out.period.startMonth = NumberToBcd(IndexByte(window, IdStartMonth) + 1);
    out.period.startDay = NumberToBcd(IndexByte(window, IdStartDay) + 1);
    out.period.endMonth = NumberToBcd(IndexByte(window, IdEndMonth) + 1);
    out.period.endDay = NumberToBcd(IndexByte(window, IdEndDay) + 1);
    for (int i = 0; i < StepsPerSchedule; ++i) {
      if (!window.IsChecked(IdStepBox + i)) continue;
      ScheduleStep& step = out.steps[i];
      step.hour = NumberToBcd(IndexByte(window, IdStepHour + i));
      step.minute = NumberToBcd(IndexByte(window, IdStepMinute + i));
      step.marker = StepMarker;
      step.ringLevel = IndexByte(window, IdStepRing + i);
      // The fixed entry of ModelNoGlobe is row 0 too, so its ticked steps are stored with DimOff.
      const uint8_t globe = IndexByte(window, IdStepGlobe + i);
      step.globeLevel = globe == 0 ? DimOff : globe;  // 0 % of the globe means off
      step.colourSlot = IndexByte(window, IdStepColour + i);
    }
  }
  // The block is filled even when n is out of range; the range test comes first so that
  // HeldSchedule is not called with such an n.
  return n < ScheduleCount && !SameBytes(out, HeldSchedule(n));
}

bool CommitSchedule(Dialog& window, uint8_t n) {
  if (n >= ScheduleCount) return false;
  ScheduleBlock block;
  // The answer is ignored on purpose of the flow below: an unchanged panel is validated and held
  // again too.
  GatherSchedule(window, n, block);
  if (!ValidateSchedule(window, block, n)) return false;
  HoldSchedule(n, block);
  return true;
}

bool GatherExternalInputs(Dialog& window) {
  ExternalInputBlock block;
  SetUnset(block);
  // A band whose box is unticked keeps the unset bytes from SetUnset, which ShowBand later shows
  // as switched off.
  for (int k = 0; k < 2; ++k) {
    if (window.IsChecked(IdContactBandBox + k))
      block.contactBands[k] = GatherBand(window, IdContactBandList + 4 * k);
  }
  for (int k = 0; k < 2; ++k) {
    if (window.IsChecked(IdDimmingBandBox + k))
      block.dimmingBands[k] = GatherBand(window, IdDimmingBandList + 4 * k);
  }
  // Kept whatever the bands are; an empty threshold list gives 0.
  block.contactOnLevel = IndexByte(window, IdContactOn);
  block.contactOffLevel = IndexByte(window, IdContactOff);
  block.changeThreshold = static_cast<uint8_t>(window.SelectedRow(IdThreshold) + 1);
  // On failure the earlier record stays held, and PressWrite stops without raising any block
  // write.
  if (!ValidateExternalInputs(window, block)) return false;
  HoldExternalInputs(block);
  return true;
}

void SetScheduleEnabled(Dialog& window, bool enable) {
  window.SetChecked(IdScheduleEnabled, enable);
  // Relies on the month and day lists having consecutive IDs from start month to end day. Enabling
  // chooses nothing, so the entries are left to the user or to ShowSchedule.
  for (int id = IdStartMonth; id <= IdEndDay; ++id) {
    window.SetEnabled(id, enable);
    if (!enable) window.SelectRow(id, -1);
  }
  for (int i = 0; i < StepsPerSchedule; ++i) {
    window.SetEnabled(IdStepBox + i, enable);
    SetStepEnabled(window, i, enable);
  }
}

// Enabling leaves the present selections alone, so StepChain can pass steps that are already on
// without losing their values; disabling clears them.
void SetStepEnabled(Dialog& window, int step, bool enable) {
  window.SetChecked(IdStepBox + step, enable);
  for (int id : StepLists(step)) {
    if (!enable) window.SelectRow(id, -1);
    window.SetEnabled(id, enable);
  }
}

void SetTimeBandEnabled(Dialog& window, int checkBox, int firstList, bool enable) {
  // Set before the two contact boxes are read below; otherwise the level lists would follow the
  // band's old state. For a dimming band that reading just confirms the state they have.
  window.SetChecked(checkBox, enable);
  for (int id = firstList; id < firstList + 4; ++id) {
    window.SetEnabled(id, enable);
    if (!enable) window.SelectRow(id, -1);
  }
  // The levels matter only while a contact band is on; their choice is kept.
  const bool contactOn = window.IsChecked(IdContactBandBox) || window.IsChecked(IdContactBandBox + 1);
  window.SetEnabled(IdContactOn, contactOn);
  window.SetEnabled(IdContactOff, contactOn);
}
