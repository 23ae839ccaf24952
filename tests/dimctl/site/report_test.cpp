// The site report's page without devices: the journal's last applies, and
// what each controller's section draws and says.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "protocol/read_back.h"
#include "settings/temp_dir.h"
#include "tests/dimctl/sample_images.h"
#include "tools/dimctl/site/report.h"

namespace {

using dimctl::ControllerRun;
using dimctl::LastApplies;

std::string Line(const std::string& name, const std::string& verb, const std::string& result,
                 const std::string& time = "2026-12-20T10:00:00+09:00") {
  return R"({"time":")" + time + R"(","name":")" + name + R"(","port":"COM3","verb":")" + verb +
         R"(","result":")" + result + R"(","before_sha256":null,"after_sha256":null,"backup":null})";
}

TEST(SiteJournal, TheLastWholeApplyLineOfEachNameOthersPassedOver) {
  const std::string whole = Line("a", "apply", "written");
  struct Case {
    std::string line;
    bool taken;
  } cases[] = {
      {whole, true},
      {Line("a", "backup", "done"), false},
      {Line("a", "clock", "set"), false},
      {whole.substr(0, whole.size() - 20), false},  // cut short
      {std::regex_replace(whole, std::regex(R"(,"backup":null)"), ""), false},
      {std::regex_replace(whole, std::regex(R"("result":"written")"), R"("result":7)"), false},
      {"[" + whole + "]", false},
      {"", false},
      {"\xff\xfe" + whole, false},
      {"not json at all", false},
  };
  for (const Case& c : cases) {
    LastApplies last;
    dimctl::TakeJournalLine(c.line, last);
    EXPECT_EQ(last.count("a"), c.taken ? 1u : 0u) << c.line;
  }
  // The later of two applies; a later backup leaves it.
  LastApplies last;
  for (const std::string& line : {Line("a", "apply", "written", "2026-12-01T08:00:00+09:00"),
                                  Line("b", "apply", "refused: write D1"),
                                  Line("a", "apply", "verify: 1 field(s) differ", "2026-12-02T08:00:00+09:00"),
                                  Line("a", "backup", "done", "2026-12-03T08:00:00+09:00")})
    dimctl::TakeJournalLine(line, last);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last["a"].time, "2026-12-02T08:00:00+09:00");
  EXPECT_EQ(last["a"].result, "verify: 1 field(s) differ");
  EXPECT_EQ(last["b"].result, "refused: write D1");
}

// A write's intent goes into the journal before its first frame and its
// result after it: an intent with no result after it is a write that never
// ended, whatever other lines follow.
TEST(SiteJournal, AnIntentWithoutItsResultIsAnInterruptedWrite) {
  auto intent = [](const std::string& name, const std::string& time) {
    return std::regex_replace(Line(name, "apply", "begun", time), std::regex(R"("backup":null)"),
                              R"("backup":"backups/2026-12-20T100000/)" + name + R"(.SDT","image_sha256":"ab")");
  };
  LastApplies last;
  for (const std::string& line : {
           intent("ended", "2026-12-20T10:00:00+09:00"), Line("ended", "apply", "written"),
           intent("cut", "2026-12-20T10:00:00+09:00"),
           Line("again", "apply", "written", "2026-12-01T08:00:00+09:00"), intent("again", "2026-12-20T10:00:00+09:00"),
           Line("again", "backup", "done", "2026-12-21T08:00:00+09:00"), Line("again", "clock", "set"),
           Line("refused", "apply", "refused: write D1"),
       })
    dimctl::TakeJournalLine(line, last);
  const struct {
    const char* name;
    bool interrupted;
  } cases[] = {{"ended", false}, {"cut", true}, {"again", true}, {"refused", false}, {"never", false}};
  for (const auto& c : cases) {
    const dimctl::JournalApply* cut = dimctl::InterruptedWrite(last, c.name);
    ASSERT_EQ(cut != nullptr, c.interrupted) << c.name;
    if (!cut) continue;
    EXPECT_EQ(cut->backup, std::string("backups/2026-12-20T100000/") + c.name + ".SDT");
    EXPECT_EQ(cut->time, "2026-12-20T10:00:00+09:00");
  }
}

TEST(SiteJournal, MissingIsNoJournalACutLastLineIsPassedOverAFolderCannotBeRead) {
  TempDir dir;
  LastApplies last;
  EXPECT_TRUE(dimctl::ReadLastApplies(dir.File("none.csv"), last));
  EXPECT_TRUE(last.empty());

  // More lines than one read takes, the last one cut where a run stopped.
  std::string text;
  for (int i = 0; i < 300; ++i) text += Line("n" + std::to_string(i % 7), "apply", "written") + "\n";
  text += Line("x", "apply", "written") + "\n" + Line("x", "apply", "refused").substr(0, 60);
  WriteText(dir.File("site.journal.jsonl"), text);
  EXPECT_TRUE(dimctl::ReadLastApplies(dir.File("site.csv"), last));
  EXPECT_EQ(last.size(), 8u);
  EXPECT_EQ(last["x"].result, "written");

  // A whole last line without its newline (edited by hand) counts.
  WriteText(dir.File("tail.journal.jsonl"), Line("y", "apply", "written") + "\n" + Line("y", "apply", "refused"));
  LastApplies tail;
  EXPECT_TRUE(dimctl::ReadLastApplies(dir.File("tail.csv"), tail));
  EXPECT_EQ(tail["y"].result, "refused");

  std::filesystem::create_directory(dir.File("held.journal.jsonl"));
  LastApplies none;
  EXPECT_FALSE(dimctl::ReadLastApplies(dir.File("held.csv"), none));
}

// A site of three: one holds its file, one differs from it, one not read.
struct Rig {
  Rig() {
    file = dimctl::Sound();
    for (const char* name : {"holds", "differs <x>", "gone"}) {
      dimctl::SiteController c;
      c.name = name;
      c.port = std::string("COM") + std::to_string(site.controllers.size() + 3);
      c.settings = "park & co.SDT";
      c.labels.model = 2;
      c.image = file;
      site.controllers.push_back(c);
    }
    site.controllers[1].note = "north gate <new>";
    ControllerRun holds, differs, gone;
    holds.read = differs.read = true;
    holds.held = AsReadBack(file);
    differs.held = AsReadBack(file);
    // The device holds a second schedule the file has not.
    differs.held.schedules[1] = differs.held.schedules[0];
    differs.held.schedules[1].period = {0x07, 0x01, 0x07, 0x31};
    for (ControllerRun* r : {&holds, &differs}) {
      r->reading.version = "1.02.0";
      r->reading.drift = -4;
    }
    // As the child's JSON carries them; the page words them as status does.
    holds.reading.correction = "+3 s (C7)";
    holds.reading.correctionCode = 0xC7;
    differs.reading.correction = "0 s (FF)";
    differs.reading.correctionCode = 0xFF;
    gone.result.result = "no answer";
    gone.result.message = "COM5: no answer within 20 s <&>";
    runs = {holds, differs, gone};
  }
  SettingsImage file;
  dimctl::Site site;
  std::vector<ControllerRun> runs;
};

// The part of the page from one marker to the next.
std::string Between(const std::string& page, const std::string& from, const std::string& to) {
  const size_t a = page.find(from);
  if (a == std::string::npos) return "";
  const size_t b = page.find(to, a + from.size());
  return page.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST(SiteReportPage, ARowAndASectionEachWhatIsDrawnMarkedAndEveryOutsideTextEscaped) {
  Rig rig;
  LastApplies last;
  last["differs <x>"] = {"2026-12-20T10:00:00+09:00", "refused: <write> D1"};
  last["holds"] = {"2026-12-19T09:30:00+09:00", "written"};
  const std::string page = dimctl::RenderSiteReport(rig.site, rig.runs, last, "park <1>.csv", "2026-12-26T09:15:00+09:00");
  EXPECT_EQ(page.find("<x>"), std::string::npos);
  EXPECT_EQ(page.find("<new>"), std::string::npos);
  EXPECT_EQ(page.find("<&>"), std::string::npos);

  const std::string rows = Between(page, "<tbody>", "</tbody>");
  struct Row {
    const char* state;
    const char* cells;
  } expected[] = {
      {"holds", "<td class=\"nowrap\">1.02.0</td><td class=\"nowrap num\">-4</td><td class=\"nowrap\">+ 3秒 (C7)</td>"
                "<td class=\"nowrap state holds\">一致</td><td><span class=\"nowrap\">2026-12-19 09:30</span>"
                "<span class=\"applied\">完了</span></td></tr>"},
      {"differs", "<td class=\"nowrap\">補正無し (FF)</td><td class=\"nowrap state differs\">不一致（12 項目）</td><td><span class=\"nowrap\">2026-12-20 "
                  "10:00</span><span class=\"applied\">失敗：refused: &lt;write&gt; D1</span></td></tr>"},
      {"unread", "<td class=\"nowrap\">—</td><td class=\"nowrap num\">—</td><td class=\"nowrap\">—</td>"
                 "<td class=\"nowrap state unread\">接続できず</td><td class=\"nowrap\">—</td></tr>"},
  };
  size_t at = 0;
  for (const Row& row : expected) {
    at = rows.find(std::string("<tr class=\"controller ") + row.state + "\">", at);
    ASSERT_NE(at, std::string::npos) << row.state << "\n" << rows;
    const std::string tr = rows.substr(at, rows.find("</tr>", at) + 5 - at);
    EXPECT_NE(tr.find(row.cells), std::string::npos) << tr;
  }
  EXPECT_NE(page.find("<dd class=\"count\">3 台（一致 1・不一致 1・接続できず 1）</dd>"), std::string::npos);
  EXPECT_NE(rows.find("<a href=\"#c2-overview\">differs &lt;x&gt;</a>"), std::string::npos) << rows;

  // Each section: the header's mark and what it draws; the one that differs
  // draws its file (schedule 1 alone) and lists the device's side first.
  const std::string holds = Between(page, "id=\"c1-overview\"", "id=\"c2-overview\"");
  const std::string differs = Between(page, "id=\"c2-overview\"", "id=\"c3-overview\"");
  const std::string gone = Between(page, "id=\"c3-overview\"", "</body>");
  EXPECT_EQ(holds.find("class=\"mark\""), std::string::npos);
  EXPECT_NE(holds.find("<dt>描画内容</dt><dd>装置から読み出した内容（設定ファイルと一致）</dd>"), std::string::npos);
  EXPECT_NE(differs.find("<h1>differs &lt;x&gt;<span class=\"mark\">装置の内容と異なる</span></h1>"), std::string::npos);
  EXPECT_NE(differs.find("<dt>備考</dt><dd>north gate &lt;new&gt;</dd>"), std::string::npos);
  EXPECT_NE(differs.find("<td class=\"where\">スケジュール２</td><td class=\"field\">適用期間</td>"
                         "<td class=\"device\">7月1日～7月31日</td><td class=\"file\">"),
            std::string::npos)
      << differs;
  EXPECT_NE(differs.find("id=\"c2-schedule1\""), std::string::npos);
  EXPECT_EQ(differs.find("id=\"c2-schedule2\""), std::string::npos);
  EXPECT_NE(gone.find("<span class=\"mark\">読めなかった</span>"), std::string::npos);
  EXPECT_NE(gone.find("<dt>理由</dt><dd>COM5: no answer within 20 s &lt;&amp;&gt;</dd>"), std::string::npos);
  EXPECT_EQ(gone.find("differences\""), std::string::npos);
  // One stylesheet, one set of stamp boxes, and no id twice on the page.
  EXPECT_EQ(Between(page, "<style>", "</html>").find("<style>", 1), std::string::npos);
  std::set<std::string> ids;
  const std::regex id(R"( id="([^"]+)\")");
  int n = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it, ++n)
    EXPECT_TRUE(ids.insert((*it)[1].str()).second) << (*it)[1].str();
  EXPECT_GT(n, 6);
  EXPECT_EQ(Between(page, "<table class=\"sign\">", "</html>").find("<table class=\"sign\">", 1), std::string::npos);
}

// A write that never ended, in its row's last apply: the words and the
// backup to restore from.
TEST(SiteReportPage, AnInterruptedWriteNamesItsBackup) {
  Rig rig;
  LastApplies last;
  last["differs <x>"] = {"2026-12-20T10:00:00+09:00", "begun", "backups/<b>/differs.SDT", true};
  const std::string page = dimctl::RenderSiteReport(rig.site, rig.runs, last, "park.csv", "2026-12-26T09:15:00+09:00");
  EXPECT_NE(page.find("<td class=\"interrupted\"><span class=\"nowrap\">2026-12-20 10:00</span><span class=\"applied\">"
                      "書込が中断されました（装置の内容は不明）</span><span class=\"applied\">復元用のバックアップ: "
                      "backups/&lt;b&gt;/differs.SDT</span></td></tr>"),
            std::string::npos)
      << Between(page, "<tbody>", "</tbody>");
}

}  // namespace
