/*
 * Checks what the user has entered in the main window and shows a message box for the first
 * problem. The controls tell whether something is chosen, while the gathered record supplies the
 * dates and times to compare, so both must reflect the same state of the window. ValidateSchedule
 * also compares the period with the other schedules in g_scheduleTable. The rules, their order and
 * their messages match those in settings/rules.cpp, which decides from records alone, so a change
 * to one belongs in both.
 */
#include "settings/validation.h"

#include "ui/resources/main_window_ids.h"

namespace {

constexpr const char* ErrorTitle = "設定エラー";

constexpr const char* PeriodEntryText = "スケジュール適用期間に未設定項目があります。";
constexpr const char* PeriodOrderText =
    "スケジュール適用期間の月日設定に不整合があります。\r\n適用期間の開始日は終了日以前の月日で設定してください。";
constexpr const char* PeriodOverlapText =
    "スケジュール適用期間が重複しています。\r\nスケジュール１～５の期間で重複の無いように設定してください。";
constexpr const char* StepEntryText = "スケジュール・ステップ設定に未設定項目があります。";
constexpr const char* StepOrderText =
    "スケジュール・ステップの時刻設定に不整合があります。\r\n各ステップの時刻は、昇順で並ぶように設定してください。";
constexpr const char* LinkedThresholdText =
    "「調光入力連動」設定を使用する場合は、「調光入力変化量 閾値」の設定が必要です。";
constexpr const char* ContactEntryText = "接点入力の時間帯に未設定項目があります。";
constexpr const char* ContactOrderText =
    "接点入力の時間帯に不整合があります。\r\n開始時刻は終了時刻以前の時刻で設定してください。";
constexpr const char* ContactOverlapText =
    "接点入力の時間帯が重複しています。\r\n時間帯１と２の期間で重複の無いように設定してください。";
constexpr const char* ContactLevelText =
    "接点入力の調光値が未設定です。\r\n少なくとも、ＯＮ時調光値とＯＦＦ時調光値のどちらかを設定してください。";
constexpr const char* DimmingEntryText = "調光入力の時間帯に未設定項目があります。";
constexpr const char* DimmingOrderText =
    "調光入力の時間帯に不整合があります。\r\n開始時刻は終了時刻以前の時刻で設定してください。";
constexpr const char* DimmingOverlapText =
    "調光入力の時間帯設定が重複しています。\r\n時間帯１と２の期間で重複の無いように設定してください。";
constexpr const char* ThresholdText = "調光入力変化量の閾値が未設定です。";

// Returns false so that a check can show its box and leave in one statement.
bool Fail(Dialog& mainWindow, const char* text) {
  mainWindow.ShowBox(text, ErrorTitle, BoxOk | BoxIconExclamation);
  return false;
}

// A negative row means that the list has no selection.
bool NoEntry(Dialog& window, int id) { return window.SelectedRow(id) < 0; }

// Relies on the controls having consecutive ids, from firstId to firstId + count - 1.
bool AnyNoEntry(Dialog& window, int firstId, int count) {
  for (int id = firstId; id < firstId + count; ++id)
    if (NoEntry(window, id)) return true;
  return false;
}

bool BothFF(uint8_t a, uint8_t b) { return a == UnsetByte && b == UnsetByte; }

// Both ends belong to a range, so touching ranges overlap too.
bool Overlap(uint16_t startA, uint16_t endA, uint16_t startB, uint16_t endB) {
  // Bands of 08:00 to 12:00 and 12:00 to 13:00 overlap; a second start of 12:01 would not.
  return startA <= endB && startB <= endA;
}

uint16_t Start(const SchedulePeriod& p) { return BcdPairKey(p.startMonth, p.startDay); }
uint16_t End(const SchedulePeriod& p) { return BcdPairKey(p.endMonth, p.endDay); }
uint16_t Start(const TimeBand& b) { return BcdPairKey(b.startHour, b.startMinute); }
uint16_t End(const TimeBand& b) { return BcdPairKey(b.endHour, b.endMinute); }
uint16_t Time(const ScheduleStep& s) { return BcdPairKey(s.hour, s.minute); }

bool StepEnabled(const ScheduleStep& s) { return !BothFF(s.hour, s.minute); }
bool BandSet(const TimeBand& b) { return !BothFF(b.startHour, b.startMinute); }

// The entries and order of the bands whose check boxes are on.
bool BandsValid(Dialog& window, const TimeBand (&bands)[2], int firstBox, int firstList, const char* entryText,
                const char* orderText) {
  for (int k = 0; k < 2; ++k) {
    if (!window.IsChecked(firstBox + k)) continue;
    // Each band has four lists in a row, so band 1 uses firstList + 4 to firstList + 7. They are
    // tested before the keys are compared, because an empty list leaves a byte in the record that
    // is no real time.
    if (AnyNoEntry(window, firstList + 4 * k, 4)) return Fail(window, entryText);
    if (Start(bands[k]) > End(bands[k])) return Fail(window, orderText);
  }
  return true;
}

// Goes by the gathered start bytes instead of the check boxes, and expects bands that BandsValid
// has accepted.
bool BandsApart(const TimeBand (&bands)[2]) {
  return !(BandSet(bands[0]) && BandSet(bands[1]) &&
           Overlap(Start(bands[0]), End(bands[0]), Start(bands[1]), End(bands[1])));
}

}  // namespace

bool ValidateSchedule(Dialog& mainWindow, const ScheduleBlock& gathered, int n) {
  Dialog& w = mainWindow;
  // With the box off the lists and steps are not examined, so unfinished entries do not block the
  // user.
  if (!w.IsChecked(IdScheduleEnabled)) return true;

  // Covers IdStartMonth and the three ids after it.
  if (AnyNoEntry(w, IdStartMonth, 4)) return Fail(w, PeriodEntryText);
  const SchedulePeriod& period = gathered.period;
  if (Start(period) > End(period)) return Fail(w, PeriodOrderText);

  for (int j = 0; j < ScheduleCount; ++j) {
    const SchedulePeriod& other = g_scheduleTable[j].period;
    // Entry n of the table is the held version of the schedule being edited, so it would clash
    // with its own new period.
    if (j == n || BothFF(other.startMonth, other.startDay)) continue;
    if (Overlap(Start(period), End(period), Start(other), End(other))) return Fail(w, PeriodOverlapText);
  }

  bool linked = false;
  for (int i = 0; i < StepsPerSchedule; ++i) {
    if (!StepEnabled(gathered.steps[i])) continue;
    // Each of these ids is the first of a column, and step i sits at column + i. A new list that
    // every enabled step must fill belongs here.
    for (int column : {IdStepHour, IdStepMinute, IdStepRing, IdStepGlobe, IdStepColour})
      if (NoEntry(w, column + i)) return Fail(w, StepEntryText);
    // The row number is compared with the level value itself, so the ring and globe lists must
    // keep their rows in step with the level values.
    if (w.SelectedRow(IdStepRing + i) == DimLinked || w.SelectedRow(IdStepGlobe + i) == DimLinked) linked = true;
  }

  // A disabled step's time is 0xFFFF, so an enabled step after a gap fails too.
  for (int i = 1; i < StepsPerSchedule; ++i) {
    if (!StepEnabled(gathered.steps[i])) continue;
    // Equal times fail, and times do not wrap past midnight: 22:00 followed by 01:00 is out of
    // order.
    if (Time(gathered.steps[i - 1]) >= Time(gathered.steps[i])) return Fail(w, StepOrderText);
  }

  // Left until the steps are in order, so the user hears about the steps first.
  if (linked && NoEntry(w, IdThreshold)) return Fail(w, LinkedThresholdText);
  return true;
}

bool ValidateExternalInputs(Dialog& mainWindow, const ExternalInputBlock& gathered) {
  Dialog& w = mainWindow;
  if (!BandsValid(w, gathered.contactBands, IdContactBandBox, IdContactBandList, ContactEntryText,
                  ContactOrderText))
    return false;
  if (!BandsApart(gathered.contactBands)) return Fail(w, ContactOverlapText);

  // Levels are required as soon as either contact band is on; with both off, the two lists may
  // stay empty.
  if (w.IsChecked(IdContactBandBox) || w.IsChecked(IdContactBandBox + 1)) {
    const int on = w.SelectedRow(IdContactOn);
    const int off = w.SelectedRow(IdContactOff);
    // A list without a selection fails even when the other has a level. A row of DimNoSetting is a
    // selection and is refused only when both lists show it.
    if (on < 0 || off < 0 || (on == DimNoSetting && off == DimNoSetting)) return Fail(w, ContactLevelText);
  }

  if (!BandsValid(w, gathered.dimmingBands, IdDimmingBandBox, IdDimmingBandList, DimmingEntryText,
                  DimmingOrderText))
    return false;
  if (!BandsApart(gathered.dimmingBands)) return Fail(w, DimmingOverlapText);

  // The threshold is needed here only for a dimming band; its use by linked steps is checked in
  // ValidateSchedule.
  if ((w.IsChecked(IdDimmingBandBox) || w.IsChecked(IdDimmingBandBox + 1)) && NoEntry(w, IdThreshold))
    return Fail(w, ThresholdText);
  return true;
}
