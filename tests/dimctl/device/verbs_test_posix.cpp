// dimctl's device verbs, the programs themselves: dimctl against devsim on
// ptys, the files it writes and the device's contents compared byte for byte.
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "protocol/read_back.h"
#include "settings/random_records.h"
#include "settings/temp_dir.h"
#include "tests/dimctl/device/fake_line_posix.h"
#include "tests/dimctl/devsim_device_posix.h"
#include "tests/dimctl/program_posix.h"
#include "tests/dimctl/report_fixture.h"
#include "tests/dimctl/sample_images.h"
#include "tests/protocol/wire_fixture.h"
#include "tools/dimctl/files/diff.h"
#include "tools/dimctl/files/report.h"

namespace {

using program_test::Device;
using program_test::FakeLine;
using program_test::Program;
using wire_fixture::MakeFrame;

const std::string Dimctl = DIM_BINARY_DIR "/tools/dimctl";

std::vector<uint8_t> Contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> BytesOf(const SettingsImage& image) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&image);
  return std::vector<uint8_t>(b, b + SettingsFileSize);
}

// A settings file in every field's domain, with bytes of its own where the
// external inputs keep bytes their frame does not carry: they go out unset,
// as the write button sends them, or the device's DataSum would refuse them.
SettingsImage SiteImage(uint32_t seed) {
  RandomRecords random(seed);
  SettingsImage image = random.Image();
  image.inputs.reserved = 0x00;
  image.inputs.spare[7] = 0x5A;
  return image;
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunDimctl(const std::vector<std::string>& args) {
  Program p(Dimctl, args);
  const int status = p.Wait();
  return {status, p.out, p.err};
}

// The messages these tests read are the English ones.
std::vector<std::string> En(std::vector<std::string> args) {
  args.push_back("--lang");
  args.push_back("en");
  return args;
}

// The failure's own lines on stderr, the progress lines aside.
long FailureLines(const std::string& err) {
  long n = 0;
  for (size_t at = 0; at < err.size(); at = err.find('\n', at) + 1) {
    if (err.compare(at, 7, "dimctl ") == 0) ++n;
    if (err.find('\n', at) == std::string::npos) break;
  }
  return n;
}

// The advice after a time-out, the tool's own.
const std::string CheckCable = "; check the cable to the controller and that it is powered";

// A case's arguments with its device's link where they say PORT.
std::vector<std::string> WithPort(std::vector<std::string> args, const std::string& link) {
  for (auto& a : args)
    if (a == "PORT") a = link;
  return args;
}

class DeviceVerbs : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(DeviceVerbs, WriteVerifyReadAgreeWithTheDeviceByteForByte) {
  const SettingsImage site = SiteImage(7);
  const std::string file = dir.File("site.SDT");
  ASSERT_TRUE(WriteSettingsFile(file, site).Ok());
  Device device(dir, "com");
  ASSERT_TRUE(device.ready);

  Outcome r = RunDimctl(En({"write", device.link, file, "--verify"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("verified"), std::string::npos) << r.out;
  r = RunDimctl({"verify", device.link, file});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string read = dir.File("read.SDT");
  r = RunDimctl({"read", device.link, "-o", read});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(device.Stop(), 0);

  // The device holds what a read of it returns, and the file dimctl wrote
  // is that, byte for byte.
  EXPECT_EQ(Contents(device.save), BytesOf(AsReadBack(site)));
  EXPECT_EQ(Contents(read), Contents(device.save));
  // The same requests as the tool's buttons: a full write, then full reads.
  const std::string log = device.Log();
  EXPECT_NE(log.find("D1 s ok\nD1 1 ok\nD1 2 ok\nD1 3 ok\nD1 4 ok\nD1 5 ok\nD2 s\nD2 1\nD2 2\nD2 3\nD2 4\nD2 5\n"),
            std::string::npos)
      << log;
}

// A file loaded into devsim is held as a write of it leaves it: the
// sample's spare byte 0x00, which no frame carries, would otherwise fail
// the external inputs' DataSum on every read.
TEST_F(DeviceVerbs, ALoadedFileReadsBackAsAWriteOfItLeavesTheDevice) {
  const std::string sample = DIM_SOURCE_DIR "/tests/dimctl/fixtures/sample.sdt";
  Device loaded(dir, "loaded", {"--load", sample}), written(dir, "written");
  ASSERT_TRUE(loaded.ready && written.ready);
  Outcome r = RunDimctl({"write", written.link, sample});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string fromLoaded = dir.File("loaded.SDT"), fromWritten = dir.File("written.SDT");
  r = RunDimctl({"read", loaded.link, "-o", fromLoaded, "--lang", "en"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = RunDimctl({"read", written.link, "-o", fromWritten});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Contents(fromLoaded), Contents(fromWritten));
  ASSERT_EQ(loaded.Stop(), 0);
  ASSERT_EQ(written.Stop(), 0);
  EXPECT_EQ(Contents(loaded.save), Contents(written.save));
}

TEST_F(DeviceVerbs, VerifyPrintsTheDifferencesAsDiffDoes) {
  const SettingsImage onDevice = SiteImage(11);
  SettingsImage other = onDevice;
  other.schedules[1].period = {0x03, 0x01, 0x03, 0x31};
  other.inputs.contactOnLevel = 40;
  const std::string deviceFile = dir.File("device.SDT"), otherFile = dir.File("other.SDT");
  // The device holds only what its frames carry.
  ASSERT_TRUE(WriteSettingsFile(deviceFile, AsReadBack(onDevice)).Ok());
  ASSERT_TRUE(WriteSettingsFile(otherFile, other).Ok());
  Device device(dir, "com", {"--load", deviceFile});
  ASSERT_TRUE(device.ready);

  const Outcome r = RunDimctl({"verify", device.link, otherFile});
  EXPECT_EQ(r.status, 1);
  // As a site's plan reads: the device's value, then the file's.
  const std::vector<dimctl::Difference> differences =
      dimctl::Compare(AsReadBack(onDevice), AsReadBack(other), dimctl::Labels{});
  ASSERT_EQ(differences.size(), 2u);
  const std::string head = "照合: 制御装置（" + device.link + "）の値 -> " + otherFile + " の値、2 項目が異なります:\n";
  EXPECT_EQ(r.out, head + dimctl::DifferenceText(differences));
  EXPECT_NE(r.err.find(device.link + ": verify:"), std::string::npos) << r.err;
  // After a many-port table, the head of each port that differs, then its lines.
  const Outcome many = RunDimctl({"verify", "--port", device.link, otherFile});
  EXPECT_EQ(many.status, 1);
  EXPECT_NE(many.out.find(head + device.link + ": " + dimctl::DifferenceLine(differences[0]) + "\n"), std::string::npos)
      << many.out;

  // The JSON has each difference by its place, with the file's and the
  // device's value in words and bytes, alone and through a many-port run.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", device.link, otherFile, "--json"},
        std::vector<std::string>{"verify", "--port", device.link, otherFile, "--json"}}) {
    const Outcome json = RunDimctl(args);
    EXPECT_EQ(json.status, 1);
    const auto report = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << json.out;
    const auto& port = report["ports"][0];
    EXPECT_EQ(port["file"], otherFile);
    EXPECT_EQ(port["port"], device.link);
    ASSERT_EQ(port["differences"].size(), differences.size()) << json.out;
    for (size_t i = 0; i < differences.size(); ++i) {
      const dimctl::Difference& d = differences[i];
      const auto& j = port["differences"][i];
      EXPECT_EQ(j["record"], d.record);
      EXPECT_EQ(j["field"], d.name);
      EXPECT_EQ(j["where"], d.where);
      EXPECT_EQ(j["device"]["value"], d.wordsA);
      EXPECT_EQ(j["file"]["value"], d.wordsB);
      EXPECT_EQ(j["device"]["raw"], nlohmann::json(d.rawA));
      EXPECT_EQ(j["file"]["raw"], nlohmann::json(d.rawB));
    }
    // The contact ON level: the external inputs, the file's 40.
    bool seen = false;
    for (const auto& j : port["differences"])
      if (j["record"] == 0 && j["file"]["raw"] == nlohmann::json({40})) seen = j["schedule"].is_null();
    EXPECT_TRUE(seen) << json.out;
  }
}

// A controller without a globe part that differs from its file only in the
// globe bytes and a marker: verify's head names both sides and counts them as
// not on screen, each line says what it is, in either language, alone and
// after a many-port table; the JSON keeps its sides and says what each is.
TEST_F(DeviceVerbs, VerifyOfANoGlobeControllerNamesTheBytesNoPanelShows) {
  const std::string heldFile = dir.File("held.SDT"), savedFile = dir.File("saved.SDT");
  ASSERT_TRUE(WriteSettingsFile(heldFile, dimctl::NoGlobeHeld()).Ok());
  ASSERT_TRUE(WriteSettingsFile(savedFile, dimctl::NoGlobeSaved()).Ok());
  // Its unset globe levels come back over the wire as 102, which model 0 shows as －－ too.
  Device device(dir, "com", {"--load", heldFile});
  ASSERT_TRUE(device.ready);
  const std::string& port = device.link;
  struct Case {
    std::vector<std::string> args;
    std::string out;  // a part of stdout
  } cases[] = {
      {{"verify", port, savedFile, "--model", "0"},
       "照合: 制御装置（" + port + "）の値 -> " + savedFile + " の値、3 項目（うち画面に表示されない値 3 個）が異なります:\n"
       "スケジュール１ ステップ１ グローブ部調光値（この機種にはありません）: 0x66 -> 0x65\n"
       "スケジュール１ ステップ２ グローブ部調光値（この機種にはありません）: 0x66 -> 0x65\n"
       "スケジュール１ ステップ３ 内部値 ステップの印: 0xFF -> 0x41\n"},
      {{"verify", port, savedFile, "--model", "0", "--lang", "en"},
       "verify: device (" + port + ") -> " + savedFile + ": 3 field(s) differ (3 of them not shown on screen):\n"
       "schedule 1 step 1 globe level (not on this model): 0x66 -> 0x65\n"
       "schedule 1 step 2 globe level (not on this model): 0x66 -> 0x65\n"
       "schedule 1 step 3 step marker (internal value): 0xFF -> 0x41\n"},
      {{"verify", "--port", port, savedFile, "--model", "0"},
       "照合: 制御装置（" + port + "）の値 -> " + savedFile + " の値、3 項目（うち画面に表示されない値 3 個）が異なります:\n" +
           port + ": スケジュール１ ステップ１ グローブ部調光値（この機種にはありません）: 0x66 -> 0x65\n"},
      {{"verify", "--port", port, savedFile, "--model", "0", "--lang", "en"},
       port + ": schedule 1 step 3 step marker (internal value): 0xFF -> 0x41\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = RunDimctl(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.out << "\n" << r.out;
  }
  const Outcome json = RunDimctl({"verify", port, savedFile, "--model", "0", "--json"});
  const auto report = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << json.out;
  const auto& differences = report["ports"][0]["differences"];
  ASSERT_EQ(differences.size(), 3u) << json.out;
  EXPECT_EQ(differences[0]["field"], "グローブ部調光値");
  EXPECT_EQ(differences[0]["kind"], "notOnModel");
  EXPECT_EQ(differences[0]["onScreen"], false);
  EXPECT_EQ(differences[0]["device"]["raw"], nlohmann::json({DimLinked}));
  EXPECT_EQ(differences[0]["file"]["raw"], nlohmann::json({DimOff}));
  EXPECT_EQ(differences[2]["field"], "ステップの印");
  EXPECT_EQ(differences[2]["kind"], "internal");
  EXPECT_EQ(differences[2]["file"]["raw"], nlohmann::json({0x41}));
}

TEST_F(DeviceVerbs, ClockCorrectionAndVersion) {
  Device device(dir, "com", {"--version", "2.34.5", "--clock", "20301224235958", "--stop-clock"});
  ASSERT_TRUE(device.ready);
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string logged;  // the device's log line for it
  } cases[] = {
      {{"version", device.link}, "2.34.5\n", "V1"},
      {{"clock", device.link}, "2030-12-24T23:59:58\n", "T2"},
      {{"clock", device.link, "--set", "2031-02-28T07:05"}, device.link + ": clock set to 2031-02-28T07:05\n",
       "T1 20310228070500"},
      {{"clock", device.link}, "2031-02-28T07:05:00\n", "T2"},
      // 2000 is a leap year: divisible by 400.
      {{"clock", device.link, "--set", "2000-02-29T12:00"}, device.link + ": clock set to 2000-02-29T12:00\n",
       "T1 20000229120000"},
      {{"clock", device.link}, "2000-02-29T12:00:00\n", "T2"},
      {{"correction", device.link}, "0 s (FF) none\n", "T5"},
      {{"correction", device.link, "--set", "+3"}, device.link + ": correction set to +3 s (C7)\n", "T4 C7"},
      {{"correction", device.link, "--set", "- 9秒"}, device.link + ": correction set to -9 s (7B)\n", "T4 7B"},
      {{"correction", device.link}, "-9 s (7B)\n", "T5"},
  };
  std::string log;
  for (const auto& c : cases) {
    const Outcome r = RunDimctl(En(c.args));
    EXPECT_EQ(r.status, 0) << c.args[0] << " " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    log += c.logged + "\n";
  }
  // With --json stdout is one JSON document, as for many ports, with the
  // values themselves.
  struct JsonCase {
    std::vector<std::string> args;
    std::string logged;
    const char* key;
    nlohmann::json value;
  } jsonCases[] = {
      {{"version", device.link}, "V1", "versionNumbers", {2, 3, 4, 5}},
      {{"version", "--port", device.link}, "V1", "version", "2.34.5"},
      {{"clock", device.link, "--set", "2031-02-28T07:05"}, "T1 20310228070500", "clock",
       {{"text", "2031-02-28T07:05:00"}, {"year", 2031}, {"month", 2}, {"day", 28}, {"hour", 7}, {"minute", 5},
        {"second", 0}}},
      {{"clock", device.link}, "T2", "clock",
       {{"text", "2031-02-28T07:05:00"}, {"year", 2031}, {"month", 2}, {"day", 28}, {"hour", 7}, {"minute", 5},
        {"second", 0}}},
      {{"correction", device.link}, "T5", "correction",
       {{"code", 0x7B}, {"hex", "7B"}, {"seconds", -9}, {"text", "-9 s (7B)"}}},
      {{"correction", device.link, "--set", "+6"}, "T4 27", "correction",
       {{"code", 0x27}, {"hex", "27"}, {"seconds", 6}, {"text", "+6 s (27)"}}},
      // Through a child process too.
      {{"correction", "--port", device.link}, "V1\nT5", "correction",
       {{"code", 0x27}, {"hex", "27"}, {"seconds", 6}, {"text", "+6 s (27)"}}},
  };
  for (const auto& c : jsonCases) {
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const Outcome json = RunDimctl(args);
    EXPECT_EQ(json.status, 0) << json.err;
    const auto report = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << json.out;
    EXPECT_EQ(report["verb"], c.args[0]);
    EXPECT_EQ(report["status"], 0);
    const auto& port = report["ports"][0];
    EXPECT_EQ(port[c.key], c.value) << json.out;
    EXPECT_EQ(port["port"], device.link);
    EXPECT_EQ(port["result"], "done");
    if (c.args[0] != "version") {
      EXPECT_EQ(port["set"], c.args.size() > 2 && c.args[2] == "--set") << json.out;
    }
    log += c.logged + "\n";
  }
  device.Stop();
  EXPECT_EQ(device.Log(), log);
}

// Every entry has every key, whatever the verb (docs/dimctl-json.md), and
// read and write name their file.
TEST_F(DeviceVerbs, JsonEntriesHaveOneShapeAndNameTheirFile) {
  const std::string file = dir.File("site.SDT"), read = dir.File("read.SDT");
  ASSERT_TRUE(WriteSettingsFile(file, SiteImage(3)).Ok());
  Device device(dir, "com");
  ASSERT_TRUE(device.ready);
  const std::set<std::string> keys = {"port",    "status", "result", "message", "seconds", "version", "versionNumbers",
                                      "file",    "set",    "clock",  "correction", "differences"};
  struct Case {
    std::vector<std::string> args;
    nlohmann::json file;
  } cases[] = {
      {{"write", "PORT", file, "--verify"}, file},
      {{"read", "PORT", "-o", read}, read},
      {{"verify", "--port", "PORT", read}, read},
      {{"version", "PORT"}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = WithPort(c.args, device.link);
    args.push_back("--json");
    const Outcome r = RunDimctl(args);
    EXPECT_EQ(r.status, 0) << c.args[0] << " " << r.err;
    const auto report = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << r.out;
    EXPECT_EQ(report["verb"], c.args[0]);
    ASSERT_EQ(report["ports"].size(), 1u);
    const auto& port = report["ports"][0];
    std::set<std::string> seen;
    for (const auto& [key, value] : port.items()) seen.insert(key);
    EXPECT_EQ(seen, keys) << c.args[0];
    EXPECT_EQ(port["file"], c.file) << c.args[0];
    EXPECT_EQ(port["status"], 0);
    EXPECT_TRUE(port["differences"].is_array() && port["differences"].empty()) << r.out;
  }
  EXPECT_EQ(Contents(read), BytesOf(AsReadBack(SiteImage(3))));
}

// "-": read -o - sends the file's bytes alone to stdout, write and verify
// take the settings from stdin, alone and in a many-port run.
TEST_F(DeviceVerbs, DashReadsToStdoutAndWritesFromStdin) {
  const SettingsImage site = SiteImage(5);
  const std::string file = dir.File("site.SDT");
  ASSERT_TRUE(WriteSettingsFile(file, site).Ok());
  Device device(dir, "com");
  ASSERT_TRUE(device.ready);
  auto shell = [&](const std::string& line) {
    Program p("/bin/sh", {"-c", line});
    const int status = p.Wait();
    return Outcome{status, p.out, p.err};
  };
  Outcome r = shell("'" + Dimctl + "' write '" + device.link + "' - --verify < '" + file + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  r = shell("'" + Dimctl + "' verify --port '" + device.link + "' - < '" + file + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // The port list from stdin.
  r = shell("echo '" + device.link + "' | '" + Dimctl + "' version --ports - --json");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto list = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(list.is_object()) << r.out;
  EXPECT_EQ(list["ports"][0]["port"], device.link);
  r = RunDimctl({"read", device.link, "-o", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::vector<uint8_t>(r.out.begin(), r.out.end()), BytesOf(AsReadBack(site)));
  const std::string before = device.Log();
  // Refused before any port is opened: stdout cannot hold both, nor many files.
  r = RunDimctl({"read", device.link, "-o", "-", "--json"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  r = RunDimctl({"read", "--port", device.link, "-o", "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(device.Log(), before);
}

TEST_F(DeviceVerbs, ReportFromAPortDrawsWhatTheDeviceHoldsWithItsVersionAndPort) {
  const SettingsImage held = AsReadBack(dimctl::ReportFixture());
  const std::string loaded = dir.File("held.SDT"), html = dir.File("report.html");
  ASSERT_TRUE(WriteSettingsFile(loaded, held).Ok());
  Device device(dir, "com", {"--load", loaded, "--version", "2.34.5"});
  ASSERT_TRUE(device.ready);

  // An output folder that does not exist is refused before the port opens.
  const std::string lost = dir.File("no-such-folder/report.html");
  Outcome r = RunDimctl({"report", "--from-port", device.link, "-o", lost});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("レポートを書き込めません"), std::string::npos) << r.err;

  r = RunDimctl({"report", "--from-port", device.link, "-o", html, "--model", "2", "--colours", "daylight,bulb"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::vector<uint8_t> bytes = Contents(html);
  const std::string page(bytes.begin(), bytes.end());
  // The page is the report of what the device holds, named by its port and version.
  dimctl::ReportOptions o;
  o.port = device.link;
  o.deviceVersion = "2.34.5";
  o.labels.model = ModelTwoColours;
  o.labels.colours[0] = ColourDaylight;
  o.labels.colours[1] = ColourBulb;
  std::smatch date;
  ASSERT_TRUE(std::regex_search(page, date, std::regex("<dd class=\"date\">([^<]*)</dd>")));
  o.date = date[1];
  EXPECT_EQ(page, dimctl::RenderReport(held, o));
  EXPECT_NE(page.find("<dd class=\"device-version\">2.34.5</dd>"), std::string::npos);

  // A read that fails writes no page.
  Device faulty(dir, "bad", {"--load", loaded, "--fault", "bad-datasum", "--fault-on", "D23"});
  ASSERT_TRUE(faulty.ready);
  const std::string none = dir.File("none.html");
  r = RunDimctl({"report", "--from-port", faulty.link, "-o", none});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err.rfind("dimctl report: ", 0), 0u) << r.err;
  EXPECT_FALSE(std::filesystem::exists(none));

  // The same requests as dimctl read, after the version; the refused run sent none.
  device.Stop();
  EXPECT_EQ(device.Log(), "V1\nD2 s\nD2 1\nD2 2\nD2 3\nD2 4\nD2 5\n");
}

TEST_F(DeviceVerbs, TraceHoldsTheFramesAndAnUnopenableTraceStopsNothing) {
  Device device(dir, "com");
  ASSERT_TRUE(device.ready);
  const std::string trace = dir.File("wire.txt");
  const Outcome traced = RunDimctl({"version", device.link, "--trace", trace});
  EXPECT_EQ(traced.status, 0) << traced.err;
  const std::string lines = [&] {
    std::ifstream f(trace);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }();
  EXPECT_NE(lines.find("tx V1 read version | 02 56 31 03"), std::string::npos) << lines;
  EXPECT_NE(lines.find("rx V2 version answer"), std::string::npos) << lines;

  const Outcome untraced = RunDimctl({"version", device.link, "--trace", dir.File("none/wire.txt")});
  EXPECT_EQ(untraced.status, 0);
  EXPECT_EQ(untraced.out, "1.02.0\n");
  EXPECT_NE(untraced.err.find("dimctl version: トレースファイル " + dir.File("none/wire.txt") + " を開けません"),
            std::string::npos)
      << untraced.err;
}

// Every failure: the status, the one line naming the port and the request,
// and no output file.
TEST_F(DeviceVerbs, FaultsGiveTheirStatusAndNoFile) {
  const std::string file = dir.File("site.SDT");
  ASSERT_TRUE(WriteSettingsFile(file, SiteImage(3)).Ok());
  const std::string bad = dir.File("bad.SDT");
  WriteBytes(bad, std::vector<uint8_t>(SettingsFileSize, 0x00));  // a month 0 is no month
  const std::string out = dir.File("out.SDT");
  struct Case {
    std::vector<std::string> device;  // devsim's options
    std::vector<std::string> args;    // dimctl's, PORT filled in
    int status;
    std::string err;
  } cases[] = {
      {{"--fault", "write-error", "--fault-on", "D13"}, {"write", "PORT", file}, 1,
       "PORT: write: the device refused schedule 3 (write-error byte)"},
      {{"--fault", "write-error"}, {"clock", "PORT", "--set", "2030-01-01T00:00"}, 1, "PORT: clock --set: the device refused T1"},
      {{"--fault", "bad-datasum", "--fault-on", "D24"}, {"read", "PORT", "-o", out}, 3,
       "PORT: read: the answer for schedule 4 failed its check"},
      {{"--fault", "ack-only", "--fault-on", "D22"}, {"read", "PORT", "-o", out}, 3,
       "PORT: read: the device acknowledged the request for schedule 2 but sent no block"},
      {{"--fault", "ack-keep", "--fault-on", "D15"}, {"write", "PORT", file, "--verify"}, 1,
       "PORT: verify: the device holds"},
      {{}, {"write", "PORT", bad}, 2, "bad.SDT: "},
      {{}, {"read", dir.File("no-such-port"), "-o", out}, 3, "no-such-port: cannot open the port"},
      {{}, {"clock", "PORT", "--set", "2031-02-29T00:00"}, 2, "is not now or YYYY-MM-DDThh:mm"},
      {{}, {"correction", "PORT", "--set", "+4"}, 2, "is none of +9 +6 +3 0 -3 -6 -9"},
      {{}, {"read", "PORT"}, 2, "no output file given"},
      {{}, {"write", "PORT"}, 2, "wrong number of arguments"},
      {{}, {"version", "PORT", "--retries", "x"}, 2, "--retries takes a number"},
      {{}, {"version", "PORT", "--retries", "-1"}, 2, "--retries takes a number"},
      // Read whole, then the file cannot be written: a file error, not the line's.
      {{}, {"read", "PORT", "-o", dir.File("no/such/dir/out.SDT")}, 2, "no/such/dir/out.SDT: "},
      // The label options are checked as show checks them.
      {{}, {"verify", "PORT", file, "--model", "2", "--colours", "昼白色,昼白色"}, 2, "同じ色に設定できません"},
      {{}, {"verify", "PORT", file, "--colours", "white"}, 2, "--colours takes one or two of 昼白色"},
  };
  int n = 0;
  for (const auto& c : cases) {
    Device device(dir, "com" + std::to_string(n++), c.device);
    ASSERT_TRUE(device.ready);
    const std::vector<std::string> args = WithPort(c.args, device.link);
    std::string err = c.err;
    if (err.rfind("PORT", 0) == 0) err.replace(0, 4, device.link);
    const Outcome r = RunDimctl(En(args));
    EXPECT_EQ(r.status, c.status) << args[0] << " " << err << "\n" << r.err;
    EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
    if (c.status != 2) {
      EXPECT_EQ(FailureLines(r.err), 1) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out)) << args[0];
  }
}

TEST_F(DeviceVerbs, ABusyPortIsACommunicationFailure) {
  Device device(dir, "com");
  ASSERT_TRUE(device.ready);
  const int held = ::open(device.link.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const Outcome r = RunDimctl({"version", device.link, "--lang", "en"});
  ::close(held);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find(device.link + ": cannot open the port: Device or resource busy"), std::string::npos) << r.err;
  EXPECT_EQ(RunDimctl({"version", device.link}).status, 0) << "free again";
}

TEST_F(DeviceVerbs, RetriesRunTheWholeTransferAgain) {
  Device device(dir, "com", {"--fault", "bad-datasum", "--fault-on", "D23"});
  ASSERT_TRUE(device.ready);
  const Outcome r = RunDimctl({"read", device.link, "-o", dir.File("out.SDT"), "--retries", "1"});
  EXPECT_EQ(r.status, 3);
  device.Stop();
  const std::string log = device.Log();
  const std::string once = "D2 s\nD2 1\nD2 2\nD2 3 (fault bad-datasum)\nD2 4\nD2 5\n";
  EXPECT_EQ(log, once + once);
}

// A refusal is the device's answer, not a failure on the line: never sent again.
TEST_F(DeviceVerbs, RetriesNeverRepeatARefusedWrite) {
  const std::string file = dir.File("site.SDT");
  ASSERT_TRUE(WriteSettingsFile(file, SiteImage(4)).Ok());
  struct Case {
    std::vector<std::string> device;
    std::vector<std::string> args;  // PORT filled in
    std::string log;
  } cases[] = {
      {{"--fault", "write-error", "--fault-on", "D13"}, {"write", "PORT", file, "--retries", "1"},
       "D1 s ok\nD1 1 ok\nD1 2 ok\nD1 3 ok (fault write-error)\nD1 4 ok\nD1 5 ok\n"},
      {{"--fault", "write-error"}, {"clock", "PORT", "--set", "2030-01-01T00:00", "--retries", "1"},
       "T1 20300101000000 (fault write-error)\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    Device device(dir, "com" + std::to_string(n++), c.device);
    ASSERT_TRUE(device.ready);
    const std::vector<std::string> args = WithPort(c.args, device.link);
    EXPECT_EQ(RunDimctl(args).status, 1) << args[0];
    device.Stop();
    EXPECT_EQ(device.Log(), c.log) << args[0];
  }
}

TEST_F(DeviceVerbs, InterruptEndsAtOnceWithThePortClosedAndNoFile) {
  Device device(dir, "com", {"--delay", "1500"});
  ASSERT_TRUE(device.ready);
  const std::string out = dir.File("out.SDT");
  int round = 0;
  for (int signo : {SIGINT, SIGTERM}) {
    Program p(Dimctl, {"read", device.link, "-o", out, "--lang", "en"});
    ASSERT_TRUE(device.Logged("D2 s", ++round));
    const auto start = std::chrono::steady_clock::now();
    p.Signal(signo);
    EXPECT_EQ(p.Wait(), 130);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_NE(p.err.find(device.link + ": read: interrupted"), std::string::npos) << p.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // Closed: another open of the port succeeds (the device is still busy
    // with its delay, so only the open is tried).
    const int fd = ::open(device.link.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  }
}

// One port has failed already; the interrupt still decides the status.
TEST_F(DeviceVerbs, AManyPortRunInterruptedAfterAFailedPortExits130) {
  Device slow(dir, "slow", {"--delay", "1500"});
  ASSERT_TRUE(slow.ready);
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  Program many(Dimctl, {"read", "--port", dir.File("missing"), "--port", slow.link, "-o", out + "/", "--lang", "en"});
  // The missing port's child ended at once; the slow one is reading.
  ASSERT_TRUE(slow.Logged("D2 s"));
  many.Signal(SIGTERM);
  EXPECT_EQ(many.WaitAtMost(10000), 130) << many.err;
  EXPECT_NE(many.err.find(dir.File("missing") + ": cannot open the port"), std::string::npos) << many.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 0);
}

// A child that ends with status 0 but never reported is no success: here
// one whose "port" its own command line takes for --help.
TEST_F(DeviceVerbs, AChildThatEndsWithoutItsResultCountsAsFailed) {
  Device good(dir, "good");
  ASSERT_TRUE(good.ready);
  const Outcome r = RunDimctl({"version", "--port", good.link, "--port", "--help", "--json"});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  const auto report = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << r.out;
  EXPECT_EQ(report["ports"][0]["result"], "done");
  EXPECT_EQ(report["ports"][1]["result"], "no report");
  EXPECT_EQ(report["ports"][1]["status"], 3);
}

// Each port's trace is a file of its own, named after the port.
TEST_F(DeviceVerbs, TwoPortsWithATraceGiveAFileEach) {
  Device a(dir, "a"), b(dir, "b");
  ASSERT_TRUE(a.ready && b.ready);
  const std::string trace = dir.File("wire.txt");
  const Outcome r = RunDimctl({"version", "--port", a.link, "--port", b.link, "--trace", trace});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* port : {"a", "b"}) {
    std::ifstream f(trace + "." + port);
    const std::string lines((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t tx = lines.find(" tx V1 read version");
    EXPECT_NE(tx, std::string::npos) << port << ": " << lines;
    EXPECT_EQ(lines.find(" tx ", tx + 1), std::string::npos) << "only its own port's request\n" << lines;
  }
  EXPECT_FALSE(std::filesystem::exists(trace));
}

// Two ports of one base name would read into one file: refused before
// either is opened.
TEST_F(DeviceVerbs, TwoPortsReadingIntoOneFileAreRefusedBeforeAnyIsOpened) {
  std::filesystem::create_directory(dir.File("a"));
  std::filesystem::create_directory(dir.File("b"));
  Device a(dir, "a/ttyS0"), b(dir, "b/ttyS0");
  ASSERT_TRUE(a.ready && b.ready);
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  const std::string list = dir.File("ports.txt");
  WriteText(list, a.link + " " + out + "/one.SDT\n" + b.link + " " + out + "/./ONE.SDT\n");
  const std::vector<std::string> runs[] = {
      {"read", "--port", a.link, "--port", b.link, "-o", out + "/"},
      {"read", "--ports", list},
  };
  for (const auto& args : runs) {
    const Outcome r = RunDimctl(En(args));
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_NE(r.err.find(a.link + " and " + b.link + " would both be read into "), std::string::npos) << r.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 0);
  }
  // A list that gives each its own file reads both.
  WriteText(list, a.link + " " + out + "/one.SDT\n" + b.link + " " + out + "/two.SDT\n");
  EXPECT_EQ(RunDimctl({"read", "--ports", list}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(out + "/one.SDT") && std::filesystem::exists(out + "/two.SDT"));
  a.Stop();
  b.Stop();
  EXPECT_EQ(a.Log(), "V1\nD2 s\nD2 1\nD2 2\nD2 3\nD2 4\nD2 5\n") << "nothing before the last run";
}

// The 20-second time-out is the point here, so the slow cases share it:
// one many-port run with a silent device, a line that goes away in the
// middle, a busy port and two sound devices, beside a single-port run
// against another silent device.
TEST_F(DeviceVerbs, SilentAndVanishingDevicesFailAfterTheTimeOutWithoutSlowingTheOthers) {
  const std::string file = dir.File("site.SDT");
  ASSERT_TRUE(WriteSettingsFile(file, SiteImage(5)).Ok());
  Device good1(dir, "good1"), good2(dir, "good2");
  Device silent(dir, "silent", {"--fault", "silent"}), alone(dir, "alone", {"--fault", "silent"});
  Device gone(dir, "gone", {"--delay", "300"});
  Device busy(dir, "busy");
  ASSERT_TRUE(good1.ready && good2.ready && silent.ready && alone.ready && gone.ready && busy.ready);
  const int held = ::open(busy.link.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  const auto start = std::chrono::steady_clock::now();
  Program single(Dimctl, {"version", alone.link, "--lang", "en"});
  Program many(Dimctl, {"write", "--port", good1.link, "--port", silent.link, "--port", gone.link, "--port",
                        busy.link, "--port", good2.link, file, "--verify", "--json", "--lang", "en"});
  // The line goes away while the write is under way.
  ASSERT_TRUE(gone.Logged("D1 1 ok"));
  gone.program->Signal(SIGKILL);

  EXPECT_EQ(single.Wait(), 3);
  EXPECT_NE(single.err.find(alone.link + ": version: no answer to V1 within 20 s"), std::string::npos) << single.err;
  EXPECT_EQ(many.Wait(), 3);
  ::close(held);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(20));

  const auto report = nlohmann::json::parse(many.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << many.out;
  EXPECT_EQ(report["status"], 3);
  std::map<std::string, nlohmann::json> byPort;
  for (const auto& p : report["ports"]) byPort[p["port"].get<std::string>()] = p;
  for (const Device* d : {&good1, &good2}) {
    EXPECT_EQ(byPort[d->link]["result"], "done") << d->link << ": " << byPort[d->link]["message"];
    EXPECT_EQ(byPort[d->link]["version"], "1.02.0");
    EXPECT_LT(byPort[d->link]["seconds"].get<double>(), 10.0) << "slowed by the failing ports";
  }
  EXPECT_EQ(byPort[silent.link]["status"], 3);
  EXPECT_EQ(byPort[silent.link]["message"], silent.link + ": version: no answer to V1 within 20 s" + CheckCable);
  EXPECT_EQ(byPort[gone.link]["status"], 3);
  EXPECT_NE(byPort[gone.link]["message"].get<std::string>().find(": write: no answer to D1 "), std::string::npos)
      << byPort[gone.link];
  EXPECT_EQ(byPort[busy.link]["status"], 3);
  EXPECT_EQ(byPort[busy.link]["message"], busy.link +
                                               ": cannot open the port: Device or resource busy; check the port's "
                                               "name and that no other program has it open");

  ASSERT_EQ(good1.Stop(), 0);
  EXPECT_EQ(Contents(good1.save), BytesOf(AsReadBack(SiteImage(5))));
}

// A port list with a settings file for one port, and plain lines when the
// output is no terminal.
TEST_F(DeviceVerbs, APortListNamesAFileForEachPort) {
  const std::string common = dir.File("common.SDT"), own = dir.File("own.SDT");
  ASSERT_TRUE(WriteSettingsFile(common, SiteImage(21)).Ok());
  ASSERT_TRUE(WriteSettingsFile(own, SiteImage(22)).Ok());
  Device a(dir, "a"), b(dir, "b");
  ASSERT_TRUE(a.ready && b.ready);
  const std::string list = dir.File("ports.txt");
  WriteText(list, "# the street\n" + a.link + "\n\n" + b.link + " " + own + "\n");
  const Outcome r = RunDimctl({"write", "--ports", list, common, "--lang", "en"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The progress on stderr; stdout holds the table alone.
  EXPECT_NE(r.err.find(a.link + ": write D1 s (1/6)\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("(1/6)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.rfind("port ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("port"), std::string::npos);
  ASSERT_EQ(a.Stop(), 0);
  ASSERT_EQ(b.Stop(), 0);
  EXPECT_EQ(Contents(a.save), BytesOf(AsReadBack(SiteImage(21))));
  EXPECT_EQ(Contents(b.save), BytesOf(AsReadBack(SiteImage(22))));

  // read -o DIR/: a file a port, named after it.
  Device c(dir, "c");
  ASSERT_TRUE(c.ready);
  std::filesystem::create_directory(dir.File("out"));
  EXPECT_EQ(RunDimctl({"read", "--port", c.link, "-o", dir.File("out") + "/"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/c.SDT")));
}

// Devices whose answers end the protocol's wait without the answer asked
// for. Each is one of these; a case starts it in dir under `name`.
enum class Misfit { AckOnly, WriteErrorByte, OtherAnswer, ShortClock, Babble, LateBlock };

struct MisfitDevice {
  std::unique_ptr<Device> devsim;
  std::unique_ptr<FakeLine> fake;
  std::string link;
  bool ready = false;
};

// A line that never makes an accepted frame: an unknown code, a known one
// with a wrong block check, noise.
std::vector<uint8_t> BabbleBytes() {
  std::vector<uint8_t> b = MakeFrame("ZZ12");
  std::vector<uint8_t> badCheck = MakeFrame("V21020");
  badCheck.back() = static_cast<uint8_t>(badCheck.back() ^ 1);
  b.insert(b.end(), badCheck.begin(), badCheck.end());
  for (uint8_t n : {0x00, 0x55, 0xAA, 0x7F, 0x3F}) b.push_back(n);
  return b;
}

// The answer for schedule 5 of a device that holds none, as a read that an
// interrupted run left on the line would bring it.
std::vector<uint8_t> LateScheduleAnswer() {
  std::vector<uint8_t> body = {'D', '3', '5', 0x00, '<', '0'};  // DataSum 0xC0
  body.insert(body.end(), 8, 0x3F);                             // the period
  for (int step = 0; step < 10; ++step) {
    body.insert(body.end(), 4, 0x3F);
    body.insert(body.end(), 4, 0xFF);
  }
  return MakeFrame(body);
}

MisfitDevice StartMisfit(const TempDir& dir, Misfit kind, const std::string& name) {
  MisfitDevice d;
  d.link = dir.File(name);
  switch (kind) {
    case Misfit::AckOnly:
      d.devsim = std::make_unique<Device>(dir, name, std::vector<std::string>{"--fault", "ack-only"});
      d.ready = d.devsim->ready;
      return d;
    case Misfit::WriteErrorByte:
      d.fake = std::make_unique<FakeLine>(d.link, std::vector<uint8_t>{WriteErrorByte});
      break;
    case Misfit::OtherAnswer:  // a version answer, whatever is asked
      d.fake = std::make_unique<FakeLine>(d.link, MakeFrame("V21020"));
      break;
    case Misfit::ShortClock:  // a clock answer without its digits, whatever is asked
      d.fake = std::make_unique<FakeLine>(d.link, MakeFrame("T3"));
      break;
    case Misfit::Babble:
      d.fake = std::make_unique<FakeLine>(d.link, std::vector<uint8_t>{}, BabbleBytes());
      break;
    case Misfit::LateBlock:  // the answer to an earlier run's read, whatever is asked
      d.fake = std::make_unique<FakeLine>(d.link, LateScheduleAnswer());
      break;
  }
  d.ready = d.fake->ready;
  return d;
}

struct MisfitCase {
  Misfit device;
  std::vector<std::string> args;  // PORT filled in
  int status;
  std::string text;  // on stdout when done, else in the one line on stderr
};

// Runs every case at once, each against a device of its own, and bounds
// each run: a verb that hangs is killed and fails.
void RunMisfitCases(const TempDir& dir, const std::vector<MisfitCase>& cases, int boundMs) {
  std::vector<MisfitDevice> devices;
  std::vector<std::unique_ptr<Program>> runs;
  std::vector<std::vector<std::string>> argsOf;
  for (size_t i = 0; i < cases.size(); ++i) {
    devices.push_back(StartMisfit(dir, cases[i].device, "dev" + std::to_string(i)));
    ASSERT_TRUE(devices.back().ready) << i;
    std::vector<std::string> args = En(WithPort(cases[i].args, devices.back().link));
    for (auto& a : args)
      if (a == "OUT") a = dir.File("out" + std::to_string(i) + ".SDT");
    argsOf.push_back(args);
    runs.push_back(std::make_unique<Program>(Dimctl, args));
  }
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < cases.size(); ++i) {
    const MisfitCase& c = cases[i];
    std::string what;
    for (const auto& a : argsOf[i]) what += a + " ";
    const int left = boundMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - start)
                                                    .count());
    const int status = runs[i]->WaitAtMost(std::max(left, 0));
    EXPECT_EQ(status, c.status) << what << (status < 0 ? "did not end" : "") << "\n" << runs[i]->err;
    std::string err = c.text;
    if (err.rfind("PORT", 0) == 0) err.replace(0, 4, devices[i].link);
    EXPECT_NE((runs[i]->out + runs[i]->err).find(err), std::string::npos) << what << "\n" << runs[i]->err;
    if (c.status != 0) {
      EXPECT_EQ(FailureLines(runs[i]->err), 1) << what << runs[i]->err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out" + std::to_string(i) + ".SDT"))) << what;
  }
}

// Every device verb against one of them, the many-port table aside: the
// text and the status each verb ends with, in the order below.
void AddEveryVerb(std::vector<MisfitCase>& cases, Misfit device, const std::string& file,
                  const std::vector<std::string>& text, const std::vector<int>& status) {
  const std::vector<std::vector<std::string>> verbs = {
      {"read", "PORT", "-o", "OUT"}, {"write", "PORT", "FILE"},       {"write", "PORT", "FILE", "--verify"},
      {"verify", "PORT", "FILE"},    {"clock", "PORT"},               {"clock", "PORT", "--set", "2030-01-01T00:00"},
      {"correction", "PORT"},        {"correction", "PORT", "--set", "+3"}, {"version", "PORT"},
  };
  for (size_t i = 0; i < verbs.size(); ++i) {
    // A copy of the file each: a load holds its file exclusively, and the
    // cases run at once.
    const std::string own = file + "." + std::to_string(cases.size()) + ".SDT";
    std::filesystem::copy_file(file, own, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> args = verbs[i];
    for (auto& a : args)
      if (a == "FILE") a = own;
    cases.push_back({device, args, status[i], text[i]});
  }
}

// In the blocks' order, whatever the order their waits ended in (the
// AnswerWords test pins that with the ends in other orders).
const std::string AllBlocks = "external inputs, schedule 1, schedule 2, schedule 3, schedule 4, schedule 5";

TEST_F(DeviceVerbs, AnAnswerThatEndsTheWaitWithoutWhatWasAskedEndsEveryVerb) {
  const std::string file = dir.File("site.SDT");
  ASSERT_TRUE(WriteSettingsFile(file, SiteImage(9)).Ok());
  std::vector<MisfitCase> cases;
  const std::string acked = "the device acknowledged the requests for " + AllBlocks + " but sent no block";
  AddEveryVerb(cases, Misfit::AckOnly, file,
               {"PORT: read: " + acked, "wrote 6 blocks", acked, acked,
                "PORT: clock: the device acknowledged the request for the clock but sent no answer",
                "clock set to", "correction: the device acknowledged the request for the time correction",
                "correction set to",
                "PORT: version: the device acknowledged the request for the version but sent no answer"},
               {3, 0, 3, 3, 3, 0, 3, 0, 3});
  const std::string errored = "the device answered the requests for " + AllBlocks + " with the write-error byte";
  const std::string refused = "write: the device refused " + AllBlocks + " (write-error byte)";
  AddEveryVerb(cases, Misfit::WriteErrorByte, file,
               {"PORT: read: " + errored, refused, refused, errored,
                "clock: the device answered the request for the clock with the write-error byte",
                "clock --set: the device refused T1", "the request for the time correction with the write-error",
                "correction --set: the device refused T4",
                "version: the device answered the request for the version with the write-error byte"},
               {3, 1, 1, 3, 3, 1, 3, 1, 3});
  const std::string versioned = "the device answered the requests for " + AllBlocks + " with a version answer (V2)";
  const std::string notAcked = "write: the device answered the writes of " + AllBlocks +
                               " with a version answer (V2) instead of ACK";
  AddEveryVerb(cases, Misfit::OtherAnswer, file,
               {"PORT: read: " + versioned, notAcked, notAcked, versioned,
                "clock: the device answered the request for the clock with a version answer (V2)",
                "clock --set: the device answered the clock setting with a version answer (V2) instead of ACK",
                "correction: the device answered the request for the time correction with a version answer",
                "correction --set: the device answered the correction setting with a version answer",
                "1.02.0"},
               {3, 3, 3, 3, 3, 3, 3, 3, 0});
  // An answer of the kind asked for, too short to decode, ends the wait too.
  cases.push_back({Misfit::ShortClock, {"clock", "PORT"}, 3,
                   "PORT: clock: the device answered the request for the clock with a clock answer (T3) too short "
                   "to read"});
  // None of them waits for the 20-second time-out.
  RunMisfitCases(dir, cases, 15000);
}

// The same devices in one many-port run, beside a sound one: each port's
// child asks the version first, then reads.
TEST_F(DeviceVerbs, AManyPortRunEndsWithWhatEachMisfitDid) {
  MisfitDevice ack = StartMisfit(dir, Misfit::AckOnly, "ack");
  MisfitDevice refuse = StartMisfit(dir, Misfit::WriteErrorByte, "refuse");
  MisfitDevice other = StartMisfit(dir, Misfit::OtherAnswer, "other");
  Device good(dir, "good");
  ASSERT_TRUE(ack.ready && refuse.ready && other.ready && good.ready);
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  Program many(Dimctl, {"read", "--port", ack.link, "--port", refuse.link, "--port", other.link, "--port", good.link,
                        "-o", out + "/", "--json", "--lang", "en"});
  ASSERT_EQ(many.WaitAtMost(15000), 3) << many.err;
  const auto report = nlohmann::json::parse(many.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << many.out;
  std::map<std::string, nlohmann::json> byPort;
  for (const auto& p : report["ports"]) byPort[p["port"].get<std::string>()] = p;
  EXPECT_EQ(byPort[good.link]["result"], "done") << byPort[good.link];
  EXPECT_EQ(byPort[ack.link]["message"],
            ack.link + ": version: the device acknowledged the request for the version but sent no answer");
  EXPECT_EQ(byPort[refuse.link]["message"],
            refuse.link + ": version: the device answered the request for the version with the write-error byte");
  EXPECT_EQ(byPort[other.link]["version"], "1.02.0");
  EXPECT_EQ(byPort[other.link]["message"],
            other.link + ": read: the device answered the requests for " + AllBlocks + " with a version answer (V2)");
  for (const MisfitDevice* d : {&ack, &refuse, &other}) EXPECT_EQ(byPort[d->link]["status"], 3) << d->link;
  EXPECT_TRUE(std::filesystem::exists(out + "/good.SDT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 1);
}

// A line that babbles makes no accepted frame and so no end of the wait:
// the 20-second time-out ends it, for every verb at once and in a
// many-port run, and the message says the device was not silent. So does a
// line that brings only a block no request of the run asked for.
TEST_F(DeviceVerbs, BabblingLinesEndEveryVerbWithTheTimeOut) {
  const std::string file = dir.File("site.SDT");
  ASSERT_TRUE(WriteSettingsFile(file, SiteImage(13)).Ok());
  const std::string babbled = " within 20 s (the device sent bytes, but none made an answer the tool takes)";
  std::vector<MisfitCase> cases;
  AddEveryVerb(cases, Misfit::Babble, file,
               {"PORT: read: no answer to D2 s" + babbled, "PORT: write: no answer to D1 s" + babbled,
                "PORT: write: no answer to D1 s" + babbled, "PORT: read: no answer to D2 s" + babbled,
                "PORT: clock: no answer to T2" + babbled, "PORT: clock --set: no answer to T1" + babbled,
                "PORT: correction: no answer to T5" + babbled, "PORT: correction --set: no answer to T4" + babbled,
                "PORT: version: no answer to V1" + babbled},
               {3, 3, 3, 3, 3, 3, 3, 3, 3});
  cases.push_back({Misfit::LateBlock, {"read", "PORT", "-o", "OUT"}, 3, "PORT: read: no answer to D2 s" + babbled});
  cases.push_back({Misfit::LateBlock, {"version", "PORT"}, 3, "PORT: version: no answer to V1" + babbled});
  MisfitDevice babble = StartMisfit(dir, Misfit::Babble, "babble");
  Device good(dir, "good");
  ASSERT_TRUE(babble.ready && good.ready);
  Program many(Dimctl, {"write", "--port", babble.link, "--port", good.link, file, "--json", "--lang", "en"});
  RunMisfitCases(dir, cases, 35000);
  ASSERT_EQ(many.WaitAtMost(10000), 3) << many.err;
  const auto report = nlohmann::json::parse(many.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << many.out;
  EXPECT_EQ(report["ports"][0]["message"], babble.link + ": version: no answer to V1" + babbled + CheckCable);
  EXPECT_EQ(report["ports"][1]["result"], "done") << report["ports"][1]["message"];
}

// Whatever can be known wrong before the slow work is refused before any
// port opens: the device never sees a request.
TEST_F(DeviceVerbs, OutputAndInputFilesAreCheckedBeforeAnyPortOpens) {
  const std::string list = dir.File("ports.txt");
  const std::string folder = dir.File("folder");
  std::filesystem::create_directory(folder);
  // A settings file another program holds: it is there and readable, and a
  // settings file is opened without sharing.
  const std::string held = dir.File("held.SDT");
  ASSERT_TRUE(WriteSettingsFile(held, AsReadBack(dimctl::ReportFixture())).Ok());
  const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  struct Case {
    std::vector<std::string> args;  // PORT filled in
    std::string err;
  } cases[] = {
      {{"read", "PORT", "-o", dir.File("no/such/dir/out.SDT")}, "the folder " + dir.File("no/such/dir") + " does not exist"},
      {{"read", "--port", "PORT", "-o", dir.File("missing") + "/"}, "the folder " + dir.File("missing") + " does not exist"},
      {{"read", "PORT", "-o", folder}, folder + ": cannot be written"},
      {{"read", "--ports", list}, list + ": is the input file " + list + " itself"},
      {{"write", "PORT", dir.File("gone.SDT")}, "gone.SDT: " },
      {{"write", "PORT", dir.File("gone.SDT")}, "(No such file or directory)"},
      {{"verify", "--port", "PORT", dir.File("gone.SDT")}, "(No such file or directory)"},
      {{"read", "--ports", dir.File("no-list.txt"), "-o", folder + "/"},
       "cannot read the port list " + dir.File("no-list.txt") + " (No such file or directory)"},
      {{"write", "PORT", held}, held + ": 設定ファイルの読み込みに失敗しました (in use by another program)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    Device device(dir, "com" + std::to_string(n++));
    ASSERT_TRUE(device.ready);
    WriteText(list, device.link + " " + list + "\n");  // the port's file is the list itself
    const std::vector<std::string> args = En(WithPort(c.args, device.link));
    const Outcome r = RunDimctl(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << c.err << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("opening the port"), std::string::npos) << r.err;
    ASSERT_EQ(device.Stop(), 0);
    EXPECT_EQ(device.Log(), "") << c.err;
  }
  close(holder);
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

// Japanese unless --lang en, with the tool's own advice after a failure.
TEST_F(DeviceVerbs, FailuresSayWhatFailedAndWhatToCheckInTheVerbsLanguage) {
  Device ack(dir, "ack", {"--fault", "ack-only"});
  ASSERT_TRUE(ack.ready);
  const std::string missing = dir.File("no-such-port");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"version", ack.link}, "version: 制御装置はバージョンの読込要求にACKを返しましたが、応答を送りませんでした"},
      // What it was doing, in the same words.
      {{"version", ack.link}, ack.link + ": ポートを開いています\n" + ack.link + ": バージョンの読込\n"},
      {{"read", ack.link, "-o", dir.File("out.SDT")},
       "read: 制御装置は外部入力、スケジュール１、スケジュール２、スケジュール３、スケジュール４、スケジュール５の読込要求"
       "にACKを返しましたが、設定データを送りませんでした"},
      // A port that is not there is a name or a cable, not another program.
      {{"version", missing},
       missing + ": ポートを開けません: No such file or directory。ポート名と、USB シリアル変換器やケーブルがつながっているかを確認してください。\n"},
      {{"version", missing, "--lang", "en"},
       missing + ": cannot open the port: No such file or directory; check the port's name, and that the USB serial "
                 "adapter or cable is plugged in\n"},
      {{"write", ack.link, dir.File("gone.SDT")}, "gone.SDT: "},
  };
  for (const auto& c : cases) {
    const Outcome r = RunDimctl(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(FailureLines(r.err), 1) << r.err;
  }
}

// A correction outside the table gets the date/time dialog's notice.
TEST_F(DeviceVerbs, AnUnknownCorrectionIsShownWithTheToolsNotice) {
  Device device(dir, "com", {"--correction", "00"});
  ASSERT_TRUE(device.ready);
  const Outcome r = RunDimctl({"correction", device.link});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "不定値 (00) 時刻補正値が不定値の為、「補正無し」を表示します。\n");
}

// stdout holds the result alone; what the verb does goes to stderr, and off
// a terminal without a single escape byte.
TEST_F(DeviceVerbs, ResultsOnStdoutProgressOnStderrWithoutEscapesOffATerminal) {
  Device a(dir, "a"), b(dir, "b");
  ASSERT_TRUE(a.ready && b.ready);
  Outcome r = RunDimctl({"version", a.link, "--lang", "en"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1.02.0\n");
  EXPECT_NE(r.err.find(a.link + ": opening the port\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  r = RunDimctl({"version", "--port", a.link, "--port", b.link});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("ポート ", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;  // the table alone
  EXPECT_NE(r.err.find(b.link + ": バージョンの読込\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

// dimctl with stderr on a pty (stdout on a pipe), in an environment of its own.
struct PtyOutcome {
  int status = -1;
  std::string out, terminal;
};

PtyOutcome RunOnPty(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  PtyOutcome o;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return o;
  const std::string slave = ::ptsname(master);
  int out[2];
  if (::pipe(out) != 0) return o;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int tty = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ::dup2(tty, 2);
    ::dup2(out[1], 1);
    ::close(master);
    ::close(out[0]);
    ::unsetenv("NO_COLOR");
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(Dimctl.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(Dimctl.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Until both ends are done: the pty reads EIO once the child has closed it.
  bool outOpen = true, ttyOpen = true;
  while (outOpen || ttyOpen) {
    pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {ttyOpen ? master : -1, POLLIN, 0}};
    if (::poll(p, 2, 15000) <= 0) break;
    char buf[512];
    if (outOpen && (p[0].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n > 0) o.out.append(buf, static_cast<size_t>(n)); else outOpen = false;
    }
    if (ttyOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) o.terminal.append(buf, static_cast<size_t>(n)); else ttyOpen = false;
    }
  }
  int raw = 0;
  ::kill(pid, SIGKILL);  // only if it hangs: it has closed both ends
  ::waitpid(pid, &raw, 0);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ::close(out[0]);
  ::close(master);
  return o;
}

TEST_F(DeviceVerbs, ATerminalGetsALiveLineUnlessItIsDumbOrNoColourIsSet) {
  // The answer takes 1.5 s: long enough for the line to count.
  Device device(dir, "com", {"--delay", "1500"});
  ASSERT_TRUE(device.ready);
  const PtyOutcome live = RunOnPty({"version", device.link, "--lang", "en"}, {"TERM=xterm"});
  EXPECT_EQ(live.status, 0) << live.terminal;
  EXPECT_EQ(live.out, "1.02.0\n");
  EXPECT_NE(live.terminal.find(device.link + ": opening the port"), std::string::npos) << live.terminal;
  EXPECT_NE(live.terminal.find("\r\x1b[2K" + device.link + ": waiting for the answer to version, 1 s"),
            std::string::npos)
      << live.terminal;
  Device quick(dir, "quick");
  ASSERT_TRUE(quick.ready);
  for (const std::vector<std::string>& env :
       std::vector<std::vector<std::string>>{{"TERM=dumb"}, {"TERM=xterm", "NO_COLOR=1"}}) {
    const PtyOutcome plain = RunOnPty({"version", quick.link, "--lang", "en"}, env);
    EXPECT_EQ(plain.status, 0) << env[0];
    EXPECT_EQ(plain.out, "1.02.0\n");
    EXPECT_EQ(plain.terminal.find('\x1b'), std::string::npos) << env.back() << "\n" << plain.terminal;
    EXPECT_NE(plain.terminal.find(quick.link + ": version"), std::string::npos) << plain.terminal;
    const PtyOutcome many = RunOnPty({"version", "--port", quick.link}, env);
    EXPECT_EQ(many.status, 0) << many.terminal;
    EXPECT_EQ(many.terminal.find('\x1b'), std::string::npos) << env.back() << "\n" << many.terminal;
    EXPECT_EQ(many.out.rfind("ポート ", 0), 0u) << many.out;
  }
}

}  // namespace

namespace {

// A TCP port on 127.0.0.1 that nothing listens on: one the system gave and took back.
int FreeLocalPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  const bool bound = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                     ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0;
  if (s >= 0) ::close(s);
  return bound ? ntohs(a.sin_port) : 0;
}

// Each device verb's result, and the many-port table's words, in Japanese
// (the main window's and the date/time dialog's words) unless --lang en;
// the usage error too, though --lang comes after the fault.
TEST_F(DeviceVerbs, ResultsAndTheTableAreJapaneseUnlessLangEn) {
  // A device, a settings file and an output file for each language, so that
  // both runs of a case go at once; <port>, <file> and <out> name them.
  struct Side {
    std::unique_ptr<Device> device;
    std::string file, out;
  } sides[2];
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "ja" : "en";
    sides[i].device = std::make_unique<Device>(dir, name, std::vector<std::string>{"--version", "2.34.5"});
    ASSERT_TRUE(sides[i].device->ready);
    sides[i].file = dir.File(name + ".SDT");
    sides[i].out = dir.File(name + ".read.SDT");
    ASSERT_TRUE(WriteSettingsFile(sides[i].file, SiteImage(6)).Ok());
  }
  auto filled = [](std::string text, const Side& side) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"<port>", side.device->link},
                                      {"<file>", side.file}, {"<out>", side.out}})
      for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
  };
  const std::string missing = dir.File("missing");
  const int free = FreeLocalPort();
  ASSERT_NE(free, 0);
  const std::string refused = "socket://127.0.0.1:" + std::to_string(free);
  struct Case {
    std::vector<std::string> args;
    bool onStderr;
    std::vector<std::string> ja, en;  // the first is never in the other language's run
  } cases[] = {
      {{"read", "<port>", "-o", "<out>"}, false,
       {"<port>: 設定読込が完了しました（6ブロックを <out> に保存）\n"}, {"<port>: read 6 blocks into <out>\n"}},
      {{"write", "<port>", "<file>"}, false,
       {"<port>: 設定書込が完了しました（<file> の6ブロック）\n"}, {"<port>: wrote 6 blocks from <file>\n"}},
      {{"verify", "<port>", "<file>"}, false,
       {"<port>: 照合しました。制御装置の設定は <file> と同じです\n"}, {"<port>: verified: the device holds <file>\n"}},
      {{"clock", "<port>", "--set", "2031-02-28T07:05"}, false,
       {"<port>: 時計を 2031-02-28T07:05 に設定しました\n"}, {"<port>: clock set to 2031-02-28T07:05\n"}},
      {{"correction", "<port>"}, false, {"補正無し (FF)\n"}, {"0 s (FF) none\n"}},
      {{"correction", "<port>", "--set", "-6"}, false,
       {"<port>: 時刻補正値を - 6秒 (FB) に設定しました\n"}, {"<port>: correction set to -6 s (FB)\n"}},
      {{"correction", "<port>"}, false, {"- 6秒 (FB)\n"}, {"-6 s (FB)\n"}},
      {{"version", "--port", "<port>", "--port", missing}, false,
       {"ポート", "バージョン", "結果", "秒", "違い", "2.34.5", "完了", "通信エラー"},
       {"port", "version", "result", "seconds", "differences", "2.34.5", "done", "comms failed"}},
      {{"verify", "<port>", "<file>", "--retries", "x"}, true,
       {"dimctl verify: --retries には 0～100 の数を指定してください\n使い方: dimctl verify PORT FILE.SDT"},
       {"dimctl verify: --retries takes a number 0-100\nusage: dimctl verify PORT FILE.SDT"}},
      {{"read", "<port>", "--frobnicate"}, true, {"dimctl read: 不明なオプション --frobnicate\n使い方: dimctl read PORT"},
       {"dimctl read: unknown option --frobnicate\nusage: dimctl read PORT"}},
      {{"version", "rfc2217://127.0.0.1"}, true, {"dimctl version: 'rfc2217://127.0.0.1': TCP ポートがありません"},
       {"dimctl version: 'rfc2217://127.0.0.1': no TCP port"}},
      // A server's refusal in the link's words, framed and with what to check.
      {{"version", refused}, true,
       {"dimctl version: " + refused + ": ポートを開けません: connection refused。サーバのアドレスとポート番号"},
       {"dimctl version: " + refused + ": connection refused; check the server's address and port"}},
  };
  std::string table;  // the Japanese many-port table
  for (const Case& c : cases) {
    std::vector<std::string> args[2];
    for (int i = 0; i < 2; ++i)
      for (const std::string& a : c.args) args[i].push_back(filled(a, sides[i]));
    Program ja(Dimctl, args[0]), en(Dimctl, En(args[1]));
    const int jaStatus = ja.Wait(), enStatus = en.Wait();
    const std::string& jaText = c.onStderr ? ja.err : ja.out;
    const std::string& enText = c.onStderr ? en.err : en.out;
    for (const std::string& part : c.ja) {
      EXPECT_NE(jaText.find(filled(part, sides[0])), std::string::npos) << filled(part, sides[0]) << "\n" << jaText;
    }
    for (const std::string& part : c.en) {
      EXPECT_NE(enText.find(filled(part, sides[1])), std::string::npos) << filled(part, sides[1]) << "\n" << enText;
    }
    EXPECT_EQ(jaText.find(filled(c.en[0], sides[0])), std::string::npos) << jaText;
    EXPECT_EQ(enText.find(filled(c.ja[0], sides[1])), std::string::npos) << enText;
    EXPECT_EQ(jaStatus, enStatus) << c.args[0];
    if (c.args[1] == "--port") table = ja.out;
  }
  // The table's columns line up on a terminal, where a Japanese character
  // takes two columns: the result column starts at one place in every row.
  std::vector<std::string> rows;
  for (size_t at = 0; at < table.size(); at = table.find('\n', at) + 1)
    rows.push_back(table.substr(at, table.find('\n', at) - at));
  ASSERT_EQ(rows.size(), 3u) << table;
  auto columnOf = [](const std::string& row, const std::string& word) {
    const std::string before = row.substr(0, row.find(word));
    size_t columns = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(before[i]);
      if ((b & 0xC0) == 0x80) continue;
      columns += b >= 0xE0 ? 2 : 1;  // the header's words are all wide
    }
    return columns;
  };
  EXPECT_EQ(columnOf(rows[0], "結果"), columnOf(rows[1], "完了")) << table;
  EXPECT_EQ(columnOf(rows[0], "結果"), columnOf(rows[2], "通信エラー")) << table;
  // A port that failed compared nothing: no count in 違い.
  EXPECT_EQ(rows[1].substr(rows[1].size() - 3), "  0") << table;
  EXPECT_EQ(rows[2].substr(rows[2].size() - 3), "  -") << table;

  // The live lines of a many-port run on a terminal: each port's result word
  // and its seconds.
  const std::string port = sides[0].device->link;
  const PtyOutcome live = RunOnPty({"version", "--port", port}, {"TERM=xterm"});
  EXPECT_EQ(live.status, 0) << live.terminal;
  const size_t done = live.terminal.find(port + ": 完了  ");
  ASSERT_NE(done, std::string::npos) << live.terminal;
  EXPECT_NE(live.terminal.find(" 秒", done), std::string::npos) << live.terminal;
  const PtyOutcome liveEn = RunOnPty({"version", "--port", port, "--lang", "en"}, {"TERM=xterm"});
  const size_t doneEn = liveEn.terminal.find(port + ": done  ");
  ASSERT_NE(doneEn, std::string::npos) << liveEn.terminal;
  EXPECT_NE(liveEn.terminal.find(" s", doneEn), std::string::npos) << liveEn.terminal;
}

// A port the user may not open: the system's reason and, on Linux, that the
// user must be in the dialout group, in both languages. A pty with no
// permissions stands for the serial port; as root, dimctl runs as nobody,
// for whom the permissions hold.
TEST_F(DeviceVerbs, APortTheUserMayNotOpenSaysToJoinTheDialoutGroup) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  ASSERT_EQ(::chmod(slave.c_str(), 0), 0);
  const std::string setpriv = "/usr/bin/setpriv";
  const bool root = ::geteuid() == 0;
  if (root && ::access(setpriv.c_str(), X_OK) != 0) {
    ::close(master);
    GTEST_SKIP() << "running as root, where permission checks do not apply, and no setpriv to run dimctl as nobody";
  }
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"version", slave},
       "dimctl version: " + slave + ": ポートを開けません: Permission denied。ポートを使うには、ユーザーが dialout "
       "グループに入っている必要があります（sudo usermod -aG dialout $USER の後、ログインし直す）。\n"},
      {{"read", slave, "-o", "-", "--lang", "en"},
       "dimctl read: " + slave + ": cannot open the port: Permission denied; the user must be in the dialout group "
       "to use the port (sudo usermod -aG dialout $USER, then log in again)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    std::string path = Dimctl;
    if (root) {
      args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", Dimctl});
      path = setpriv;
    }
    Program p(path, args);
    EXPECT_EQ(p.Wait(), 3) << p.err;
    EXPECT_NE(p.err.find(c.err), std::string::npos) << p.err;
    EXPECT_EQ(FailureLines(p.err), 1) << p.err;
    EXPECT_EQ(p.out, "");
  }
  ::close(master);
}

}  // namespace
