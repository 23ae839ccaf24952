// A site file, a settings file, a journal, a report or a plan that is a FIFO, a
// device or a folder: refused at once with what it is, never waited on. A
// run that hangs is killed at its deadline and fails the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "settings/temp_dir.h"
#include "tests/dimctl/program_posix.h"
#include "tests/dimctl/sample_images.h"

namespace {

using program_test::Program;

const std::string Dimctl = DIM_BINARY_DIR "/tools/dimctl";

TEST(SiteSpecialFiles, AreRefusedAtOnceWithWhatTheyAre) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  ASSERT_TRUE(WriteSettingsFile(dir.File("park.sdt"), dimctl::Sound()).Ok());
  std::filesystem::create_directory(dir.File("folder.sdt"));
  const std::string header = "name,port,model,colours,settings\n";
  auto site = [&](const std::string& name, const std::string& settings, const std::string& port = "/dev/ttyS1") {
    WriteText(dir.File(name), header + "park," + port + ",0,,"  + settings + "\n");
    return dir.File(name);
  };
  const std::string good = site("good.csv", "park.sdt");
  // Its journal is a FIFO; its one port is served by nobody, so report goes on to read the journal.
  const std::string unserved = site("unserved.csv", "park.sdt", dir.File("nobody-here"));
  ASSERT_EQ(mkfifo(dir.File("unserved.journal.jsonl").c_str(), 0644), 0);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // what stderr holds
  } cases[] = {
      {{"site", "check", dir.File("fifo")}, 2, "fifo: サイトファイルを読めません（通常のファイルではなく、装置か FIFO です）\n"},
      {{"site", "check", dir.File("fifo"), "--lang", "en"}, 2,
       "fifo: the site file cannot be read (not a regular file but a device or a FIFO)\n"},
      {{"site", "check", site("a.csv", "fifo")}, 2,
       "a.csv:2: settings: fifo: 設定ファイルの読み込みに失敗しました（通常のファイルではなく、装置か FIFO です）\n"},
      {{"site", "check", site("b.csv", "/dev/null"), "--lang", "en"}, 2,
       "b.csv:2: settings: /dev/null: 設定ファイルの読み込みに失敗しました (not a regular file but a device or a FIFO)\n"},
      {{"site", "check", site("c.csv", "folder.sdt"), "--lang", "en"}, 2,
       "c.csv:2: settings: folder.sdt: 設定ファイルの読み込みに失敗しました (a folder)\n"},
      {{"site", "report", good, "-o", dir.File("fifo"), "--lang", "en"}, 2, "fifo: cannot write the report\n"},
      {{"site", "plan", good, "-o", dir.File("fifo"), "--lang", "en"}, 2, "the plan " + dir.File("fifo") + " cannot be written\n"},
      {{"site", "apply", good, "--plan", dir.File("fifo"), "--yes"}, 2,
       "計画 " + dir.File("fifo") + " を読めません（通常のファイルではなく、装置か FIFO です）\n"},
      {{"site", "report", unserved, "-o", dir.File("unserved.html"), "--lang", "en"}, 3,
       "dimctl site report: the journal " + dir.File("unserved.journal.jsonl") + " cannot be read"},
      {{"show", dir.File("fifo"), "--lang", "en"}, 2,
       "fifo: 設定ファイルの読み込みに失敗しました (not a regular file but a device or a FIFO)\n"},
  };
  for (const auto& c : cases) {
    Program run(Dimctl, c.args);
    EXPECT_EQ(run.WaitAtMost(20000), c.status) << c.args[1] << " " << c.args[2] << "\n" << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args[1] << " " << c.args[2] << "\n" << run.err;
  }
  // The FIFO is still a FIFO: the report never took its place.
  struct stat st {};
  ASSERT_EQ(stat(dir.File("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
