/*
 * Turns a settings image into one HTML document with inline SVG charts and styles. RenderReport
 * joins a head, an overview page, a page for each enabled schedule and a foot; the head, page and
 * foot functions can also be called one by one. The helpers keep no state: each takes stored bytes
 * or options and returns a piece of markup as a string. The schedule helpers turn BCD dates and
 * times into days of the year or minutes of the day, and the charts scale those to SVG units. Free
 * text from the options passes through EscapeHtml, which first has ShownText make it valid UTF-8.
 */
#include "tools/dimctl/files/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "settings/domain.h"
#include "settings/rules.h"

namespace dimctl {
namespace {

// The report speaks Japanese; its values are worded as dimctl show words them.
constexpr Lang Ja = Lang::Ja;

std::string Percent(int v) { return std::to_string(v) + "%"; }

std::string TimeWords(uint8_t hour, uint8_t minute) { return TimeText(hour, minute, Ja); }

// The slot a colour list shows for a stored slot: a one-colour luminaire's
// list holds colour 1 alone.
int ShownSlot(uint8_t slot, const Labels& labels) { return labels.model == ModelOneColour ? 0 : slot & 1; }

// A period, a step time or a band with an unset half (a short load leaves
// them) has no place on a chart; its words say what it holds.
bool PeriodSet(const SchedulePeriod& p) {
  return IsMonth(p.startMonth) && IsDay(p.startDay) && IsMonth(p.endMonth) && IsDay(p.endDay);
}
bool TimeSet(const ScheduleStep& s) { return IsHour(s.hour) && IsMinute(s.minute); }
bool BandSet(const TimeBand& b) {
  return IsHour(b.startHour) && IsMinute(b.startMinute) && IsHour(b.endHour) && IsMinute(b.endMinute);
}

// ---- page pieces ------------------------------------------------------------

constexpr const char* ScheduleColours[5] = {"#2f6fde", "#17a589", "#e67e22", "#8e44ad", "#c2185b"};
// What a globe colour looks like, for the colour strip of a day curve.
constexpr const char* LightColours[5] = {"#fdf6d8", "#ffb347", "#4a90e2", "#4caf50", "#b0b0b0"};
constexpr const char* SlotShades[2] = {"#e4e8ee", "#9aa5b4"};

// Takes the table's index, which counts from 0, while the record labels are asked for one higher:
// index 0 is looked up as record 1.
std::string ScheduleName(int n) { return RecordLabel(n + 1, Ja); }

// Coordinates are rounded to a tenth and a trailing ".0" is dropped to keep the markup short:
// 104.0 becomes "104", 238.5 stays as it is and 95.96 becomes "96".
std::string Fmt(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// The period's days, 0-365 of a leap year, since February offers the 29th.
constexpr int MonthStart[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

// Month and day arrive as BCD bytes and leave as a day counted from 0. Both are clamped, the day
// to its month's length, so the result stays in 0-365 whatever the bytes hold. 29 February gives
// 31 + 29 - 1 = 59, and a stored 31 February gives 59 as well.
int DayOfYear(uint8_t month, uint8_t day) {
  const int m = std::clamp(BcdToNumber(month), 1, 12);
  const int length = MonthStart[m] - MonthStart[m - 1];
  return MonthStart[m - 1] + std::clamp(BcdToNumber(day), 1, length) - 1;
}

struct DayRange {
  int first;  // 0-365
  int last;   // inclusive
};

// A period as day ranges; one whose start lies after its end (the rules
// refuse it) is drawn as the two ends of the year it would cover.
std::vector<DayRange> PeriodDays(const SchedulePeriod& p) {
  // No range at all for an unset period: without this the clamping in DayOfYear would invent
  // dates, and Overlaps would count days that nobody set.
  if (!PeriodSet(p)) return {};
  const int first = DayOfYear(p.startMonth, p.startDay);
  const int last = DayOfYear(p.endMonth, p.endDay);
  if (first <= last) return {{first, last}};
  // 1 December to 31 January is 335 to 30, so it comes out as 335-365 and 0-30.
  return {{first, 365}, {0, last}};
}

// Ask only after PeriodSet: on unset bytes the clamped days would still compare and give a
// meaningless answer.
bool PeriodWraps(const SchedulePeriod& p) {
  return DayOfYear(p.startMonth, p.startDay) > DayOfYear(p.endMonth, p.endDay);
}

// The reverse of DayOfYear, for 0-365 only: the closing 366 in MonthStart is what ends the search.
// Day 59 is past 31 but not 60, so the month is 2 and the day 59 - 31 + 1 = 29.
std::string DayText(int doy) {
  int m = 1;
  while (doy >= MonthStart[m]) ++m;
  return std::to_string(m) + "月" + std::to_string(doy - MonthStart[m - 1] + 1) + "日";
}

struct Overlap {
  DayRange days;
  std::vector<int> schedules;  // 0-4
};

// Runs of days on which two or more enabled schedules apply, with which.
std::vector<Overlap> Overlaps(const ScheduleTable& table) {
  // One bit mask per day, so that a single comparison tells whether two days have the same
  // schedules. Disabled schedules and unset periods leave no bits.
  unsigned covered[366] = {};  // bit n: schedule n applies
  for (int n = 0; n < ScheduleCount; ++n) {
    if (!Enabled(table[n])) continue;
    for (const DayRange& r : PeriodDays(table[n].period))
      for (int d = r.first; d <= r.last; ++d) covered[d] |= 1u << n;
  }
  std::vector<Overlap> runs;
  for (int d = 0; d < 366;) {
    const unsigned set = covered[d];
    // Clearing the lowest set bit leaves zero when the day has no schedule or just one. With
    // schedules 0 and 2 the mask is 5, and 5 & 4 is 4, so the day counts as an overlap.
    if ((set & (set - 1)) == 0) {
      ++d;
      continue;
    }
    // A run ends where the set of schedules changes, not only where the overlap stops: if a third
    // schedule joins two others, a new run starts that day. Runs aren't joined across New Year, so
    // an overlap from December into January comes out as two.
    int end = d;
    while (end + 1 < 366 && covered[end + 1] == set) ++end;
    Overlap o{{d, end}, {}};
    for (int n = 0; n < ScheduleCount; ++n)
      if (set & (1u << n)) o.schedules.push_back(n);
    runs.push_back(o);
    d = end + 1;
  }
  return runs;
}

// The result goes into the markup unescaped, both in a title element and in the overview's
// paragraph, so it has to stay free of markup characters.
std::string OverlapWords(const Overlap& o) {
  std::string names;
  for (int n : o.schedules) names += (names.empty() ? "" : "・") + ScheduleName(n);
  return names + "：" + DayText(o.days.first) + "～" + DayText(o.days.last);
}

// The year strip: a row per schedule, the months across, and the days on
// which periods overlap marked in red. highlight: the schedule of the page
// (the others paler), or -1. ids: before the pattern's id, unique on the page.
std::string YearStrip(const ScheduleTable& table, int highlight, const std::string& ids) {
  constexpr double x0 = 104, x1 = 748, rowH = 22, top = 22;
  // A day is about 1.76 units wide (644 / 366). x(day) is a day's left edge, so the right edge of
  // an inclusive last day is x(last + 1), and x(366) meets the strip's right end.
  const double perDay = (x1 - x0) / 366.0;
  const double height = top + 5 * rowH + 30;
  auto x = [&](int day) { return x0 + day * perDay; };
  std::string s = "<svg class=\"year-strip\" viewBox=\"0 0 760 " + Fmt(height) +
                  "\" role=\"img\" aria-label=\"適用期間の年間表示\" xmlns=\"http://www.w3.org/2000/svg\">";
  // Several strips share one HTML document, and url(#...) finds a pattern by its id in the whole
  // of it. The overview's strip (highlight -1) gets "hatch0" and the schedule pages get "hatch1"
  // onwards, each after the caller's prefix.
  const std::string hatch = EscapeHtml(ids) + "hatch" + std::to_string(highlight + 1);
  s += "<defs><pattern id=\"" + hatch +
       "\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"
       "<rect width=\"6\" height=\"6\" fill=\"#e03131\" fill-opacity=\"0.12\"/>"
       "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#e03131\" stroke-width=\"2.5\" stroke-opacity=\"0.55\"/>"
       "</pattern></defs>";
  // Months: alternate shading, names on top.
  for (int m = 0; m < 12; ++m) {
    // December's right edge comes from the thirteenth entry, 366.
    const double a = x(MonthStart[m]), b = x(MonthStart[m + 1]);
    if (m % 2 == 0)
      s += "<rect x=\"" + Fmt(a) + "\" y=\"" + Fmt(top - 4) + "\" width=\"" + Fmt(b - a) + "\" height=\"" +
           Fmt(5 * rowH + 8) + "\" fill=\"#f3f5f8\"/>";
    s += "<text class=\"month\" x=\"" + Fmt((a + b) / 2) + "\" y=\"14\" text-anchor=\"middle\">" +
         std::to_string(m + 1) + "月</text>";
    s += "<line x1=\"" + Fmt(a) + "\" y1=\"" + Fmt(top - 4) + "\" x2=\"" + Fmt(a) + "\" y2=\"" +
         Fmt(top + 5 * rowH + 4) + "\" stroke=\"#d5dae1\" stroke-width=\"0.8\"/>";
  }
  // The month loop draws left edges only, so the year's right edge needs a line of its own.
  s += "<line x1=\"" + Fmt(x1) + "\" y1=\"" + Fmt(top - 4) + "\" x2=\"" + Fmt(x1) + "\" y2=\"" +
       Fmt(top + 5 * rowH + 4) + "\" stroke=\"#d5dae1\" stroke-width=\"0.8\"/>";
  for (int n = 0; n < ScheduleCount; ++n) {
    const double y = top + n * rowH;
    const bool pale = highlight >= 0 && highlight != n;
    s += "<text class=\"row-name" + std::string(highlight == n ? " current" : "") + "\" x=\"" + Fmt(x0 - 8) +
         "\" y=\"" + Fmt(y + 15) + "\" text-anchor=\"end\">" + ScheduleName(n) + "</text>";
    if (!Enabled(table[n])) {
      s += "<text class=\"disabled\" x=\"" + Fmt(x0 + 6) + "\" y=\"" + Fmt(y + 15) + "\">無効</text>";
      continue;
    }
    // Must come before PeriodWraps and PeriodDays, which need a complete period. The row shows the
    // period's words where its bar would be.
    if (!PeriodSet(table[n].period)) {
      s += "<text class=\"disabled\" x=\"" + Fmt(x0 + 6) + "\" y=\"" + Fmt(y + 15) + "\">適用期間 " +
           PeriodText(table[n].period, Ja) + "</text>";
      continue;
    }
    const bool wraps = PeriodWraps(table[n].period);
    for (const DayRange& r : PeriodDays(table[n].period)) {
      // A period that wraps yields two bars with the same data-schedule number; the red dashed
      // outline marks both as halves of one period.
      s += "<rect class=\"period" + std::string(wraps ? " wraps" : "") + "\" data-schedule=\"" +
           std::to_string(n + 1) + "\" x=\"" + Fmt(x(r.first)) + "\" y=\"" + Fmt(y + 3) + "\" width=\"" +
           Fmt(x(r.last + 1) - x(r.first)) + "\" height=\"16\" rx=\"3\" fill=\"" + ScheduleColours[n] +
           "\" fill-opacity=\"" + (pale ? "0.3" : "0.9") + "\"" +
           (wraps ? " stroke=\"#e03131\" stroke-width=\"1.5\" stroke-dasharray=\"4 2\"" : "") + "/>";
    }
  }
  // Overlaps: hatched across all rows, and named under the strip.
  const double bottom = top + 5 * rowH;
  // Drawn after the bars because SVG paints in document order: the hatching has to lie over them.
  const std::vector<Overlap> overlaps = Overlaps(table);
  for (const Overlap& o : overlaps) {
    // A single day is only about 1.76 units wide, so the mark is widened to at least 2.
    const double a = x(o.days.first), w = std::max(x(o.days.last + 1) - a, 2.0);
    // data-first and data-last are days counted from 0 with the last one included, unlike
    // data-schedule above, which counts from 1.
    s += "<rect class=\"overlap\" data-first=\"" + std::to_string(o.days.first) + "\" data-last=\"" +
         std::to_string(o.days.last) + "\" x=\"" + Fmt(a) + "\" y=\"" + Fmt(top) + "\" width=\"" + Fmt(w) +
         "\" height=\"" + Fmt(5 * rowH) + "\" fill=\"url(#" + hatch + ")\" stroke=\"#e03131\" stroke-width=\"1\"><title>重複 " + OverlapWords(o) + "</title></rect>";
    s += "<rect x=\"" + Fmt(a) + "\" y=\"" + Fmt(bottom + 6) + "\" width=\"" + Fmt(w) +
         "\" height=\"6\" fill=\"#e03131\"/>";
  }
  // The row's name only with something in it: a red word alone reads as a fault.
  if (!overlaps.empty())
    s += "<text class=\"row-name overlap-name\" x=\"" + Fmt(x0 - 8) + "\" y=\"" + Fmt(bottom + 13) +
         "\" text-anchor=\"end\">重複</text>";
  s += "</svg>";
  return s;
}

// Where a level lies on the day curve: percent on the scale, 消灯 at 0 %,
// 調光入力連動 on a lane of its own above it.
constexpr double CurveX0 = 70, CurveX1 = 744, CurveTop = 44, CurveBottom = 224, LinkedY = 16;

double LevelY(uint8_t v) {
  // The linked value is a code and not a percentage, so it is sorted out before any scaling.
  if (v == DimLinked) return LinkedY;
  // Any other byte above 100 is drawn on the floor, which keeps the path inside the chart for an
  // unset level too. On the scale, 100 lies at 44, 50 at 134 and 0 at 224.
  const int percent = v <= 100 ? v : 0;
  return CurveBottom - (CurveBottom - CurveTop) * percent / 100.0;
}

// Minute 1440 is allowed and gives the right edge, so a stretch can end at midnight: 0 is 70, 720
// is 407 and 1440 is 744.
double MinuteX(int minute) { return CurveX0 + (CurveX1 - CurveX0) * minute / 1440.0; }

int StepMinute(const ScheduleStep& s) { return BcdToNumber(s.hour) * 60 + BcdToNumber(s.minute); }

// Points into the block it was made from, so the block must outlive the list. The index keeps the
// step's place in the table, since sorting by time may move it.
struct Step {
  int index;   // 0-9
  int minute;  // of the day
  const ScheduleStep* step;
};

// Enabled steps in clock order (the rules already want them so).
std::vector<Step> StepsByTime(const ScheduleBlock& block) {
  // Steps that are disabled or have an unset time are left out, so the list may be empty even for
  // an enabled schedule.
  std::vector<Step> steps;
  for (int i = 0; i < StepsPerSchedule; ++i)
    if (Enabled(block.steps[i]) && TimeSet(block.steps[i])) steps.push_back({i, StepMinute(block.steps[i]), &block.steps[i]});
  // Steps at the same minute keep their table order, so the later one in the table sets the level
  // from then on and the earlier one has a stretch of zero length.
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.minute < b.minute; });
  return steps;
}

// A step line: the level of the last step holds from midnight until the
// first step, since the day repeats.
std::string StepPath(const std::vector<Step>& steps, uint8_t ScheduleStep::*level) {
  // Needs at least one step, because it starts from the last one. With 50 % at 6:00 and 100 % at
  // 18:00 the path is "M70 44 H238.5 V134 H575.5 V44 H744": it enters the day at 100 %, falls to
  // 50 % at 6:00 and rises again at 18:00.
  std::string d = "M" + Fmt(CurveX0) + " " + Fmt(LevelY(steps.back().step->*level));
  for (const Step& s : steps)
    d += " H" + Fmt(MinuteX(s.minute)) + " V" + Fmt(LevelY(s.step->*level));
  d += " H" + Fmt(CurveX1);
  return d;
}

// Shared by the day curve and the band chart, so the same minute stands at the same x in both.
// Hours 0 to 24 each get a grid line, darker every six hours, and every third hour gets a label.
std::string HourAxis(double top, double bottom, double labelY, bool grid) {
  std::string s;
  for (int h = 0; h <= 24; ++h) {
    const double x = MinuteX(h * 60);
    if (grid)
      s += "<line x1=\"" + Fmt(x) + "\" y1=\"" + Fmt(top) + "\" x2=\"" + Fmt(x) + "\" y2=\"" + Fmt(bottom) +
           "\" stroke=\"" + (h % 6 == 0 ? "#c5ccd6" : "#e6e9ee") + "\" stroke-width=\"0.8\"/>";
    if (h % 3 == 0)
      s += "<text class=\"hour\" x=\"" + Fmt(x) + "\" y=\"" + Fmt(labelY) + "\" text-anchor=\"middle\">" +
           std::to_string(h) + ":00</text>";
  }
  return s;
}

// A stretch's levels in words on the curve: the ring's above its line, the
// globe's below its own (above it when the line lies on the floor), where the
// stretch is wide enough to hold them.
std::string ShortLevel(uint8_t v) {
  // The two named values are tested before the range check, so neither can be taken for an unset
  // byte or a percentage.
  if (v == DimOff) return "消灯";
  if (v == DimLinked) return "連動";
  if (v > 100) return UnsetText(Ja);
  return Percent(v);
}

std::string LevelLabels(const std::vector<Step>& steps, bool globe) {
  std::string s;
  // There is one stretch more than there are steps: number 0 runs from midnight to the first step
  // and holds the last step's levels. Steps at 6:00 and 18:00 give 0-360, 360-1080 and 1080-1440.
  // Like StepPath, this needs a list that isn't empty.
  for (size_t i = 0; i <= steps.size(); ++i) {
    const ScheduleStep& st = *(i == 0 ? steps.back() : steps[i - 1]).step;
    const int from = i == 0 ? 0 : steps[i - 1].minute;
    const int to = i < steps.size() ? steps[i].minute : 1440;
    const double x = MinuteX(from) + 3, w = MinuteX(to) - MinuteX(from);
    // 34 units are about 73 minutes; the words of a shorter stretch would run into the next one.
    // This also drops stretches of zero length.
    if (w < 34) continue;
    // A linked level's words go just under its lane.
    constexpr double linkedText = LinkedY + 20;
    const double ringY = st.ringLevel == DimLinked ? linkedText : LevelY(st.ringLevel) - 5;
    s += "<text class=\"level ring-level\" x=\"" + Fmt(x) + "\" y=\"" + Fmt(ringY) + "\">" + ShortLevel(st.ringLevel) +
         "</text>";
    if (!globe) continue;
    double globeY = LevelY(st.globeLevel) + 13;
    double globeX = x;
    if (st.globeLevel == DimLinked) globeY = linkedText;
    // At 8 % or less the label would sink below the chart's floor into the colour strip, so it
    // goes above the line instead. At 0 % it moves from 237 to 219.
    if (globeY > CurveBottom - 2) globeY = LevelY(st.globeLevel) - 5;
    // Where both labels would meet, the globe's moves along.
    if (std::abs(globeY - ringY) < 11) globeX += 34;
    // Two labels side by side need 70 units, about 150 minutes. In a narrower stretch the ring's
    // label stays and the globe's is dropped. They meet with the ring at 60 % and the globe at 70
    // %, for example: both would be written at y 111.
    if (globeX - x > 0 && w < 70) continue;
    s += "<text class=\"level globe-level\" x=\"" + Fmt(globeX) + "\" y=\"" + Fmt(globeY) + "\">" +
         ShortLevel(st.globeLevel) + "</text>";
  }
  return s;
}

std::string DayCurve(const ScheduleBlock& block, const ReportOptions& o) {
  const std::vector<Step> steps = StepsByTime(block);
  const bool globe = o.labels.model != ModelNoGlobe;
  constexpr double stripTop = CurveBottom + 12, stripH = 10;
  // The hour labels, the step markers and the picture's height all follow from this, so a model
  // without a globe gets a lower chart instead of an empty gap: 244 here rather than 262.
  const double axisY = stripTop + (globe ? stripH + 16 : 8);
  const double markerY = axisY + 18;
  std::string s = "<svg class=\"day-curve\" viewBox=\"0 0 760 " + Fmt(markerY + 44) +
                  "\" role=\"img\" aria-label=\"一日の調光値\" xmlns=\"http://www.w3.org/2000/svg\">";
  // The scale: 0-100 %, and the lane of the linked level.
  s += "<rect x=\"" + Fmt(CurveX0) + "\" y=\"" + Fmt(LinkedY - 9) + "\" width=\"" + Fmt(CurveX1 - CurveX0) +
       "\" height=\"18\" fill=\"#f3f5f8\"/>";
  s += "<text class=\"scale\" x=\"" + Fmt(CurveX0 - 6) + "\" y=\"" + Fmt(LinkedY + 4) +
       "\" text-anchor=\"end\">連動</text>";
  for (int p = 0; p <= 100; p += 20) {
    const double y = LevelY(static_cast<uint8_t>(p));
    s += "<line x1=\"" + Fmt(CurveX0) + "\" y1=\"" + Fmt(y) + "\" x2=\"" + Fmt(CurveX1) + "\" y2=\"" + Fmt(y) +
         "\" stroke=\"" + (p == 0 ? "#8a94a3" : "#e6e9ee") + "\" stroke-width=\"0.8\"/>";
    s += "<text class=\"scale\" x=\"" + Fmt(CurveX0 - 6) + "\" y=\"" + Fmt(y + 4) + "\" text-anchor=\"end\">" +
         (p == 0 ? std::string("0%・消灯") : Percent(p)) + "</text>";
  }
  // Below 20 % the luminaire dims at 20 %: a faint band shows where.
  s += "<rect x=\"" + Fmt(CurveX0) + "\" y=\"" + Fmt(LevelY(20)) + "\" width=\"" + Fmt(CurveX1 - CurveX0) +
       "\" height=\"" + Fmt(LevelY(0) - LevelY(20)) + "\" fill=\"#fff4e0\" fill-opacity=\"0.7\"/>";
  s += HourAxis(LinkedY - 9, CurveBottom, axisY, true);
  // The chart has to end here without steps: StepPath, LevelLabels and the colour strip below all
  // read the last step. The scale and the hours are already drawn and stay as the background.
  if (steps.empty()) {
    s += "<text class=\"empty\" x=\"" + Fmt((CurveX0 + CurveX1) / 2) + "\" y=\"" +
         Fmt((CurveTop + CurveBottom) / 2) + "\" text-anchor=\"middle\">有効なステップがありません</text></svg>";
    return s;
  }
  // Step times: a line through the chart, the step's number and time below.
  double lastX[2] = {-100, -100};
  for (const Step& st : steps) {
    const double x = MinuteX(st.minute);
    s += "<line class=\"step-time\" x1=\"" + Fmt(x) + "\" y1=\"" + Fmt(LinkedY - 9) + "\" x2=\"" + Fmt(x) +
         "\" y2=\"" + Fmt(markerY - 8) + "\" stroke=\"#5b6677\" stroke-width=\"1\" stroke-dasharray=\"3 3\"/>";
    // A label that would run into the one before goes on the second row.
    const int row = x - lastX[0] < 58 && x - lastX[1] >= 58 ? 1 : 0;
    // Each row remembers where its last label stood, starting far enough left that the first label
    // takes the upper row. 58 units are about 124 minutes. The second row is used only when the
    // first is too crowded and the second has room; if neither has, the label stays on the first.
    lastX[row] = x;
    const double y = markerY + (row ? 20 : 0);
    // The number shown is the step's place in the table, so it matches the STEP column of
    // StepTable even when the steps aren't stored in clock order. From x 720 on, the time is
    // written to the left of the circle so that it stays inside the picture.
    s += "<g class=\"step-marker\" data-step=\"" + std::to_string(st.index + 1) + "\"><circle cx=\"" + Fmt(x) +
         "\" cy=\"" + Fmt(y) + "\" r=\"7.5\" fill=\"#334155\"/><text class=\"step-no\" x=\"" + Fmt(x) + "\" y=\"" +
         Fmt(y + 3.5) + "\" text-anchor=\"middle\">" + std::to_string(st.index + 1) + "</text><text class=\"step-at\" x=\"" +
         (x + 40 < 760 ? Fmt(x + 10) + "\"" : Fmt(x - 10) + "\" text-anchor=\"end\"") + " y=\"" + Fmt(y + 4) + "\">" +
         TimeWords(st.step->hour, st.step->minute) + "</text></g>";
  }
  // The globe colour of each stretch of the day.
  if (globe) {
    s += "<text class=\"scale\" x=\"" + Fmt(CurveX0 - 6) + "\" y=\"" + Fmt(stripTop + 9) +
         "\" text-anchor=\"end\">光色</text>";
    for (size_t i = 0; i <= steps.size(); ++i) {
      const Step& st = i == 0 ? steps.back() : steps[i - 1];
      const int from = i == 0 ? 0 : st.minute;
      const int to = i < steps.size() ? steps[i].minute : 1440;
      // Nothing to draw when the first step is at 0:00 or two steps share a minute.
      if (to <= from) continue;
      const uint8_t slot = st.step->colourSlot;
      // ShownSlot brings any byte down to 0 or 1, the unset one too, so it can index the colours
      // and shades. Whether the slot is unset is therefore asked of the stored byte and not of
      // this value.
      const int shown = ShownSlot(slot, o.labels);
      const int colour = o.labels.colours[shown];
      // An unset slot is white. A known colour gets its own look, and a slot whose colour isn't
      // known gets a grey that only tells the two slots apart.
      const char* fill = slot == UnsetByte                          ? "#ffffff"
                         : colour >= 0 && colour <= ColourOther ? LightColours[colour]
                                                                : SlotShades[shown];
      const double a = MinuteX(from), w = MinuteX(to) - a;
      s += "<rect class=\"colour\" x=\"" + Fmt(a) + "\" y=\"" + Fmt(stripTop) + "\" width=\"" + Fmt(w) +
           "\" height=\"" + Fmt(stripH) + "\" fill=\"" + fill + "\" stroke=\"#8a94a3\" stroke-width=\"0.5\"><title>" +
           ColourText(slot, o.labels) + "</title></rect>";
      // 46 units are about 98 minutes. In a narrower stretch the colour's name is still found in
      // the rectangle's title.
      if (w > 46)
        s += "<text class=\"colour-name\" x=\"" + Fmt(a + w / 2) + "\" y=\"" + Fmt(stripTop + 8.5) +
             "\" text-anchor=\"middle\">" + ColourText(slot, o.labels) + "</text>";
    }
  }
  // The ring's solid line goes first and the globe's dashed one over it, so that both can be seen
  // where they run at the same level. The words come last, on top of both lines.
  s += "<path class=\"ring\" d=\"" + StepPath(steps, &ScheduleStep::ringLevel) +
       "\" fill=\"none\" stroke=\"#1f5fd1\" stroke-width=\"3\" stroke-linejoin=\"round\" stroke-opacity=\"0.85\"/>";
  if (globe)
    s += "<path class=\"globe\" d=\"" + StepPath(steps, &ScheduleStep::globeLevel) +
         "\" fill=\"none\" stroke=\"#e8590c\" stroke-width=\"2.5\" stroke-dasharray=\"7 4\" stroke-linejoin=\"round\"/>";
  s += LevelLabels(steps, globe);
  s += "</svg>";
  return s;
}

// The four bands on a day axis, with the levels and the threshold they use.
std::string BandChart(const ExternalInputBlock& in, const Labels& labels) {
  constexpr double laneH = 18;
  // Holds only pointers into the input block and to literals; the lanes live no longer than this
  // call.
  struct Lane {
    const TimeBand* band;
    const char* name;
    double y;
    const char* fill;
  };
  const Lane lanes[4] = {
      {&in.contactBands[0], "時間帯１", 30, "#2f6fde"},
      {&in.contactBands[1], "時間帯２", 52, "#2f6fde"},
      {&in.dimmingBands[0], "時間帯１", 112, "#17a589"},
      {&in.dimmingBands[1], "時間帯２", 134, "#17a589"},
  };
  std::string s = "<svg class=\"bands\" viewBox=\"0 0 760 190\" role=\"img\" aria-label=\"外部入力の時間帯\" "
                  "xmlns=\"http://www.w3.org/2000/svg\">";
  s += "<text class=\"group\" x=\"4\" y=\"18\">接点入力（優先度：高）</text>";
  s += "<text class=\"levels\" x=\"" + Fmt(CurveX1) + "\" y=\"18\" text-anchor=\"end\">ＯＮ時 調光値 " +
       LevelText(in.contactOnLevel, LevelList::Contact, labels) + "　／　ＯＦＦ時 調光値 " +
       LevelText(in.contactOffLevel, LevelList::Contact, labels) + "</text>";
  s += "<text class=\"group\" x=\"4\" y=\"100\">調光入力（優先度：中）</text>";
  s += "<text class=\"levels\" x=\"" + Fmt(CurveX1) + "\" y=\"100\" text-anchor=\"end\">調光入力変化量 閾値 " +
       ThresholdText(in.changeThreshold, Ja) + "</text>";
  s += HourAxis(24, 158, 176, true);
  for (const Lane& lane : lanes) {
    s += "<text class=\"lane\" x=\"" + Fmt(CurveX0 - 6) + "\" y=\"" + Fmt(lane.y + 13) + "\" text-anchor=\"end\">" +
         lane.name + "</text>";
    s += "<rect x=\"" + Fmt(CurveX0) + "\" y=\"" + Fmt(lane.y) + "\" width=\"" + Fmt(CurveX1 - CurveX0) +
         "\" height=\"" + Fmt(laneH) + "\" fill=\"#f3f5f8\" fill-opacity=\"0.6\"/>";
    const TimeBand& b = *lane.band;
    // Disabled comes first, then unset: only a band past both checks has bytes that can be turned
    // into minutes.
    if (!Enabled(b)) {
      s += "<text class=\"disabled\" x=\"" + Fmt(CurveX0 + 6) + "\" y=\"" + Fmt(lane.y + 13) + "\">無効</text>";
      continue;
    }
    if (!BandSet(b)) {
      s += "<text class=\"disabled\" x=\"" + Fmt(CurveX0 + 6) + "\" y=\"" + Fmt(lane.y + 13) + "\">" +
           BandText(b, Ja) + "</text>";
      continue;
    }
    const int from = BcdToNumber(b.startHour) * 60 + BcdToNumber(b.startMinute);
    // 8:00 to 17:59 becomes 480 to 1080, and an end at 23:59 becomes 1440, the right edge.
    const int to = BcdToNumber(b.endHour) * 60 + BcdToNumber(b.endMinute) + 1;  // the end minute is in the band
    const std::string words = TimeWords(b.startHour, b.startMinute) + "～" + TimeWords(b.endHour, b.endMinute);
    // Equal counts as wrapping because the end has been moved on by a minute: 8:00 to 7:59 gives
    // 480 and 480, which is the whole day and not an empty band. 22:00 to 5:59 gives 1320 and 360,
    // drawn as 1320-1440 and 0-360. A band that starts and ends on the same minute doesn't wrap
    // and is one minute long.
    const bool wraps = from >= to;
    std::vector<std::pair<int, int>> parts;
    if (!wraps)
      parts.push_back({from, to});
    else
      parts = {{from, 1440}, {0, to}};
    for (const auto& [a, z] : parts) {
      // A minute is less than half a unit wide, so a very short band is widened to 2 units to stay
      // visible.
      const double xa = MinuteX(a), w = std::max(MinuteX(z) - xa, 2.0);
      s += "<rect class=\"band" + std::string(wraps ? " wraps" : "") + "\" x=\"" + Fmt(xa) + "\" y=\"" +
           Fmt(lane.y) + "\" width=\"" + Fmt(w) + "\" height=\"" + Fmt(laneH) + "\" rx=\"3\" fill=\"" + lane.fill +
           "\" fill-opacity=\"0.85\"" + (wraps ? " stroke=\"#e03131\" stroke-dasharray=\"4 2\"" : "") + "><title>" +
           words + "</title></rect>";
    }
    // The times go on the widest part, or beside it where there is room.
    const auto& widest = parts.size() > 1 && parts[1].second - parts[1].first > parts[0].second - parts[0].first
                             ? parts[1] : parts[0];
    // For 22:00 to 5:59 the words go on the morning part, 360 minutes against 120; with equal
    // parts the first is taken.
    const double xa = MinuteX(widest.first), w = MinuteX(widest.second) - xa;
    // Words of this size need about 84 units, some three hours. On a shorter part they stand to
    // its right, or to its left when less than 90 units remain before the chart's right edge.
    if (w > 84)
      s += "<text class=\"band-time\" x=\"" + Fmt(xa + w / 2) + "\" y=\"" + Fmt(lane.y + 13) +
           "\" text-anchor=\"middle\">" + words + "</text>";
    else
      s += "<text class=\"band-time outside\" x=\"" + (xa + w + 90 < CurveX1 ? Fmt(xa + w + 4) + "\"" : Fmt(xa - 4) + "\" text-anchor=\"end\"") +
           " y=\"" + Fmt(lane.y + 13) + "\">" + words + "</text>";
  }
  s += "</svg>";
  return s;
}

std::string RuleNotice(RuleId id) {
  if (id == RuleId::None) return "";
  // The text is cut at its line breaks before it is escaped, for two reasons: EscapeHtml would
  // turn the carriage return into a replacement character, and it would escape a br tag that was
  // already in place. "A\r\nB" becomes "A<br>B". At the last line find returns npos and substr
  // takes the rest.
  std::string text = RuleOf(id).text, lines;
  for (size_t from = 0; from != std::string::npos;) {
    const size_t end = text.find("\r\n", from);
    lines += (from ? "<br>" : "") + EscapeHtml(text.substr(from, end - from));
    from = end == std::string::npos ? end : end + 2;
  }
  return "<p class=\"notice\"><b>設定の確認：</b>" + lines + "</p>";
}

// The rule's message up to its first line break, for a table cell.
std::string FirstLine(RuleId id) {
  // Cut before escaping, as in RuleNotice. A message without a line break is used whole. The
  // caller deals with RuleId::None itself.
  const std::string text = RuleOf(id).text;
  return EscapeHtml(text.substr(0, text.find("\r\n")));
}

// Counts enabled steps even if their time is unset. DayCurve leaves those out, so this number can
// be higher than that of the markers on the chart.
int StepCount(const ScheduleBlock& b) {
  int count = 0;
  for (const ScheduleStep& s : b.steps) count += Enabled(s);
  return count;
}

std::string StepTable(const ScheduleBlock& block, const ReportOptions& o) {
  std::string s =
      "<table class=\"values steps\"><thead><tr><th>STEP</th><th>設定時刻</th><th>リング部調光値</th>"
      "<th>グローブ部調光値</th><th>グローブ部光色</th></tr></thead><tbody>";
  // Goes by table order, not by the clock, and lists disabled steps as well, so a row's number is
  // the step's place in the device's table.
  for (int i = 0; i < StepsPerSchedule; ++i) {
    const ScheduleStep& st = block.steps[i];
    if (!Enabled(st)) {
      s += "<tr class=\"off\"><td>" + std::to_string(i + 1) +
           "</td><td colspan=\"4\">無効</td></tr>";
      continue;
    }
    s += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + TimeWords(st.hour, st.minute) + "</td><td>" +
         LevelText(st.ringLevel, LevelList::Ring, o.labels) + "</td><td>" +
         LevelText(st.globeLevel, LevelList::Globe, o.labels) + "</td><td>" + ColourText(st.colourSlot, o.labels) +
         "</td></tr>";
  }
  return s + "</tbody></table>";
}

std::string InputTable(const ExternalInputBlock& in, const Labels& labels) {
  // The two inputs side by side, as the window's panel has them one above the other.
  auto cells = [](const char* item, const std::string& value) {
    // The value is put in as it is, so it must already be fit for HTML.
    return "<td class=\"item\">" + std::string(item) + "</td><td>" + value + "</td>";
  };
  std::string s = "<table class=\"values inputs\"><thead><tr><th colspan=\"2\">接点入力（優先度：高）</th>"
                  "<th colspan=\"2\">調光入力（優先度：中）</th></tr></thead><tbody>";
  s += "<tr>" + cells("時間帯１", BandText(in.contactBands[0], Ja)) + cells("時間帯１", BandText(in.dimmingBands[0], Ja)) + "</tr>";
  s += "<tr>" + cells("時間帯２", BandText(in.contactBands[1], Ja)) + cells("時間帯２", BandText(in.dimmingBands[1], Ja)) + "</tr>";
  s += "<tr>" + cells("ＯＮ時 調光値", LevelText(in.contactOnLevel, LevelList::Contact, labels)) +
       cells("調光入力変化量 閾値", ThresholdText(in.changeThreshold, Ja)) + "</tr>";
  // The contact input has one setting more than the dimming input; two empty cells keep the row at
  // four columns.
  s += "<tr>" + cells("ＯＦＦ時 調光値", LevelText(in.contactOffLevel, LevelList::Contact, labels)) +
       "<td class=\"item\"></td><td></td></tr>";
  return s + "</tbody></table>";
}

std::string Legend(const ReportOptions& o) {
  std::string s = "<div class=\"legend\"><span><i class=\"key ring\"></i>リング部調光値</span>";
  if (o.labels.model != ModelNoGlobe) s += "<span><i class=\"key globe\"></i>グローブ部調光値</span>";
  s += "<span><i class=\"key dim20\"></i>1～19%は20%で点灯</span>"
       "<span>0:00から最初のステップまでは、最後のステップの値が続きます</span></div>";
  return s;
}

std::string ModelWords(const ReportOptions& o) {
  const int model = o.labels.model;
  // The range check guards the index into ModelTable. Any other model number means that none was
  // given, and then both colour slots are looked at.
  std::string s = model >= 0 && model <= 2 ? ModelTable[model].listRow : "指定なし（値は記録のまま）";
  const int slots = model >= 0 && model <= 2 ? ModelTable[model].colourEntries : 2;
  for (int slot = 0; slot < slots; ++slot) {
    const int c = o.labels.colours[slot];
    // A negative colour means that it isn't known, and nothing is written for it; the note below
    // then says that colours appear as slots.
    if (c >= 0 && c <= ColourOther) s += std::string("　光色") + (slot == 0 ? "１" : "２") + "：" + ColourName(c, Ja);
  }
  if (model != ModelNoGlobe && o.labels.colours[0] < 0) s += "　光色はスロット（光色１・光色２）で表示";
  return s;
}

// Where the settings came from: the file, or the port and the device's version.
std::string SourceMeta(const ReportOptions& o) {
  // File and port are independent: with both set both are listed, and with neither the result is
  // empty. The device's version appears only along with a port.
  std::string s;
  if (!o.fileName.empty()) s += "<dt>設定ファイル</dt><dd class=\"file\">" + EscapeHtml(o.fileName) + "</dd>";
  if (!o.port.empty())
    s += "<dt>読み出し元</dt><dd class=\"port\">" + EscapeHtml(o.port) +
         "（制御装置から読み出し）</dd><dt>制御装置バージョン</dt><dd class=\"device-version\">" +
         EscapeHtml(o.deviceVersion) + "</dd>";
  return s;
}

// On paper a page keeps half a millimetre clear at its right: Chromium lays
// out a printed page up to a pixel wider than the area it prints, so the
// right border of a table as wide as the page would be cut off.
constexpr const char* Style = R"CSS(
*{box-sizing:border-box}
html{-webkit-print-color-adjust:exact;print-color-adjust:exact}
body{margin:0;background:#e8ebf0;color:#1f2733;
 font-family:"IPAPGothic","IPAGothic","Noto Sans CJK JP","Hiragino Sans","Yu Gothic","Meiryo",sans-serif;font-size:10.5pt;line-height:1.45}
.page{width:210mm;min-height:297mm;margin:8mm auto;padding:13mm 14mm;background:#fff;box-shadow:0 2px 10px rgba(0,0,0,.18)}
header{border-bottom:3px solid #1f5fd1;padding-bottom:3mm;margin-bottom:5mm}
h1{font-size:19pt;margin:0 0 2mm;letter-spacing:.04em;overflow-wrap:anywhere}
h1.long{font-size:13pt}
h2{font-size:13.5pt;margin:6mm 0 2.5mm;padding-left:3mm;border-left:5px solid #1f5fd1}
h2 .sub{font-size:10pt;font-weight:normal;color:#5b6677;margin-left:3mm}
.schedule h2{margin-top:0}
dl.meta{display:grid;grid-template-columns:auto 1fr;gap:.6mm 4mm;margin:0;font-size:9.5pt}
dl.meta dt{color:#5b6677}dl.meta dd{margin:0;word-break:break-all}
svg{display:block;width:100%;height:auto;font-family:inherit}
svg text{font-size:11px;fill:#334155}
svg .month,svg .hour,svg .scale{fill:#5b6677;font-size:10px}
svg .row-name{font-size:11px}svg .row-name.current{font-weight:bold;fill:#1f2733}
svg .overlap-name{fill:#e03131;font-weight:bold}
svg .disabled,svg .empty{fill:#9aa5b4}
svg .group{font-weight:bold;font-size:12px;fill:#1f2733}
svg .levels{font-size:11.5px;fill:#1f2733}
svg .step-no{fill:#fff;font-size:9.5px;font-weight:bold}
svg .step-at{font-size:10px;fill:#1f2733}
svg .band-time{fill:#fff;font-weight:bold}svg .band-time.outside{fill:#1f2733;font-weight:normal}
svg .colour-name{font-size:8.5px;fill:#1f2733}
svg .level{font-size:9.5px;font-weight:bold;paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round}
svg .ring-level{fill:#1f5fd1}svg .globe-level{fill:#c2410c}
table{border-collapse:collapse;width:100%;font-size:9.5pt;margin:2mm 0}
th,td{border:1px solid #d5dae1;padding:1.2mm 2.5mm;text-align:left}
thead th{background:#eef2f8;font-weight:bold}
table.steps td:first-child{text-align:center;width:12mm}
table.inputs td.item{background:#f6f8fb;color:#5b6677;white-space:nowrap;width:1%}
table.summary td:not(:last-child),table.summary th{white-space:nowrap}
tr.off td{color:#9aa5b4}
.state-on{color:#17a589;font-weight:bold}.state-off{color:#9aa5b4}
.swatch{display:inline-block;width:3mm;height:3mm;border-radius:1mm;margin-right:1.5mm;vertical-align:-.3mm}
h1 .mark{display:inline-block;margin-left:4mm;padding:.4mm 3mm;border-radius:1mm;background:#e03131;color:#fff;font-size:11pt;font-weight:bold;letter-spacing:0;vertical-align:.25em}
.notice{margin:2mm 0;padding:2mm 3mm;border-left:4px solid #e03131;background:#fff1f1;font-size:9.5pt}
.overlaps{margin:1mm 0 0;color:#c92a2a;font-size:9pt}
.running{margin:0 0 2mm;font-size:8.5pt;color:#5b6677;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.legend{display:flex;flex-wrap:wrap;gap:1mm 6mm;font-size:9pt;color:#5b6677;margin:1mm 0 2mm}
.key{display:inline-block;width:8mm;height:0;vertical-align:middle;margin-right:1.5mm}
.key.ring{border-top:3px solid #1f5fd1}.key.globe{border-top:2.5px dashed #e8590c}
.key.dim20{height:3mm;background:#fff4e0;border:1px solid #f2d9a8}
.period{font-size:11pt;margin:0 0 2mm}
.overview{display:flex;flex-direction:column}
div.sign{margin-top:auto;padding-top:2mm;break-inside:avoid}
table.sign{width:auto;margin:0 0 0 auto;font-size:8.5pt}
table.sign th{width:20mm;padding:.3mm;text-align:center;font-weight:normal}
table.sign td.stamp{height:15mm}
@page{size:A4;margin:12mm}
@media print{
 body{background:#fff}
 .page{width:auto;min-height:0;margin:0;padding:0 .5mm 0 0;box-shadow:none}
 .overview{min-height:270mm}
 .page + .page{break-before:page}
 .schedule,table,svg,.keep{break-inside:avoid}
 h2{break-after:avoid}
}
)CSS";

}  // namespace

// Stamp boxes at the foot of the overview, highest first as Japanese forms
// have them, so the printed report can be signed off when it is handed over.
std::string SignatureBoxes() {
  std::string s = "<div class=\"sign\"><table class=\"sign\"><tr>";
  for (const char* role : {"承認", "確認", "作成"}) s += std::string("<th>") + role + "</th>";
  s += "</tr><tr>";
  // One empty box under each heading above, so the count has to follow the list of roles.
  for (int i = 0; i < 3; ++i) s += "<td class=\"stamp\"></td>";
  return s + "</tr></table></div>";
}

// Makes any byte string valid UTF-8 for a page. A byte that doesn't start a well-formed sequence
// becomes one U+FFFD and reading resumes at the very next byte, so good text after a bad byte is
// kept: C3 followed by "B" gives U+FFFD and then "B".
std::string ShownText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      // Of the control characters below 0x20 only tab and line feed are kept; a carriage return is
      // replaced too.
      if (c < 0x20 && c != '\t' && c != '\n') out += "\xEF\xBF\xBD";
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence is copied; anything else becomes U+FFFD.
    int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // The choice above gives 3 for every lead byte from 0xE0 on that isn't a four-byte one, which
    // lets in 0xF5 to 0xFF; no UTF-8 sequence starts with those.
    if (c >= 0xF5) length = 0;
    // The length is checked against the end first, so a sequence cut off at the end of the text is
    // refused before its missing bytes are read.
    bool ok = length > 0 && i + length <= n;
    for (int k = 1; ok && k < length; ++k) ok = (p[i + k] & 0xC0) == 0x80;
    if (ok && length == 3) {
      // The last six bits are left out, as the limits all fall on multiples of 64. E0 9F gives
      // 0x7C0, a longer form than needed, and ED A0 gives 0xD800, a surrogate; both are refused.
      const unsigned cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6);
      ok = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (ok && length == 4) {
      // The first two bytes are enough here as well: F0 8F gives 0xF000, below the four-byte
      // range, and F4 90 gives 0x110000, beyond the last code point.
      const unsigned cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12);
      ok = cp >= 0x10000 && cp <= 0x10FFFF;
    }
    if (ok) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte can't split a character: in UTF-8 the bytes of a longer sequence are all
  // 0x80 or above, so none equals the characters replaced here. Both kinds of quote are replaced,
  // so the result also fits inside an attribute.
  for (char c : ShownText(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// moreStyle follows the built-in styles so that its rules win where both are equally specific. It
// is inserted unescaped and must not be null; an empty string adds nothing.
std::string ReportHead(const std::string& title, const char* moreStyle) {
  return "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + EscapeHtml(title) + "</title><style>" + Style + moreStyle + "</style></head><body>\n";
}

std::string ReportFoot() { return "</body></html>\n"; }

namespace {
std::string ReportTitle(const ReportOptions& o) { return o.title.empty() ? "調光コントローラ 設定レポート" : o.title; }
}  // namespace

std::string ReportOverview(const SettingsImage& image, const ReportOptions& o) {
  const std::string title = EscapeHtml(ReportTitle(o));
  const ScheduleTable& table = image.schedules;
  const ExternalInputBlock& in = image.inputs;
  std::string meta;
  for (const auto& [name, value] : o.meta) meta += "<dt>" + EscapeHtml(name) + "</dt><dd>" + EscapeHtml(value) + "</dd>";

  // Page 1: what the file holds at a glance.
  // A long title takes a smaller type, so the overview keeps to its page.
  const bool longTitle = o.title.size() > 90;
  // An id only on a page of many, for the links of its table.
  const std::string id = o.idPrefix.empty() ? "" : " id=\"" + EscapeHtml(o.idPrefix) + "overview\"";
  std::string page = "<section class=\"page overview\"" + id + "><header><h1" +
                     (longTitle ? " class=\"long\"" : "") + ">" + title +
                     (o.mark.empty() ? "" : "<span class=\"mark\">" + EscapeHtml(o.mark) + "</span>") +
                     "</h1><dl class=\"meta\">" +
                     SourceMeta(o) + meta +
                     (o.date.empty() ? "" : "<dt>作成日</dt><dd class=\"date\">" + EscapeHtml(o.date) + "</dd>") +
                     "<dt>機種</dt><dd>" + ModelWords(o) + "</dd></dl></header>\n";

  page += "<h2>スケジュール設定（優先度：低）<span class=\"sub\">適用期間</span></h2>" + YearStrip(table, -1, o.idPrefix);
  // The same runs that YearStrip hatches, worked out again for the words below it, so the picture
  // and the paragraph agree.
  const std::vector<Overlap> overlaps = Overlaps(table);
  if (!overlaps.empty()) {
    page += "<p class=\"overlaps\"><b>期間の重複</b>";
    for (size_t i = 0; i < overlaps.size(); ++i) page += (i ? "　／　" : "　") + OverlapWords(overlaps[i]);
    page += "</p>";
  }
  page += "<table class=\"values summary\"><thead><tr><th>スケジュール</th><th>状態</th><th>適用期間</th>"
          "<th>ステップ数</th><th>設定の確認</th></tr></thead><tbody>";
  for (int n = 0; n < ScheduleCount; ++n) {
    const ScheduleBlock& b = table[n];
    page += "<tr><td><i class=\"swatch\" style=\"background:" + std::string(ScheduleColours[n]) + "\"></i>" +
            ScheduleName(n) + "</td>";
    // A disabled schedule gets dashes and isn't put to the rules, so leftovers in its record raise
    // no message.
    if (!Enabled(b)) {
      page += "<td class=\"state-off\">無効</td><td>－</td><td>－</td><td>－</td></tr>";
      continue;
    }
    // The check is handed the whole table and the threshold from the external inputs besides the
    // schedule itself, so the row has to be made anew when any of those change, not only when this
    // schedule does.
    const RuleId rule = CheckSchedule(b, n, table, in.changeThreshold);
    page += "<td class=\"state-on\">有効</td><td>" + PeriodText(b.period, Ja) + "</td><td>" +
            std::to_string(StepCount(b)) + "</td><td>" +
            (rule == RuleId::None ? std::string("問題なし") : "<span class=\"state-warn\">" + FirstLine(rule) + "</span>") +
            "</td></tr>";
  }
  page += "</tbody></table>\n";

  // Kept whole: where a long title and many overlaps leave too little room,
  // the external inputs move to a page of their own rather than split.
  page += "<div class=\"keep\"><h2>外部入力設定</h2>" + BandChart(in, o.labels) + RuleNotice(CheckExternalInputs(in)) +
          InputTable(in, o.labels) + "</div>" + (o.signatures ? SignatureBoxes() : "") + "</section>\n";
  return page;
}

std::string RunningLine(const ReportOptions& o) {
  // The schedule pages' running line names the source, a file or a port.
  const std::string source = !o.running.empty() ? o.running : o.fileName.empty() ? o.port : o.fileName;
  std::string line = EscapeHtml(ReportTitle(o));
  for (const std::string* part : {&source, &o.date})
    if (!part->empty()) line += "　" + EscapeHtml(*part);
  return "<p class=\"running\">" + line + "</p>";
}

std::string ReportSchedulePages(const SettingsImage& image, const ReportOptions& o) {
  const ScheduleTable& table = image.schedules;
  const ExternalInputBlock& in = image.inputs;
  std::string page;
  for (int n = 0; n < ScheduleCount; ++n) {
    const ScheduleBlock& b = table[n];
    // Disabled schedules get no page, so the ids can have gaps: with only 1 and 3 enabled there
    // are "schedule1" and "schedule3", each after the prefix. With none enabled the result is an
    // empty string.
    if (!Enabled(b)) continue;
    page += "<section class=\"page schedule\" id=\"" + EscapeHtml(o.idPrefix) + "schedule" + std::to_string(n + 1) +
            "\">" + RunningLine(o) + "<h2>" + ScheduleName(n) + "</h2>";
    page += "<p class=\"period\">適用期間　<b>" + PeriodText(b.period, Ja) + "</b></p>";
    // Passing n paints the other schedules paler and also gives this strip a pattern id different
    // from those on the other pages.
    page += YearStrip(table, n, o.idPrefix);
    page += RuleNotice(CheckSchedule(b, n, table, in.changeThreshold));
    page += "<h2>一日の調光値<span class=\"sub\">ステップ数 " + std::to_string(StepCount(b)) + "</span></h2>";
    page += Legend(o) + DayCurve(b, o);
    page += StepTable(b, o);
    page += "</section>\n";
  }
  return page;
}

std::string RenderReport(const SettingsImage& image, const ReportOptions& o) {
  // The order is fixed, because the head opens the body and the foot closes it. To put several
  // images into one document, call the head and the foot once with the page functions between
  // them, and give each image its own idPrefix, or the ids would repeat.
  return ReportHead(ReportTitle(o)) + ReportOverview(image, o) + ReportSchedulePages(image, o) + ReportFoot();
}

}  // namespace dimctl
