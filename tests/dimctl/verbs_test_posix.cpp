// The dimctl program itself: verbs, messages, exit statuses and the files it
// leaves behind.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "settings/accepted_records.h"
#include "settings/settings_file.h"
#include "settings/temp_dir.h"
#include "tests/dimctl/sample_images.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

class DimctlProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsImage image = dimctl::Sound();
    sound_ = image;
    Save("a.sdt", image);
    image.schedules[0].steps[0].ringLevel = 20;
    Save("b.sdt", image);
    image = sound_;
    image.schedules[1].period = {0x13, 0x01, 0x03, 0x31};  // a month no list holds
    Save("bad.sdt", image);
    const std::vector<uint8_t> bytes = ReadBytes(dir_.File("a.sdt"));
    WriteBytes(dir_.File("short.sdt"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
    WriteBytes(dir_.File("tiny.sdt"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
  }

  void Save(const std::string& name, const SettingsImage& image) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&image);
    WriteBytes(dir_.File(name), std::vector<uint8_t>(p, p + sizeof image));
  }

  // Runs dimctl in the test's folder.
  Outcome Dimctl(const std::vector<std::string>& args) {
    const std::string out = dir_.File(".out"), err = dir_.File(".err");
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.Path().c_str()) != 0) _exit(127);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv;
      static std::string program = DIM_BINARY_DIR "/tools/dimctl";
      argv.push_back(program.data());
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> o = ReadBytes(out), e = ReadBytes(err);
    run.out.assign(o.begin(), o.end());
    run.err.assign(e.begin(), e.end());
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
  }

  std::string Text(const std::string& name) const {
    const std::vector<uint8_t> bytes = ReadBytes(dir_.File(name));
    return std::string(bytes.begin(), bytes.end());
  }

  // The names in the folder: a failed write leaves no scratch file.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  SettingsImage sound_;
};

TEST_F(DimctlProgram, VerbsOnCraftedFiles) {
  WriteText(dir_.File("a.json"), Dimctl({"export", "a.sdt"}).out);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // a part of stdout ("" for none expected)
    const char* err;  // a part of stderr
  } cases[] = {
      {{"show", "a.sdt"}, 0, "スケジュール１\n  スケジュール有効: 有効\n  適用期間: 3月1日～3月31日\n", ""},
      {{"show", "a.sdt"}, 0, "  ＯＦＦ時 調光値: 設定無\n", ""},
      {{"show", "a.sdt", "--lang", "en"}, 0, "  step 2: on  time 18:00  ring level linked", ""},
      {{"show", "a.sdt", "--model", "0"}, 0, "グローブ部調光値 －－  グローブ部光色 －－", ""},
      {{"show", "a.sdt", "--model", "2", "--colours", "青色,電球色"}, 0, "グローブ部光色 電球色\n", ""},
      {{"show", "a.sdt", "--model", "2", "--colours", "blue,green", "--lang", "en"}, 0, "globe colour green\n", ""},
      {{"show", "missing.sdt"}, 2, "", "dimctl: missing.sdt: 設定ファイルの読み込みに失敗しました（No such file or directory）\n"},
      {{"show", "short.sdt"}, 2, "", "スケジュールファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=36byte"},
      {{"show", "bad.sdt"}, 2, "", "設定ファイルの内容に誤りがあります。\n\n　レコード=スケジュール２\n"},
      {{"show"}, 2, "", "usage: dimctl show"},
      {{"show", "a.sdt", "b.sdt"}, 2, "", "one settings file expected"},
      {{"show", "a.sdt", "--model", "3"}, 2, "", "--model takes 0, 1 or 2"},
      {{"show", "a.sdt", "--colours", "red"}, 2, "", "--colours takes"},
      {{"show", "a.sdt", "--model", "2", "--colours", "青色,blue"}, 2, "", "「光色１」「光色２」を同じ色に設定できません"},
      {{"show", "a.sdt", "--model", "2", "--colours", "その他,other"}, 0, "グローブ部光色 光色２\n", ""},
      {{"show", "a.sdt", "--lang"}, 2, "", "option --lang needs a value"},
      {{"show", "a.sdt", "--colour", "blue"}, 2, "", "unknown option --colour"},
      {{"show", "--help"}, 0, "usage: dimctl show FILE.SDT", ""},
      {{"diff", "a.sdt", "a.sdt"}, 0, "", ""},
      {{"diff", "a.sdt", "b.sdt"}, 1, "スケジュール１ ステップ１ リング部調光値: 50% -> 20%\n", ""},
      {{"diff", "a.sdt", "b.sdt", "--lang", "en"}, 1, "schedule 1 step 1 ring level: 50% -> 20%\n", ""},
      {{"diff", "a.sdt", "bad.sdt"}, 2, "", "dimctl: bad.sdt: 設定ファイルの内容に誤りがあります。"},
      {{"diff", "a.sdt"}, 2, "", "two settings files expected"},
      {{"export", "a.sdt"}, 0, "\"format\": \"dimctl-settings/1\"", ""},
      {{"export", "tiny.sdt"}, 2, "", "dimctl: tiny.sdt: システムファイルの読み込みに失敗しました。\n\n　データサイズ=64byte\n　読込みサイズ=40byte\n"},
      {{"import", "a.json"}, 2, "", "(-o FILE.SDT)"},
      {{"import", "missing.json", "-o", "x.sdt"}, 2, "", "dimctl: missing.json: ファイルの読み込みに失敗しました（No such file or directory）\n"},
      {{"--version"}, 0, "dimctl ", ""},
      {{"--help"}, 0, "  import ", ""},
      {{"frobnicate"}, 2, "", "unknown verb 'frobnicate'"},
      {{}, 2, "", "usage: dimctl VERB"},
  };
  for (const Case& c : cases) {
    const Outcome run = Dimctl(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << line << "\n" << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << line << "\n" << run.err;
    if (!*c.out) {
      EXPECT_EQ(run.out, "") << line;
    }
    if (!*c.err) {
      EXPECT_EQ(run.err, "") << line;
    }
  }
}

TEST_F(DimctlProgram, ExportThenImportGivesTheSameBytes) {
  ASSERT_EQ(Dimctl({"export", "a.sdt", "-o", "a.json"}).status, 0);
  EXPECT_EQ(Dimctl({"export", "a.sdt"}).out, Text("a.json"));
  const Outcome run = Dimctl({"import", "a.json", "-o", "back.sdt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadBytes(dir_.File("back.sdt")), ReadBytes(dir_.File("a.sdt")));
  // Over a file that is there, too.
  ASSERT_EQ(Dimctl({"import", "a.json", "-o", "b.sdt"}).status, 0);
  EXPECT_EQ(ReadBytes(dir_.File("b.sdt")), ReadBytes(dir_.File("a.sdt")));
}

// What the device gives back and what a short load leaves: every file verb
// takes it, and export then import (without the rules, as for a device's
// settings) gives the same bytes.
TEST_F(DimctlProgram, FileVerbsTakeEveryAcceptedRecord) {
  for (const AcceptedCase& c : AcceptedCases()) {
    SCOPED_TRACE(c.name);
    Save("accepted.sdt", c.held);
    const Outcome show = Dimctl({"show", "accepted.sdt", "--model", "2"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("スケジュール５"), std::string::npos);
    const Outcome exported = Dimctl({"export", "accepted.sdt", "-o", "accepted.json"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Outcome imported = Dimctl({"import", "accepted.json", "-o", "back.sdt", "--no-rules"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(ReadBytes(dir_.File("back.sdt")), ReadBytes(dir_.File("accepted.sdt")));
    const Outcome report = Dimctl({"report", "accepted.sdt", "-o", "accepted.html"});
    EXPECT_EQ(report.status, 0) << report.err;
  }
}

// Every failed import names the file, the JSON path and the reason, ends with
// its status and leaves the target as it was, with no scratch file beside it.
TEST_F(DimctlProgram, FailedImportsWriteNothing) {
  const std::string good = Dimctl({"export", "a.sdt"}).out;
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::string> extra;
    int status;
    const char* err;
  } cases[] = {
      {"invalid JSON", "{\"format\": \"dimctl-settings/1\",", {}, 2, "dimctl: in.json: parse error at line 1"},
      {"not an object", "42", {}, 2, "dimctl: in.json: expected an object\n"},
      {"wrong type", edit("\"ring\": 50", "\"ring\": true"), {}, 2,
       "dimctl: in.json: schedules[0].steps[0].ring: expected a percent 0-100, \"off\", \"linked\" or null\n"},
      {"out of domain", edit("\"08:05\"", "\"25:05\""), {}, 2,
       "dimctl: in.json: schedules[0].steps[0].time: 設定ファイルの内容に誤りがあります。\n\n　レコード=スケジュール１\n　項目=ステップ１ "
       "設定時刻（時）\n　値=0x25\n"},
      {"rule", edit("\"changeThreshold\": 10", "\"changeThreshold\": null"), {}, 1,
       "dimctl: in.json: externalInputs.changeThreshold: 外部入力: 調光入力変化量の閾値が未設定です。\n"},
      {"rule with its line break", edit("\"18:00\", \"ring\"", "\"08:00\", \"ring\""), {}, 1,
       "dimctl: in.json: schedules[0].steps[1].time: スケジュール１: "
       "スケジュール・ステップの時刻設定に不整合があります。\r\n各ステップの時刻は、昇順で並ぶように設定してください。\n"},
      {"form checked also without rules", edit("\"colour\": 2", "\"colour\": 0"), {"--no-rules"}, 2,
       "schedules[0].steps[0].colour: expected colour slot 1 or 2 or null"},
      {"domain checked also without rules", edit("\"08:05\"", "\"25:05\""), {"--no-rules"}, 2,
       "schedules[0].steps[0].time: 設定ファイルの内容に誤りがあります。"},
      {"bad option", good, {"--rules"}, 2, "unknown option --rules"},
      {"a key given twice", edit("\"ring\": 50", "\"ring\": 50, \"ring\": 20"), {}, 2,
       "dimctl: in.json: schedules[0].steps[0].ring: key given twice\n"},
      // Once a crash: the library copied the deep value as the object around it grew.
      {"nested 20,000 deep",
       edit("\"contactOnLevel\": 80", "\"contactOnLevel\": " + std::string(20000, '[') + std::string(20000, ']')), {}, 2,
       "dimctl: in.json: externalInputs.contactOnLevel[0][0][0]"},
  };
  const std::vector<uint8_t> before = ReadBytes(dir_.File("b.sdt"));
  for (const Case& c : cases) {
    WriteText(dir_.File("in.json"), c.json);
    const std::vector<std::string> names = Names();
    for (const char* target : {"new.sdt", "b.sdt"}) {
      std::vector<std::string> args = {"import", "in.json", "-o", target};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      const Outcome run = Dimctl(args);
      EXPECT_EQ(run.status, c.status) << c.name;
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << "\n" << run.err;
      EXPECT_EQ(run.out, "") << c.name;
      EXPECT_EQ(Names(), names) << c.name;
      EXPECT_EQ(ReadBytes(dir_.File("b.sdt")), before) << c.name;
    }
  }
  // The rule case goes through with --no-rules, as a device's settings may.
  WriteText(dir_.File("in.json"), edit("\"changeThreshold\": 10", "\"changeThreshold\": null"));
  EXPECT_EQ(Dimctl({"import", "in.json", "-o", "new.sdt", "--no-rules"}).status, 0);
  EXPECT_EQ(ReadBytes(dir_.File("new.sdt")).size(), 384u);
}

TEST_F(DimctlProgram, FailedExportWritesNothing) {
  WriteText(dir_.File("old.json"), "old");
  const std::vector<std::string> names = Names();
  for (const char* source : {"short.sdt", "bad.sdt", "missing.sdt"}) {
    EXPECT_EQ(Dimctl({"export", source, "-o", "old.json"}).status, 2) << source;
    EXPECT_EQ(Dimctl({"export", source, "-o", "new.json"}).status, 2) << source;
    EXPECT_EQ(Names(), names) << source;
  }
  std::filesystem::create_directory(dir_.File("folder"));
  const Outcome run = Dimctl({"export", "a.sdt", "-o", "folder"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("dimctl: folder: ファイルの書き込みに失敗しました"), std::string::npos) << run.err;
  EXPECT_EQ(Text("old.json"), "old");
}

// An output file is put in the place of the old one, so -o naming the input
// (in whatever spelling, or a link to it) would replace the input by the
// output: refused before anything is written.
TEST_F(DimctlProgram, AnOutputThatIsTheInputIsRefused) {
  ASSERT_EQ(Dimctl({"export", "a.sdt", "-o", "a.json"}).status, 0);
  std::filesystem::create_directory(dir_.File("sub"));
  for (const std::string name : {"a.sdt", "a.json"}) {
    std::filesystem::copy_file(dir_.File(name), dir_.File("sub/" + name));
    std::filesystem::create_symlink(name, dir_.File("link-" + name));
    std::filesystem::create_hard_link(dir_.File(name), dir_.File("hard-" + name));
  }
  struct Verb {
    const char* verb;
    const char* input;
    const char* message;
  } verbs[] = {
      {"export", "a.sdt", "入力ファイルと同じファイルには書き込めません\n"},
      {"import", "a.json", "入力ファイルと同じファイルには書き込めません\n"},
      {"report", "a.sdt", "is the settings file itself"},
  };
  for (const Verb& v : verbs) {
    const std::string name = v.input;
    const std::vector<uint8_t> before = ReadBytes(dir_.File(name));
    const std::vector<std::string> names = Names();
    const std::pair<std::string, std::string> spellings[] = {
        {name, name}, {name, "./" + name}, {"sub/" + name, "sub/./" + name}, {"sub/" + name, "sub/../sub/" + name},
        {name, "link-" + name}, {"link-" + name, name}, {name, "hard-" + name},
    };
    for (const auto& [input, output] : spellings) {
      const Outcome run = Dimctl({v.verb, input, "-o", output});
      const std::string line = std::string(v.verb) + " " + input + " -o " + output;
      EXPECT_EQ(run.status, 2) << line;
      EXPECT_NE(run.err.find(output + ": " + v.message), std::string::npos) << line << "\n" << run.err;
      EXPECT_EQ(ReadBytes(dir_.File(name)), before) << line;
      EXPECT_EQ(ReadBytes(dir_.File("sub/" + name)), before) << line;
      EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("link-" + name))) << line;
      EXPECT_EQ(Names(), names) << line;
    }
    // A copy is a file of its own.
    std::filesystem::copy_file(dir_.File(name), dir_.File("copy"), std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(Dimctl({v.verb, name, "-o", "copy"}).status, 0) << v.verb;
    std::filesystem::remove(dir_.File("copy"));
  }
}

// The last field of the file: schedule 5, step 10, marker.
TEST_F(DimctlProgram, DiffSeesTheLastField) {
  SettingsImage image = sound_;
  image.schedules[4].steps[9].marker = 0x00;
  Save("last.sdt", image);
  Outcome run = Dimctl({"diff", "a.sdt", "last.sdt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "スケジュール５ ステップ１０ マーカー: 0xFF -> 0x00\n");
  // In a schedule and a step that are on, too.
  image.schedules[4] = sound_.schedules[0];
  image.schedules[4].period = {0x05, 0x01, 0x05, 0x31};
  image.schedules[4].steps[9] = {0x23, 0x00, StepMarker, 50, 50, ColourSlot1};
  Save("on.sdt", image);
  image.schedules[4].steps[9].marker = 0x41;
  Save("marked.sdt", image);
  run = Dimctl({"diff", "on.sdt", "marked.sdt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "スケジュール５ ステップ１０ マーカー: * -> 0x41\n");
}

}  // namespace
