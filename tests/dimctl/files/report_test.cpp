/*
 * Checks the HTML report that RenderReport builds from a SettingsImage and ReportOptions. Pages
 * are rendered to one string and then searched for exact markup, counted for repeats, or cut down
 * by helpers such as RingPath, OverlapRuns and Overview. The shared fixture has schedules 1, 2 and
 * 4 enabled, and many expected counts follow from that: one for the overview plus one for each
 * schedule page. Tests that need other shapes start from Blank or AcceptedBase and fill in a few
 * records. Since the markup is matched literally, a change to a class name, an attribute order or
 * a coordinate shows up here.
 */
#include "tools/dimctl/files/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "dimctl/report_fixture.h"
#include "settings/accepted_records.h"
#include "settings/temp_dir.h"

namespace dimctl {
namespace {

// Counts matches that do not overlap, as each search resumes behind the last match: "aa" is found
// twice in "aaaa". The text looked for must not be empty, or the position would never move on.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Options for a report made from a file, with a model that has two colours. Slot 0 then reads 昼白色
// and slot 1 電球色; the port and the device version are left as they are by default.
ReportOptions TwoColours() {
  ReportOptions o;
  o.fileName = "site.SDT";
  o.date = "2026-12-22";
  o.labels.model = ModelTwoColours;
  o.labels.colours[0] = ColourDaylight;
  o.labels.colours[1] = ColourBulb;
  return o;
}

SettingsImage Blank() {
  SettingsImage image;
  // Marks the whole image unset, which gives five schedules that are off and no bands; tests then
  // enable just what they need.
  SetUnset(image);
  return image;
}

// The first case also shows that nothing is escaped twice: < becomes &lt; and not &amp;lt;. EF BF
// BD is U+FFFD in UTF-8, and one stands for each bad byte, so a sequence cut after two bytes gives
// two.
TEST(ReportEscape, OutsideTextCannotBecomeMarkup) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"A&B <b>\"x\" 'y'", "A&amp;B &lt;b&gt;&quot;x&quot; &#39;y&#39;"},
      {"現場Ａ棟", "現場Ａ棟"},
      {"\x1b[31m", "\xEF\xBF\xBD[31m"},                  // a control byte
      {"\xff\xfe name", "\xEF\xBF\xBD\xEF\xBF\xBD name"},  // no UTF-8
      {"\xe6\x97", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // cut sequence
      {"\xc0\xbc", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong "<"
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xf0\x9f\x92\xa1", "\xf0\x9f\x92\xa1"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeHtml(c.in), c.out) << c.in;
}

// Each byte of a sequence that is no UTF-8 becomes U+FFFD: an overlong form
// (which a lax decoder reads as "<"), a surrogate, beyond U+10FFFF. The
// smallest and largest of each length pass as they are.
TEST(ReportEscape, OnlyShortestFormUtf8Passes) {
  struct Case {
    const char* in;
    bool valid;
  } cases[] = {
      {"\xc0\xbc", false},         {"\xc1\xbf", false},         {"\xc2\x80", true},          {"\xdf\xbf", true},
      {"\xe0\x80\xbc", false},     {"\xe0\x9f\xbf", false},     {"\xe0\xa0\x80", true},      {"\xed\x9f\xbf", true},
      {"\xed\xa0\x80", false},     {"\xed\xbf\xbf", false},     {"\xee\x80\x80", true},      {"\xef\xbf\xbf", true},
      {"\xf0\x80\x80\xbc", false}, {"\xf0\x8f\xbf\xbf", false}, {"\xf0\x90\x80\x80", true}, {"\xf4\x8f\xbf\xbf", true},
      {"\xf4\x90\x80\x80", false}, {"\xf5\x80\x80\x80", false}, {"\xf8\x88\x80\x80\x80", false},
  };
  for (const Case& c : cases) {
    // The letters on both sides show that a bad sequence does not swallow its neighbours; a
    // decoder that trusted the lead byte's length could take the b with it.
    const std::string in = std::string("a") + c.in + "b";
    std::string out = "a";
    // Adds one U+FFFD for each byte between a and b. For C0 BC the string is four bytes long, so k
    // takes 1 and 2 and two are added.
    for (size_t k = 1; k + 1 < in.size(); ++k) out += "\xEF\xBF\xBD";
    out += "b";
    EXPECT_EQ(EscapeHtml(in), c.valid ? in : out) << c.in;
  }
}

TEST(ReportPage, HostileTitleAndFileNameAreEscapedEverywhere) {
  ReportOptions o = TwoColours();
  // Tries to close the title element early and start a script, so a title written without escaping
  // would break out of the head.
  o.title = "</title><script>alert('t')</script>";
  o.fileName = "<img src=x onerror=alert(1)>&\".SDT";
  const std::string page = RenderReport(ReportFixture(), o);
  // The report has no script of its own, so a single match anywhere would have come from the
  // title.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // The style element right after the closing tag shows that the title ended where the report
  // ended it.
  EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;alert(&#39;t&#39;)&lt;/script&gt;</title><style>"),
            std::string::npos);
  // The title heads the page and each schedule page; the file name too.
  EXPECT_EQ(Count(page, "&lt;/title&gt;&lt;script&gt;alert(&#39;t&#39;)&lt;/script&gt;"), 2 + ReportFixtureEnabled);
  // One less than for the title, because the file name is not in the title element: once on the
  // overview and once on each of the three schedule pages, four in all.
  EXPECT_EQ(Count(page, "&lt;img src=x onerror=alert(1)&gt;&amp;&quot;.SDT"), 1 + ReportFixtureEnabled);
}

TEST(ReportPage, SelfContainedUtf8) {
  const std::string page = RenderReport(ReportFixture(), TwoColours());
  // rfind with position 0 can match at the start alone, so this asks whether the page begins with
  // the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("@page{size:A4"), std::string::npos);
  // Nothing to fetch: no links, sources or outside URLs (the SVG namespace aside).
  EXPECT_FALSE(std::regex_search(page, std::regex(R"((src|href)\s*=)")));
  // A url( followed by # points inside the page itself and is allowed; anything else would have to
  // be fetched.
  EXPECT_FALSE(std::regex_search(page, std::regex(R"(url\([^#])")));
  // The lookahead excuses the SVG namespace up to its closing quote, so a longer address that
  // merely starts the same way is still caught.
  EXPECT_FALSE(std::regex_search(page, std::regex(R"(https?://(?!www\.w3\.org/2000/svg"))")));
  EXPECT_EQ(page.find("@import"), std::string::npos);
  // The fixture's own text is valid UTF-8, so a replacement character here would mean that the
  // report cut or damaged it.
  EXPECT_EQ(page.find("\xEF\xBF\xBD"), std::string::npos);  // no byte that had to be replaced
}

TEST(ReportPage, ChartsForEachEnabledSchedule) {
  const std::string page = RenderReport(ReportFixture(), TwoColours());
  // One strip on the overview and one on each schedule page. The day curves below have no copy on
  // the overview, hence no 1 + there.
  EXPECT_EQ(Count(page, "<svg class=\"year-strip\""), 1 + ReportFixtureEnabled);
  EXPECT_EQ(Count(page, "<svg class=\"day-curve\""), ReportFixtureEnabled);
  EXPECT_EQ(Count(page, "<path class=\"ring\""), ReportFixtureEnabled);
  EXPECT_EQ(Count(page, "<path class=\"globe\""), ReportFixtureEnabled);
  EXPECT_EQ(Count(page, "<svg class=\"bands\""), 1);
  EXPECT_EQ(Count(page, "<section class=\"page schedule\""), ReportFixtureEnabled);
  for (const char* id : {"id=\"schedule1\"", "id=\"schedule2\"", "id=\"schedule4\""}) EXPECT_NE(page.find(id), std::string::npos);
  EXPECT_EQ(page.find("id=\"schedule3\""), std::string::npos);
  // A step marker for every enabled step: 5 + 2 + 10.
  EXPECT_EQ(Count(page, "<g class=\"step-marker\""), 17);
  // Of the three enabled schedules, with 5, 2 and 10 steps, one alone reaches a tenth.
  EXPECT_EQ(Count(page, "<g class=\"step-marker\" data-step=\"10\""), 1);
  // Each year strip draws the three enabled periods.
  EXPECT_EQ(Count(page, "<rect class=\"period\""), 3 * (1 + ReportFixtureEnabled));
  // Levels in words on the curve: winter's 12:00 stretch, ring 70 %, globe linked.
  EXPECT_NE(page.find("<text class=\"level ring-level\" x=\"410\" y=\"93\">70%</text>"), std::string::npos);
  // On the axes described at the curve test, 12:00 lies at 70 + 674 / 2 = 407, so the labels start
  // 3 to the right of it. Ring 70 % lies at 224 - 126 = 98 with its label 5 higher, while the
  // linked globe has its label below the lane at 16.
  EXPECT_NE(page.find("<text class=\"level globe-level\" x=\"410\" y=\"36\">連動</text>"), std::string::npos);
  // Three bands set, one off.
  EXPECT_EQ(Count(page, "<rect class=\"band\""), 3);
}

// The table cells are matched as whole runs, so a value in the wrong column or beside the wrong
// time fails even if it is somewhere on the page. The overlap warning is due because the first
// period ends on 3月31日 and the second starts on 3月15日.
TEST(ReportPage, TextsOfEveryValue) {
  const std::string page = RenderReport(ReportFixture(), TwoColours());
  for (const char* text :
       {"site.SDT", "2026-12-22", "LUMREN FIELD (Ktype ｸﾞﾛｰﾌﾞ部：２色)", "光色１：昼白色", "光色２：電球色",
        "スケジュール設定（優先度：低）", "1月1日～3月31日", "3月15日～6月30日", "7月1日～12月31日",
        "<td>05:30</td><td>40%</td><td>消灯</td><td>昼白色</td>",
        "<td>12:00</td><td>70%</td><td>調光入力連動</td><td>電球色</td>",
        "<td>22:45</td><td>95%</td><td>19%</td><td>電球色</td>", "接点入力（優先度：高）", "調光入力（優先度：中）",
        "06:00～08:59", "17:00～22:30", "09:00～16:59", "ＯＮ時 調光値</td><td>80%", "ＯＦＦ時 調光値</td><td>設定無",
        "調光入力変化量 閾値</td><td>5%", "スケジュール適用期間が重複しています。"})
    EXPECT_NE(page.find(text), std::string::npos) << text;
  // Schedule 3 and 5 are listed as off, with no page of their own.
  EXPECT_EQ(Count(page, "<td class=\"state-off\">無効</td>"), 2);
}

TEST(ReportPage, WithoutModelValuesAsStoredAndColoursAsSlots) {
  // Nothing is set, so the page falls back to its standard heading, gives the model as 指定なし and
  // names colours by slot.
  ReportOptions o;
  const std::string page = RenderReport(ReportFixture(), o);
  EXPECT_NE(page.find("調光コントローラ 設定レポート"), std::string::npos);
  EXPECT_NE(page.find("<td>05:30</td><td>40%</td><td>消灯</td><td>光色１</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>12:00</td><td>70%</td><td>調光入力連動</td><td>光色２</td>"), std::string::npos);
  EXPECT_NE(page.find("指定なし"), std::string::npos);
}

// The fixture still holds globe levels and colours; the model alone has to keep them out of the
// chart and turn both table cells into －－.
TEST(ReportPage, NoGlobeModelDrawsTheRingAlone) {
  ReportOptions o;
  o.labels.model = ModelNoGlobe;
  const std::string page = RenderReport(ReportFixture(), o);
  EXPECT_EQ(Count(page, "<path class=\"ring\""), ReportFixtureEnabled);
  EXPECT_EQ(Count(page, "<path class=\"globe\""), 0);
  EXPECT_EQ(Count(page, "<rect class=\"colour\""), 0);
  EXPECT_NE(page.find("<td>05:30</td><td>40%</td><td>－－</td><td>－－</td>"), std::string::npos);
}

// The ring line of one schedule in a page.
std::string RingPath(const std::string& page) {
  // Takes the first ring path on the page, so a caller should enable a single schedule. Without a
  // ring the result is empty, which no expected path equals.
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("<path class=\"ring\" d=\"([^\"]*)\""))) return "";
  return m[1];
}

// The line starts at midnight on the level of the day's last step. In the first case that is 0 %,
// y 224, until 06:00 at 70 + 674 * 6 / 24 = 238.5, where it rises to 100 %, y 44; at 575.5, 18:00,
// it drops back. A single step at 00:00 gives the same level on both sides, with a first stretch
// of no width.
TEST(ReportCurve, StepsInClockOrderAndTheLastStepCarriesOverMidnight) {
  // The x axis runs 70-744 for 0:00-24:00, the y axis 224-44 for 0-100 %,
  // off at 0 % and linked on a lane at 16.
  struct Case {
    std::vector<ScheduleStep> steps;
    const char* path;
  } cases[] = {
      {{{0x06, 0x00, StepMarker, 100, 1, 0}, {0x18, 0x00, StepMarker, 0, 1, 0}},
       "M70 224 H238.5 V44 H575.5 V224 H744"},
      // Stored out of order: drawn by time.
      {{{0x18, 0x00, StepMarker, DimOff, 1, 0}, {0x06, 0x00, StepMarker, DimLinked, 1, 0}},
       "M70 224 H238.5 V16 H575.5 V224 H744"},
      {{{0x00, 0x00, StepMarker, 50, 1, 0}}, "M70 134 H70 V134 H744"},
  };
  for (const Case& c : cases) {
    SettingsImage image = Blank();
    // Any period will do, but one is needed for the schedule to be drawn. Index 2 also shows that
    // the curve does not depend on the first schedule being on.
    image.schedules[2].period = {0x04, 0x01, 0x04, 0x30};
    for (size_t i = 0; i < c.steps.size(); ++i) image.schedules[2].steps[i] = c.steps[i];
    EXPECT_EQ(RingPath(RenderReport(image, {})), c.path);
  }
}

std::vector<std::pair<int, int>> OverlapRuns(const std::string& page) {
  std::vector<std::pair<int, int>> runs;
  const std::regex overlap("<rect class=\"overlap\" data-first=\"(\\d+)\" data-last=\"(\\d+)\"");
  // The first year strip only: each schedule page repeats it.
  const std::string first = page.substr(0, page.find("</svg>"));
  // The iterator keeps pointing into the string it searches, so the cut strip has to live in a
  // named variable for the whole loop.
  for (std::sregex_iterator it(first.begin(), first.end(), overlap), end; it != end; ++it)
    runs.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
  return runs;
}

// Runs are given as first and last day, both included. In the three-way case schedules 1 and 2
// share days 60 to 73, all three share 74 to 90, and 1 and 3 share 91 to 105, so a new run starts
// whenever the set changes. A period from November to January wraps round and meets the next one
// on days 14 to 30.
TEST(ReportYear, OverlappingPeriodsAreMarked) {
  // Days of a leap year from 0: 3月15日 is 74, 3月31日 90, 4月1日 91, 12月31日 365.
  struct Case {
    const char* what;
    std::vector<SchedulePeriod> periods;  // schedules 1.. in order; an unset one is off
    std::vector<std::pair<int, int>> runs;
  } cases[] = {
      {"march shared", {{0x01, 0x01, 0x03, 0x31}, {0x03, 0x15, 0x06, 0x30}}, {{74, 90}}},
      {"touching on one day", {{0x01, 0x01, 0x03, 0x31}, {0x03, 0x31, 0x04, 0x30}}, {{90, 90}}},
      {"next to each other", {{0x01, 0x01, 0x03, 0x31}, {0x04, 0x01, 0x04, 0x30}}, {}},
      {"an off schedule does not count",
       {{0x01, 0x01, 0x12, 0x31}, {0xFF, 0xFF, 0xFF, 0xFF}}, {}},
      {"three ways, split where the set changes",
       {{0x01, 0x01, 0x12, 0x31}, {0x03, 0x01, 0x03, 0x31}, {0x03, 0x15, 0x04, 0x15}},
       {{60, 73}, {74, 90}, {91, 105}}},
      {"a period over the new year", {{0x11, 0x01, 0x01, 0x31}, {0x01, 0x15, 0x02, 0x10}}, {{14, 30}}},
  };
  for (const Case& c : cases) {
    SettingsImage image = Blank();
    for (size_t n = 0; n < c.periods.size(); ++n) {
      image.schedules[n].period = c.periods[n];
      // The period left unset gets no step either, so that schedule stays off as a whole.
      if (c.periods[n].startMonth != UnsetByte) image.schedules[n].steps[0] = {0x08, 0x00, StepMarker, 50, 50, 0};
    }
    const std::string page = RenderReport(image, {});
    EXPECT_EQ(OverlapRuns(page), c.runs) << c.what;
    // The wording about overlaps has to appear exactly when there is a run, so a page without any
    // must not mention them.
    EXPECT_EQ(page.find("期間の重複") != std::string::npos, !c.runs.empty()) << c.what;
    // The strip's red 重複 row is named only when it has something in it.
    const std::string strip = page.substr(0, page.find("</svg>"));
    EXPECT_EQ(Count(strip, "overlap-name\""), c.runs.empty() ? 0 : 1) << c.what;
    // Each schedule page repeats the strip, so the row's name is expected once for the overview
    // and once for each schedule page.
    EXPECT_EQ(Count(page, ">重複</text>"), c.runs.empty() ? 0 : 1 + Count(page, "<section class=\"page schedule\""))
        << c.what;
  }
}

TEST(ReportPage, StepCountIsWordedAsACount) {
  const std::string page = RenderReport(ReportFixture(), TwoColours());
  for (const char* count : {"<span class=\"sub\">ステップ数 5</span>", "<span class=\"sub\">ステップ数 2</span>",
                            "<span class=\"sub\">ステップ数 10</span>"})
    EXPECT_EQ(Count(page, count), 1) << count;
  // Without the word for a count, the text would read as the fifth step instead of five steps.
  EXPECT_EQ(page.find("ステップ 5"), std::string::npos);
}

// The overview page: from its section's start to the first schedule page.
std::string Overview(const std::string& page) {
  const size_t from = page.find("<section class=\"page overview\">");
  // Ends at the first closing tag, which holds as long as the overview has no section nested in
  // it. A page without an overview gives an empty string.
  return from == std::string::npos ? "" : page.substr(from, page.find("</section>", from) - from);
}

TEST(ReportPage, StampBoxesCloseTheOverviewOnly) {
  const std::string page = RenderReport(ReportFixture(), TwoColours());
  const std::string overview = Overview(page);
  // Last in the overview, after the external inputs, so it sits at the foot.
  const size_t box = overview.find("<div class=\"sign\">");
  // Has to stop the test when the box is missing, since substr with npos would throw.
  ASSERT_NE(box, std::string::npos);
  EXPECT_GT(box, overview.find("外部入力設定"));
  // Compares everything from the box to the end of the overview, so anything placed after it fails
  // too.
  EXPECT_EQ(overview.substr(box),
            "<div class=\"sign\"><table class=\"sign\"><tr><th>承認</th><th>確認</th><th>作成</th></tr><tr>"
            "<td class=\"stamp\"></td><td class=\"stamp\"></td><td class=\"stamp\"></td></tr></table></div>");
  EXPECT_EQ(Count(page, "<div class=\"sign\">"), 1);
  // The automatic top margin is what pushes the box to the foot of the page.
  EXPECT_NE(page.find("div.sign{margin-top:auto"), std::string::npos);
}

TEST(ReportPage, SourceIsTheFileOrThePortWithTheDevicesVersion) {
  ReportOptions fromFile = TwoColours();
  std::string overview = Overview(RenderReport(ReportFixture(), fromFile));
  EXPECT_NE(overview.find("<dt>設定ファイル</dt><dd class=\"file\">site.SDT</dd>"), std::string::npos);
  EXPECT_EQ(overview.find("読み出し元"), std::string::npos);
  EXPECT_EQ(overview.find("制御装置バージョン"), std::string::npos);

  ReportOptions fromPort = TwoColours();
  // The name set by TwoColours is cleared so that the port is the one source left to name.
  fromPort.fileName = "";
  // The angle brackets show that the port's name is escaped just as a file name is.
  fromPort.port = "/dev/ttyUSB0 <1>";
  fromPort.deviceVersion = "2.34.5";
  const std::string page = RenderReport(ReportFixture(), fromPort);
  overview = Overview(page);
  EXPECT_EQ(overview.find("設定ファイル"), std::string::npos);
  EXPECT_NE(overview.find("<dt>読み出し元</dt><dd class=\"port\">/dev/ttyUSB0 &lt;1&gt;（制御装置から読み出し）</dd>"
                          "<dt>制御装置バージョン</dt><dd class=\"device-version\">2.34.5</dd>"),
            std::string::npos)
      << overview;
  // Each schedule page's running line names the port instead of a file.
  EXPECT_EQ(Count(page, "/dev/ttyUSB0 &lt;1&gt;"), 1 + ReportFixtureEnabled);
}

// What the device gives back and what a short load leaves: every shape
// stays on its chart, and an unset value is named as unset.
TEST(ReportPage, AcceptedRecordsStayOnTheirChartsAndNameWhatIsUnset) {
  // The minus sign is part of the pattern so that a coordinate left of the chart is caught by the
  // check below and not skipped. The ~ delimiter is needed because the pattern itself contains the
  // characters that would end a plain raw string.
  const std::regex coordinate(R"~(\b(x|x1|x2|cx|width)="(-?[0-9.]+)")~");
  for (const AcceptedCase& c : AcceptedCases()) {
    SCOPED_TRACE(c.name);
    const std::string page = RenderReport(c.held, TwoColours());
    for (auto it = std::sregex_iterator(page.begin(), page.end(), coordinate); it != std::sregex_iterator(); ++it) {
      const double v = std::stod((*it)[2].str());
      EXPECT_GE(v, 0) << (*it)[0];
      // The time axis ends at 744, so this leaves a small margin on the right; an unset byte taken
      // as an hour or a month would land far beyond it.
      EXPECT_LE(v, 760) << (*it)[0];
    }
    // An unset byte is 0xFF, or 255 as a number, so these two texts would show it printed raw
    // instead of as 未設定.
    EXPECT_EQ(page.find("255%"), std::string::npos);
    EXPECT_EQ(page.find("0xFF"), std::string::npos);
  }
  SettingsImage image = AcceptedBase();
  // This step has a time but no values, so it keeps its place on the day while its three value
  // cells read 未設定.
  image.schedules[0].steps[1] = {0x18, 0x00, StepMarker, UnsetByte, UnsetByte, UnsetByte};
  // The hour is there and the minute is not: the table can still print 20:--, but the chart has no
  // point to draw.
  image.schedules[0].steps[2] = {0x20, UnsetByte, StepMarker, 50, 50, ColourSlot1};
  // The start is set and the end is not, so the schedule counts as on and its page must name the
  // missing end.
  image.schedules[2].period = {0x04, 0x01, UnsetByte, UnsetByte};
  image.schedules[2].steps[0] = {0x08, 0x00, StepMarker, 50, 50, ColourSlot1};
  image.inputs.contactBands[1] = {0x17, 0x00, UnsetByte, UnsetByte};
  const std::string page = RenderReport(image, TwoColours());
  EXPECT_NE(page.find("<td>18:00</td><td>未設定</td><td>未設定</td><td>未設定</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>20:--</td>"), std::string::npos);
  EXPECT_NE(page.find(">適用期間 4月1日～未設定</text>"), std::string::npos);
  EXPECT_NE(page.find(">17:00～未設定</text>"), std::string::npos);
  EXPECT_NE(page.find("<title>未設定</title>"), std::string::npos);  // the colour strip
  EXPECT_EQ(Count(page, "class=\"step-marker\""), 2 + 1);  // 20:-- has no place on the day
}

TEST(ReportPage, AllOffFileStillMakesAPage) {
  // With no schedule enabled there is no curve to draw, yet the overview still lists all five
  // schedules as off.
  const std::string page = RenderReport(Blank(), {});
  EXPECT_EQ(Count(page, "<svg class=\"day-curve\""), 0);
  EXPECT_EQ(Count(page, "<td class=\"state-off\">無効</td>"), 5);
  EXPECT_EQ(Count(page, "<rect class=\"band\""), 0);
  // The input levels are listed even with no band set, and an unset one is named as such, not as a
  // percentage.
  EXPECT_NE(page.find("ＯＮ時 調光値</td><td>未設定"), std::string::npos);
}

}  // namespace
}  // namespace dimctl
