// The site file: its CSV, its text encodings, and the problems check finds.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/temp_dir.h"
#include "tests/dimctl/sample_images.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/platform/text_file.h"
#include "tools/dimctl/site/csv.h"
#include "tools/dimctl/site/site_file.h"
#include "tools/dimctl/site/site_name.h"

namespace {

using dimctl::CsvError;
using dimctl::ParseCsv;

std::vector<std::vector<std::string>> Fields(const std::string& text, CsvError& error) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : ParseCsv(text, error)) out.push_back(row.fields);
  return out;
}

TEST(SiteCsv, QuotedFieldsCommasLineBreaksAndCrlf) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
  } cases[] = {
      {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"\"x,y\",\"say \"\"hi\"\"\"\r\n", {{"x,y", "say \"hi\""}}, {1}},
      // A line break inside quotes stays in the field and still counts as a line.
      {"\"one\r\ntwo\",z\r\nnext,\r\n", {{"one\ntwo", "z"}, {"next", ""}}, {1, 3}},
      {"a,,\n\n\r\n,b\n", {{"a", "", ""}, {"", "b"}}, {1, 4}},
      // A quote inside a field that did not begin with one is data: it opens
      // no quoted part, so the comma after it still ends the field.
      {"a\"b,c\"\"d\",x \"y\"\n", {{"a\"b", "c\"\"d\"", "x \"y\""}}, {1}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    CsvError error;
    const auto rows = ParseCsv(c.text, error);
    EXPECT_EQ(error.line, 0) << c.text;
    ASSERT_EQ(rows.size(), c.rows.size()) << c.text;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].fields, c.rows[i]) << c.text;
      EXPECT_EQ(rows[i].line, c.lines[i]) << c.text;
    }
  }
}

TEST(SiteCsv, BrokenQuotesNameTheirLine) {
  CsvError error;
  Fields("a,b\n\"open,x\ny\n", error);
  EXPECT_EQ(error.line, 2);
  EXPECT_NE(std::string(error.text.en).find("never closed"), std::string::npos);
  Fields("a\n\"x\"y,z\n", error);
  EXPECT_EQ(error.line, 2);
}

TEST(SiteText, Utf8BomAndCp932) {
  std::string text;
  ASSERT_TRUE(dimctl::SiteText("\xEF\xBB\xBF" "北門", text));
  EXPECT_EQ(text, "北門");
  ASSERT_TRUE(dimctl::SiteText("北門", text));
  EXPECT_EQ(text, "北門");
  // 北門～ｸﾞ in CP932: the wave dash as Windows maps it, half-width kana.
  ASSERT_TRUE(dimctl::SiteText("\x96\x6B\x96\xE5\x81\x60\xB8\xDE", text));
  EXPECT_EQ(text, "北門\uFF5Eｸﾞ");
  // Overlong UTF-8 is not UTF-8; a lone lead byte is not CP932 either.
  EXPECT_FALSE(dimctl::ValidUtf8("\xC0\xAF"));
  EXPECT_FALSE(dimctl::ValidUtf8("\xE5\x8C"));
  EXPECT_FALSE(dimctl::SiteText("ab\x81", text));
}

TEST(SiteFile, Cp932AndUtf8WithBomGiveTheSameSite) {
  const std::string fixtures = std::string(DIM_SOURCE_DIR) + "/tests/dimctl/fixtures/";
  dimctl::Site sjis, utf8;
  ASSERT_TRUE(dimctl::LoadSite(fixtures + "site-cp932.csv", sjis).empty());
  ASSERT_TRUE(dimctl::LoadSite(fixtures + "site-utf8bom.csv", utf8).empty());
  ASSERT_EQ(sjis.controllers.size(), 3u);
  ASSERT_EQ(utf8.controllers.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& a = sjis.controllers[i];
    const auto& b = utf8.controllers[i];
    EXPECT_EQ(a.line, b.line);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.labels.model, b.labels.model);
    EXPECT_EQ(a.labels.colours[0], b.labels.colours[0]);
    EXPECT_EQ(a.labels.colours[1], b.labels.colours[1]);
    EXPECT_EQ(a.settingsPath, b.settingsPath);
  }
  const auto& north = utf8.controllers[0];
  EXPECT_EQ(north.name, "北門");
  EXPECT_EQ(north.labels.model, 2);  // by the start-up list's row
  EXPECT_EQ(north.labels.colours[0], 0);
  EXPECT_EQ(north.labels.colours[1], 1);
  EXPECT_EQ(north.note, "正門前\uFF5E駐車場\n二段目の行");
  EXPECT_EQ(utf8.controllers[2].name, "東口, 階段");
  EXPECT_EQ(utf8.controllers[2].line, 5);  // after the note's line break
  EXPECT_EQ(utf8.controllers[2].note, "\"予備\" 機");
}

// As Excel on Japanese Windows saves a sheet: CP932, Japanese headings, and
// blank rows (",,,,," and cells of spaces) between the groups and after the
// last. The blank rows are left out; every line number stays the file's.
TEST(SiteFile, AnExcelSheetWithJapaneseHeadingsAndBlankRows) {
  const std::string fixtures = std::string(DIM_SOURCE_DIR) + "/tests/dimctl/fixtures";
  dimctl::Site site;
  const auto problems = dimctl::LoadSite(fixtures + "/site-excel-cp932.csv", site);
  for (const auto& p : problems) ADD_FAILURE() << p.line << " " << p.column << " " << p.text;
  ASSERT_EQ(site.controllers.size(), 3u);
  const struct {
    int line;
    const char* name;
    const char* port;
    const char* note;
  } want[] = {
      {2, "北門", "/dev/ttyS10", "正門前\n二段目の行"},
      {5, "第２駐車場", "/dev/ttyS11", ""},
      {7, "東口", "/dev/ttyS12", "予備"},  // 予 is 0x97 0x5C: its second byte a backslash
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(site.controllers[i].line, want[i].line);
    EXPECT_EQ(site.controllers[i].name, want[i].name);
    EXPECT_EQ(site.controllers[i].port, want[i].port);
    EXPECT_EQ(site.controllers[i].note, want[i].note);
  }
  EXPECT_EQ(site.controllers[2].labels.colours[1], ColourGreen);

  // A fault planted in the row after the blank ones: its line, its column as the header names it.
  std::string bytes, text;
  ASSERT_EQ(dimctl::ReadTextFile(fixtures + "/site-excel-cp932.csv", bytes), dimctl::TextFileError::None);
  ASSERT_TRUE(dimctl::SiteText(bytes, text));
  const size_t at = text.find("/dev/ttyS12,2,");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "/dev/ttyS12,7,");
  const auto planted = dimctl::ParseSite(text, fixtures, site);
  ASSERT_EQ(planted.size(), 1u);
  EXPECT_EQ(dimctl::ProblemLine("site.csv", planted[0]).rfind("site.csv:7: 機種: 不明な機種 '7'", 0), 0u)
      << planted[0].text;
}

class SiteCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsImage two = dimctl::Sound();  // uses 光色２
    SettingsImage one = two;
    one.schedules[0].steps[0].colourSlot = ColourSlot1;
    ASSERT_TRUE(WriteSettingsFile(dir_.File("two.sdt"), two).Ok());
    ASSERT_TRUE(WriteSettingsFile(dir_.File("one.sdt"), one).Ok());
    WriteText(dir_.File("short.sdt"), "not a settings file");
  }
  std::vector<dimctl::SiteProblem> Check(const std::string& text, dimctl::Site& site) {
    return dimctl::ParseSite(text, dir_.Path().string(), site, dimctl::Lang::En);
  }
  TempDir dir_;
};

TEST_F(SiteCheck, AGoodSiteLoadsEveryController) {
  dimctl::Site site;
  const auto problems = Check(
      "Name,Port,Model,Colours,Settings\n"
      "north,/dev/ttyS1,0,,two.sdt\n"
      "south,/dev/ttyS2,1,bulb,one.sdt\n"
      "east,socket://127.0.0.1:2001,2,\"daylight, other\",two.sdt\n",
      site);
  for (const auto& p : problems) ADD_FAILURE() << p.line << " " << p.column << " " << p.text;
  ASSERT_EQ(site.controllers.size(), 3u);
  EXPECT_EQ(site.controllers[1].labels.colours[0], 1);
  EXPECT_EQ(site.controllers[2].labels.colours[1], ColourOther);
  EXPECT_EQ(site.controllers[0].settingsPath, dir_.File("two.sdt"));
}

// A one-colour controller never sees a step that is off, nor the steps of a
// schedule that is off: colour slot 2 left in them is no use of it.
TEST_F(SiteCheck, AOneColourRowTakesSlot2WhereTheStepIsOff) {
  SettingsImage image = dimctl::Sound();
  image.schedules[0].steps[0].colourSlot = ColourSlot1;
  image.schedules[0].steps[5].colourSlot = ColourSlot2;  // hour unset: the step is off
  image.schedules[1].steps[0] = {0x07, 0x00, StepMarker, 50, 50, ColourSlot2};  // its schedule is off
  ASSERT_TRUE(WriteSettingsFile(dir_.File("off2.sdt"), image).Ok());
  dimctl::Site site;
  const auto problems = Check("name,port,model,colours,settings\nsouth,/dev/ttyS2,1,bulb,off2.sdt\n", site);
  for (const auto& p : problems) ADD_FAILURE() << p.line << " " << p.column << " " << p.text;
  EXPECT_EQ(site.controllers.size(), 1u);
}

TEST_F(SiteCheck, BadSitesNameTheLineAndTheColumn) {
  using namespace std::string_literals;
  const std::string header = "name,port,model,colours,settings,note\n";
  const std::string good = "north,/dev/ttyS1,2,\"昼白色,電球色\",two.sdt,\n";
  struct Case {
    std::string text;
    int line;
    const char* column;
    const char* says;
  } cases[] = {
      {"name,port,model,colours,note\nnorth,/dev/ttyS1,0,,x\n", 1, "settings", "no column settings"},
      {header + good + "south,/dev/ttyS2,7,,two.sdt,\n", 3, "model", "unknown model '7'"},
      {header + good + "gate,/dev/ttyS2,LUMREN FIELD,,two.sdt,\n", 3, "model", "unknown model"},
      {header + good + "North,/dev/ttyS2,0,,two.sdt,\n", 3, "name", "line 2"},
      {header + good + "south,/dev/ttyS1,0,,two.sdt,\n", 3, "port", "line 2"},
      {header + "north,/dev/ttyS1,0,,missing.sdt,\n", 2, "settings", "missing.sdt"},
      {header + "north,/dev/ttyS1,0,,short.sdt,\n", 2, "settings", "short.sdt"},
      {header + "north,/dev/ttyS1,0,,,\n", 2, "settings", "no settings file"},
      {header + "north,/dev/ttyS1,1,\"昼白色,電球色\",one.sdt,\n", 2, "colours", "1 colour slot(s); 2"},
      {header + "north,/dev/ttyS1,0,昼白色,two.sdt,\n", 2, "colours", "0 colour slot(s)"},
      {header + "north,/dev/ttyS1,2,昼白色,two.sdt,\n", 2, "colours", "needs 2"},
      {header + "north,/dev/ttyS1,2,\"青色,青色\",two.sdt,\n", 2, "colours", "同じ色"},
      {header + "north,/dev/ttyS1,2,\"red,blue\",two.sdt,\n", 2, "colours", "'red,blue'"},
      {header + "north,/dev/ttyS1,1,電球色,two.sdt,\n", 2, "settings", "光色２"},
      {header + "a/b,/dev/ttyS1,0,,two.sdt,\n", 2, "name", "a file name cannot hold"},
      {header + "AUX,/dev/ttyS1,0,,two.sdt,\n", 2, "name", "device's name"},
      {header + ",/dev/ttyS1,0,,two.sdt,\n", 2, "name", "needs a name"},
      {header + "north,,0,,two.sdt,\n", 2, "port", "needs a port"},
      {header, 1, "", "no controllers"},
      {header + good + "\"broken,x\n", 3, "", "never closed"},
      // A control character anywhere but a note's tabs and line breaks: a NUL
      // would end the path the file call takes, so /dev/ttyS1\0b opens /dev/ttyS1.
      {header + good + "south,/dev/ttyS1\0b,0,,two.sdt,\n"s, 3, "port", "control character (U+0000)"},
      {header + "\x1b[31mnorth,/dev/ttyS1,0,,two.sdt,\n", 2, "name", "(U+001B)"},
      {header + "north,/dev/ttyS1,0,,two.sdt\0.bak,\n"s, 2, "settings", "(U+0000)"},
      {header + "north,/dev/ttyS1,0\x7f,,two.sdt,\n", 2, "model", "(U+007F)"},
      {header + "north,/dev/ttyS1,1,bulb\xC2\x85,one.sdt,\n", 2, "colours", "(U+0085)"},
      {header + "north,/dev/ttyS1,0,,two.sdt,\"ring\x07\tand\r\nnext line\"\n", 2, "note", "(U+0007)"},
      // A spreadsheet's blank rows, wider than the header too, are no rows;
      // a cell of spaces beside others is no name.
      {",,,,,\n" + header + good + ",,,,,,,,,\n \t, ,\u3000,,,\nsouth,/dev/ttyS2,7,,two.sdt,\n", 6, "model", "'7'"},
      {header + ",,,,,\n,,,,,\n", 1, "", "no controllers"},
      {header + " ,/dev/ttyS1,0,,two.sdt,\n", 2, "name", "needs a name"},
  };
  for (const Case& c : cases) {
    dimctl::Site site;
    const auto problems = Check(c.text, site);
    ASSERT_EQ(problems.size(), 1u) << c.text << (problems.empty() ? "" : problems[1 % problems.size()].text);
    EXPECT_EQ(problems[0].line, c.line) << c.text;
    EXPECT_EQ(problems[0].column, c.column) << c.text;
    EXPECT_NE(problems[0].text.find(c.says), std::string::npos) << c.text << "\n" << problems[0].text;
  }
}

// Each heading in English (in any case) or in Japanese, each on its own; one
// that is none, near one that is missing, is named with the one it is taken for.
TEST_F(SiteCheck, HeadingsInEitherLanguageAndTheNearMisses) {
  const struct {
    const char* header;
    const char* column;  // of the one problem, on line 1; nullptr when none
    const char* says;
  } cases[] = {
      {"名前,ポート,機種,光色,設定ファイル,備考", nullptr, ""},
      {"name,ポート,Model,光色,SETTINGS,備考", nullptr, ""},
      {"\u3000名前\u3000, Port ,機種,colours,設定ファイル,Note", nullptr, ""},
      // Columns of the sheet's own: a row number, one near a heading that is there.
      {"name,port,model,colours,settings,No", nullptr, ""},
      {"name,port,model,colours,settings,色温度", nullptr, ""},
      {"name,port,model,colours,settings,names", nullptr, ""},
      {"name,port,model,colors,settings,note", "colors", "the heading 'colors': did you mean 'colours'?"},
      {"name,port,model,colours,setting,note", "setting", "did you mean 'settings'?"},
      {"names,port,model,colours,settings,note", "names", "did you mean 'name'?"},
      {"NAME,Prot,model,colours,settings,note", "Prot", "did you mean 'port'?"},
      {"name,port,model,colours,settings,notes", "notes", "did you mean 'note'?"},
      {"名前,ポート,機種,色,設定ファイル,備考", "色", "did you mean '光色'?"},
      {"名前,ポート,機種,光色,設定,備考", "設定", "did you mean '設定ファイル'?"},
      {"名称,ポート,機種,光色,設定ファイル,備考", "名称", "did you mean '名前'?"},
      {"名前,ポート番号,機種,光色,設定ファイル,備考", "ポート番号", "did you mean 'ポート'?"},
      {"名前,ポート,機種名,光色,設定ファイル,備考", "機種名", "did you mean '機種'?"},
      {"名前,ポート,機種,光色,設定ファイル,備考欄", "備考欄", "did you mean '備考'?"},
      {"name,port,model,colours,settings file,note", "settings", "no column settings (設定ファイル)"},
      {"name,port,model,colours,settings,名前", "名前", "'name' and '名前' are one column"},
      {"name,port,model,colours,settings,NAME", "name", "named twice"},
  };
  for (const auto& c : cases) {
    dimctl::Site site;
    const auto problems = Check(std::string(c.header) + "\nnorth,/dev/ttyS1,0,,two.sdt,x\n", site);
    if (!c.column) {
      for (const auto& p : problems) ADD_FAILURE() << c.header << ": " << p.column << ": " << p.text;
      EXPECT_EQ(site.controllers.size(), 1u) << c.header;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.header << (problems.empty() ? "" : ": " + problems[1 % problems.size()].text);
    EXPECT_EQ(problems[0].line, 1) << c.header;
    EXPECT_EQ(problems[0].column, c.column) << c.header;
    EXPECT_NE(problems[0].text.find(c.says), std::string::npos) << c.header << ": " << problems[0].text;
  }
}

// A relative device path is beside the site file, as its settings files are,
// whatever the working folder; a URL, a COM name and an absolute path stay.
TEST_F(SiteCheck, ARelativeDevicePathIsBesideTheSiteFile) {
  ASSERT_NE(std::filesystem::current_path(), dir_.Path());
  WriteText(dir_.File("pty1"), "");
  const std::string here = dir_.Path().string();
  const struct {
    std::string port, opens;
  } cases[] = {
      {"pty1", dimctl::JoinPath(here, "pty1")},
      {"./pty1", dimctl::JoinPath(here, "./pty1")},
      {"dev/ttyUSB0", dimctl::JoinPath(here, "dev/ttyUSB0")},
      {"/dev/ttyS1", "/dev/ttyS1"},
      {"COM3", "COM3"},
      {"com12", "com12"},
      {"\\\\.\\COM3", "\\\\.\\COM3"},
      {"socket://127.0.0.1:2001", "socket://127.0.0.1:2001"},
      {"rfc2217://site-a:2001", "rfc2217://site-a:2001"},
  };
  for (const auto& c : cases) {
    dimctl::Site site;
    const auto problems = Check("name,port,model,colours,settings\nnorth," + c.port + ",0,,two.sdt\n", site);
    for (const auto& p : problems) ADD_FAILURE() << c.port << ": " << p.text;
    ASSERT_EQ(site.controllers.size(), 1u) << c.port;
    EXPECT_EQ(site.controllers[0].port, c.opens);
  }
  // Two spellings of the file beside the site are one port.
  dimctl::Site site;
  const auto problems = Check("name,port,model,colours,settings\nnorth,pty1,0,,two.sdt\nsouth,./pty1,0,,two.sdt\n", site);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_EQ(problems[0].column, "port");
  EXPECT_NE(problems[0].text.find("line 2 too ('" + dimctl::JoinPath(here, "pty1") + "')"), std::string::npos)
      << problems[0].text;
}

// A name is its backup file's, <name>.SDT, on Linux, Windows and macOS alike.
TEST_F(SiteCheck, ANameMustNameABackupFileOnEverySystem) {
  std::string hiragana;
  for (int i = 0; i < 100; ++i) hiragana += "あ";
  const struct {
    std::string name;
    const char* says;  // "" when the name is good
  } cases[] = {
      {std::string(251, 'a'), ""},
      {std::string(252, 'a'), "would take 256 bytes"},
      {hiragana.substr(0, 3 * 83), ""},  // 249 bytes and .SDT
      {hiragana, "would take 304 bytes"},
      {"CONIN$", "device's name"},
      {"conout$.x", "device's name"},
      {"Clock$", "device's name"},
      {"COM0", "device's name"},
      {"lpt0.txt", "device's name"},
      {"COM\u00B9", "device's name"},
      {"LPT\u00B3.a.b", "device's name"},
      {"AUX .x", "device's name"},
      {"nul  .txt", "device's name"},
      {"COM10", ""},
      {"CONSOLE", ""},
      {"LPT", ""},
      {"COM\u2074", ""},  // ⁴ is no digit to Windows
      {"north.", "ends in a dot or a space"},
      {"north.\u00A0", "(U+00A0)"},
      {"\uFEFFnorth", "invisible or direction character (U+FEFF)"},
      {"no\u200Brth", "(U+200B)"},
      {"gate\u202Etxt.exe", "(U+202E)"},
      {"\u2066north\u2069", "(U+2066)"},
      {"north\u061C", "(U+061C)"},
      {"north\u00AD", "(U+00AD)"},
      {"north\x7f", "control character (U+007F)"},
      {"東口\u3000階段", ""},  // an ideographic space is seen
  };
  for (const auto& c : cases) {
    dimctl::Site site;
    const auto problems = Check("name,port,model,colours,settings\n\"" + c.name + "\",/dev/ttyS1,0,,two.sdt\n", site);
    if (!*c.says) {
      EXPECT_TRUE(problems.empty()) << c.name << ": " << (problems.empty() ? "" : problems[0].text);
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_EQ(problems[0].column, "name") << c.name;
    EXPECT_NE(problems[0].text.find(c.says), std::string::npos) << c.name << ": " << problems[0].text;
  }
}

// Names are one file where the file system ignores case, as NTFS and macOS fold it.
TEST_F(SiteCheck, NamesAreComparedWithoutCaseBeyondAscii) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"North", "nORTH", true},
      {"café", "CAFÉ", true},
      {"\uFF21\uFF22", "\uFF41\uFF42", true},  // full-width ＡＢ, ａｂ
      {"ΟΔΟΣ", "οδος", true},                   // final sigma
      {"Ёлка", "ёЛКА", true},
      {"Łódź", "ŁÓDŹ", true},
      {"ſouth", "SOUTH", true},
      {"\u00B5", "\u039C", true},  // micro sign, Greek capital mu
      {"café", "cafe", false},
      {"\u0130", "i", false},  // İ
      {"Ａ", "A", false},
      {"ß", "ss", false},
  };
  for (const auto& c : cases) {
    dimctl::Site site;
    const auto problems = Check(std::string("name,port,model,colours,settings\n") + c.a + ",/dev/ttyS1,0,,two.sdt\n" +
                                    c.b + ",/dev/ttyS2,0,,two.sdt\n",
                                site);
    if (!c.same) {
      EXPECT_TRUE(problems.empty()) << c.a << " " << c.b << ": " << (problems.empty() ? "" : problems[0].text);
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.a << " " << c.b;
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_EQ(problems[0].column, "name");
    EXPECT_NE(problems[0].text.find("line 2"), std::string::npos) << problems[0].text;
  }
}

// Folding a folded letter changes nothing: no letter folds to one that folds again.
TEST(SiteName, FoldedLettersStayFolded) {
  for (char32_t c = 0; c < 0x10000; ++c) {
    const char32_t once = dimctl::FoldCase(c);
    if (dimctl::FoldCase(once) != once) ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
  }
}

// Two rows reaching one line: one device path or COM port in two spellings,
// or one server's host and TCP port, whichever URL kind and spelling.
TEST_F(SiteCheck, PortsAreComparedByTheLineTheyReach) {
  // Device paths by the file they open; one that is not there yet as written.
  const std::string e1 = dir_.File("e1"), e2 = dir_.File("e2");
  WriteText(e1, "");
  WriteText(e2, "");
  std::filesystem::create_directory(dir_.File("sub"));
  std::filesystem::create_symlink(e1, dir_.File("link"));
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {e1, dir_.File("sub/../e1"), true},
      {e1, dir_.File("./e1"), true},
      {e1, dir_.File("link"), true},
      {e1, e2, false},
      {dir_.File("gone"), dir_.File("gone"), true},
      {dir_.File("gone"), dir_.File("sub/../gone"), false},
      // Numeric hosts by their address, in every form the resolver reads.
      {"socket://127.0.0.1:2001", "socket://127.000.000.001:2001", true},
      {"socket://127.0.0.1:2001", "rfc2217://[::ffff:127.0.0.1]:2001", true},
      {"socket://127.0.0.1:2001", "socket://[::FFFF:7f00:1]:2001", true},
      {"socket://127.0.0.1:2001", "socket://127.1:2001", true},
      {"socket://127.0.0.1:2001", "socket://0x7f000001:2001", true},
      {"socket://127.0.0.1:2001", "socket://0x7F.0.0X0.01:2001", true},
      {"socket://10.0.0.8:2001", "socket://10.0.0.010:2001", true},  // octal
      {"socket://10.1.2.3:2001", "socket://10.66051:2001", true},
      {"socket://10.0.0.10:2001", "socket://10.0.0.010:2001", false},
      {"socket://127.0.0.1:2001", "socket://[::127.0.0.1]:2001", false},  // compatible, not mapped
      {"socket://127.0.0.1:2001", "socket://127.0.0.2:2001", false},
      {"socket://127.0.0.1:2001", "socket://localhost:2001", false},  // names stay names
      {"socket://127.0.0.1:2001", "socket://127.0.0.08:2001", false},  // not octal: a name
      {"socket://1.2.4.0:2001", "socket://1.2.3.256:2001", false},      // a byte past 255: a name
      {"socket://[fe80::1%eth0]:2001", "socket://[FE80:0::1%eth0]:2001", true},
      {"socket://[fe80::1%eth0]:2001", "socket://[fe80::1%eth1]:2001", false},
      {"COM3", "\\\\.\\com3", true},
      {"/dev/ttyS1", "/dev/ttys1", false},
      {"rfc2217://site-a:2001", "RFC2217://Site-A:2001", true},
      {"rfc2217://site-a:2001", "socket://site-a:2001", true},
      {"socket://127.0.0.1:2001", "socket://127.0.0.1:02001", true},
      {"rfc2217://[::1]:2001", "rfc2217://[0:0:0:0:0:0:0:1]:2001", true},
      {"rfc2217://[FE80::0a:1]:2001", "socket://[fe80:0:0:0:0:0:a:1]:2001", true},
      {"rfc2217://[::1]:2001", "rfc2217://[::1:0]:2001", false},
      {"rfc2217://site-a:2001", "rfc2217://site-a:2002", false},
      {"rfc2217://site-a:2001", "rfc2217://site-b:2001", false},
      {"socket://127.0.0.1:2001", "/dev/ttyS1", false},
  };
  for (const auto& c : cases) {
    dimctl::Site site;
    const auto problems = Check("name,port,model,colours,settings\nnorth," + c.a + ",0,,two.sdt\nsouth," + c.b +
                                    ",0,,two.sdt\n",
                                site);
    if (!c.same) {
      EXPECT_TRUE(problems.empty()) << c.a << " " << c.b << ": " << (problems.empty() ? "" : problems[0].text);
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.a << " " << c.b;
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_EQ(problems[0].column, "port");
    EXPECT_EQ(problems[0].text.rfind("'" + c.b + "' is the port of the controller on line 2 too" +
                                         (c.a == c.b ? "" : " ('" + c.a + "'"),
                                     0),
              0u)
        << problems[0].text;
  }
}

// The problem's text in the verb's language; the place and the column name
// (the header's) are the same in both.
TEST_F(SiteCheck, ProblemsAreInTheVerbsLanguage) {
  const std::string header = "name,port,model,colours,settings\n";
  const std::string good = "north,/dev/ttyS1,0,,two.sdt\n";
  const struct {
    std::string text;
    const char* ja;
    const char* en;
  } cases[] = {
      {header + good + "south,/dev/ttyS2,7,,two.sdt\n",
       "site.csv:3: model: 不明な機種 '7'（0、1、2 か、起動時のダイアログの一覧にある機種名）",
       "site.csv:3: model: unknown model '7': 0, 1, 2 or the model as the start-up dialog lists it"},
      {"name,port,model,colours\n" + good, "site.csv:1: settings: 見出し行に列 settings（設定ファイル）がありません",
       "site.csv:1: settings: the header row has no column settings (設定ファイル)"},
      {header + good + "south,/dev/ttyS1,0,,two.sdt\n",
       "site.csv:3: port: '/dev/ttyS1' は 2 行目の制御装置のポートでもあります",
       "site.csv:3: port: '/dev/ttyS1' is the port of the controller on line 2 too"},
      {header + good + "south,rfc2217://[::1,0,,two.sdt\n", "site.csv:3: port: 'rfc2217://[::1': IPv6 アドレスを閉じる ] がありません",
       "site.csv:3: port: 'rfc2217://[::1': "},
      {header + "north,/dev/ttyS1,1,\"昼白色,電球色\",one.sdt\n",
       "site.csv:2: colours: 機種 1 の光色は 1 つですが、2 色が指定されています",
       "site.csv:2: colours: the model 1 has 1 colour slot(s); 2 colour(s) given"},
      {header + "north,/dev/ttyS1,1,電球色,two.sdt\n", "site.csv:2: settings: two.sdt: ",
       "site.csv:2: settings: two.sdt: "},
      {header + good + "\"broken,x\n", "site.csv:3: 引用符が閉じられていません", "site.csv:3: a quote that is never closed"},
      {"name,port,model,colors,settings\n" + good, "site.csv:1: colors: 見出し 'colors' は 'colours' のことですか？",
       "site.csv:1: colors: the heading 'colors': did you mean 'colours'?"},
      {"名前,ポート,機種,光色\n" + good, "site.csv:1: settings: 見出し行に列 settings（設定ファイル）がありません",
       "site.csv:1: settings: the header row has no column settings (設定ファイル)"},
      {header, "site.csv:1: 制御装置の行が1つもありません", "site.csv:1: the site has no controllers"},
  };
  for (const auto& c : cases) {
    for (const dimctl::Lang lang : {dimctl::Lang::Ja, dimctl::Lang::En}) {
      dimctl::Site site;
      const auto problems = dimctl::ParseSite(c.text, dir_.Path().string(), site, lang);
      ASSERT_EQ(problems.size(), 1u) << c.text;
      const std::string line = dimctl::ProblemLine("site.csv", problems[0]);
      const char* want = lang == dimctl::Lang::Ja ? c.ja : c.en;
      EXPECT_EQ(line.rfind(want, 0), 0u) << line;
      // Nothing of the other language's text.
      if (lang == dimctl::Lang::En) {
        EXPECT_EQ(line.find("ます"), std::string::npos) << line;
      }
    }
  }
  // The one-colour model's step that uses 光色２, whole in each language.
  dimctl::Site site;
  const std::string one = header + "north,/dev/ttyS1,1,電球色,two.sdt\n";
  EXPECT_NE(dimctl::ParseSite(one, dir_.Path().string(), site)[0].text.find("が光色２を使っていますが、機種 1 の光色は1つです"),
            std::string::npos);
  EXPECT_NE(dimctl::ParseSite(one, dir_.Path().string(), site, dimctl::Lang::En)[0].text.find(
                " uses 光色２; the model 1 has one colour slot"),
            std::string::npos);
}

TEST_F(SiteCheck, EveryBadRowIsReportedAndLeftOut) {
  dimctl::Site site;
  const auto problems = Check(
      "name,port,model,colours,settings\n"
      "north,/dev/ttyS1,9,,two.sdt\n"
      "south,/dev/ttyS2,0,,two.sdt\n"
      "east,/dev/ttyS3,0,,gone.sdt\n",
      site);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].line, 2);
  EXPECT_EQ(problems[1].line, 4);
  ASSERT_EQ(site.controllers.size(), 1u);
  EXPECT_EQ(site.controllers[0].name, "south");
  EXPECT_EQ(dimctl::ProblemLine("north.csv", problems[1]).rfind("north.csv:4: settings: gone.sdt", 0), 0u);
}

}  // namespace

#include "tools/dimctl/site/run.h"

namespace {

TEST(SitePaths, JournalBesideTheSiteAndPathsPutTogetherAsText) {
  EXPECT_EQ(dimctl::JournalPath("north.csv"), "north.journal.jsonl");
  EXPECT_EQ(dimctl::JournalPath("parks/north.v2.csv"), "parks/north.v2.journal.jsonl");
  EXPECT_EQ(dimctl::JournalPath("parks.v2/north"), "parks.v2/north.journal.jsonl");
  EXPECT_EQ(dimctl::JournalPath("C:\\parks\\公園.csv"), "C:\\parks\\公園.journal.jsonl");
  EXPECT_EQ(dimctl::JoinPath("", "a.sdt"), "a.sdt");
  EXPECT_EQ(dimctl::JoinPath("site", "a.sdt"), "site/a.sdt");
  EXPECT_EQ(dimctl::JoinPath("site/", "a.sdt"), "site/a.sdt");
  EXPECT_EQ(dimctl::JoinPath("site", "/abs/a.sdt"), "/abs/a.sdt");
  EXPECT_EQ(dimctl::JoinPath("site", "D:\\a.sdt"), "D:\\a.sdt");
  EXPECT_EQ(dimctl::FolderOf("a.csv"), "");
  EXPECT_EQ(dimctl::FolderOf("/a.csv"), "/");
  EXPECT_EQ(dimctl::FolderOf("x\\y\\a.csv"), "x\\y");
}

}  // namespace
