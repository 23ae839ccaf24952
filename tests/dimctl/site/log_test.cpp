// site log: each journal line in words, or passed over, or skipped.
#include <gtest/gtest.h>

#include "tools/dimctl/site/log.h"
#include "tools/dimctl/site/site_name.h"

namespace {

using dimctl::Lang;
using dimctl::LogLine;

// Each case feeds one journal line to JournalLineInWords with a fresh view and checks two things:
// the verdict, Shown or Skipped, and the exact text, columns included. No names and no start time
// are set on the view, so nothing here is passed over.
TEST(SiteLog, EachJournalLineInWords) {
  // The keys that several cases share. It starts with a comma and leaves the object open, so a
  // case must put it after a complete value and then add its own last key and the closing brace.
  const std::string tail = R"(,"before_sha256":"ab","after_sha256":null)";
  const struct {
    std::string line;
    Lang lang;
    LogLine taken;
    // Padding counts terminal columns, not bytes or characters. With a name width of 6, 北門 takes
    // four columns, so two of padding and two between columns give the four spaces expected before
    // COM3. A Skipped line expects an empty text.
    std::string text;
  } cases[] = {
      {R"({"time":"2026-12-26T09:15:00+09:00","name":"北門","port":"COM3","verb":"backup","result":"done")" + tail +
           R"(,"backup":"b/北門.SDT"})",
       Lang::Ja, LogLine::Shown, "2026-12-26 09:15:00  北門    COM3  バックアップ  完了  b/北門.SDT"},
      {R"({"time":"2026-12-26T09:16:00+09:00","name":"北門","port":"COM3","verb":"apply","result":"written")" + tail +
           R"(,"backup":"b/北門.SDT","fields":16})",
       Lang::En, LogLine::Shown, "2026-12-26 09:16:00  北門    COM3  write    done  16 field(s)  backup b/北門.SDT"},
      // An older journal's line, without the newer keys.
      {R"({"time":"2026-12-26T09:16:00+09:00","name":"gate","port":"COM4","verb":"apply","result":"refused: COM4: write D1")" +
           tail + R"(,"backup":null})",
       Lang::Ja, LogLine::Shown, "2026-12-26 09:16:00  gate    COM4  設定書込      失敗: refused: COM4: write D1"},
      {R"({"time":"2026-12-26T09:17:00+09:00","name":"gate","port":"COM4","verb":"clock","result":"set","backup":null,"drift_seconds":-3600,"set_to":"2026-12-26T09:17:00"})",
       Lang::Ja, LogLine::Shown, "2026-12-26 09:17:00  gate    COM4  時計合わせ    完了  ずれ -3600 秒、2026-12-26 09:17:00 に合わせた"},
      {R"({"time":"2026-12-26T09:17:00+09:00","name":"gate","port":"COM4","verb":"clock","result":"no answer: T1","drift_seconds":45,"set_to":null})",
       Lang::En, LogLine::Shown, "2026-12-26 09:17:00  gate    COM4  clock    failed: no answer: T1  drift +45 s"},
      {R"({"time":"2026-12-27T08:00+09:00","name":"gate","port":"COM4","verb":"restore","result":"restored"})", Lang::Ja,
       LogLine::Shown, "2026-12-27 08:00  gate    COM4  復元          完了"},
      // A verb it does not know as the journal has it; a write's intent, whose result follows.
      {R"({"time":"2026-12-27T08:00:00","name":"gate","port":"COM4","verb":"frobnicate","result":"whatever"})", Lang::En,
       LogLine::Shown, "2026-12-27 08:00:00  gate    COM4  frobnicate  failed: whatever"},
      {R"({"time":"2026-12-27T08:00:00","name":"gate","port":"COM4","verb":"apply","result":"begun","fields":"x"})", Lang::Ja,
       LogLine::Shown, "2026-12-27 08:00:00  gate    COM4  設定書込      開始"},
      // A line edited by hand cannot move the terminal's cursor.
      {R"({"time":"2026-12-27T08:00:00","name":"a\u001b[2J","port":"p\tq","verb":"backup","result":"done"})", Lang::En,
       LogLine::Shown, "2026-12-27 08:00:00  a\xEF\xBF\xBD[2J   p q   backup   done"},
      {"not json", Lang::Ja, LogLine::Skipped, ""},
      {"[1, 2]", Lang::Ja, LogLine::Skipped, ""},
      {R"({"time":"2026-12-26T09:15:00","name":"gate","port":"COM4","verb":"apply"})", Lang::Ja, LogLine::Skipped, ""},
      {R"({"time":"2026-12-26T09:15:00","name":7,"port":"COM4","verb":"apply","result":"written"})", Lang::Ja,
       LogLine::Skipped, ""},
      {R"({"time":"yesterday","name":"gate","port":"COM4","verb":"apply","result":"written"})", Lang::Ja,
       LogLine::Skipped, ""},
      {R"({"time":"2026-12-26T09:15:00","name":"gate","port":"COM4","verb":"apply","result":"wri)", Lang::Ja,
       LogLine::Skipped, ""},
  };
  for (const auto& c : cases) {
    // The widths are the caller's to set. A name of 6 and a port of 4 columns fit the table's
    // values, and the expected spacing depends on both.
    dimctl::LogView view;
    view.nameWidth = 6;
    view.portWidth = 4;
    view.lang = c.lang;
    std::string text;
    EXPECT_EQ(dimctl::JournalLineInWords(c.line, view, text), c.taken) << c.line;
    // Compared for skipped lines as well, so a line that fails halfway through must not leave part
    // of its words behind.
    EXPECT_EQ(text, c.text) << c.line;
  }
}

// --only's names (without case) and --since (a day, or a minute, of the
// journal's own times).
TEST(SiteLog, OnlyTheNamedFromTheTimeGiven) {
  // The seconds matter: 09:15:30 is shown from 09:15 but passed over from 09:16.
  const std::string line =
      R"({"time":"2026-12-26T09:15:30+09:00","name":"NORTH","port":"COM3","verb":"backup","result":"done"})";
  // No names and an empty since mean no filter. One matching name among several is enough, but
  // name and time must both hold: south is passed over even with a since long before the line.
  const struct {
    std::vector<std::string> names;
    std::string since;
    LogLine taken;
  } cases[] = {
      {{}, "", LogLine::Shown},
      {{"north"}, "", LogLine::Shown},
      {{"south", "North"}, "", LogLine::Shown},
      {{"south"}, "", LogLine::Passed},
      {{}, "2026-12-26", LogLine::Shown},
      {{}, "2026-12-26T09:15", LogLine::Shown},
      {{}, "2026-12-26T09:16", LogLine::Passed},
      {{}, "2026-12-27", LogLine::Passed},
      {{"south"}, "2026-01-01", LogLine::Passed},
  };
  for (const auto& c : cases) {
    dimctl::LogView view;
    // The view holds keys made by NameKey, not names as typed, which is how north and North both
    // find the journal's NORTH.
    for (const std::string& name : c.names) view.names.push_back(dimctl::NameKey(name));
    view.since = c.since;
    std::string text;
    EXPECT_EQ(dimctl::JournalLineInWords(line, view, text), c.taken) << c.since;
  }
  // Leap days follow the century rule: 2000 divides by 400 and has a 29 February, while 1900 below
  // divides only by 100 and has none.
  for (const char* good : {"2026-12-26", "2024-02-29", "2000-02-29", "2026-12-26T09:15", "2026-12-31T23:59"})
    EXPECT_TRUE(dimctl::ParseSince(good)) << good;
  // The shape is strict as well as the calendar: two-digit fields, a T before the time, no
  // seconds, ASCII digits only, and hours that end at 23.
  for (const char* bad : {"", "2026-2-1", "2025-02-29", "1900-02-29", "2026-13-01", "2026-00-10", "2026-12-32",
                          "2026-12-26T24:00", "2026-12-26T09:60", "2026-12-26 09:15", "2026-12-26T09:15:00",
                          "2026-12-26T9:15", "yesterday", "２０２６-12-26"})
    EXPECT_FALSE(dimctl::ParseSince(bad)) << bad;
}

}  // namespace
