// dimctl site against simulated controllers on ptys: what plan shows, what
// apply backs up, writes and journals, that a second apply writes nothing, and
// what report finds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "protocol/read_back.h"
#include "settings/temp_dir.h"
#include "tests/dimctl/devsim_device_posix.h"
#include "tests/dimctl/sample_images.h"
#include "tests/dimctl/terminal_posix.h"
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
  const std::string logs = d[0]->Log() + d[1]->Log() + d[2]->Log() + d[3]->Log();
  struct Refused {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"site", "report", site}, "出力ファイルが指定されていません（-o SITE.html）"},
      {{"site", "report", site, "--lang", "en"}, "no output file given"},
      {{"site", "report", site, "-o", site}, ": サイトのファイルです。レポートには別のファイルを指定してください"},
      {{"site", "report", site, "-o", rig.File("two.sdt"), "--lang", "en"}, "is a file of the site"},
      {{"site", "report", site, "-o", rig.File("report.journal.jsonl")}, "サイトのファイルです"},
      {{"site", "report", site, "-o", rig.File("no-such-folder/site.html")}, ": レポートを書き込めません"},
      {{"site", "report", "--lang", "en", site, "-o", rig.File("no-such-folder/site.html")}, ": cannot write the report"},
      {{"site", "report", site, "-o", rig.File("x.html"), "--jobs", "0"}, "--jobs には 1～1024 の数を指定してください"},
      {{"site", "report", site, "-o", rig.File("x.html"), "--lang", "fr"}, "--lang には ja か en を指定してください"},
  };
  for (const Refused& r : refused) {
    const Outcome o = RunDimctl(r.args);
    EXPECT_EQ(o.status, 2) << r.args.back() << o.err;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << r.args.back() << o.err;
  }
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
  const Outcome json = RunDimctl({"site", "status", site, "--json"});
  const auto shown = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(shown.is_object() && shown["controllers"].size() == 5u) << json.out;
  EXPECT_EQ(shown["controllers"][4]["result"], "not reached") << json.out;
  // Nothing written: the page reads, it never writes or journals.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Writes(*d[i]), 0u);
  EXPECT_FALSE(std::filesystem::exists(rig.File("good.journal.jsonl")));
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
  const Outcome after = RunDimctl({"site", "status", late, "--json"});
  const auto drift = nlohmann::json::parse(after.out, nullptr, false);
  ASSERT_TRUE(drift.is_object()) << after.out;
  // Set to the nearest minute: within 30 s (a second either way as both clocks
  // count whole seconds), and so not set again by the next apply.
  EXPECT_LE(std::abs(drift["controllers"][0]["drift_seconds"].get<long>()), 31) << after.out;
  EXPECT_EQ(RunDimctl({"site", "apply", late, "--yes", "--clock", "--clock-drift", "45"}).status, 0);
  EXPECT_EQ(JournalOf(rig.File("late.journal.jsonl")).size(), 3u);  // a backup line alone
  EXPECT_EQ(RunDimctl({"site", "apply", late, "--yes", "--clock-drift", "10"}).status, 2);

  // A write the device acknowledges but does not keep: the verify finds it.
  rig.devices.push_back(std::make_unique<Device>(rig.dir, "forgets", std::vector<std::string>{"--fault", "ack-keep"}));
  ASSERT_TRUE(d.back()->ready);
  const std::string forgets = rig.File("forgets.csv");
  WriteText(forgets, "name,port,model,colours,settings\nforgets," + d.back()->link + ",0,,two.sdt\n");
  const Outcome kept2 = RunDimctl({"site", "apply", forgets, "--yes"});
  EXPECT_EQ(kept2.status, 1) << kept2.out << kept2.err;
  const auto forgot = JournalOf(rig.File("forgets.journal.jsonl"));
  ASSERT_EQ(forgot.size(), 2u);
  EXPECT_EQ(forgot[1]["result"].get<std::string>().rfind("verify: ", 0), 0u) << forgot[1].dump();
  EXPECT_EQ(forgot[1]["after_sha256"], forgot[0]["before_sha256"]);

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
  EXPECT_GE(whole.size(), 2u);  // both backups, and the interrupted write when it ended
  EXPECT_LE(whole.size(), 3u);

  const Outcome written = both.get();
  EXPECT_EQ(written.status, 0) << written.out << written.err;
  EXPECT_NE(written.out.find("blank (" + blank.link + "): written, clock set\n"), std::string::npos) << written.out;
  const auto bothLines = JournalOf(rig.File("blank.journal.jsonl"));
  ASSERT_EQ(bothLines.size(), 3u);
  EXPECT_EQ(bothLines[1]["result"], "written");
  EXPECT_EQ(bothLines[2]["result"], "set");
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
  const Outcome a = RunDimctl({"site", "apply", applySite, "--yes", "--lang", "en"});
  const Outcome p = planRun.get();
  others.get();

  // plan: the two that differ, the one that will refuse, the silent one; nothing written.
  EXPECT_EQ(p.status, 3) << p.err;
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
  EXPECT_NE(p.out.find("differs1 (" + planned.devices[3]->link + "): 1 項目を書き込みます（制御装置 -> one.sdt）:\n"),
            std::string::npos)
      << p.out;
  // A one-colour model shows colour 1 in either slot: the bytes tell them apart, as diff shows them.
  EXPECT_NE(p.out.find("グローブ部光色: 青色 (0x01) -> 青色 (0x00)"), std::string::npos) << p.out;
  for (const auto& d : planned.devices) EXPECT_EQ(Writes(*d), 0u) << d->link;
  EXPECT_FALSE(std::filesystem::exists(planned.File("site.journal.jsonl")));

  // apply (--lang en): the silent one is a communication failure, the refusal reported, the rest written.
  EXPECT_EQ(a.status, 3) << a.out << a.err;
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
  ASSERT_EQ(journal.size(), 6u + 3u);
  std::map<std::string, nlohmann::json> backups, applies;
  for (const auto& j : journal) {
    for (const char* key : {"time", "name", "port", "verb", "result", "before_sha256", "after_sha256", "backup"})
      EXPECT_TRUE(j.contains(key)) << j.dump();
    EXPECT_TRUE(std::regex_match(j["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << j.dump();
    (j["verb"] == "backup" ? backups : applies)[j["name"]] = j;
  }
  ASSERT_EQ(backups.size(), 6u);
  ASSERT_EQ(applies.size(), 3u);
  EXPECT_TRUE(backups["silent"]["backup"].is_null());
  EXPECT_NE(backups["silent"]["result"].get<std::string>(), "done");
  EXPECT_EQ(backups["holds0"]["before_sha256"], Sha(AsReadBack(two)));
  for (const auto& [name, b] : backups) {
    if (name == "silent") continue;
    EXPECT_EQ(b["result"], "done") << name;
    EXPECT_EQ(FileSha(b["backup"]), b["before_sha256"]) << name;
  }
  EXPECT_EQ(applies["differs2"]["result"], "written");
  EXPECT_EQ(applies["differs2"]["after_sha256"], Sha(AsReadBack(two)));
  EXPECT_EQ(applies["differs1"]["after_sha256"], Sha(AsReadBack(one)));
  EXPECT_EQ(applies["differs1"]["before_sha256"], Sha(AsReadBack(two)));
  EXPECT_EQ(applies["differs1"]["backup"], backups["differs1"]["backup"]);
  EXPECT_EQ(applies["refuses"]["result"].get<std::string>().rfind("refused", 0), 0u);
  EXPECT_TRUE(applies["refuses"]["after_sha256"].is_null());
  const auto folder = std::filesystem::path(backups["holds0"]["backup"].get<std::string>()).parent_path();
  EXPECT_TRUE(std::filesystem::exists(folder / "site.json"));
  EXPECT_FALSE(std::filesystem::exists(folder / "silent.SDT"));

  // Again, without the faulty two: everything holds, nothing is written,
  // and only the backups are journalled.
  const size_t before[4] = {Writes(*d[0]), Writes(*d[1]), Writes(*d[2]), Writes(*d[3])};
  const Outcome again = RunDimctl({"site", "apply", applied.Site(false), "--yes"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("\n書き込むものはありません\n"), std::string::npos) << again.out;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Writes(*d[i]), before[i]) << d[i]->link;
  const auto second = JournalOf(applied.File("good.journal.jsonl"));
  EXPECT_EQ(second.size(), 4u);
  for (const auto& j : second) EXPECT_EQ(j["verb"], "backup");

  // Not on a terminal and no --yes: nothing touched, the reason said.
  const Outcome refused = RunDimctl({"site", "apply", applied.Site(false)});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("dimctl site apply: 端末ではないため、何も書き込みませんでした。確認なしで書き込むには --yes を指定してください"),
            std::string::npos)
      << refused.err;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Writes(*d[i]), before[i]);

}

// site check and the usage errors of the site verbs: Japanese unless the
// command line says --lang en (anywhere on it); no device is touched.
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
      {{"site", "plan"}, 2, "", "dimctl site plan: サイトファイルを1つ指定してください\n使い方: dimctl site plan SITE.csv"},
      {{"site", "plan", "--lang", "en"}, 2, "", "dimctl site plan: give one site file\nusage: dimctl site plan SITE.csv"},
      {{"site", "status", good, "--jbos", "2"}, 2, "", "dimctl site status: 不明なオプション --jbos\n"},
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
  const std::string jaPlan = " 項目を書き込みます（制御装置 -> park.sdt）:\n", enPlan = "field(s) to write, device -> park.sdt:\n";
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
    apply.Type(c.keys);
    EXPECT_EQ(apply.WaitAtMost(30000), c.status) << c.what << "\n" << apply.screen;
    EXPECT_NE(apply.screen.find(c.says), std::string::npos) << c.what << "\n" << apply.screen;
    EXPECT_EQ(apply.screen.find(question), apply.screen.rfind(question)) << "asked once\n" << apply.screen;
    // The backup is journalled, and a line for the write only on yes.
    const auto j = JournalOf(sites[i].substr(0, sites[i].size() - 4) + ".journal.jsonl");
    ASSERT_EQ(j.size(), c.status == 0 ? 2u : 1u) << c.what;
    EXPECT_EQ(j[0]["verb"], "backup") << c.what;
    if (c.status != 0) {
      EXPECT_EQ(Writes(device), 0u) << c.what;
      continue;
    }
    EXPECT_GT(Writes(device), 0u);
    EXPECT_EQ(j[1]["verb"], "apply");
    EXPECT_EQ(j[1]["result"], "written");
    EXPECT_EQ(j[1]["after_sha256"], Sha(AsReadBack(file)));
    ASSERT_EQ(device.Stop(), 0);
    EXPECT_EQ(FileSha(device.save), Sha(AsReadBack(file)));
  }

  ASSERT_TRUE(clock.Shows("late (" + late.link + "): 時計が ")) << clock.screen;
  ASSERT_TRUE(clock.Shows(" 秒 ずれています: 合わせます\n1台の時計を合わせます。よろしいですか？ [y/N] ")) << clock.screen;
  clock.Type("n\n");
  EXPECT_EQ(clock.WaitAtMost(30000), 0) << clock.screen;
  EXPECT_EQ(("\n" + late.Log()).find("\nT1 "), std::string::npos) << late.Log();
}

// Ctrl+C on a terminal ends apply with 130 and nothing written wherever it
// lands: at the first live line, with the backup under way, once the
// backup is journalled, at the plan's first line (the rest of it and the
// question may still be going out), at the question. A run of its own
// each, all at once.
TEST(SiteDevices, CtrlCAnywhereInApplyEndsItAndWritesNothing) {
  using program_test::TerminalProgram;
  SiteRig rig;
  ASSERT_TRUE(WriteSettingsFile(rig.File("park.sdt"), dimctl::Sound()).Ok());
  auto journalled = [](const std::string& journal) {
    for (int waited = 0; waited < 30000; waited += 5) {
      if (ReadAll(journal).find('\n') != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  // Each waits for its point; false when it never came.
  using Point = std::function<bool(TerminalProgram&, const Device&, const std::string& journal)>;
  const std::vector<std::pair<const char*, Point>> points = {
      {"the first live line", [](TerminalProgram& t, const Device&, const std::string&) { return t.Shows("park: "); }},
      {"the backup under way", [](TerminalProgram&, const Device& d, const std::string&) { return d.Logged("V1"); }},
      {"the backup journalled", [&](TerminalProgram&, const Device&, const std::string& j) { return journalled(j); }},
      {"the plan's first line",
       [](TerminalProgram& t, const Device& d, const std::string&) { return t.Shows("park (" + d.link + "): "); }},
      {"the question", [](TerminalProgram& t, const Device&, const std::string&) { return t.Shows("[y/N] "); }},
  };
  struct Run {
    bool came;
    int status;
    std::string screen;
  };
  std::vector<std::string> journals;
  std::vector<std::unique_ptr<TerminalProgram>> programs;
  std::vector<std::future<Run>> runs;
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string name = "stop" + std::to_string(i);
    rig.devices.push_back(std::make_unique<Device>(rig.dir, name));
    ASSERT_TRUE(rig.devices.back()->ready);
    const std::string site = rig.File(name + ".csv");
    WriteText(site, "name,port,model,colours,settings\npark," + rig.devices.back()->link + ",0,,park.sdt\n");
    journals.push_back(rig.File(name + ".journal.jsonl"));
    programs.push_back(std::make_unique<TerminalProgram>(Dimctl, std::vector<std::string>{"site", "apply", site}));
    runs.push_back(std::async(std::launch::async, [&points, i, t = programs.back().get(), d = rig.devices.back().get(),
                                                   journal = journals.back()] {
      const bool came = points[i].second(*t, *d, journal);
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
    for (const auto& j : JournalOf(journals[i])) EXPECT_EQ(j["verb"], "backup") << at;
  }
}

}  // namespace
