// dimctl site against simulated controllers on ptys: what plan shows, what
// apply backs up, writes and journals, that a second apply writes nothing, and
// what report finds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "protocol/read_back.h"
#include "settings/temp_dir.h"
#include "tests/dimctl/devsim_device_posix.h"
#include "tests/dimctl/sample_images.h"
#include "tests/dimctl/terminal_posix.h"
#include "tools/dimctl/device/job.h"
#include "tools/dimctl/files/diff.h"
#include "tools/dimctl/platform/text_columns.h"
#include "tools/dimctl/site/sha256.h"

namespace {

using program_test::Device;
using program_test::Program;

const std::string Dimctl = DIM_BINARY_DIR "/tools/dimctl";

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunDimctl(const std::vector<std::string>& args) {
  Program p(Dimctl, args);
  const int status = p.WaitAtMost(60000);
  return {status, p.out, p.err};
}

std::string Sha(const SettingsImage& image) { return dimctl::Sha256Hex(&image, sizeof image); }

std::string FileSha(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return dimctl::Sha256Hex(bytes.data(), bytes.size());
}

size_t Writes(const Device& d) {
  const std::string log = "\n" + d.Log();
  size_t n = 0;
  for (size_t at = log.find("\nD1"); at != std::string::npos; at = log.find("\nD1", at + 1)) ++n;
  return n;
}

// The six controllers of one site, each on its own devsim, in a folder of their own.
struct SiteRig {
  void Start(const SettingsImage& two, const SettingsImage& one) {
    ASSERT_TRUE(WriteSettingsFile(File("two.sdt"), two).Ok());
    ASSERT_TRUE(WriteSettingsFile(File("one.sdt"), one).Ok());
    // What a controller that was written from the file holds.
    ASSERT_TRUE(WriteSettingsFile(File("held-two.sdt"), AsReadBack(two)).Ok());
    ASSERT_TRUE(WriteSettingsFile(File("held-one.sdt"), AsReadBack(one)).Ok());
    auto start = [&](const std::string& name, std::vector<std::string> options) {
      devices.push_back(std::make_unique<Device>(dir, name, options));
    };
    start("holds0", {"--load", File("held-two.sdt")});
    start("holds1", {"--load", File("held-one.sdt")});
    start("differs2", {});
    start("differs1", {"--load", File("held-two.sdt")});  // 光色２ where the file has 光色１
    start("silent", {"--fault", "silent"});
    start("refuses", {"--fault", "write-error", "--fault-on", "D1"});
    for (const auto& d : devices) ASSERT_TRUE(d->ready);
  }
  std::string Site(bool withFaulty) const {
    const auto& d = devices;
    std::string text = "name,port,model,colours,settings,note\r\n";
    text += "holds0," + d[0]->link + ",0,,two.sdt,\r\n";
    text += "holds1," + d[1]->link + ",\"LUMREN FIELD (Ktype ｸﾞﾛｰﾌﾞ部：１色)\",電球色,one.sdt,\r\n";
    text += "differs2," + d[2]->link + ",2,\"昼白色,電球色\",two.sdt,\"new, this week\"\r\n";
    text += "differs1," + d[3]->link + ",1,青色,one.sdt,\r\n";
    if (withFaulty) {
      text += "silent," + d[4]->link + ",0,,two.sdt,\r\n";
      text += "refuses," + d[5]->link + ",2,\"blue,green\",two.sdt,\r\n";
    }
    const std::string path = File(withFaulty ? "site.csv" : "good.csv");
    WriteText(path, "\xEF\xBB\xBF" + text);
    return path;
  }
  std::string File(const std::string& name) const { return dir.File(name); }

  TempDir dir;  // the site, its settings files, and each devsim's link and log
  std::vector<std::unique_ptr<Device>> devices;
};

std::vector<nlohmann::json> JournalOf(const std::string& path) {
  std::ifstream f(path);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(f, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    lines.push_back(j);
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The terminal column a text starts at in a line (npos when it is not there).
size_t Column(const std::string& line, const std::string& text) {
  const size_t at = line.find(text);
  return at == std::string::npos ? at : dimctl::TextColumns(line.substr(0, at));
}

// A port padded to the widest of the devices' links, as site log pads it.
std::string PadTo(const std::string& link, const std::vector<std::unique_ptr<Device>>& devices) {
  size_t width = 0;
  for (const auto& d : devices) width = std::max(width, d->link.size());
  return link + std::string(width - link.size(), ' ');
}

// The backup folders under backups that hold file.
size_t FoldersHolding(const std::string& backups, const std::string& file) {
  size_t n = 0;
  if (!std::filesystem::is_directory(backups)) return 0;
  for (const auto& e : std::filesystem::directory_iterator(backups)) n += std::filesystem::exists(e.path() / file);
  return n;
}

std::set<std::string> Keys(const nlohmann::json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// site report on the four (before anything is written to them) and one on a
// port nobody serves: each row's state, last write and note, from a journal with a
// cut line and a line without all its keys; the exit statuses; and an -o
// that cannot be right refused before any port opens.
void SiteReports(SiteRig& rig, const std::string& good) {
  const auto& d = rig.devices;
  const std::string site = rig.File("report.csv");
  WriteText(site, ReadAll(good) + "gone," + rig.File("nobody-here") + ",0,,two.sdt,\r\n");
  const std::string apply = R"(","port":"p","verb":"apply","before_sha256":null,"after_sha256":null,"backup":null,"result":")";
  WriteText(rig.File("report.journal.jsonl"),
            R"({"time":"2026-12-01T08:00:00+09:00","name":"holds0)" + apply + "written\"}\n" +
                R"({"time":"2026-12-01T08:00:00+09:00","name":"differs2)" + apply + "written\"}\n" +
                R"({"time":"2026-12-02T09:30:00+09:00","name":"differs2)" + apply + "refused: write D1\"}\n" +
                R"({"time":"2026-12-03T08:00:00+09:00","name":"holds1","port":"p","verb":"apply","result":"written"})"
                "\n" + R"({"time":"2026-12-04T08:00:00+09:00","name":"gone","port":"p","verb":"backup",)" + "\n" +
                R"({"time":"2026-12-05T08:00:00+09:00","name":"differs1)" + apply.substr(0, 40));

  // Refused before any port opens.
  WriteText(rig.File("report.lock"), "");
  const std::string logs = d[0]->Log() + d[1]->Log() + d[2]->Log() + d[3]->Log();
  struct Refused {
    std::vector<std::string> args;
    std::string says;
  } refused[] = {
      {{"site", "report", site}, "出力ファイルが指定されていません（-o SITE.html）"},
      {{"site", "report", site, "--lang", "en"}, "no output file given"},
      {{"site", "report", site, "-o", site}, ": サイトのファイルです。レポートには別のファイルを指定してください"},
      {{"site", "report", site, "-o", rig.File("two.sdt"), "--lang", "en"}, "is a file of the site"},
      {{"site", "report", site, "-o", rig.File("report.journal.jsonl")}, "サイトのファイルです"},
      {{"site", "report", site, "-o", rig.File("report.lock")}, "サイトのファイルです"},  // a writing run's lock
      {{"site", "report", site, "-o", rig.File("no-such-folder/site.html")}, ": レポートを書き込めません"},
      {{"site", "report", "--lang", "en", site, "-o", rig.File("no-such-folder/site.html")}, ": cannot write the report"},
      {{"site", "report", site, "-o", rig.File("x.html"), "--jobs", "0"}, "--jobs には 1～1024 の数を指定してください"},
      {{"site", "report", site, "-o", rig.File("x.html"), "--lang", "fr"}, "--lang には ja か en を指定してください"},
      // A name --only gives that is no controller's, with the one it is nearest to.
      {{"site", "status", site, "--only", "holds0,hodls1"},
       "dimctl site status: --only: 'hodls1' は " + site + " の制御装置の名前ではありません。holds1 のことですか？\n"},
      {{"site", "plan", site, "--only", "nobody", "--lang", "en"},
       "dimctl site plan: --only: 'nobody' is not the name of a controller in " + site + "\n"},
      {{"site", "backup", site, "--only", "GONE,differs3"}, "'differs3' は " + site + " の制御装置の名前ではありません。differs2 のことですか？"},
      {{"site", "apply", site, "--yes", "--only", "holds0,,gone"}, "--only には制御装置の名前を指定してください"},
      {{"site", "report", site, "-o", rig.File("x.html"), "--only", "x"}, "--only: 'x' は "},
      {{"site", "log", site, "--only", "holds9"}, "--only: 'holds9' は " + site + " の制御装置の名前ではありません"},
      {{"site", "log", site, "--since", "2026-12-1"}, "--since には YYYY-MM-DD か YYYY-MM-DDThh:mm を指定してください"},
      {{"site", "log", site, "--since", "2026-02-29", "--lang", "en"}, "--since takes YYYY-MM-DD or YYYY-MM-DDThh:mm"},
  };
  for (const Refused& r : refused) {
    const Outcome o = RunDimctl(r.args);
    EXPECT_EQ(o.status, 2) << r.args.back() << o.err;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << r.args.back() << o.err;
  }

  // site log: the journal in words, its cut lines counted; it only reads.
  const std::string journal = ReadAll(rig.File("report.journal.jsonl"));
  const struct {
    std::vector<std::string> args;
    std::string out;  // runs of spaces as two
  } logged[] = {
      {{"site", "log", site},
       "2026-12-01 08:00:00  holds0  p  設定書込  完了\n"
       "2026-12-01 08:00:00  differs2  p  設定書込  完了\n"
       "2026-12-02 09:30:00  differs2  p  設定書込  失敗: refused: write D1\n"
       "2026-12-03 08:00:00  holds1  p  設定書込  完了\n"
       "記録 4 件（JSON でないか項目の欠けた 2 行は飛ばしました）\n"},
      {{"site", "log", site, "--only", "DIFFERS2,gone", "--since", "2026-12-02", "--lang", "en"},
       "2026-12-02 09:30:00  differs2  p  write  failed: refused: write D1\n"
       "1 event(s); 2 line(s) skipped: not JSON or lacking keys\n"},
      {{"site", "log", site, "--since", "2026-12-02T09:31"}, "2026-12-03 08:00:00  holds1  p  設定書込  完了\n"
                                                              "記録 1 件（JSON でないか項目の欠けた 2 行は飛ばしました）\n"},
      // No journal yet: nothing to show, and it is said.
      {{"site", "log", good}, "記録 0 件\n"},
  };
  for (const auto& l : logged) {
    const Outcome o = RunDimctl(l.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(std::regex_replace(o.out, std::regex(" {2,}"), "  "), l.out);
    EXPECT_EQ(o.err.find("まだありません") != std::string::npos, l.args[2] == good) << o.err;
  }
  EXPECT_EQ(ReadAll(rig.File("report.journal.jsonl")), journal);
  EXPECT_FALSE(std::filesystem::exists(rig.File("good.journal.jsonl")));

  EXPECT_EQ(d[0]->Log() + d[1]->Log() + d[2]->Log() + d[3]->Log(), logs);
  EXPECT_FALSE(std::filesystem::exists(rig.File("x.html")));

  // Each row: its name, its state, its last write and its note; and the worst of them as the status.
  const std::string twoHold = rig.File("hold.csv");
  WriteText(twoHold, ReadAll(good).substr(0, ReadAll(good).find("differs2")));
  struct Report {
    std::string site;
    int status;
    std::vector<std::string> rows;  // "name state last-write | note"
  } reports[] = {
      {site, 3,
       {"holds0 holds 2026-12-01 08:00 設定書込 完了 |", "holds1 holds — |",
        "differs2 differs 2026-12-02 09:30 設定書込 失敗：refused: write D1 | new, this week", "differs1 differs — |",
        "gone unread — |"}},
      {good, 1, {"holds0 holds — |", "holds1 holds — |", "differs2 differs — | new, this week", "differs1 differs — |"}},
      {twoHold, 0, {"holds0 holds — |", "holds1 holds — |"}},
  };
  const std::regex row(
      R"re(<tr class="controller (\w+)"><td class="name"><a href="#c\d+-overview">([^<]*)</a>.*?<td class="write">(.*?)</td><td class="note">([^<]*)</td></tr>)re");
  // One after the other: a controller takes one reader at a time.
  for (size_t i = 0; i < std::size(reports); ++i) {
    const Outcome o = RunDimctl({"site", "report", reports[i].site, "-o", reports[i].site + ".html"});
    EXPECT_EQ(o.status, reports[i].status) << reports[i].site << o.out << o.err;
    const std::string page = ReadAll(reports[i].site + ".html");
    std::vector<std::string> rows;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
      const std::string last = std::regex_replace((*it)[3].str(), std::regex("<[^>]+>"), " ");
      rows.push_back((*it)[2].str() + " " + (*it)[1].str() + " " +
                     std::regex_replace(std::regex_replace(last, std::regex(" +"), " "), std::regex(" $"), "") + " |" +
                     ((*it)[4].str().empty() ? "" : " " + (*it)[4].str()));
    }
    EXPECT_EQ(rows, reports[i].rows) << reports[i].site;
  }
  // A port that cannot be opened is "not reached", not a device that gave no answer.
  const Outcome status = RunDimctl({"site", "status", site});
  EXPECT_EQ(status.status, 3);
  EXPECT_NE(status.out.find("接続できず: " + rig.File("nobody-here")), std::string::npos) << status.out;
  // A header row, each column as wide as its widest cell (the ports are of
  // three lengths), the reason a controller was not read where its version
  // would be; and the counts last.
  const std::vector<std::string> lines = Lines(status.out);
  ASSERT_EQ(lines.size(), 7u) << status.out;
  EXPECT_EQ(lines[0].rfind("名前      ポート  ", 0), 0u) << status.out;  // as wide as differs2
  const size_t version = Column(lines[0], "バージョン");
  for (const char* heading : {"時計のずれ", "時刻補正", "設定"}) EXPECT_NE(lines[0].find(heading), std::string::npos);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Column(lines[i], "1.02.0  "), version) << status.out;
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Column(lines[i], "補正無し"), Column(lines[4], "補正無し")) << status.out;
  EXPECT_EQ(Column(lines[5], "接続できず: "), version) << status.out;
  EXPECT_EQ(lines[6], "制御装置 5 台: 設定どおり 2 台、違いあり 2 台、接続できず 1 台");
  const Outcome json = RunDimctl({"site", "status", site, "--json"});
  const auto shown = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(shown.is_object() && shown["controllers"].size() == 5u) << json.out;
  EXPECT_EQ(shown["controllers"][4]["result"], "not reached") << json.out;
  // The same keys as a controller that was read, null for what was not.
  EXPECT_EQ(Keys(shown["controllers"][4]), Keys(shown["controllers"][0])) << json.out;
  for (const char* key : {"version", "clock", "drift_seconds", "correction", "holds_settings", "differences"})
    EXPECT_TRUE(shown["controllers"][4][key].is_null()) << key << "\n" << json.out;
  EXPECT_EQ(shown["controllers"][0]["result"], "done") << json.out;
  EXPECT_TRUE(shown["controllers"][0]["drift_seconds"].is_number()) << json.out;
  // Nothing written: the page reads, it never writes or journals.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Writes(*d[i]), 0u);
  EXPECT_FALSE(std::filesystem::exists(rig.File("good.journal.jsonl")));
}

// --only on each verb that reads the controllers: the ones named (without
// case, shown in the site's order) and no other: the others' devsims get
// not one frame.
void OnlyTheNamedAreTouched(SiteRig& rig) {
  const auto& d = rig.devices;
  const std::string onlySite = rig.Site(false), onlyDir = rig.File("only");
  // Each verb's last line counts what it found (the named alone).
  const struct {
    std::vector<std::string> args;
    std::vector<int> named;
    int status;
    std::string summary;
  } only[] = {
      {{"site", "status", onlySite, "--only", "DIFFERS1,holds1"}, {1, 3}, 1,
       "制御装置 2 台: 設定どおり 1 台、違いあり 1 台、接続できず 0 台"},
      {{"site", "plan", onlySite, "--only", "holds0", "--lang", "en"}, {0}, 0,
       "1 controller(s): 1 hold their settings, 0 differ, 0 could not be read"},
      {{"site", "backup", onlySite, "--only", "differs2,Holds0", "-o", onlyDir}, {0, 2}, 0,
       "制御装置 2 台: バックアップ済み 2 台、失敗 0 台"},
      {{"site", "report", onlySite, "--only", "holds1", "-o", rig.File("only.html"), "--lang", "en"}, {1}, 0,
       "1 controller(s): 1 hold their settings, 0 differ, 0 could not be read"},
      {{"site", "apply", onlySite, "--only", "Differs2", "--yes"}, {2}, 0,
       "制御装置 1 台: 設定どおり 0 台、違いあり 1 台、接続できず 0 台。書き込み済み 1 台、拒否 0 台、失敗 0 台、書き込まず 0 台"},
  };
  for (const auto& o : only) {
    std::vector<std::string> logs;
    for (int i = 0; i < 4; ++i) logs.push_back(d[i]->Log());
    const Outcome run = RunDimctl(o.args);
    EXPECT_EQ(run.status, o.status) << o.args[1] << "\n" << run.out << run.err;
    EXPECT_EQ(Lines(run.out).back(), o.summary) << run.out;
    size_t shown = 0;
    for (int i = 0; i < 4; ++i) {
      const bool named = std::count(o.named.begin(), o.named.end(), i) > 0;
      EXPECT_EQ(d[i]->Log() == logs[i], !named) << o.args[1] << " " << d[i]->link;
      const std::string name = std::filesystem::path(d[i]->link).filename().string();
      const size_t at = run.out.find(name + (o.args[1] == "plan" ? " (" : " "));
      if (o.args[1] == "report") continue;
      EXPECT_EQ(at != std::string::npos, named) << o.args[1] << " " << name << "\n" << run.out;
      if (!named) continue;
      EXPECT_GE(at, shown) << "in the site's order\n" << run.out;
      shown = at;
    }
  }
  EXPECT_GT(Writes(*d[2]), 0u);
  for (const auto& j : JournalOf(rig.File("good.journal.jsonl")))
    EXPECT_TRUE(j["name"] == "holds0" || j["name"] == "differs2") << j.dump();
  for (const auto& folder : std::filesystem::directory_iterator(onlyDir)) {
    std::set<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(folder)) files.insert(f.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"differs2.SDT", "holds0.SDT", "site.json"}));
  }
  EXPECT_NE(ReadAll(rig.File("only.html")).find(">holds1</a>"), std::string::npos);
  EXPECT_EQ(ReadAll(rig.File("only.html")).find(">holds0</a>"), std::string::npos);
}

// On a fresh site of four: status, backup -o DIR with --jobs 2, and an
// apply whose journal cannot take a line.
void StatusBackupAndBlockedJournal(SiteRig& rig, const SettingsImage& held) {
  const auto& d = rig.devices;
  // Written and its clock set, on a device of its own while the rest runs:
  // the line says both, the journal has a line for each.
  Device blank(rig.dir, "blank", {"--clock", "20200101000000"});
  ASSERT_TRUE(blank.ready);
  const std::string blankSite = rig.File("blank.csv");
  WriteText(blankSite, "name,port,model,colours,settings\nblank," + blank.link + ",0,,two.sdt\n");
  auto both = std::async(std::launch::async,
                         [&] { return RunDimctl({"site", "apply", blankSite, "--yes", "--clock", "--lang", "en"}); });
  const std::string good = rig.Site(false);
  const Outcome status = RunDimctl({"site", "status", good, "--json"});
  EXPECT_EQ(status.status, 1) << status.err;
  const auto shown = nlohmann::json::parse(status.out, nullptr, false);
  ASSERT_TRUE(shown.is_object()) << status.out;
  ASSERT_EQ(shown["controllers"].size(), 4u);
  const bool holds[4] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) {
    const auto& c = shown["controllers"][i];
    EXPECT_EQ(c["holds_settings"], holds[i]) << c.dump();
    EXPECT_EQ(c["version"], "1.02.0") << c.dump();
  }
  EXPECT_EQ(shown["controllers"][3]["differences"], 1);
  SiteReports(rig, good);


  const std::string kept = rig.File("kept");
  const Outcome backup = RunDimctl({"site", "backup", good, "-o", kept, "--jobs", "2"});
  EXPECT_EQ(backup.status, 0) << backup.out << backup.err;
  std::vector<std::filesystem::path> folders;
  for (const auto& e : std::filesystem::directory_iterator(kept)) folders.push_back(e.path());
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(FileSha((folders[0] / "differs1.SDT").string()), Sha(AsReadBack(held)));
  std::ifstream siteJson(folders[0] / "site.json");
  const auto site = nlohmann::json::parse(siteJson, nullptr, false);
  ASSERT_TRUE(site.is_object());
  ASSERT_EQ(site["controllers"].size(), 4u);
  EXPECT_EQ(site["controllers"][1]["version"], "1.02.0");
  EXPECT_EQ(site["controllers"][1]["file"], "holds1.SDT");
  EXPECT_EQ(JournalOf(rig.File("good.journal.jsonl")).size(), 4u);

  // A journal that takes no line: the run stops before any write.
  const std::string flip = rig.File("flip.csv");
  WriteText(flip, "name,port,model,colours,settings\nholds0," + d[0]->link + ",0,,one.sdt\n");
  std::filesystem::create_directory(rig.File("flip.journal.jsonl"));
  const size_t writes = Writes(*d[0]);
  const Outcome blocked = RunDimctl({"site", "apply", flip, "--yes"});
  EXPECT_EQ(blocked.status, 2);
  EXPECT_NE(blocked.err.find("作業記録 "), std::string::npos) << blocked.err;
  EXPECT_NE(blocked.err.find(" に書き込めません。中止しました"), std::string::npos) << blocked.err;
  EXPECT_EQ(Writes(*d[0]), writes);
  // Its backup went with it: no journal line names it.
  EXPECT_EQ(FoldersHolding(rig.File("backups"), "holds0.SDT"), 0u);
  // Nor can site log read that journal, and says so.
  const Outcome unreadable = RunDimctl({"site", "log", flip});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_NE(unreadable.err.find("dimctl site log: 作業記録 " + rig.File("flip.journal.jsonl") + " を読めません\n"),
            std::string::npos)
      << unreadable.err;

  // --clock sets a clock that is off, and only the clock.
  rig.devices.push_back(std::make_unique<Device>(
      rig.dir, "late", std::vector<std::string>{"--load", rig.File("held-two.sdt"), "--clock", "20200101000000"}));
  ASSERT_TRUE(d.back()->ready);
  const std::string late = rig.File("late.csv");
  WriteText(late, "name,port,model,colours,settings\nlate," + d.back()->link + ",0,,two.sdt\n");
  const Outcome clock = RunDimctl({"site", "apply", late, "--yes", "--clock"});
  EXPECT_EQ(clock.status, 0) << clock.out << clock.err;
  EXPECT_NE(clock.out.find("late (" + d.back()->link + "): 時計を合わせました\n"), std::string::npos) << clock.out;
  EXPECT_EQ(Writes(*d.back()), 0u);
  EXPECT_NE(("\n" + d.back()->Log()).find("\nT1 20"), std::string::npos) << d.back()->Log();
  const auto lines = JournalOf(rig.File("late.journal.jsonl"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["verb"], "clock");
  EXPECT_EQ(lines[1]["result"], "set");
  // How far off it was (2020 against today), and the minute it was set to.
  EXPECT_LT(lines[1]["drift_seconds"].get<long>(), -86400L * 300) << lines[1].dump();
  EXPECT_TRUE(std::regex_match(lines[1]["set_to"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:00)")))
      << lines[1].dump();
  EXPECT_FALSE(lines[0].contains("drift_seconds") || lines[0].contains("fields")) << lines[0].dump();
  const Outcome clockLog = RunDimctl({"site", "log", late});
  EXPECT_TRUE(std::regex_search(clockLog.out, std::regex("  late  " + d.back()->link +
                                                         "  時計合わせ    完了  ずれ -\\d+ 秒、\\d{4}-\\d\\d-\\d\\d "
                                                         "\\d\\d:\\d\\d:00 に合わせた\n")))
      << clockLog.out;
  const Outcome after = RunDimctl({"site", "status", late, "--json"});
  const auto drift = nlohmann::json::parse(after.out, nullptr, false);
  ASSERT_TRUE(drift.is_object()) << after.out;
  // Set to the nearest minute: within 30 s (a second either way as both clocks
  // count whole seconds), and so not set again by the next apply.
  EXPECT_LE(std::abs(drift["controllers"][0]["drift_seconds"].get<long>()), 31) << after.out;
  // Nothing to set then: no line, and of its backup folders only the first's is left.
  EXPECT_EQ(RunDimctl({"site", "apply", late, "--yes", "--clock", "--clock-drift", "45"}).status, 0);
  EXPECT_EQ(JournalOf(rig.File("late.journal.jsonl")).size(), 2u);
  EXPECT_EQ(FoldersHolding(rig.File("backups"), "late.SDT"), 1u);
  EXPECT_EQ(RunDimctl({"site", "apply", late, "--yes", "--clock-drift", "10"}).status, 2);

  // A write the device acknowledges but does not keep: the verify finds it.
  rig.devices.push_back(std::make_unique<Device>(rig.dir, "forgets", std::vector<std::string>{"--fault", "ack-keep"}));
  ASSERT_TRUE(d.back()->ready);
  const std::string forgets = rig.File("forgets.csv");
  WriteText(forgets, "name,port,model,colours,settings\nforgets," + d.back()->link + ",0,,two.sdt\n");
  const Outcome kept2 = RunDimctl({"site", "apply", forgets, "--yes"});
  EXPECT_EQ(kept2.status, 1) << kept2.out << kept2.err;
  const auto forgot = JournalOf(rig.File("forgets.journal.jsonl"));
  ASSERT_EQ(forgot.size(), 3u);  // the backup, the write's intent, its result
  EXPECT_EQ(forgot[2]["result"].get<std::string>().rfind("verify: ", 0), 0u) << forgot[2].dump();
  EXPECT_EQ(forgot[2]["after_sha256"], forgot[0]["before_sha256"]);

  // Ctrl+C while the first of two is written: the second is never started,
  // and the journal holds whole lines.
  const std::string two = rig.File("two.csv");
  WriteText(two, "name,port,model,colours,settings\ndiffers2," + d[2]->link + ",0,,one.sdt\ndiffers1," +
                     d[3]->link + ",0,,one.sdt\n");
  const size_t before2 = Writes(*d[2]), before3 = Writes(*d[3]);
  Program apply(Dimctl, {"site", "apply", two, "--yes", "--jobs", "1"});
  ASSERT_TRUE(apply.ErrorHas(": 書込 D1"));
  apply.Signal(SIGINT);
  EXPECT_EQ(apply.WaitAtMost(30000), 130) << apply.out << apply.err;
  EXPECT_EQ((Writes(*d[2]) > before2) + (Writes(*d[3]) > before3), 1) << apply.err;
  const auto whole = JournalOf(rig.File("two.journal.jsonl"));
  EXPECT_GE(whole.size(), 2u);  // both backups, and the interrupted write's intent and result when it ended
  EXPECT_LE(whole.size(), 4u);

  const Outcome written = both.get();
  EXPECT_EQ(written.status, 0) << written.out << written.err;
  EXPECT_NE(written.out.find("blank (" + blank.link + "): written, clock set\n"), std::string::npos) << written.out;
  const auto bothLines = JournalOf(rig.File("blank.journal.jsonl"));
  ASSERT_EQ(bothLines.size(), 4u);
  EXPECT_EQ(bothLines[1]["result"], "begun");
  EXPECT_EQ(bothLines[2]["result"], "written");
  EXPECT_EQ(bothLines[3]["result"], "set");
}

TEST(SiteDevices, PlanShowsApplyBacksUpWritesJournalsAndASecondApplyWritesNothing) {
  SettingsImage two = dimctl::Sound(), one = two;
  one.schedules[0].steps[0].colourSlot = ColourSlot1;
  // Two sites alike: plan on one while apply runs on the other, so the
  // silent controllers' time-outs run side by side.
  SiteRig planned, applied;
  planned.Start(two, one);
  applied.Start(two, one);
  const std::string planSite = planned.Site(true), applySite = applied.Site(true);

  auto planRun = std::async(std::launch::async, [&] { return RunDimctl({"site", "plan", planSite}); });
  // Meanwhile status, backup and a journal that takes no line, on a third site.
  SiteRig third;
  third.Start(two, one);
  auto others = std::async(std::launch::async, [&] { StatusBackupAndBlockedJournal(third, two); });
  SiteRig fourth;
  fourth.Start(two, one);
  auto only = std::async(std::launch::async, [&] { OnlyTheNamedAreTouched(fourth); });
  const Outcome a = RunDimctl({"site", "apply", applySite, "--yes", "--lang", "en"});
  const Outcome p = planRun.get();
  others.get();
  only.get();

  // plan: the two that differ, the one that will refuse, the silent one; nothing written.
  EXPECT_EQ(p.status, 3) << p.err;
  EXPECT_EQ(Lines(p.out).back(), "制御装置 6 台: 設定どおり 2 台、違いあり 3 台、接続できず 1 台") << p.out;
  for (const char* name : {"differs2", "differs1", "refuses"})
    EXPECT_NE(p.out.find(std::string(name) + " (" ), std::string::npos) << p.out;
  // In Japanese, the verb's default.
  EXPECT_NE(p.out.find("holds0 (" + planned.devices[0]->link + "): 制御装置の設定は two.sdt と同じです\n"),
            std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("holds1 (" + planned.devices[1]->link + "): 制御装置の設定は one.sdt と同じです\n"),
            std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("silent (" + planned.devices[4]->link + "): 設定読込ができません: "), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("differs1 (" + planned.devices[3]->link +
                       "): 1 項目（うち画面に表示されない値 1 個）を書き込みます（制御装置 -> one.sdt）:\n"),
            std::string::npos)
      << p.out;
  // A one-colour model shows colour 1 in either slot: the bytes tell them apart, as diff shows them.
  EXPECT_NE(p.out.find("グローブ部光色（画面では同じ表示）: 青色 (0x01) -> 青色 (0x00)"), std::string::npos) << p.out;
  for (const auto& d : planned.devices) EXPECT_EQ(Writes(*d), 0u) << d->link;
  EXPECT_FALSE(std::filesystem::exists(planned.File("site.journal.jsonl")));

  // apply (--lang en): the silent one is a communication failure, the refusal reported, the rest written.
  EXPECT_EQ(a.status, 3) << a.out << a.err;
  EXPECT_EQ(Lines(a.out).back(),
            "6 controller(s): 2 hold their settings, 3 differ, 1 could not be read; 2 written, 1 refused, 0 failed, "
            "0 not written")
      << a.out;
  const auto& d = applied.devices;
  EXPECT_EQ(Writes(*d[0]), 0u);
  EXPECT_EQ(Writes(*d[1]), 0u);
  EXPECT_GT(Writes(*d[2]), 0u);
  EXPECT_GT(Writes(*d[3]), 0u);
  EXPECT_GT(Writes(*d[5]), 0u);
  EXPECT_NE(a.out.find("differs2 (" + d[2]->link + "): written"), std::string::npos) << a.out;
  // The child's own words in the run's language too.
  EXPECT_NE(a.out.find("refuses (" + d[5]->link + "): refused: " + d[5]->link + ": write: the device refused "),
            std::string::npos)
      << a.out;
  // Each was read whole (its backup) before its first write.
  for (int i : {2, 3, 5}) {
    const std::string log = d[i]->Log();
    EXPECT_LT(log.find("D2 5"), log.find("D1")) << log;
  }

  const std::vector<nlohmann::json> journal = JournalOf(applied.File("site.journal.jsonl"));
  ASSERT_EQ(journal.size(), 6u + 3u * 2u);  // the backups, then an intent and a result a write
  std::map<std::string, nlohmann::json> backups, intents, applies;
  for (const auto& j : journal) {
    for (const char* key :
         {"time", "name", "port", "verb", "result", "before_sha256", "after_sha256", "backup", "image_sha256"})
      EXPECT_TRUE(j.contains(key)) << j.dump();
    EXPECT_TRUE(std::regex_match(j["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << j.dump();
    // Each write's intent comes before its result.
    if (j["result"] == "begun") {
      EXPECT_EQ(applies.count(j["name"]), 0u) << j.dump();
    }
    (j["verb"] == "backup" ? backups : j["result"] == "begun" ? intents : applies)[j["name"]] = j;
  }
  ASSERT_EQ(backups.size(), 6u);
  ASSERT_EQ(intents.size(), 3u);
  ASSERT_EQ(applies.size(), 3u);
  // The intent names the backup, what the device held and what the write leaves there.
  for (const auto& [name, intent] : intents) {
    EXPECT_EQ(intent["verb"], "apply");
    EXPECT_EQ(intent["backup"], backups[name]["backup"]) << name;
    EXPECT_EQ(intent["before_sha256"], backups[name]["before_sha256"]) << name;
    EXPECT_TRUE(intent["after_sha256"].is_null()) << name;
  }
  EXPECT_EQ(intents["differs2"]["image_sha256"], Sha(AsReadBack(two)));
  EXPECT_EQ(intents["differs1"]["image_sha256"], Sha(AsReadBack(one)));
  EXPECT_TRUE(backups["silent"]["backup"].is_null());
  EXPECT_NE(backups["silent"]["result"].get<std::string>(), "done");
  EXPECT_EQ(backups["holds0"]["before_sha256"], Sha(AsReadBack(two)));
  for (const auto& [name, b] : backups) {
    if (name == "silent") continue;
    EXPECT_EQ(b["result"], "done") << name;
    EXPECT_EQ(FileSha(b["backup"]), b["before_sha256"]) << name;
  }
  EXPECT_EQ(applies["differs2"]["result"], "written");
  // How many fields each write set out to change, as plan counted them.
  EXPECT_EQ(applies["differs1"]["fields"], 1);
  EXPECT_GT(applies["differs2"]["fields"].get<int>(), 1);
  EXPECT_GT(applies["refuses"]["fields"].get<int>(), 1);
  EXPECT_EQ(applies["differs2"]["after_sha256"], Sha(AsReadBack(two)));
  EXPECT_EQ(applies["differs1"]["after_sha256"], Sha(AsReadBack(one)));
  EXPECT_EQ(applies["differs1"]["before_sha256"], Sha(AsReadBack(two)));
  EXPECT_EQ(applies["differs1"]["backup"], backups["differs1"]["backup"]);
  EXPECT_EQ(applies["refuses"]["result"].get<std::string>().rfind("refused", 0), 0u);
  EXPECT_TRUE(applies["refuses"]["after_sha256"].is_null());
  // The same in words: what was done to differs1, with its fields and its backup.
  const Outcome log = RunDimctl({"site", "log", applySite, "--only", "differs1", "--lang", "en"});
  EXPECT_EQ(log.status, 0) << log.err;
  const std::vector<std::string> said = Lines(log.out);
  ASSERT_EQ(said.size(), 4u) << log.out;
  const std::string at = "  differs1  " + PadTo(d[3]->link, d) + "  ";
  EXPECT_EQ(said[0].substr(19), at + "backup   done  " + backups["differs1"]["backup"].get<std::string>()) << log.out;
  // The write's intent, then its result.
  EXPECT_EQ(said[1].substr(19), at + "write    begun  backup " + backups["differs1"]["backup"].get<std::string>())
      << log.out;
  EXPECT_EQ(said[2].substr(19), at + "write    done  1 field(s)  backup " + backups["differs1"]["backup"].get<std::string>())
      << log.out;
  EXPECT_EQ(said[3], "3 event(s)");
  const auto folder = std::filesystem::path(backups["holds0"]["backup"].get<std::string>()).parent_path();
  // site.json: a controller that gave no answer with the keys of one that did, null for what it did not give.
  std::ifstream siteJson(folder / "site.json");
  const auto kept = nlohmann::json::parse(siteJson, nullptr, false);
  ASSERT_TRUE(kept.is_object() && kept["controllers"].size() == 6u);
  const auto& silent = kept["controllers"][4];
  EXPECT_EQ(silent["name"], "silent");
  EXPECT_EQ(Keys(silent), Keys(kept["controllers"][0]));
  for (const char* key : {"version", "clock", "drift_seconds", "file"}) EXPECT_TRUE(silent[key].is_null()) << key;
  EXPECT_EQ(kept["controllers"][0]["version"], "1.02.0");
  EXPECT_TRUE(kept["controllers"][0]["drift_seconds"].is_number());
  EXPECT_FALSE(std::filesystem::exists(folder / "silent.SDT"));

  // Again, without the faulty two: everything holds, nothing is written,
  // and neither a journal line nor a backup folder is left of it.
  const size_t before[4] = {Writes(*d[0]), Writes(*d[1]), Writes(*d[2]), Writes(*d[3])};
  const Outcome again = RunDimctl({"site", "apply", applied.Site(false), "--yes"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("\n書き込むものはありません\n制御装置 4 台: 設定どおり 4 台、違いあり 0 台、接続できず 0 台。"
                          "書き込み済み 0 台、拒否 0 台、失敗 0 台、書き込まず 0 台\n"),
            std::string::npos)
      << again.out;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Writes(*d[i]), before[i]) << d[i]->link;
  EXPECT_FALSE(std::filesystem::exists(applied.File("good.journal.jsonl")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.parent_path()), {}), 1);

  // Not on a terminal and no --yes: nothing touched, the reason said.
  const Outcome refused = RunDimctl({"site", "apply", applied.Site(false)});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("dimctl site apply: 端末ではないため、何も書き込みませんでした。確認なしで書き込むには --yes を指定してください"),
            std::string::npos)
      << refused.err;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Writes(*d[i]), before[i]);

}

size_t Entries(const std::string& folder) {
  if (!std::filesystem::exists(folder)) return 0;
  const auto all = std::filesystem::directory_iterator(folder);
  return static_cast<size_t>(std::distance(std::filesystem::begin(all), std::filesystem::end(all)));
}

// A folder of its own for a scenario: its site, park.sdt (what every
// controller should hold), the backups, the journal and the devices' links.
struct Scene {
  Scene() { EXPECT_TRUE(WriteSettingsFile(File("park.sdt"), dimctl::Sound()).Ok()); }
  std::string File(const std::string& name) const { return dir.File(name); }
  // site.csv with a row "name,port,0,,park.sdt" for each.
  std::string Site(const std::vector<std::pair<std::string, std::string>>& rows) const {
    std::string text = "name,port,model,colours,settings\n";
    for (const auto& [name, port] : rows) text += name + "," + port + ",0,,park.sdt\n";
    WriteText(File("site.csv"), text);
    return File("site.csv");
  }
  std::vector<nlohmann::json> Journal() const { return JournalOf(File("site.journal.jsonl")); }
  TempDir dir;
};

// The processes whose parent is pid, from /proc.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string id = e.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadAll((e.path() / "stat").string());
    const size_t name = stat.rfind(')');  // the program's name may hold spaces
    if (name == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + name + 1, " %c %d", &state, &parent) == 2 && parent == pid)
      children.push_back(std::atoi(id.c_str()));
  }
  return children;
}

// Whether pid has ended (gone, or a zombie nobody has reaped yet) within timeoutMs.
bool EndsWithin(pid_t pid, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos || stat.compare(name, 4, ") Z ") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// One writing run at a time: while an apply waits at its question, a second
// apply and a backup exit 2 at once naming it, touching nothing; status
// runs. Once it has ended, the site is free again.
void HeldSite() {
  Scene scene;
  Device device(scene.dir, "held");
  ASSERT_TRUE(device.ready);
  const std::string site = scene.Site({{"park", device.link}}), journal = scene.File("site.journal.jsonl");
  program_test::TerminalProgram holder(Dimctl, {"site", "apply", site});
  ASSERT_TRUE(holder.Shows("よろしいですか？ [y/N] ")) << holder.screen;
  const std::string log = device.Log(), lines = ReadAll(journal);
  const size_t backups = Entries(scene.File("backups"));
  char host[256] = "";
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string pid = std::to_string(holder.Pid());
  const struct {
    std::vector<std::string> args;
    std::string says;
  } refused[] = {
      {{"site", "apply", site, "--yes"},
       "dimctl site apply: " + site + " は別の実行が使っています（プロセス " + pid + "、ホスト " + host + "、開始 "},
      {{"site", "backup", site, "--lang", "en"},
       "dimctl site backup: " + site + " is held by another run (process " + pid + " on " + host + ", started "},
  };
  for (const auto& r : refused) {
    const Outcome o = RunDimctl(r.args);
    EXPECT_EQ(o.status, 2) << r.args[1] << o.out << o.err;
    EXPECT_EQ(o.err.rfind(r.says, 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(device.Log(), log) << "a refused run talked to the device";
  EXPECT_EQ(ReadAll(journal), lines);
  EXPECT_EQ(Entries(scene.File("backups")), backups);
  // A reading verb takes no lock.
  const Outcome status = RunDimctl({"site", "status", site});
  EXPECT_EQ(status.status, 1) << status.out << status.err;
  EXPECT_NE(status.out.find("park  " + device.link + "  1.02.0"), std::string::npos) << status.out;

  holder.Type("n\n");
  EXPECT_EQ(holder.WaitAtMost(30000), 1) << holder.screen;
  const Outcome free = RunDimctl({"site", "backup", site});
  EXPECT_EQ(free.status, 0) << free.out << free.err;
}

// kill -9 of the run while a controller is written (its third block gets no
// answer): the child ends with it, the journal holds the write's intent and
// no result, and status and report say the write was interrupted, with the
// backup to restore from; the lock ended with the run.
void KilledMidWrite() {
  Scene scene;
  Device device(scene.dir, "killed", {"--fault", "silent", "--fault-on", "D12"});
  ASSERT_TRUE(device.ready);
  const std::string site = scene.Site({{"park", device.link}});
  Program apply(Dimctl, {"site", "apply", site, "--yes"});
  ASSERT_TRUE(device.Logged("D1 2 (fault silent)")) << device.Log();
  // The intent was on record before the first write frame.
  const auto begun = scene.Journal();
  ASSERT_EQ(begun.size(), 2u);
  EXPECT_EQ(begun[1]["verb"], "apply");
  EXPECT_EQ(begun[1]["result"], "begun");
  EXPECT_EQ(begun[1]["backup"], begun[0]["backup"]);
  EXPECT_EQ(begun[1]["before_sha256"], begun[0]["before_sha256"]);
  EXPECT_EQ(begun[1]["image_sha256"], Sha(AsReadBack(dimctl::Sound())));
  const std::vector<pid_t> children = ChildrenOf(apply.Pid());
  ASSERT_EQ(children.size(), 1u);
  apply.Signal(SIGKILL);
  // Its 20-s wait for the answer would keep an orphan far longer. (Before the
  // run is reaped: that waits for its error output, which an orphan holds.)
  EXPECT_TRUE(EndsWithin(children[0], 10000)) << "the child outlived its parent";
  EXPECT_EQ(apply.WaitAtMost(30000), 128 + SIGKILL);
  EXPECT_EQ(scene.Journal().size(), 2u);

  const std::string backup = begun[1]["backup"];
  const int lock = open(scene.File("site.lock").c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock outlived its holder";
  close(lock);
  const Outcome status = RunDimctl({"site", "status", site});
  EXPECT_EQ(status.status, 1) << status.out << status.err;
  EXPECT_NE(status.out.find("  書込が中断されました（装置の内容は不明）。復元用のバックアップ: " + backup + "\n"),
            std::string::npos)
      << status.out;
  const Outcome page = RunDimctl({"site", "report", site, "-o", scene.File("site.html")});
  EXPECT_EQ(page.status, 1) << page.err;
  EXPECT_NE(ReadAll(scene.File("site.html")).find("書込が中断されました（装置の内容は不明）</span><span class=\"what\">"
                                                  "復元用のバックアップ: " + backup + "</span>"),
            std::string::npos);
  // site log words the intent that no result followed as a write interrupted.
  const Outcome log = RunDimctl({"site", "log", site});
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_NE(log.out.find("  開始（中断）  バックアップ " + backup + "\n"), std::string::npos) << log.out;
  // The same journal beside a site whose port nobody serves: in English, and as JSON.
  WriteText(scene.File("copy.csv"), "name,port,model,colours,settings\npark," + scene.File("nobody") + ",0,,park.sdt\n");
  std::filesystem::copy_file(scene.File("site.journal.jsonl"), scene.File("copy.journal.jsonl"));
  const Outcome english = RunDimctl({"site", "status", scene.File("copy.csv"), "--lang", "en"});
  EXPECT_NE(english.out.find("  write interrupted (the device's contents are unknown); the backup to restore from: " +
                             backup + "\n"),
            std::string::npos)
      << english.out;
  const Outcome json = RunDimctl({"site", "status", scene.File("copy.csv"), "--json"});
  const auto shown = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(shown.is_object()) << json.out;
  EXPECT_EQ(shown["controllers"][0]["write_interrupted"]["backup"], backup) << json.out;
}

// What apply writes is what its plan showed: a controller changed by
// another writer between the backup and the answer is not written, and says
// so; a refused write is 1, as the change is, not 3.
void ChangedSinceBackup() {
  Scene scene;
  Device changed(scene.dir, "changed"), refuses(scene.dir, "refuses", {"--fault", "write-error", "--fault-on", "D1"}),
      plain(scene.dir, "plain");
  ASSERT_TRUE(changed.ready && refuses.ready && plain.ready);
  const std::string site = scene.Site({{"changed", changed.link}, {"refuses", refuses.link}, {"plain", plain.link}});
  SettingsImage other = dimctl::Sound();
  other.schedules[0].steps[0].colourSlot = ColourSlot1;
  ASSERT_TRUE(WriteSettingsFile(scene.File("other.sdt"), other).Ok());
  program_test::TerminalProgram apply(Dimctl, {"site", "apply", site, "--lang", "en"});
  ASSERT_TRUE(apply.Shows("write 3 controller(s)? [y/N] ")) << apply.screen;
  const Outcome second = RunDimctl({"write", changed.link, scene.File("other.sdt")});
  ASSERT_EQ(second.status, 0) << second.err;
  const size_t writes = Writes(changed);
  apply.Type("y\n");
  EXPECT_EQ(apply.WaitAtMost(30000), 1) << apply.screen;
  EXPECT_NE(apply.screen.find("changed (" + changed.link +
                              "): changed: the device's settings changed after its backup: not written"),
            std::string::npos)
      << apply.screen;
  EXPECT_NE(apply.screen.find("plain (" + plain.link + "): written\n"), std::string::npos) << apply.screen;
  EXPECT_NE(apply.screen.find("refuses (" + refuses.link + "): refused: "), std::string::npos) << apply.screen;
  EXPECT_EQ(Writes(changed), writes) << "written over the other writer's settings";
  std::map<std::string, std::vector<std::string>> results;
  for (const auto& j : scene.Journal())
    if (j["verb"] == "apply") results[j["name"]].push_back(j["result"].get<std::string>().substr(0, 7));
  // No intent where nothing was to be written.
  EXPECT_EQ(results["changed"], std::vector<std::string>({"changed"}));
  EXPECT_EQ(results["plain"], std::vector<std::string>({"begun", "written"}));
  EXPECT_EQ(results["refuses"], std::vector<std::string>({"begun", "refused"}));
  ASSERT_EQ(changed.Stop(), 0);
  EXPECT_EQ(FileSha(changed.save), Sha(AsReadBack(other)));
}

// A journal that stops taking lines while a write is under way: the run
// starts no controller after it and exits 2, though one could not be reached.
void JournalLostMidWrite() {
  Scene scene;
  // One at a time, in either order: whichever goes first gets no answer to its first block.
  Device first(scene.dir, "first", {"--fault", "silent", "--fault-on", "D1s"}),
      second(scene.dir, "second", {"--fault", "silent", "--fault-on", "D1s"});
  ASSERT_TRUE(first.ready && second.ready);
  const std::string site = scene.Site({{"first", first.link}, {"second", second.link}, {"gone", scene.File("nobody")}});
  Program apply(Dimctl, {"site", "apply", site, "--yes", "--jobs", "1"});
  bool firstWent = false;
  for (int waited = 0; waited < 20000 && !firstWent; waited += 10) {
    firstWent = first.Log().find("D1 s (fault silent)") != std::string::npos;
    if (firstWent || second.Log().find("D1 s (fault silent)") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Device& went = firstWent ? first : second;
  const Device& waits = firstWent ? second : first;
  ASSERT_NE(went.Log().find("D1 s (fault silent)"), std::string::npos) << went.Log();
  const std::string waiting = waits.Log();
  std::filesystem::rename(scene.File("site.journal.jsonl"), scene.File("kept.jsonl"));
  std::filesystem::create_directory(scene.File("site.journal.jsonl"));
  // The write ends without a result the run could journal.
  const std::vector<pid_t> children = ChildrenOf(apply.Pid());
  ASSERT_EQ(children.size(), 1u);
  kill(children[0], SIGKILL);
  EXPECT_EQ(apply.WaitAtMost(30000), 2) << apply.out << apply.err;
  EXPECT_NE(apply.err.find("dimctl site apply: 作業記録 " + scene.File("site.journal.jsonl") +
                           " に書き込めません。その後の制御装置には何もしていません\n"),
            std::string::npos)
      << apply.err;
  EXPECT_EQ(waits.Log(), waiting) << "a controller was started after the journal failed";
  const auto kept = JournalOf(scene.File("kept.jsonl"));
  ASSERT_EQ(kept.size(), 4u);  // three backups and the stopped write's intent
  EXPECT_EQ(kept[3]["result"], "begun");
  // A backup likewise, of a site whose one port nobody serves.
  WriteText(scene.File("gone.csv"), "name,port,model,colours,settings\ngone," + scene.File("nobody") + ",0,,park.sdt\n");
  std::filesystem::create_directory(scene.File("gone.journal.jsonl"));
  EXPECT_EQ(RunDimctl({"site", "backup", scene.File("gone.csv")}).status, 2);
}

// A controller whose backup cannot be written is never written: the backup
// file's place is taken by a folder while the device is held still, before
// it answers the backup's first request.
void BackupFailed() {
  Scene scene;
  Device device(scene.dir, "nobackup");
  ASSERT_TRUE(device.ready);
  const std::string site = scene.Site({{"park", device.link}});
  device.program->Signal(SIGSTOP);
  Program apply(Dimctl, {"site", "apply", site, "--yes"});
  for (int waited = 0; waited < 10000 && Entries(scene.File("backups")) == 0; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(Entries(scene.File("backups")), 1u);
  const auto folder = *std::filesystem::directory_iterator(scene.File("backups"));
  std::filesystem::create_directory(folder.path() / "park.SDT");
  device.program->Signal(SIGCONT);
  // A backup file that cannot be written is a file problem, not the line's.
  EXPECT_EQ(apply.WaitAtMost(30000), 2) << apply.out << apply.err;
  EXPECT_EQ(Writes(device), 0u);
  // Nothing could be written: the run leaves no journal line (the folder
  // stays for the test's own folder in it).
  EXPECT_TRUE(scene.Journal().empty());
}

// What keeps the journal true to what was done, each on controllers of its
// own, side by side: the site held by one writing run; a write's intent
// before its first frame and no child outliving a killed run; no write over
// a change made since the backup; a journal lost mid-run; a backup that
// failed.
TEST(SiteDevices, WritingRunsHoldTheSiteAndJournalWhatTheyDo) {
  std::vector<std::future<void>> scenarios;
  for (void (*scenario)() : {HeldSite, KilledMidWrite, ChangedSinceBackup, JournalLostMidWrite, BackupFailed})
    scenarios.push_back(std::async(std::launch::async, scenario));
  for (auto& s : scenarios) s.get();
}

// The backup folder a run's journal names first.
std::string FolderOfBackups(const std::vector<nlohmann::json>& journal) {
  return std::filesystem::path(journal.at(0)["backup"].get<std::string>()).parent_path().string();
}

// What a controller holds once a backup file is written to it: the file's
// image as a read gives it back.
std::string BackupAsHeld(const std::string& file) {
  SettingsImage image{};
  EXPECT_TRUE(ReadSettingsFile(file, image).Ok()) << file;
  return Sha(AsReadBack(image));
}

void WriteJson(const std::string& path, const nlohmann::json& j) { WriteText(path, j.dump(2) + "\n"); }

// After an apply, restore from its backup folder: each controller written
// holds its backup's image, as a read gives it back, and the journal has its
// intent and result under the verb restore; one that holds its backup's
// image already is said to. Before it, a folder that cannot be a backup is
// refused before any port opens.
void RestoreAfterApply() {
  Scene scene;
  ASSERT_TRUE(WriteSettingsFile(scene.File("held.sdt"), AsReadBack(dimctl::Sound())).Ok());
  Device a(scene.dir, "a"), b(scene.dir, "b"), held(scene.dir, "held", {"--load", scene.File("held.sdt")});
  ASSERT_TRUE(a.ready && b.ready && held.ready);
  const std::string site = scene.Site({{"a", a.link}, {"b", b.link}, {"held", held.link}});
  const Outcome applied = RunDimctl({"site", "apply", site, "--yes"});
  ASSERT_EQ(applied.status, 0) << applied.out << applied.err;
  const std::string folder = FolderOfBackups(scene.Journal());

  std::filesystem::create_directory(scene.File("cut"));
  WriteText(scene.File("cut/site.json"), R"({"controllers": [{"name": "a", "file": "a.SDT"})");
  std::filesystem::create_directory(scene.File("other"));
  WriteJson(scene.File("other/site.json"), {{"controllers", {{{"name", "zeta"}, {"file", "zeta.SDT"}}}}});
  const std::string logs = a.Log() + b.Log() + held.Log(), lines = ReadAll(scene.File("site.journal.jsonl"));
  const size_t backups = Entries(scene.File("backups"));
  const struct {
    std::string from;
    std::vector<std::string> lang;
    std::string says;
  } refused[] = {
      {scene.File("cut"), {}, scene.File("cut") + "/site.json はバックアップの site.json ではありません（JSON として読めません）\n"},
      {scene.File("cut"), {"--lang", "en"}, scene.File("cut") + "/site.json is not a backup's site.json"},
      {scene.File("none"), {}, scene.File("none") + "/site.json を読めません（No such file or directory）。--from には "},
      {scene.File("other"), {"--lang", "en"}, scene.File("other") + "/site.json names no controller of this site"},
  };
  for (const auto& r : refused) {
    std::vector<std::string> args = {"site", "restore", site, "--from", r.from, "--yes"};
    args.insert(args.end(), r.lang.begin(), r.lang.end());
    const Outcome o = RunDimctl(args);
    EXPECT_EQ(o.status, 2) << r.from << o.out << o.err;
    EXPECT_EQ(o.err.rfind("dimctl site restore: " + r.says, 0), 0u) << o.err;
  }
  EXPECT_EQ(a.Log() + b.Log() + held.Log(), logs) << "a refused restore talked to a device";
  EXPECT_EQ(ReadAll(scene.File("site.journal.jsonl")), lines);
  EXPECT_EQ(Entries(scene.File("backups")), backups);

  const Outcome restored = RunDimctl({"site", "restore", site, "--from", folder, "--yes", "--lang", "en"});
  EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
  for (const std::string& line : {" device -> " + folder + "/a.SDT:\n", "a (" + a.link + "): restored\n",
                                  "b (" + b.link + "): restored\n", "held (" + held.link + "): holds " + folder + "/held.SDT\n"})
    EXPECT_NE(restored.out.find(line), std::string::npos) << line << "\n" << restored.out;

  // After the apply's lines: a backup line a controller, then an intent and a result a write.
  const auto journal = scene.Journal();
  const size_t apply = 3 + 2 * 2;
  ASSERT_EQ(journal.size(), apply + 3 + 2 * 2);
  std::map<std::string, std::vector<nlohmann::json>> restores;
  for (size_t i = apply; i < journal.size(); ++i)
    if (journal[i]["verb"] != "backup") restores[journal[i]["name"]].push_back(journal[i]);
  EXPECT_EQ(restores.size(), 2u);
  for (const auto& [name, lines] : restores) {
    ASSERT_EQ(lines.size(), 2u) << name;
    const std::string image = BackupAsHeld(folder + "/" + name + ".SDT");
    EXPECT_EQ(lines[0]["verb"], "restore") << name;
    EXPECT_EQ(lines[0]["result"], "begun") << name;
    EXPECT_EQ(lines[0]["image_sha256"], image) << name;
    EXPECT_EQ(lines[0]["before_sha256"], Sha(AsReadBack(dimctl::Sound()))) << name;
    EXPECT_EQ(lines[1]["verb"], "restore") << name;
    EXPECT_EQ(lines[1]["result"], "restored") << name;
    EXPECT_EQ(lines[1]["after_sha256"], image) << name;
    // The way back from the restore: the backup it took first.
    EXPECT_EQ(FileSha(lines[1]["backup"]), lines[1]["before_sha256"]) << name;
    EXPECT_NE(std::filesystem::path(lines[1]["backup"].get<std::string>()).parent_path(), folder) << name;
  }
  for (Device* d : {&a, &b, &held}) {
    ASSERT_EQ(d->Stop(), 0);
    EXPECT_EQ(FileSha(d->save), BackupAsHeld(folder + "/" + d->link.substr(d->link.rfind('/') + 1) + ".SDT")) << d->link;
  }
}

// A folder that lacks one controller, has a failed backup ("file": null) for
// another and a file that will not load for a third: those are said and not
// touched at all (not even read), the one with a file is restored, and the
// file that would not load makes the status 1. (The folder is a backup's,
// its file for a replaced by other settings, so that a has something to get.)
void RestoreLeavesAlone() {
  Scene scene;
  Device a(scene.dir, "a"), b(scene.dir, "b"), c(scene.dir, "c"), cut(scene.dir, "cut");
  ASSERT_TRUE(a.ready && b.ready && c.ready && cut.ready);
  const std::string site = scene.Site({{"a", a.link}, {"b", b.link}, {"c", c.link}, {"cut", cut.link}});
  ASSERT_EQ(RunDimctl({"site", "backup", site}).status, 0);
  const std::string folder = FolderOfBackups(scene.Journal());
  std::ifstream siteJson(folder + "/site.json");
  nlohmann::json edited = nlohmann::json::parse(siteJson, nullptr, false);
  ASSERT_TRUE(edited.is_object());
  auto& list = edited["controllers"];
  list.erase(std::remove_if(list.begin(), list.end(), [](const nlohmann::json& e) { return e["name"] == "b"; }),
             list.end());
  for (auto& e : list)
    if (e["name"] == "c") e["file"] = nullptr;
  WriteJson(folder + "/site.json", edited);
  WriteText(folder + "/cut.SDT", ReadAll(folder + "/cut.SDT").substr(0, 100));
  ASSERT_TRUE(WriteSettingsFile(folder + "/a.SDT", AsReadBack(dimctl::Sound())).Ok());

  const std::string untouched = b.Log() + c.Log() + cut.Log();
  const Outcome some = RunDimctl({"site", "restore", site, "--from", folder, "--yes"});
  EXPECT_EQ(some.status, 1) << some.out << some.err;
  for (const std::string& line :
       {"b (" + b.link + "): バックアップ " + folder + " にはこの制御装置がありません: そのままにします\n",
        "c (" + c.link + "): バックアップ " + folder + " ではこの制御装置を読み出せていません: そのままにします\n",
        "cut (" + cut.link + "): バックアップ " + folder + "/cut.SDT を読み込めません: ",
        "を書き込みます（制御装置 -> " + folder + "/a.SDT）:\n", "a (" + a.link + "): 復元と照合が完了しました\n"})
    EXPECT_NE(some.out.find(line), std::string::npos) << line << "\n" << some.out;
  EXPECT_EQ(b.Log() + c.Log() + cut.Log(), untouched) << "a controller left alone was opened";
  std::vector<std::string> results;
  for (const auto& j : scene.Journal()) results.push_back(j["name"].get<std::string>() + " " + j["verb"].get<std::string>() + " " + j["result"].get<std::string>());
  EXPECT_EQ(results, std::vector<std::string>({"a backup done", "b backup done", "c backup done", "cut backup done",
                                               "a backup done", "a restore begun", "a restore restored"}));
  // --only: the named alone; a, now holding its backup, is not written, and a
  // run that writes nothing leaves no journal line. The counts come last.
  const Outcome named = RunDimctl({"site", "restore", site, "--from", folder, "--yes", "--only", "A,b"});
  EXPECT_EQ(named.status, 0) << named.out << named.err;
  EXPECT_NE(named.out.find("b (" + b.link + "): バックアップ " + folder + " にはこの制御装置がありません"), std::string::npos)
      << named.out;
  EXPECT_EQ(named.out.find("c ("), std::string::npos) << named.out;
  EXPECT_EQ(named.out.find("cut ("), std::string::npos) << named.out;
  const std::string counts = "制御装置 1 台: 設定どおり 1 台、違いあり 0 台、接続できず 0 台。書き込み済み 0 台、拒否 0 台、失敗 0 台、書き込まず 0 台\n";
  EXPECT_EQ(named.out.substr(named.out.size() - std::min(named.out.size(), counts.size())), counts) << named.out;
  EXPECT_EQ(scene.Journal().size(), results.size());
  ASSERT_EQ(a.Stop(), 0);
  EXPECT_EQ(FileSha(a.save), Sha(AsReadBack(dimctl::Sound())));
}

// While a restore waits at its question it holds the site: an apply and a
// second restore exit 2 at once naming it, touching nothing; a yes restores.
void RestoreHoldsTheSite() {
  Scene scene;
  Device device(scene.dir, "park");
  ASSERT_TRUE(device.ready);
  const std::string site = scene.Site({{"park", device.link}});
  ASSERT_EQ(RunDimctl({"site", "apply", site, "--yes"}).status, 0);
  const std::string folder = FolderOfBackups(scene.Journal());
  program_test::TerminalProgram holder(Dimctl, {"site", "restore", site, "--from", folder});
  ASSERT_TRUE(holder.Shows("1台をバックアップの内容に戻します。よろしいですか？ [y/N] ")) << holder.screen;
  const std::string log = device.Log(), lines = ReadAll(scene.File("site.journal.jsonl"));
  const std::string pid = std::to_string(holder.Pid());
  const struct {
    std::vector<std::string> args;
    std::string says;
  } refused[] = {
      {{"site", "apply", site, "--yes"}, "dimctl site apply: " + site + " は別の実行が使っています（プロセス " + pid + "、"},
      {{"site", "restore", site, "--from", folder, "--yes", "--lang", "en"},
       "dimctl site restore: " + site + " is held by another run (process " + pid + " "},
  };
  for (const auto& r : refused) {
    const Outcome o = RunDimctl(r.args);
    EXPECT_EQ(o.status, 2) << r.args[1] << o.out << o.err;
    EXPECT_EQ(o.err.rfind(r.says, 0), 0u) << o.err;
  }
  EXPECT_EQ(device.Log(), log) << "a refused run talked to the device";
  EXPECT_EQ(ReadAll(scene.File("site.journal.jsonl")), lines);
  holder.Type("y\n");
  EXPECT_EQ(holder.WaitAtMost(30000), 0) << holder.screen;
  EXPECT_NE(holder.screen.find("park (" + device.link + "): 復元と照合が完了しました"), std::string::npos)
      << holder.screen;
  ASSERT_EQ(device.Stop(), 0);
  EXPECT_EQ(FileSha(device.save), BackupAsHeld(folder + "/park.SDT"));
}

// site restore, each scenario on controllers of its own, side by side.
TEST(SiteDevices, RestorePutsEachControllerBackToItsBackup) {
  std::vector<std::future<void>> scenarios;
  for (void (*scenario)() : {RestoreAfterApply, RestoreLeavesAlone, RestoreHoldsTheSite})
    scenarios.push_back(std::async(std::launch::async, scenario));
  for (auto& s : scenarios) s.get();
}

// site check and the usage errors of the site verbs: Japanese unless the
// command line says --lang en (anywhere on it); no device is touched.
// A controller without a globe part that differs from its file only in
// bytes no panel of model 0 shows: the plan's head counts them as not on
// screen and each line says what it is, the device's value first, in either
// language.
TEST(SiteDevices, PlanOfANoGlobeControllerNamesTheBytesNoPanelShows) {
  SiteRig rig;
  ASSERT_TRUE(WriteSettingsFile(rig.File("held.sdt"), dimctl::NoGlobeHeld()).Ok());
  ASSERT_TRUE(WriteSettingsFile(rig.File("north.sdt"), dimctl::NoGlobeSaved()).Ok());
  Device device(rig.dir, "north", {"--load", rig.File("held.sdt")});
  ASSERT_TRUE(device.ready);
  const std::string site = rig.File("north.csv");
  WriteText(site, "name,port,model,colours,settings\n北門," + device.link + ",0,,north.sdt\n");
  // One after the other: the two runs would share the line.
  const Outcome ja = RunDimctl({"site", "plan", site});
  const Outcome english = RunDimctl({"site", "plan", site, "--lang", "en"});
  // The device gives its unset globe levels back as 102, which model 0 shows as －－ too.
  EXPECT_EQ(ja.status, 1) << ja.err;
  EXPECT_EQ(ja.out, "北門 (" + device.link + "): 3 項目（うち画面に表示されない値 3 個）を書き込みます（制御装置 -> north.sdt）:\n"
                    "  スケジュール１ ステップ１ グローブ部調光値（この機種にはありません）: 0x66 -> 0x65\n"
                    "  スケジュール１ ステップ２ グローブ部調光値（この機種にはありません）: 0x66 -> 0x65\n"
                    "  スケジュール１ ステップ３ 内部値 ステップの印: 0xFF -> 0x41\n"
                    "制御装置 1 台: 設定どおり 0 台、違いあり 1 台、接続できず 0 台\n");
  EXPECT_EQ(english.status, 1) << english.err;
  EXPECT_EQ(english.out, "北門 (" + device.link + "): 3 field(s) to write (3 of them not shown on screen), device -> north.sdt:\n"
                         "  schedule 1 step 1 globe level (not on this model): 0x66 -> 0x65\n"
                         "  schedule 1 step 2 globe level (not on this model): 0x66 -> 0x65\n"
                         "  schedule 1 step 3 step marker (internal value): 0xFF -> 0x41\n"
                         "1 controller(s): 0 hold their settings, 1 differ, 0 could not be read\n");
  EXPECT_EQ(Writes(device), 0u);
}

TEST(SiteDevices, CheckAndUsageErrorsAreInTheVerbsLanguage) {
  TempDir dir;
  ASSERT_TRUE(WriteSettingsFile(dir.File("park.sdt"), dimctl::Sound()).Ok());
  const std::string good = dir.File("good.csv"), bad = dir.File("bad.csv");
  WriteText(good, "name,port,model,colours,settings\npark,/dev/null,0,,park.sdt\n");
  WriteText(bad, "name,port,model,colours,settings\npark,/dev/null,0,,park.sdt\ngate,/dev/zero,7,,park.sdt\n");
  // A settings file another program holds says so, as the device verbs do.
  const std::string held = dir.File("held.csv");
  ASSERT_TRUE(WriteSettingsFile(dir.File("held.sdt"), dimctl::Sound()).Ok());
  WriteText(held, "name,port,model,colours,settings\npark,/dev/null,0,,held.sdt\n");
  const std::string missing = dir.File("missing.csv"), json = dir.File("json.csv");
  WriteText(dir.File("park.json"), "{\"format\": \"dimctl-settings/1\"}\n");
  WriteText(json, "name,port,model,colours,settings\npark,/dev/null,0,,park.json\n");
  const int holder = open(dir.File("held.sdt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // what it begins with
  } cases[] = {
      {{"site", "check", good}, 0, good + ": 制御装置 1 台、問題はありません\n", ""},
      {{"site", "check", good, "--lang", "en"}, 0, good + ": 1 controller(s), no problems\n", ""},
      {{"site", "check", bad}, 2, "", bad + ":3: model: 不明な機種 '7'（0、1、2 か、"},
      {{"site", "check", "--lang", "en", bad}, 2, "", bad + ":3: model: unknown model '7': 0, 1, 2 or"},
      {{"site", "check", held}, 2, "", held + ":2: settings: held.sdt: 設定ファイルの読み込みに失敗しました（他のプログラムが使用中です）\n"},
      {{"site", "check", held, "--lang", "en"}, 2, "", held + ":2: settings: held.sdt: 設定ファイルの読み込みに失敗しました (in use by another program)\n"},
      // A site file that is not there says why, in the system's words.
      {{"site", "check", missing}, 2, "", missing + ": サイトファイルを読めません（No such file or directory）\n"},
      {{"site", "check", missing, "--lang", "en"}, 2, "", missing + ": the site file cannot be read (No such file or directory)\n"},
      // A settings file that is the JSON form is named so.
      {{"site", "check", json}, 2, "",
       json + ":2: settings: park.json: JSON のファイルです。設定ファイルにするには dimctl import " + dir.File("park.json") +
           " -o FILE.SDT を使ってください\n"},
      {{"site", "plan"}, 2, "", "dimctl site plan: サイトファイルを1つ指定してください\n使い方: dimctl site plan SITE.csv"},
      {{"site", "plan", "--lang", "en"}, 2, "", "dimctl site plan: give one site file\nusage: dimctl site plan SITE.csv"},
      {{"site", "status", good, "--jbos", "2"}, 2, "", "dimctl site status: 不明なオプション --jbos\n"},
      // --only still has the whole site checked.
      {{"site", "status", bad, "--only", "park"}, 2, "", bad + ":3: model: 不明な機種 '7'"},
      {{"site", "status", good, "--jbos", "2", "--lang", "en"}, 2, "", "dimctl site status: unknown option --jbos\n"},
      {{"site", "apply", good, "--clock-drift", "5", "--lang", "en"}, 2, "", "dimctl site apply: --clock-drift takes seconds"},
      {{"site", "apply", good, "--clock-drift", "5"}, 2, "", "dimctl site apply: --clock-drift には 30～86400 の秒数を"},
      {{"site", "frob"}, 2, "", "dimctl site: 'frob' は site の動詞ではありません"},
      {{"site", "frob", "--lang", "en"}, 2, "", "dimctl site: unknown site verb 'frob'\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunDimctl(c.args);
    EXPECT_EQ(o.status, c.status) << c.args.back() << o.err;
    EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << c.args[1] << " " << c.args.back() << "\n" << o.out;
    EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << c.args[1] << " " << c.args.back() << "\n" << o.err;
  }
  close(holder);
}

// A device path relative to the site file opens there, in the child
// processes too, whatever folder dimctl runs in.
TEST(SiteDevices, ARelativeDevicePathOpensBesideTheSiteFile) {
  TempDir dir;
  Device device(dir, "park");
  ASSERT_TRUE(device.ready);
  ASSERT_NE(std::filesystem::current_path(), dir.Path());
  ASSERT_TRUE(WriteSettingsFile(dir.File("park.sdt"), dimctl::Sound()).Ok());
  const std::string site = dir.File("site.csv");
  WriteText(site, "名前,ポート,機種,光色,設定ファイル\npark,./park,0,,park.sdt\n");
  const Outcome o = RunDimctl({"site", "status", site, "--json"});
  EXPECT_LE(o.status, 1) << o.out << o.err;
  const auto j = nlohmann::json::parse(o.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << o.out << o.err;
  EXPECT_EQ(j["controllers"][0]["port"], dir.File("./park"));
  EXPECT_FALSE(j["controllers"][0].value("version", "").empty()) << o.out;
}

// A backup file that cannot be written is a file problem (2), said in the
// run's language with the system's reason, in the journal too. Here its path
// is past PATH_MAX while its folder's is not.
TEST(SiteDevices, ABackupThatCannotBeWrittenIsAFileProblem) {
  TempDir dir;
  Device device(dir, "park");
  ASSERT_TRUE(device.ready);
  ASSERT_TRUE(WriteSettingsFile(dir.File("park.sdt"), dimctl::Sound()).Ok());
  const std::string name(60, 'n');
  const std::string site = dir.File("site.csv");
  WriteText(site, "name,port,model,colours,settings\n" + name + "," + device.link + ",0,,park.sdt\n");
  std::string deep = dir.Path().string();
  while (deep.size() < 4040) deep += "/" + std::string(std::min<size_t>(199, 4040 - deep.size()), 'd');
  const struct {
    std::vector<std::string> lang;
    std::string says;
  } cases[] = {
      {{"--lang", "en"}, "  FAILED backup failed: the backup " + deep + "/"},
      {{}, "  失敗 バックアップ失敗: バックアップ " + deep + "/"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"site", "backup", site, "-o", deep};
    args.insert(args.end(), c.lang.begin(), c.lang.end());
    const Outcome o = RunDimctl(args);
    EXPECT_EQ(o.status, 2) << o.out << o.err;
    EXPECT_NE(o.out.find(name + c.says), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(c.lang.empty() ? ".SDT を書き込めません（File name too long）\n" : ".SDT cannot be written (File name too long)\n"),
              std::string::npos)
        << o.out;
  }
  const auto journal = JournalOf(dir.File("site.journal.jsonl"));
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_TRUE(journal[0]["backup"].is_null());
  const std::string result = journal[0]["result"];
  EXPECT_EQ(result.rfind("backup failed: the backup " + deep + "/", 0), 0u) << result;
  EXPECT_EQ(result.find("書"), std::string::npos) << result;
  EXPECT_NE(journal[1]["result"].get<std::string>().find("を書き込めません"), std::string::npos);
}

// On a terminal apply shows the plan and asks once: anything but yes, the
// end of input (Ctrl+D) or Ctrl+C writes nothing; yes writes, verifies and
// journals. Each answer has a controller of its own, so all run at once;
// half of them with --lang en, so that the question, the plan and the
// answer's line show in both languages.
TEST(SiteDevices, OnATerminalApplyAsksOnceAndWritesOnlyOnYes) {
  SiteRig rig;
  const SettingsImage file = dimctl::Sound();
  ASSERT_TRUE(WriteSettingsFile(rig.File("park.sdt"), file).Ok());
  const std::string ja = "1台に書き込みます。よろしいですか？ [y/N] ", en = "write 1 controller(s)? [y/N] ";
  const std::string jaPlan = "を書き込みます（制御装置 -> park.sdt）:\n", enPlan = ", device -> park.sdt:\n";
  const struct {
    const char* keys;
    const char* what;
    bool english;
    int status;  // 1: the controller still does not hold its settings
    std::string says;
  } cases[] = {
      {"n\n", "no", false, 1, ja + "n\n何も書き込みませんでした\n"},
      {"\n", "Enter alone", true, 1, en + "\nnothing written\n"},
      {"yes please\n", "not a plain yes", false, 1, "何も書き込みませんでした\n"},
      {"\x04", "Ctrl+D", true, 1, en + "\nnothing written\n"},
      {"\x03", "Ctrl+C", false, 130, "dimctl site apply: 中断しました。何も書き込んでいません"},
      {"\x03", "Ctrl+C", true, 130, "dimctl site apply: interrupted: nothing written"},
      {"y\n", "yes", false, 0, "): 設定書込と照合が完了しました\n"},
      {"y\n", "yes", true, 0, "): written\n"},
  };
  std::vector<std::string> sites;
  std::vector<std::unique_ptr<program_test::TerminalProgram>> runs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "park" + std::to_string(i);
    rig.devices.push_back(std::make_unique<Device>(rig.dir, name));
    ASSERT_TRUE(rig.devices.back()->ready);
    sites.push_back(rig.File(name + ".csv"));
    WriteText(sites.back(), "name,port,model,colours,settings\npark," + rig.devices.back()->link + ",0,,park.sdt\n");
    std::vector<std::string> args = {"site", "apply", sites.back()};
    if (cases[i].english) args.insert(args.end(), {"--lang", "en"});
    runs.push_back(std::make_unique<program_test::TerminalProgram>(Dimctl, args));
  }
  // A clock off and the settings held: the question names the clock.
  ASSERT_TRUE(WriteSettingsFile(rig.File("held.sdt"), AsReadBack(file)).Ok());
  Device late(rig.dir, "late", {"--load", rig.File("held.sdt"), "--clock", "20200101000000"});
  ASSERT_TRUE(late.ready);
  WriteText(rig.File("late.csv"), "name,port,model,colours,settings\nlate," + late.link + ",0,,park.sdt\n");
  program_test::TerminalProgram clock(Dimctl, {"site", "apply", rig.File("late.csv"), "--clock"});
  // A controller that could not be read: the question names it, in either language.
  std::vector<std::unique_ptr<program_test::TerminalProgram>> unread;
  for (const bool english : {false, true}) {
    const std::string name = english ? "partly-en" : "partly";
    rig.devices.push_back(std::make_unique<Device>(rig.dir, name));
    ASSERT_TRUE(rig.devices.back()->ready);
    WriteText(rig.File(name + ".csv"), "name,port,model,colours,settings\n北門," + rig.File("nobody-here") +
                                           ",0,,park.sdt\npark," + rig.devices.back()->link +
                                           ",0,,park.sdt\n南広場," + rig.File("nobody-either") + ",0,,park.sdt\n");
    std::vector<std::string> args = {"site", "apply", rig.File(name + ".csv")};
    if (english) args.insert(args.end(), {"--lang", "en"});
    unread.push_back(std::make_unique<program_test::TerminalProgram>(Dimctl, args));
  }

  for (size_t i = 0; i < runs.size(); ++i) {
    const auto& c = cases[i];
    program_test::TerminalProgram& apply = *runs[i];
    Device& device = *rig.devices[i];
    const std::string& question = c.english ? en : ja;
    ASSERT_TRUE(apply.Shows(question)) << c.what << "\n" << apply.screen;
    // The plan comes first, above the question.
    EXPECT_LT(apply.screen.find("park (" + device.link + "): "), apply.screen.find(question)) << apply.screen;
    EXPECT_NE(apply.screen.find(c.english ? enPlan : jaPlan), std::string::npos) << apply.screen;
    EXPECT_EQ(apply.screen.find(c.english ? jaPlan : enPlan), std::string::npos) << apply.screen;
    // The live line of the controller once it was read, in the run's language.
    EXPECT_NE(apply.screen.find(c.english ? "park: read  " : "park: 読込完了  "), std::string::npos) << apply.screen;
    apply.Type(c.keys);
    EXPECT_EQ(apply.WaitAtMost(30000), c.status) << c.what << "\n" << apply.screen;
    EXPECT_NE(apply.screen.find(c.says), std::string::npos) << c.what << "\n" << apply.screen;
    EXPECT_EQ(apply.screen.find(question), apply.screen.rfind(question)) << "asked once\n" << apply.screen;
    const char* summary = c.english ? (c.status == 0 ? "; 1 written, 0 refused, 0 failed, 0 not written"
                                                     : "; 0 written, 0 refused, 0 failed, 1 not written")
                                    : (c.status == 0 ? "。書き込み済み 1 台、拒否 0 台、失敗 0 台、書き込まず 0 台"
                                                     : "。書き込み済み 0 台、拒否 0 台、失敗 0 台、書き込まず 1 台");
    EXPECT_NE(apply.screen.find(summary), std::string::npos) << c.what << "\n" << apply.screen;
    // The backup journalled, then the write, on yes alone.
    const auto j = JournalOf(sites[i].substr(0, sites[i].size() - 4) + ".journal.jsonl");
    ASSERT_EQ(j.size(), c.status == 0 ? 3u : 0u) << c.what;
    if (c.status != 0) {
      EXPECT_EQ(Writes(device), 0u) << c.what;
      continue;
    }
    EXPECT_GT(Writes(device), 0u);
    EXPECT_NE(apply.screen.find(c.english ? "park: written  " : "park: 書込完了  "), std::string::npos) << apply.screen;
    EXPECT_EQ(j[0]["verb"], "backup");
    EXPECT_EQ(j[1]["result"], "begun");
    EXPECT_EQ(j[2]["verb"], "apply");
    EXPECT_EQ(j[2]["result"], "written");
    EXPECT_EQ(j[2]["after_sha256"], Sha(AsReadBack(file)));
    ASSERT_EQ(device.Stop(), 0);
    EXPECT_EQ(FileSha(device.save), Sha(AsReadBack(file)));
  }

  ASSERT_TRUE(clock.Shows("late (" + late.link + "): 時計が ")) << clock.screen;
  ASSERT_TRUE(clock.Shows(" 秒 ずれています: 合わせます\n1台の時計を合わせます。よろしいですか？ [y/N] ")) << clock.screen;
  clock.Type("n\n");
  EXPECT_EQ(clock.WaitAtMost(30000), 0) << clock.screen;
  EXPECT_EQ(("\n" + late.Log()).find("\nT1 "), std::string::npos) << late.Log();

  const std::string named[] = {"接続できなかった 北門、南広場 には書き込みません。1台に書き込みます。よろしいですか？ [y/N] ",
                               "北門, 南広場: could not be read, not written. write 1 controller(s)? [y/N] "};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(unread[i]->Shows(named[i])) << unread[i]->screen;
    unread[i]->Type("n\n");
    EXPECT_EQ(unread[i]->WaitAtMost(30000), 3) << unread[i]->screen;
  }
  // Of all the runs' backup folders, only those of the two that wrote are left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.File("backups")), {}), 2);
  EXPECT_EQ(FoldersHolding(rig.File("backups"), "park.SDT"), 2u);
}

// Ctrl+C on a terminal ends apply with 130 and nothing written wherever it
// lands: at the first live line, with the backup under way, once the
// backup is on disk, at the plan's first line (the rest of it and the
// question may still be going out), at the question; and neither a journal
// line nor a backup folder is left of it. A run of its own each (a site in
// a folder of its own), all at once.
TEST(SiteDevices, CtrlCAnywhereInApplyEndsItAndWritesNothing) {
  using program_test::TerminalProgram;
  SiteRig rig;
  ASSERT_TRUE(WriteSettingsFile(rig.File("park.sdt"), dimctl::Sound()).Ok());
  auto backedUp = [](const std::string& folder) {
    for (int waited = 0; waited < 30000; waited += 5) {
      if (FoldersHolding(folder + "/backups", "park.SDT") > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  // Each waits for its point; false when it never came.
  using Point = std::function<bool(TerminalProgram&, const Device&, const std::string& folder)>;
  const std::vector<std::pair<const char*, Point>> points = {
      {"the first live line", [](TerminalProgram& t, const Device&, const std::string&) { return t.Shows("park: "); }},
      {"the backup under way", [](TerminalProgram&, const Device& d, const std::string&) { return d.Logged("V1"); }},
      {"the backup on disk", [&](TerminalProgram&, const Device&, const std::string& f) { return backedUp(f); }},
      {"the plan's first line",
       [](TerminalProgram& t, const Device& d, const std::string&) { return t.Shows("park (" + d.link + "): "); }},
      {"the question", [](TerminalProgram& t, const Device&, const std::string&) { return t.Shows("[y/N] "); }},
  };
  struct Run {
    bool came;
    int status;
    std::string screen;
  };
  std::vector<std::string> folders;
  std::vector<std::unique_ptr<TerminalProgram>> programs;
  std::vector<std::future<Run>> runs;
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string name = "stop" + std::to_string(i);
    rig.devices.push_back(std::make_unique<Device>(rig.dir, name));
    ASSERT_TRUE(rig.devices.back()->ready);
    folders.push_back(rig.File(name + "-site"));
    std::filesystem::create_directory(folders.back());
    const std::string site = folders.back() + "/site.csv";
    WriteText(site, "name,port,model,colours,settings\npark," + rig.devices.back()->link + ",0,,../park.sdt\n");
    programs.push_back(std::make_unique<TerminalProgram>(Dimctl, std::vector<std::string>{"site", "apply", site}));
    runs.push_back(std::async(std::launch::async, [&points, i, t = programs.back().get(), d = rig.devices.back().get(),
                                                   folder = folders.back()] {
      const bool came = points[i].second(*t, *d, folder);
      t->Type("\x03");
      const int status = t->WaitAtMost(30000);
      return Run{came, status, t->screen};
    }));
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const Run r = runs[i].get();
    const char* at = points[i].first;
    EXPECT_TRUE(r.came) << at << "\n" << r.screen;
    EXPECT_EQ(r.status, 130) << at << (r.status < 0 ? ": did not end\n" : "\n") << r.screen;
    EXPECT_EQ(Writes(*rig.devices[i]), 0u) << at << "\n" << rig.devices[i]->Log();
    EXPECT_TRUE(JournalOf(folders[i] + "/site.journal.jsonl").empty()) << at;
    if (std::filesystem::exists(folders[i] + "/backups"))
      EXPECT_TRUE(std::filesystem::is_empty(folders[i] + "/backups")) << at;
  }
}

// A plan saved with -o is applied as it was approved: its printed lines are
// in the file, and apply --plan shows them again; a settings file edited and
// a device written since the plan are refused, in the run's language; the
// rest go ahead (an image, a clock), and a controller the plan lacks is never
// opened. A plan that is cut short, not JSON, or of another site, or given
// with --clock, is exit 2 before any port opens. A second apply of the same
// plan writes no settings again (the clock it sets again).
TEST(SiteDevices, APlanSavedIsAppliedAsItWasApprovedAndNothingElse) {
  SiteRig rig;
  const SettingsImage file = dimctl::Sound();
  SettingsImage edited = file;
  edited.schedules[0].steps[0].colourSlot = ColourSlot1;
  ASSERT_TRUE(WriteSettingsFile(rig.File("park.sdt"), file).Ok());
  ASSERT_TRUE(WriteSettingsFile(rig.File("edited.sdt"), file).Ok());
  ASSERT_TRUE(WriteSettingsFile(rig.File("other.sdt"), edited).Ok());
  ASSERT_TRUE(WriteSettingsFile(rig.File("held.sdt"), AsReadBack(file)).Ok());
  auto& d = rig.devices;
  for (const char* name : {"edited", "changed", "approved", "added"}) d.push_back(std::make_unique<Device>(rig.dir, name));
  d.push_back(std::make_unique<Device>(
      rig.dir, "late", std::vector<std::string>{"--load", rig.File("held.sdt"), "--clock", "20200101000000"}));
  for (const auto& each : d) ASSERT_TRUE(each->ready);
  auto row = [&](const std::string& name, size_t device, const char* settings) {
    return name + "," + d[device]->link + ",0,," + settings + "\n";
  };
  const std::string header = "name,port,model,colours,settings\n";
  const std::string site = rig.File("site.csv"), planFile = rig.File("plan.json");
  WriteText(site, header + row("edited", 0, "edited.sdt") + row("changed", 1, "park.sdt") + row("approved", 2, "park.sdt") +
                      row("late", 4, "park.sdt"));

  const Outcome plan = RunDimctl({"site", "plan", site, "-o", planFile, "--clock"});
  ASSERT_EQ(plan.status, 1) << plan.out << plan.err;
  EXPECT_NE(plan.out.find("\n計画を保存しました: " + planFile + "\n"), std::string::npos) << plan.out;
  const auto saved = nlohmann::json::parse(ReadAll(planFile), nullptr, false);
  ASSERT_TRUE(saved.is_object() && saved["controllers"].size() == 4u) << ReadAll(planFile);
  EXPECT_EQ(saved["site"], site);
  // Each controller's lines as plan printed them are the file's differences.
  auto linesOf = [](const std::string& out, const std::string& named, size_t n) {
    std::vector<std::string> lines;
    size_t at = out.find(named);
    for (at = out.find('\n', at); at != std::string::npos && lines.size() < n; at = out.find('\n', at + 1))
      lines.push_back(out.substr(at + 1, out.find('\n', at + 1) - at - 1));
    return lines;
  };
  std::map<std::string, std::vector<std::string>> planned;
  for (const auto& c : saved["controllers"]) {
    const std::string name = c["name"];
    EXPECT_EQ(c["settings_sha256"], Sha(file)) << name;
    std::vector<std::string>& lines = planned[name];
    for (const auto& j : c["differences"]) {
      dimctl::Difference diff;
      EXPECT_TRUE(dimctl::DifferenceFromJson(j, "device", "file", dimctl::Lang::Ja, diff)) << j.dump();
      lines.push_back("  " + dimctl::DifferenceLine(diff));
    }
    EXPECT_EQ(linesOf(plan.out, name + " (" + c["port"].get<std::string>() + "): ", lines.size()), lines) << plan.out;
    EXPECT_EQ(c["image"], name == "late" ? nlohmann::json() : nlohmann::json(dimctl::ImageHex(file))) << name;
    EXPECT_EQ(c["clock"]["set"], name == "late") << name;
  }
  EXPECT_TRUE(planned["late"].empty());
  EXPECT_FALSE(planned["approved"].empty());
  EXPECT_NE(plan.out.find("late (" + d[4]->link + "): 時計が "), std::string::npos) << plan.out;

  // After the plan: a settings file edited, a device written, a controller added.
  ASSERT_TRUE(WriteSettingsFile(rig.File("edited.sdt"), edited).Ok());
  ASSERT_EQ(RunDimctl({"write", d[1]->link, rig.File("other.sdt")}).status, 0);
  WriteText(site, ReadAll(site) + row("added", 3, "park.sdt"));

  // Refused before any port opens.
  const std::string swapped = rig.File("swapped.csv"), fewer = rig.File("fewer.csv");
  WriteText(swapped, header + row("edited", 1, "edited.sdt") + row("changed", 0, "park.sdt") +
                         row("approved", 2, "park.sdt") + row("late", 4, "park.sdt"));
  WriteText(fewer, header + row("edited", 0, "edited.sdt") + row("approved", 2, "park.sdt"));
  const std::string text = ReadAll(planFile), cut = rig.File("cut.json");
  WriteText(cut, text.substr(0, text.size() / 2));
  const std::string logs = d[0]->Log() + d[1]->Log() + d[2]->Log() + d[3]->Log() + d[4]->Log();
  const struct {
    std::vector<std::string> args;
    std::string says;
  } refused[] = {
      {{"site", "apply", site, "--plan", cut, "--yes"}, cut + ": JSON として読めません（途中で切れているか、壊れています）\n"},
      {{"site", "apply", site, "--plan", site, "--yes", "--lang", "en"}, site + ": not JSON (cut short or damaged)\n"},
      {{"site", "apply", swapped, "--plan", planFile, "--yes"},
       planFile + ": このサイトの計画ではありません（" + swapped + " に制御装置 edited (" + d[0]->link + ") がありません）\n"},
      {{"site", "apply", fewer, "--plan", planFile, "--yes", "--lang", "en"},
       planFile + ": not a plan of this site (" + fewer + " has no controller changed on " + d[1]->link + ")\n"},
      {{"site", "apply", site, "--plan", planFile, "--yes", "--clock"}, "--plan と --clock は一緒に指定できません"},
      {{"site", "apply", site, "--plan", planFile, "--clock-drift", "60", "--lang", "en"}, "--clock-drift cannot go with --plan"},
      {{"site", "apply", site, "--plan", rig.File("none.json"), "--yes"}, "none.json を読めません（No such file or directory）\n"},
  };
  for (const auto& r : refused) {
    const Outcome o = RunDimctl(r.args);
    EXPECT_EQ(o.status, 2) << r.says << "\n" << o.out;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
  }
  EXPECT_EQ(d[0]->Log() + d[1]->Log() + d[2]->Log() + d[3]->Log() + d[4]->Log(), logs);
  for (const char* csv : {"site", "swapped", "fewer"})
    EXPECT_FALSE(std::filesystem::exists(rig.File(std::string(csv) + ".journal.jsonl"))) << csv;

  const size_t changedWrites = Writes(*d[1]);
  const Outcome apply = RunDimctl({"site", "apply", site, "--plan", planFile, "--yes"});
  EXPECT_EQ(apply.status, 1) << apply.out << apply.err;
  EXPECT_NE(apply.out.find("edited (" + d[0]->link + "): edited.sdt が計画の後に変わったため、書き込みません\n"),
            std::string::npos)
      << apply.out;
  EXPECT_NE(apply.out.find("changed (" + d[1]->link + "): 制御装置の設定が計画の後に変わったため、書き込みません\n"),
            std::string::npos)
      << apply.out;
  EXPECT_EQ(linesOf(apply.out, "approved (" + d[2]->link + "): ", planned["approved"].size()), planned["approved"]);
  EXPECT_NE(apply.out.find("approved (" + d[2]->link + "): 設定書込と照合が完了しました\n"), std::string::npos) << apply.out;
  EXPECT_NE(apply.out.find("late (" + d[4]->link + "): 時計を合わせました\n"), std::string::npos) << apply.out;
  EXPECT_EQ(apply.out.find("added"), std::string::npos) << apply.out;
  EXPECT_EQ(Writes(*d[0]), 0u);
  EXPECT_EQ(Writes(*d[1]), changedWrites);
  EXPECT_GT(Writes(*d[2]), 0u);
  EXPECT_EQ(Writes(*d[4]), 0u);
  EXPECT_NE(("\n" + d[4]->Log()).find("\nT1 20"), std::string::npos) << d[4]->Log();
  EXPECT_EQ(d[3]->Log(), "");
  const auto journal = JournalOf(rig.File("site.journal.jsonl"));
  // Four backups, the write's intent and its result, the clock.
  ASSERT_EQ(journal.size(), 4u + 3u);
  std::map<std::string, nlohmann::json> backups, writes;
  for (const auto& j : journal) (j["verb"] == "backup" ? backups : writes)[j["name"]] = j;
  EXPECT_EQ(backups.count("added"), 0u);
  EXPECT_EQ(backups["approved"]["before_sha256"], saved["controllers"][2]["device_sha256"]);
  EXPECT_EQ(writes["approved"]["result"], "written");
  EXPECT_EQ(writes["approved"]["after_sha256"], Sha(AsReadBack(file)));
  EXPECT_EQ(writes["late"]["verb"], "clock");

  // Once more, in English: what was written since the plan is refused too.
  const size_t writes2 = Writes(*d[2]);
  const Outcome again = RunDimctl({"site", "apply", site, "--plan", planFile, "--yes", "--lang", "en"});
  EXPECT_EQ(again.status, 1) << again.out << again.err;
  EXPECT_NE(again.out.find("edited (" + d[0]->link + "): edited.sdt changed since the plan: not written\n"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("approved (" + d[2]->link + "): the device's settings changed since the plan: not written\n"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("late (" + d[4]->link + "): clock set\n"), std::string::npos) << again.out;
  EXPECT_EQ(Writes(*d[2]), writes2);
  EXPECT_EQ(JournalOf(rig.File("site.journal.jsonl")).size(), 7u + 4u + 1u);  // its backups and the clock

  // --only with --plan: the plan's controllers named alone, then the counts.
  const Outcome named = RunDimctl({"site", "apply", site, "--plan", planFile, "--yes", "--lang", "en", "--only", "edited,LATE"});
  EXPECT_EQ(named.status, 1) << named.out << named.err;
  EXPECT_NE(named.out.find("edited (" + d[0]->link + "): edited.sdt changed since the plan: not written\n"),
            std::string::npos)
      << named.out;
  EXPECT_NE(named.out.find("late (" + d[4]->link + "): clock set\n"), std::string::npos) << named.out;
  EXPECT_EQ(named.out.find("approved ("), std::string::npos) << named.out;
  const std::string counts = "; 1 written, 0 refused, 0 failed, 1 not written\n";
  EXPECT_EQ(named.out.substr(named.out.size() - std::min(named.out.size(), counts.size())), counts) << named.out;
  EXPECT_EQ(Writes(*d[2]), writes2);
  EXPECT_EQ(JournalOf(rig.File("site.journal.jsonl")).size(), 12u + 2u + 1u);  // two backups and the clock
}

}  // namespace
