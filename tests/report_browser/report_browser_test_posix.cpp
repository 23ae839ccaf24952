// dimctl report in a real browser: headless Chromium loads the page, takes a
// screenshot (build/screenshots/report/, for a person to look at), prints it
// to PDF, and dumps the DOM it built; poppler's tools read the PDF back.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dimctl/devsim_device_posix.h"
#include "dimctl/report_fixture.h"
#include "protocol/read_back.h"
#include "settings/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A program on PATH, or empty.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::string file = (dir.empty() ? "." : dir) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

std::string FindChromium() {
  if (const char* set = std::getenv("DIM_CHROMIUM"); set && *set) return set;
  for (const char* name : {"chromium", "chromium-browser"})
    if (std::string found = FindProgram(name); !found.empty()) return found;
  return "";
}

// Runs a shell command under a time limit; its exit status.
int Shell(const std::string& command) {
  const int status = std::system(("timeout 60 sh -c " + Quote(command)).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ReportBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty())
      GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it): the report is not checked in a browser";
    ASSERT_FALSE(FindProgram("pdfinfo").empty()) << "pdfinfo is missing (poppler-utils, installed by scripts/setup.sh)";
    out_ = Screenshots("report");
  }

  // build/screenshots/NAME/, for a person to look at.
  static fs::path Screenshots(const std::string& name) {
    const fs::path dir = fs::path(DIM_BINARY_DIR) / ".." / "screenshots" / name;
    fs::create_directories(dir);
    return fs::canonical(dir);
  }

  // The number of pages of a PDF, and whether they are A4.
  int PdfPages(const fs::path& pdf, bool& a4) const {
    const std::string info = dir_.File("pdfinfo.txt");
    if (Shell("pdfinfo " + Quote(pdf.string()) + " >" + Quote(info)) != 0) return -1;
    const std::string text = ReadText(info);
    std::smatch pages;
    a4 = text.find("(A4)") != std::string::npos;
    return std::regex_search(text, pages, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(pages[1]) : -1;
  }

  // Every page's text, the first at [0].
  std::vector<std::string> PdfTexts(const fs::path& pdf) const {
    const std::string text = dir_.File("pages.txt");
    if (Shell("pdftotext " + Quote(pdf.string()) + " " + Quote(text)) != 0) return {};
    std::vector<std::string> pages;
    std::stringstream all(ReadText(text));
    for (std::string page; std::getline(all, page, '\f');) pages.push_back(page);
    return pages;
  }

  struct Word {
    int page;  // from 1
    double pageWidth, x0, y0, x1, y1;  // points
    std::string text;  // as pdftotext writes it, &amp; and all
  };
  // Every word with where it stands on its page.
  std::vector<Word> PdfWords(const fs::path& pdf) const {
    const std::string html = dir_.File("words.html");
    if (Shell("pdftotext -bbox " + Quote(pdf.string()) + " " + Quote(html)) != 0) return {};
    std::vector<Word> words;
    const std::regex page(R"re(<page width="([\d.]+)")re"),
        word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::stringstream lines(ReadText(html));
    int n = 0;
    double width = 0;
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
      if (std::regex_search(line, m, page)) {
        ++n;
        width = std::stod(m[1]);
      } else if (std::regex_search(line, m, word)) {
        words.push_back({n, width, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
      }
    }
    return words;
  }

  // Words on one line of a page that run into each other, as a text too
  // long for its cell does into the next.
  static std::string Overlapping(const std::vector<Word>& words, int page) {
    std::string overlapping;
    for (size_t i = 0; i < words.size(); ++i)
      for (size_t j = i + 1; j < words.size(); ++j) {
        const Word &a = words[i], &b = words[j];
        if (a.page != page || b.page != page) continue;
        const bool sameLine = std::abs((a.y0 + a.y1) - (b.y0 + b.y1)) < 4;
        if (sameLine && std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5) overlapping += a.text + " / " + b.text + "\n";
      }
    return overlapping;
  }

  // The words that stand in a page's margins left or right (12 mm), which
  // the printer cut or would cut.
  static std::string OutsideMargins(const std::vector<Word>& words) {
    constexpr double margin = 12 / 25.4 * 72, slack = 0.5;
    std::string outside;
    for (const Word& w : words)
      if (w.x0 < margin - slack || w.x1 > w.pageWidth - margin + slack)
        outside += "page " + std::to_string(w.page) + ": " + w.text + " (" + std::to_string(w.x0) + "-" +
                   std::to_string(w.x1) + " pt)\n";
    return outside;
  }

  // Of the pixel rows from y0 to y1 (points) of a page printed at 300 dpi,
  // the share that have a table's grey border in the last half millimetre
  // inside the right margin (its darkest pixel column).
  double RightBorderShare(const fs::path& pdf, int page, double y0, double y1) const {
    constexpr double dpi = 300, margin = 12 / 25.4 * dpi, strip = 0.5 / 25.4 * dpi;
    constexpr double pageWidth = 210 / 25.4 * dpi;
    const int x = static_cast<int>(pageWidth - margin - strip), w = static_cast<int>(strip) + 1;
    const int top = static_cast<int>(y0 / 72 * dpi), h = static_cast<int>((y1 - y0) / 72 * dpi);
    const std::string out = dir_.File("edge");
    const std::string n = std::to_string(page);
    if (Shell("pdftoppm -r 300 -gray -f " + n + " -l " + n + " -singlefile -x " + std::to_string(x) + " -y " +
              std::to_string(top) + " -W " + std::to_string(w) + " -H " + std::to_string(h) + " " +
              Quote(pdf.string()) + " " + Quote(out)) != 0)
      return -1;
    std::stringstream pgm(ReadText(out + ".pgm"));
    std::string magic;
    int width = 0, height = 0, max = 0;
    pgm >> magic >> width >> height >> max;
    pgm.get();
    std::string pixels(static_cast<size_t>(width) * height, '\0');
    if (magic != "P5" || height <= 0 || !pgm.read(pixels.data(), static_cast<std::streamsize>(pixels.size())))
      return -1;
    // The border is #d5dae1 (grey 217); what a cut leaves of one is paler.
    int best = 0;
    for (int col = 0; col < width; ++col) {
      int dark = 0;
      for (int row = 0; row < height; ++row) dark += static_cast<uint8_t>(pixels[row * width + col]) <= 224;
      best = std::max(best, dark);
    }
    return static_cast<double>(best) / height;
  }

  // Chromium with a profile of its own and no calls home; --no-sandbox
  // only as root, where it will not start otherwise.
  std::string Chromium(const std::string& what) const {
    const std::string profile = dir_.File("profile-" + std::to_string(++runs_));
    return Quote(chromium_) + " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
           " --disable-component-update --disable-sync --user-data-dir=" + Quote(profile) +
           (geteuid() == 0 ? " --no-sandbox" : "") + " " + what + " 2>" + Quote(dir_.File("chromium.log"));
  }

  TempDir dir_;
  std::string chromium_;
  fs::path out_;
  mutable int runs_ = 0;
};

TEST_F(ReportBrowser, LoadsPrintsOnA4AndShowsChartsAndTexts) {
  const SettingsImage image = dimctl::ReportFixture();
  const std::string sdt = dir_.File("A棟 <屋外>.SDT");
  const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
  WriteBytes(sdt, std::vector<uint8_t>(bytes, bytes + sizeof image));

  const fs::path html = out_ / "report.html", png = out_ / "report.png", pdf = out_ / "report.pdf",
                 dom = out_ / "report-dom.html";
  for (const fs::path& old : {html, png, pdf, dom}) fs::remove(old);
  const std::string dimctl = std::string(DIM_BINARY_DIR) + "/tools/dimctl";
  // Run where the file is, so the page names it as a user would.
  ASSERT_EQ(Shell("cd " + Quote(dir_.Path().string()) + " && " + Quote(dimctl) + " report " +
                  Quote(fs::path(sdt).filename().string()) + " -o " + Quote(html.string()) +
                  " --title 'A棟 <屋外照明> & \"B\"' --model 2 --colours daylight,bulb"),
            0);
  const std::string url = "file://" + html.string();

  // What a person sees: the first page at A4's proportions.
  ASSERT_EQ(Shell(Chromium("--window-size=1240,1754 --hide-scrollbars --screenshot=" + Quote(png.string()) + " " +
                           Quote(url))),
            0)
      << ReadText(dir_.File("chromium.log"));
  const std::string shot = ReadText(png);
  ASSERT_GT(shot.size(), 24u);
  EXPECT_EQ(shot.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(shot[at])) << 24) | (uint32_t(uint8_t(shot[at + 1])) << 16) |
           (uint32_t(uint8_t(shot[at + 2])) << 8) | uint8_t(shot[at + 3]);
  };
  EXPECT_EQ(be32(16), 1240u);
  EXPECT_EQ(be32(20), 1754u);
  EXPECT_GT(shot.size(), 60000u) << "a nearly empty screenshot";

  // The DOM the browser built from the page: the charts are SVG elements and
  // the outside texts arrived as text, not as markup.
  ASSERT_EQ(Shell(Chromium("--dump-dom " + Quote(url) + " >" + Quote(dom.string()))), 0);
  const std::string tree = ReadText(dom);
  EXPECT_EQ(Count(tree, "<svg class=\"day-curve\""), dimctl::ReportFixtureEnabled);
  EXPECT_EQ(Count(tree, "<svg class=\"year-strip\""), 1 + dimctl::ReportFixtureEnabled);
  EXPECT_EQ(Count(tree, "<svg class=\"bands\""), 1);
  EXPECT_EQ(Count(tree, "<path class=\"ring\""), dimctl::ReportFixtureEnabled);
  EXPECT_EQ(Count(tree, "<rect class=\"overlap\""), 1 + dimctl::ReportFixtureEnabled);
  EXPECT_NE(tree.find("<title>A棟 &lt;屋外照明&gt; &amp; \"B\"</title>"), std::string::npos);
  EXPECT_NE(tree.find("<h1>A棟 &lt;屋外照明&gt; &amp; \"B\"</h1>"), std::string::npos);
  EXPECT_NE(tree.find("<dd class=\"file\">A棟 &lt;屋外&gt;.SDT</dd>"), std::string::npos);
  EXPECT_EQ(tree.find("<屋外"), std::string::npos);
  for (const char* text : {"スケジュール設定（優先度：低）", "期間の重複", "外部入力設定", "調光入力変化量 閾値",
                           "1月1日～3月31日", "06:00～08:59", "調光入力連動", "電球色"})
    EXPECT_NE(tree.find(text), std::string::npos) << text;

  // On paper: the overview, then a page for each enabled schedule with all
  // its pieces on it.
  ASSERT_EQ(Shell(Chromium("--no-pdf-header-footer --print-to-pdf=" + Quote(pdf.string()) + " " + Quote(url))), 0);
  const std::string info = dir_.File("pdfinfo.txt");
  ASSERT_EQ(Shell("pdfinfo " + Quote(pdf.string()) + " >" + Quote(info)), 0);
  const std::string pdfInfo = ReadText(info);
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(pdfInfo, pages, std::regex("Pages:\\s+(\\d+)"))) << pdfInfo;
  EXPECT_EQ(std::stoi(pages[1]), 1 + dimctl::ReportFixtureEnabled);
  EXPECT_NE(pdfInfo.find("(A4)"), std::string::npos) << pdfInfo;

  struct Page {
    int number;
    std::vector<const char*> texts;
  } expected[] = {
      // The stamp boxes stay on the overview's page, below everything else.
      {1, {"スケジュール設定", "外部入力設定", "ＯＦＦ時 調光値", "調光入力変化量 閾値", "承認", "確認", "作成"}},
      {2, {"スケジュール１", "1月1日～3月31日", "リング部調光値", "05:30", "23:00", "重複しています", "ステップ数 5"}},
      {3, {"スケジュール２", "3月15日～6月30日", "19:00", "調光入力連動"}},
      {4, {"スケジュール４", "7月1日～12月31日", "00:00", "22:45"}},
  };
  for (const Page& page : expected) {
    const std::string text = dir_.File("page.txt");
    const std::string n = std::to_string(page.number);
    ASSERT_EQ(Shell("pdftotext -f " + n + " -l " + n + " " + Quote(pdf.string()) + " " + Quote(text)), 0);
    const std::string words = ReadText(text);
    for (const char* t : page.texts) EXPECT_NE(words.find(t), std::string::npos) << "page " << n << ": " << t;
  }
  EXPECT_EQ(OutsideMargins(PdfWords(pdf)), "");
  // The printed pages as pictures too, beside the screenshot.
  EXPECT_EQ(Shell("pdftoppm -r 60 -png " + Quote(pdf.string()) + " " + Quote((out_ / "page").string())), 0);
}

// A site of three on one page: one holds its settings, one differs in two
// fields, one on a port nobody serves. One summary row and one section each;
// each section's first page whole on its page; every page numbered and
// titled, and nothing printed past the margins.
TEST_F(ReportBrowser, SiteReportSummarisesEveryControllerAndGivesEachItsPages) {
  // The report's image without its overlap, since a site's files pass every rule.
  SettingsImage file = dimctl::ReportFixture();
  file.schedules[1].period.startMonth = 0x04;
  file.schedules[1].period.startDay = 0x01;
  SettingsImage held = AsReadBack(file), changed = held;
  changed.schedules[0].steps[1].ringLevel = 90;
  changed.inputs.contactOnLevel = 60;
  ASSERT_TRUE(WriteSettingsFile(dir_.File("公園.SDT"), file).Ok());
  ASSERT_TRUE(WriteSettingsFile(dir_.File("held.SDT"), held).Ok());
  ASSERT_TRUE(WriteSettingsFile(dir_.File("changed.SDT"), changed).Ok());
  program_test::Device holds(dir_, "north", {"--load", dir_.File("held.SDT")});
  program_test::Device differs(dir_, "south", {"--load", dir_.File("changed.SDT")});
  ASSERT_TRUE(holds.ready && differs.ready);
  const std::string site = dir_.File("中央公園.csv");
  // A port as long as a serial adapter's path by id, which must wrap in its column.
  const std::string gone = dir_.File("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  WriteText(site, "name,port,model,colours,settings,note\n"
                  "北ゲート," + holds.link + ",2,\"昼白色,電球色\",公園.SDT,入口の脇 <東側>、地上3 m の制御盤の中\n"
                  "南広場&2," + differs.link + ",2,\"昼白色,電球色\",公園.SDT,\n"
                  "旧管理棟," + gone + ",2,\"昼白色,電球色\",公園.SDT,撤去予定\n");
  // The last write of each, whatever its verb; a backup is no write.
  auto line = [](const char* time, const char* name, const char* verb, const char* result) {
    return std::string(R"({"time":")") + time + R"(","name":")" + name + R"(","port":"p","verb":")" + verb +
           R"(","result":")" + result + R"(","before_sha256":null,"after_sha256":null,"backup":null})" + "\n";
  };
  WriteText(dir_.File("中央公園.journal.jsonl"), line("2026-12-20T10:15:00+09:00", "北ゲート", "apply", "written") +
                                                   line("2026-12-21T08:00:00+09:00", "北ゲート", "backup", "done") +
                                                   line("2026-12-22T09:40:00+09:00", "南広場&2", "clock", "set"));

  const fs::path out = Screenshots("site-report");
  const fs::path html = out / "site.html", png = out / "site.png", pdf = out / "site.pdf", dom = out / "site-dom.html";
  for (const auto& old : fs::directory_iterator(out)) fs::remove(old.path());
  const std::string dimctl = std::string(DIM_BINARY_DIR) + "/tools/dimctl";
  const std::string title = "中央公園 \"北\" <東> \\ 100%";
  ASSERT_EQ(Shell("cd " + Quote(dir_.Path().string()) + " && " + Quote(dimctl) + " site report 中央公園.csv -o " +
                  Quote(html.string()) + " --title " + Quote(title) + " 2>/dev/null"),
            3);
  const std::string url = "file://" + html.string();
  ASSERT_EQ(Shell(Chromium("--window-size=1240,1754 --hide-scrollbars --screenshot=" + Quote(png.string()) + " " +
                           Quote(url))),
            0)
      << ReadText(dir_.File("chromium.log"));
  EXPECT_GT(fs::file_size(png), 40000u) << "a nearly empty screenshot";

  ASSERT_EQ(Shell(Chromium("--dump-dom " + Quote(url) + " >" + Quote(dom.string()))), 0);
  const std::string tree = ReadText(dom);
  EXPECT_EQ(Count(tree, "<tr class=\"controller "), 3);
  for (const char* row : {"<tr class=\"controller holds\"><td class=\"name\"><a href=\"#c1-overview\">北ゲート</a>",
                          "<tr class=\"controller differs\"><td class=\"name\"><a href=\"#c2-overview\">南広場&amp;2</a>",
                          "<tr class=\"controller unread\"><td class=\"name\"><a href=\"#c3-overview\">旧管理棟</a>"})
    EXPECT_NE(tree.find(row), std::string::npos) << row;
  EXPECT_EQ(Count(tree, "<section class=\"page overview\" id=\"c"), 3);
  EXPECT_EQ(Count(tree, "<section class=\"page differences\""), 1);
  EXPECT_EQ(Count(tree, "<svg class=\"day-curve\""), 3 * dimctl::ReportFixtureEnabled);
  EXPECT_EQ(Count(tree, "<style>"), 1);
  EXPECT_NE(tree.find("<dd>入口の脇 &lt;東側&gt;、地上3 m の制御盤の中</dd>"), std::string::npos);
  EXPECT_NE(tree.find("<td class=\"note\">入口の脇 &lt;東側&gt;、地上3 m の制御盤の中</td>"), std::string::npos);
  EXPECT_EQ(tree.find("<東側>"), std::string::npos);
  EXPECT_NE(tree.find("<h1>中央公園 \"北\" &lt;東&gt; \\ 100%</h1>"), std::string::npos);

  // On paper: the summary, then each controller's first page, the one that
  // differs a page of its differences, and a page for each enabled schedule.
  ASSERT_EQ(Shell(Chromium("--no-pdf-header-footer --print-to-pdf=" + Quote(pdf.string()) + " " + Quote(url))), 0);
  bool a4 = false;
  const int each = 1 + dimctl::ReportFixtureEnabled;
  const int pageCount = 1 + each + (each + 1) + each;
  EXPECT_EQ(PdfPages(pdf, a4), pageCount);
  EXPECT_TRUE(a4);
  struct Page {
    int number;
    std::vector<const char*> texts;
  } expected[] = {
      {1, {"現場レポート", "中央公園.csv", "名前", "ポート", "機種", "バージョン", "時計のずれ", "（秒）", "補正", "設定",
           "最後の書込", "備考", "北ゲート", "一致", "2026-12-20 10:15", "設定書込 完了", "入口の脇", "南広場&2", "不一致",
           "（2 項目）", "2026-12-22 09:40", "時計合わせ 完了", "旧管理棟", "接続できず", "if00-port0", "撤去予定",
           "承認"}},
      {2, {"北ゲート", "装置から読み出した内容", "入口の脇", "外部入力設定", "ＯＦＦ時 調光値"}},
      {3, {"北ゲート", "スケジュール１"}},
      {6, {"南広場&2", "装置の内容と異なる", "外部入力設定", "ＯＦＦ時 調光値"}},
      {7, {"装置との違い", "2 項目", "リング部調光値", "90%", "100%", "ＯＮ時 調光値", "60%", "80%"}},
      {8, {"南広場&2", "スケジュール１"}},
      {11, {"旧管理棟", "読めなかった", "設定ファイルの内容", "撤去予定", "外部入力設定", "ＯＦＦ時 調光値"}},
      {14, {"旧管理棟", "スケジュール４"}},
  };
  const std::vector<std::string> pages = PdfTexts(pdf);
  ASSERT_GE(pages.size(), static_cast<size_t>(pageCount));
  for (const Page& page : expected)
    for (const char* t : page.texts)
      EXPECT_NE(pages[page.number - 1].find(t), std::string::npos) << "page " << page.number << ": " << t;
  // Every page: the site's title at its head, its number of all at its foot.
  for (int n = 1; n <= pageCount; ++n) {
    EXPECT_NE(pages[n - 1].find(title), std::string::npos) << "page " << n;
    EXPECT_NE(pages[n - 1].find(std::to_string(n) + " / " + std::to_string(pageCount)), std::string::npos)
        << "page " << n;
  }

  // Nothing wider than the page: no word in a side margin, the pages printed
  // at their own size (Chromium shrinks every page of a document in which
  // anything overflows, but never the page boxes), and the right border of
  // the summary's table and of the differences' whole.
  const std::vector<Word> words = PdfWords(pdf);
  EXPECT_EQ(OutsideMargins(words), "");
  EXPECT_EQ(Overlapping(words, 1), "");
  EXPECT_EQ(Overlapping(words, 7), "");
  // Heights of the page number and of a note in the summary, both 8 pt; the
  // first and the last row of the tables (words not in bold, whose boxes
  // pdftotext makes taller).
  double number = 0, note = 0;
  double tableTop[2] = {0, 0}, tableBottom[2] = {0, 0};
  const int tablePage[2] = {1, 7};
  for (const Word& w : words) {
    if (w.page == 1 && w.text == "1" && w.y0 > 780) number = w.y1 - w.y0;
    if (w.page == 1 && w.text == "撤去予定") note = w.y1 - w.y0;
    for (int k = 0; k < 2; ++k) {
      if (w.page != tablePage[k]) continue;
      if (!tableTop[k] && w.text == (k == 0 ? "LUMREN" : "外部入力")) tableTop[k] = w.y0;
      if (tableTop[k] && w.text == (k == 0 ? "撤去予定" : "100%")) tableBottom[k] = w.y1;
    }
  }
  EXPECT_GT(number, 0);
  EXPECT_NEAR(note, number, number * 0.02) << "the pages printed at another size than their own";
  for (int k = 0; k < 2; ++k) {
    ASSERT_LT(tableTop[k], tableBottom[k]) << "page " << tablePage[k];
    EXPECT_GT(RightBorderShare(pdf, tablePage[k], tableTop[k], tableBottom[k]), 0.99) << "page " << tablePage[k];
  }
  EXPECT_EQ(Shell("pdftoppm -r 60 -png " + Quote(pdf.string()) + " " + Quote((out / "page").string())), 0);
}

}  // namespace
