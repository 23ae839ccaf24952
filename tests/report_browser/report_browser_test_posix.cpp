// dimctl report in a real browser: headless Chromium loads the page, takes a
// screenshot (build/screenshots/report/, for a person to look at), prints it
// to PDF, and dumps the DOM it built; poppler's tools read the PDF back.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "dimctl/report_fixture.h"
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
    out_ = fs::path(DIM_BINARY_DIR) / ".." / "screenshots" / "report";
    fs::create_directories(out_);
    out_ = fs::canonical(out_);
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
  // The printed pages as pictures too, beside the screenshot.
  EXPECT_EQ(Shell("pdftoppm -r 60 -png " + Quote(pdf.string()) + " " + Quote((out_ / "page").string())), 0);
}

}  // namespace
