/*
 * Runs the report verb inside the test process and checks the exit status, the messages on stderr
 * and the HTML file left on disk. Every test starts with a temporary folder holding one valid
 * settings file, runs the verb through a helper that captures stderr, then reads the page back as
 * bytes. The failing cases also check what must not change: an earlier report keeps its contents,
 * and refused arguments create no output.
 */
#include "tools/dimctl/device/report_verb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "dimctl/report_fixture.h"
#include "settings/temp_dir.h"
#include "tools/dimctl/files/report.h"

namespace dimctl {
namespace {

class ReportVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    const SettingsImage image = ReportFixture();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
    // The settings file is the image's own memory, byte for byte, so a test can spoil one field by
    // its offset.
    WriteBytes(sdt, std::vector<uint8_t>(bytes, bytes + sizeof image));
  }
  // googletest allows one stderr capture at a time, so a caller must not hold its own while
  // calling this.
  int Report(Args args, std::string* err = nullptr) {
    ::testing::internal::CaptureStderr();
    const int status = RunReport(args);
    const std::string text = ::testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return status;
  }
  // Must stay declared before the two paths, whose initialisers call it.
  TempDir dir;
  const std::string sdt = dir.File("site.SDT");
  const std::string html = dir.File("report.html");
};

TEST_F(ReportVerb, WritesTheWholePageAndNothingBeside) {
  ASSERT_EQ(Report({sdt, "-o", html, "--title", "A棟 <1>", "--model", "2", "--colours", "昼白色,bulb"}), ExitDone);
  const std::vector<uint8_t> bytes = ReadBytes(html);
  const std::string page(bytes.begin(), bytes.end());
  EXPECT_NE(page.find("<h1>A棟 &lt;1&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find(EscapeHtml(sdt)), std::string::npos);
  // The second colour was given as "bulb" and the first in Japanese: both spellings are accepted
  // in one list.
  EXPECT_NE(page.find("光色２：電球色"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 2);  // the settings file and the report: no scratch file left
}

// --lang is for the messages alone: the page is the same sheet in both.
TEST_F(ReportVerb, LangEnLeavesThePageJapanese) {
  ASSERT_EQ(Report({sdt, "-o", html, "--model", "2"}), ExitDone);
  const std::vector<uint8_t> japanese = ReadBytes(html);
  // Overwrites the first page. The status must be asserted, since a failed run that left the old
  // page would pass the comparison below.
  ASSERT_EQ(Report({sdt, "-o", html, "--model", "2", "--lang", "en"}), ExitDone);
  EXPECT_EQ(ReadBytes(html), japanese);
}

// E0 80 BC is "<" in an overlong form.
TEST_F(ReportVerb, AnOverlongTitleByteIsNoCharacter) {
  // The literal is split before B because B is a hex digit and would otherwise be read as part of
  // the \xBC escape.
  ASSERT_EQ(Report({sdt, "-o", html, "--title", "A\xE0\x80\xBC" "B"}), ExitDone);
  const std::vector<uint8_t> bytes = ReadBytes(html);
  const std::string page(bytes.begin(), bytes.end());
  // EF BF BD is U+FFFD, the replacement character. It stands three times, once for each of the
  // bytes E0, 80 and BC.
  const std::string title = "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "B";
  EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>" + title + "</h1>"), std::string::npos);
  EXPECT_EQ(page.find("\xE0\x80"), std::string::npos);
}

TEST_F(ReportVerb, BadFilesLeaveAnOldReportAsItWas) {
  WriteText(html, "old report");
  const std::string missing = dir.File("missing.SDT"), shortFile = dir.File("short.SDT"),
                    foreign = dir.File("foreign.SDT");
  WriteBytes(shortFile, std::vector<uint8_t>(100, 0xFF));
  std::vector<uint8_t> bytes = ReadBytes(sdt);
  // Byte 68: schedule 1 starts at 64 and its four period bytes come before the first step. The
  // length stays right, so the error has to come from the contents and name the record.
  bytes[64 + 4] = 0x9A;  // schedule 1, step 1: hour 0x9A
  WriteBytes(foreign, bytes);
  struct Case {
    std::string file;
    const char* error;
  } cases[] = {
      {missing, "設定ファイルの読み込みに失敗しました"},
      {shortFile, "スケジュールファイルの読み込みに失敗しました。"},
      {foreign, "レコード=スケジュール１"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Report({c.file, "-o", html}, &err), ExitUsage) << c.file;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_NE(err.find(c.file), std::string::npos) << err;
    // Read again after each case, so a failure shows which input touched the report.
    const std::vector<uint8_t> kept = ReadBytes(html);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old report");
  }
}

TEST_F(ReportVerb, AnOutputThatCannotBeWritten) {
  std::string err;
  const std::string target = dir.File("no-such-folder/report.html");
  EXPECT_EQ(Report({sdt, "-o", target}, &err), ExitUsage);
  EXPECT_NE(err.find("レポートを書き込めません"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ReportVerb, BadUsage) {
  struct Case {
    Args args;
    const char* error;
  } cases[] = {
      {{}, "設定ファイルを1つ指定してください"},
      {{sdt}, "出力ファイルが指定されていません（-o REPORT.html）"},
      {{sdt, "-o"}, "オプション -o には値が必要です"},
      {{sdt, "-o", html, "--title"}, "オプション --title には値が必要です"},
      {{sdt, "-o", html, "--frobnicate"}, "不明なオプション --frobnicate"},
      {{sdt, "-o", html, "--lang", "fr"}, "--lang には ja か en を指定してください"},
      {{sdt, "-o", html, "-o", html}, "2回指定されています"},
      {{sdt, sdt, "-o", html, "--lang", "en"}, "one settings file expected"},
      {{sdt, "--from-port", "/dev/null", "-o", html, "--lang", "en"}, "a settings file or --from-port, not both"},
      {{"--from-port", "/dev/null", "--lang", "en"}, "no output file given (-o REPORT.html)"},
      {{"-o", html, "--from-port"}, "オプション --from-port には値が必要です"},
      {{sdt, "-o", html, "--model", "3", "--lang", "en"}, "--model takes"},
      {{sdt, "-o", html, "--model", "2", "--colours", "blue,pink"}, "--colours には"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Report(c.args, &err), ExitUsage) << c.error;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    // The usage in the messages' language.
    const bool english = std::find(c.args.begin(), c.args.end(), "en") != c.args.end();
    // Only an argument equal to "en" selects English, so the rejected "--lang fr" expects the
    // Japanese usage. The leading newline checks that the usage starts on a line of its own.
    EXPECT_NE(err.find(english ? "\nusage: dimctl report" : "\n使い方: dimctl report"), std::string::npos) << err;
  }
  // All the cases share this output path, so one check covers the whole loop.
  EXPECT_FALSE(std::filesystem::exists(html));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Report({"--help"}), ExitDone);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("使い方: dimctl report"), std::string::npos);
}

}  // namespace
}  // namespace dimctl
