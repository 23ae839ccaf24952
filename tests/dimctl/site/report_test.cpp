// The site report's page without devices: the journal's last writes, and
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
using dimctl::LastWrites;

// Builds one whole journal line, without a newline, for the journal tests to feed in as it is or
// to damage. The arguments go in unescaped, so they must hold no quote or backslash.
std::string Line(const std::string& name, const std::string& verb, const std::string& result,
                 const std::string& time = "2026-12-20T10:00:00+09:00") {
  // The backup key comes last and is null. Tests below rely on that exact text: one removes it
  // with its comma and still has valid JSON, another replaces it with a path.
  return R"({"time":")" + time + R"(","name":")" + name + R"(","port":"COM3","verb":")" + verb +
         R"(","result":")" + result + R"(","before_sha256":null,"after_sha256":null,"backup":null})";
}

// A line counts only if it is a JSON object with its keys present and of the right type, and its
// verb is a write. Cutting 20 characters off the whole line ends it just after the after_sha256
// key, before its value.
TEST(SiteJournal, TheLastWholeWriteLineOfEachNameBackupsPassedOver) {
  const std::string whole = Line("a", "apply", "written");
  struct Case {
    std::string line;
    bool taken;
  } cases[] = {
      {whole, true},
      {Line("a", "backup", "done"), false},
      {Line("a", "clock", "set"), true},
      {Line("a", "restore", "written"), true},
      {whole.substr(0, whole.size() - 20), false},  // cut short
      {std::regex_replace(whole, std::regex(R"(,"backup":null)"), ""), false},
      {std::regex_replace(whole, std::regex(R"("result":"written")"), R"("result":7)"), false},
      {"[" + whole + "]", false},
      {"", false},
      {"\xff\xfe" + whole, false},
      {"not json at all", false},
  };
  for (const Case& c : cases) {
    // A fresh map for each case, so an entry for a can only come from this line.
    LastWrites last;
    dimctl::TakeJournalLine(c.line, last);
    EXPECT_EQ(last.count("a"), c.taken ? 1u : 0u) << c.line;
  }
  // The later of two writes of any verb; a later backup leaves it.
  LastWrites last;
  // Fed in the journal's order. For a, the failed verify of 2 December replaces the write of the
  // day before and the backup of 3 December changes nothing; for b, a clock set replaces a refused
  // apply.
  for (const std::string& line : {Line("a", "apply", "written", "2026-12-01T08:00:00+09:00"),
                                  Line("b", "apply", "refused: write D1"),
                                  Line("a", "apply", "verify: 1 field(s) differ", "2026-12-02T08:00:00+09:00"),
                                  Line("a", "backup", "done", "2026-12-03T08:00:00+09:00"),
                                  Line("b", "clock", "set", "2026-12-21T08:00:00+09:00")})
    dimctl::TakeJournalLine(line, last);
  // Asserted before the lookups below, because operator[] on a map adds an empty entry for a name
  // it lacks.
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last["a"].time, "2026-12-02T08:00:00+09:00");
  EXPECT_EQ(last["a"].verb, "apply");
  EXPECT_EQ(last["a"].result, "verify: 1 field(s) differ");
  EXPECT_EQ(last["b"].verb, "clock");
  EXPECT_EQ(last["b"].result, "set");
}

// A write's intent goes into the journal before its first frame and its
// result after it: an intent with no result after it is a write that never
// ended, whatever other lines follow.
TEST(SiteJournal, AnIntentWithoutItsResultIsAnInterruptedWrite) {
  // Turns a plain apply line into an intent: the result is begun, the null backup becomes a path
  // holding the controller's name, and an image hash follows. The closing brace is the one Line
  // wrote.
  auto intent = [](const std::string& name, const std::string& time) {
    return std::regex_replace(Line(name, "apply", "begun", time), std::regex(R"("backup":null)"),
                              R"("backup":"backups/2026-12-20T100000/)" + name + R"(.SDT","image_sha256":"ab")");
  };
  LastWrites last;
  // Four histories: an intent then its result; an intent alone; an intent followed only by a
  // backup and a clock line, neither of which ends an apply; and a refusal that had no intent.
  for (const std::string& line : {
           intent("ended", "2026-12-20T10:00:00+09:00"), Line("ended", "apply", "written"),
           intent("cut", "2026-12-20T10:00:00+09:00"),
           Line("again", "apply", "written", "2026-12-01T08:00:00+09:00"), intent("again", "2026-12-20T10:00:00+09:00"),
           Line("again", "backup", "done", "2026-12-21T08:00:00+09:00"), Line("again", "clock", "set"),
           Line("refused", "apply", "refused: write D1"),
       })
    dimctl::TakeJournalLine(line, last);
  // The name never has no line in the journal at all, and must give null like a write that ended.
  const struct {
    const char* name;
    bool interrupted;
  } cases[] = {{"ended", false}, {"cut", true}, {"again", true}, {"refused", false}, {"never", false}};
  for (const auto& c : cases) {
    const dimctl::JournalWrite* cut = dimctl::InterruptedWrite(last, c.name);
    // Null means no interrupted write. The assert stops the test on a mismatch, so the checks
    // below run only on an entry that was expected.
    ASSERT_EQ(cut != nullptr, c.interrupted) << c.name;
    if (!cut) continue;
    // The path comes from the intent itself. For again, the clock line taken later has a null
    // backup and must not wipe it.
    EXPECT_EQ(cut->backup, std::string("backups/2026-12-20T100000/") + c.name + ".SDT");
    EXPECT_EQ(cut->begun, "2026-12-20T10:00:00+09:00");
  }
}

// The journal lies beside the site file: site.csv has site.journal.jsonl. True with nothing taken
// means there is no journal yet; false means something is there that cannot be read.
TEST(SiteJournal, MissingIsNoJournalACutLastLineIsPassedOverAFolderCannotBeRead) {
  TempDir dir;
  LastWrites last;
  EXPECT_TRUE(dimctl::ReadLastWrites(dir.File("none.csv"), last));
  EXPECT_TRUE(last.empty());

  // More lines than one read takes, the last one cut where a run stopped.
  std::string text;
  // About 45,000 bytes, at 152 a line. The names run from n0 to n6, and x makes the eighth counted
  // below.
  for (int i = 0; i < 300; ++i) text += Line("n" + std::to_string(i % 7), "apply", "written") + "\n";
  // The second line for x stops after its port, with no newline. It is no JSON, so the whole line
  // before it stands and the result stays written.
  text += Line("x", "apply", "written") + "\n" + Line("x", "apply", "refused").substr(0, 60);
  WriteText(dir.File("site.journal.jsonl"), text);
  EXPECT_TRUE(dimctl::ReadLastWrites(dir.File("site.csv"), last));
  EXPECT_EQ(last.size(), 8u);
  EXPECT_EQ(last["x"].result, "written");

  // A whole last line without its newline (edited by hand) counts.
  WriteText(dir.File("tail.journal.jsonl"), Line("y", "apply", "written") + "\n" + Line("y", "apply", "refused"));
  LastWrites tail;
  EXPECT_TRUE(dimctl::ReadLastWrites(dir.File("tail.csv"), tail));
  EXPECT_EQ(tail["y"].result, "refused");

  // A folder with the journal's name exists but cannot be read as a file, so it must not pass for
  // a missing journal.
  std::filesystem::create_directory(dir.File("held.journal.jsonl"));
  LastWrites none;
  EXPECT_FALSE(dimctl::ReadLastWrites(dir.File("held.csv"), none));
}

// A site of three: one holds its file, one differs from it, one not read.
struct Rig {
  // The texts carry markup on purpose (a name, a note, an error message), so the page tests can
  // see whether each is escaped. The third run is never marked read, which makes its controller
  // the unread one.
  Rig() {
    file = dimctl::Sound();
    for (const char* name : {"holds", "differs <x>", "gone"}) {
      dimctl::SiteController c;
      c.name = name;
      // The size is taken before the push, so the ports are COM3, COM4 and COM5. The last one's
      // error message names COM5 to match.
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
    // Month and day pairs in BCD: 0x31 is the 31st, not 49. The page is expected to show
    // 7月1日～7月31日.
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
    // In the order of site.controllers: a run belongs to the controller at the same index.
    runs = {holds, differs, gone};
  }
  SettingsImage file;
  dimctl::Site site;
  std::vector<ControllerRun> runs;
};

// The part of the page from one marker to the next.
std::string Between(const std::string& page, const std::string& from, const std::string& to) {
  // The part returned includes the opening marker and leaves out the closing one. Without the
  // closing marker it runs to the end of the page; without the opening one it is empty, and a
  // check that something is absent would then pass on nothing.
  const size_t a = page.find(from);
  if (a == std::string::npos) return "";
  const size_t b = page.find(to, a + from.size());
  return page.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST(SiteReportPage, ARowAndASectionEachWhatIsDrawnMarkedAndEveryOutsideTextEscaped) {
  Rig rig;
  LastWrites last;
  // Each verb in words, one the page does not know as the journal has it.
  last["differs <x>"] = {"2026-12-20T10:00:00+09:00", "apply", "refused: <write> D1"};
  last["holds"] = {"2026-12-19T09:30:00+09:00", "clock", "set"};
  last["gone"] = {"2026-12-18T08:00:00+09:00", "re<store>", "written"};
  // The last argument holds the site file's path, the time of the report and the title. An empty
  // title makes the page take its name from the path.
  const std::string page =
      dimctl::RenderSiteReport(rig.site, rig.runs, last, {"park <1>.csv", "2026-12-26T09:15:00+09:00", ""});
  EXPECT_EQ(page.find("<x>"), std::string::npos);
  EXPECT_EQ(page.find("<new>"), std::string::npos);
  EXPECT_EQ(page.find("<&>"), std::string::npos);
  EXPECT_EQ(page.find("<store>"), std::string::npos);

  const std::string rows = Between(page, "<tbody>", "</tbody>");
  struct Row {
    const char* state;
    const char* cells;
  } expected[] = {
      {"holds", "<td class=\"version\">1.02.0</td><td class=\"num\">-4</td><td class=\"correction\">+ 3秒 (C7)</td>"
                "<td class=\"state holds\">一致</td><td class=\"write\">2026-12-19 09:30 <span class=\"what\">"
                "時計合わせ 完了</span></td><td class=\"note\"></td></tr>"},
      {"differs", "<td class=\"correction\">補正無し (FF)</td><td class=\"state differs\">不一致<span class=\"count\">（12 項目）</span></td>"
                  "<td class=\"write\">2026-12-20 10:00 <span class=\"what failed\">設定書込 失敗：refused: "
                  "&lt;write&gt; D1</span></td><td class=\"note\">north gate &lt;new&gt;</td></tr>"},
      {"unread", "<td class=\"version\">—</td><td class=\"num\">—</td><td class=\"correction\">—</td>"
                 "<td class=\"state unread\">接続できず</td><td class=\"write\">2026-12-18 08:00 <span "
                 "class=\"what\">re&lt;store&gt; 完了</span></td><td class=\"note\"></td></tr>"},
  };
  // Each search starts where the last row was found, so the rows must also come in the site's
  // order.
  size_t at = 0;
  for (const Row& row : expected) {
    at = rows.find(std::string("<tr class=\"controller ") + row.state + "\">", at);
    ASSERT_NE(at, std::string::npos) << row.state << "\n" << rows;
    // The 5 is the length of the closing row tag, which keeps the match inside a single row.
    const std::string tr = rows.substr(at, rows.find("</tr>", at) + 5 - at);
    EXPECT_NE(tr.find(row.cells), std::string::npos) << tr;
  }
  EXPECT_NE(page.find("<dd class=\"count\">3 台（一致 1・不一致 1・接続できず 1）</dd>"), std::string::npos);
  EXPECT_NE(page.find("<th>時計のずれ<wbr>（秒）</th><th>補正</th><th>設定</th><th>最後の書込</th><th>備考</th>"),
            std::string::npos);
  LastWrites none;
  // Run and controller are dropped together to keep the two lists in step. With no journal, the
  // last write is a dash.
  rig.runs.pop_back();
  rig.site.controllers.pop_back();
  const std::string two = dimctl::RenderSiteReport(rig.site, rig.runs, none, {"park.csv", "", ""});
  EXPECT_NE(two.find("<td class=\"write\">—</td>"), std::string::npos);
  // Sections are numbered from 1 in the site's order, so the second controller's row links to c2.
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
  // A controller that was not read has nothing to compare, so its section has no list of
  // differences.
  EXPECT_EQ(gone.find("differences\""), std::string::npos);
  // One stylesheet, one set of stamp boxes, and no id twice on the page.
  EXPECT_EQ(Between(page, "<style>", "</html>").find("<style>", 1), std::string::npos);
  std::set<std::string> ids;
  // The backslash before the last quote is needed: a bracket followed directly by a quote would
  // end the raw string. The leading space keeps the match to a whole attribute name.
  const std::regex id(R"( id="([^"]+)\")");
  int n = 0;
  // Inserting into the set fails on an id already there, which is how a repeat is found.
  for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it, ++n)
    EXPECT_TRUE(ids.insert((*it)[1].str()).second) << (*it)[1].str();
  // Guards the loop above, which would pass without a single check if the pattern matched nothing.
  EXPECT_GT(n, 6);
  EXPECT_EQ(Between(page, "<table class=\"sign\">", "</html>").find("<table class=\"sign\">", 1), std::string::npos);
}

// The title heads the first page and, through the page's CSS, every printed
// page: whatever it holds stays in its CSS string and never ends the style.
TEST(SiteReportPage, TheTitleOnTheFirstPageAndInEveryPagesHead) {
  Rig rig;
  std::string wide;
  for (int i = 0; i < 120; ++i) wide += "あ";
  std::string cut;
  // Fifty whole characters and an ellipsis is all the printed head keeps of the 120, while the h1
  // and the page's title keep them all. Each character is three bytes, so a cut by bytes would
  // show.
  for (int i = 0; i < 50; ++i) cut += "あ";
  struct Case {
    std::string site, title;
    // In the CSS string, quotes, backslashes, angle brackets, slashes and newlines become hex
    // escapes, each ended by a space that CSS swallows. Without it, the escaped quote before B
    // would be read as the single code 22B. A byte that is not UTF-8 becomes U+FFFD in both
    // places.
    std::string h1, css;  // the h1's text and the head's CSS string
  } cases[] = {
      {"sites/park <1>.csv", "", "park &lt;1&gt;", R"("park \3c 1\3e ")"},
      {"C:\\sites\\north", "", "north", R"("north")"},
      {"park.csv", "A棟 \"B\" \\ </style>\n", "A棟 &quot;B&quot; \\ &lt;/style&gt;\n",
       R"("A棟 \22 B\22  \5c  \3c \2f style\3e \a ")"},
      {"park.csv", "bad \xff byte", "bad \xEF\xBF\xBD byte", "\"bad \xEF\xBF\xBD byte\""},
      {"park.csv", wide, wide, "\"" + cut + "…\""},
  };
  for (const Case& c : cases) {
    const std::string page = dimctl::RenderSiteReport(rig.site, rig.runs, {}, {c.site, "2026-12-26T09:15:00+09:00", c.title});
    const std::string style = Between(page, "<style>", "</style>");
    EXPECT_NE(style.find("@top-left{content:" + c.css + ";"), std::string::npos) << c.title << style;
    EXPECT_NE(style.find(R"(@bottom-center{content:counter(page) " \2f  " counter(pages);)"), std::string::npos);
    // The first and the last closing style tag are the same one, so no title has ended the
    // stylesheet early.
    EXPECT_EQ(page.find("</style>"), page.rfind("</style>")) << c.title;
    EXPECT_NE(page.find("<p class=\"kind\">調光コントローラ 現場レポート</p><h1" +
                        std::string(c.h1.size() > 90 ? " class=\"long\"" : "") + ">" + c.h1 + "</h1>"),
              std::string::npos)
        << c.title;
    EXPECT_NE(page.find("<title>" + c.h1 + "　調光コントローラ 現場レポート</title>"), std::string::npos) << c.title;
  }
}

// A write that never ended, in its row's last write: the words and the
// backup to restore from.
TEST(SiteReportPage, AnInterruptedWriteNamesItsBackup) {
  Rig rig;
  LastWrites last;
  // After time, verb and result come the mark of an intent still open, the time it began and its
  // backup. The row then says the write was interrupted instead of giving a result, and the
  // backup's path is escaped like other outside text.
  last["differs <x>"] = {"2026-12-20T10:00:00+09:00", "apply", "begun", true, "2026-12-20T10:00:00+09:00", "backups/<b>/differs.SDT"};
  const std::string page = dimctl::RenderSiteReport(rig.site, rig.runs, last, {"park.csv", "2026-12-26T09:15:00+09:00", ""});
  EXPECT_NE(page.find("<td class=\"write interrupted\">2026-12-20 10:00 <span class=\"what failed\">設定書込</span>"
                      "<span class=\"what failed\">書込が中断されました（装置の内容は不明）</span><span class=\"what\">"
                      "復元用のバックアップ: backups/&lt;b&gt;/differs.SDT</span></td>"),
            std::string::npos)
      << Between(page, "<tbody>", "</tbody>");
}

}  // namespace
