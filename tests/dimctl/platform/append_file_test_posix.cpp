// The journal's appends: a line goes on a line of its own, and one the disk
// takes only in part is taken back whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "settings/temp_dir.h"
#include "tools/dimctl/platform/append_file.h"

namespace {

std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(AppendFile, ALineStartsOnALineOfItsOwn) {
  const struct {
    const char* what;
    bool exists;
    std::string before, after;
  } cases[] = {
      {"a new file", false, "", "{\"b\":2}\n"},
      {"an empty file", true, "", "{\"b\":2}\n"},
      {"whole lines", true, "{\"a\":1}\n", "{\"a\":1}\n{\"b\":2}\n"},
      {"a line cut short", true, "{\"a\":1}\n{\"a\"", "{\"a\":1}\n{\"a\"\n{\"b\":2}\n"},
      {"a last line without its break", true, "{\"a\":1}", "{\"a\":1}\n{\"b\":2}\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("site.journal.jsonl");
    if (c.exists) WriteText(path, c.before);
    EXPECT_TRUE(dimctl::AppendLine(path, "{\"b\":2}\n")) << c.what;
    EXPECT_EQ(Text(path), c.after) << c.what;
  }
}

// A full disk, played by a limit on the file size in a child process: the
// write is cut short and fails, the file keeps its length, and the next
// line that fits follows the old ones directly.
TEST(AppendFile, AShortWriteIsTakenBack) {
  TempDir dir;
  const std::string path = dir.File("site.journal.jsonl");
  const std::string before = "{\"a\":1}\n{\"a\":2}\n";
  WriteText(path, before);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // the write returns short instead of ending the process
    const rlimit limit{before.size() + 10, before.size() + 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    const bool longLine = dimctl::AppendLine(path, std::string(40, 'x') + "\n");
    const bool shortLine = dimctl::AppendLine(path, "{\"b\":3}\n");
    _exit((longLine ? 1 : 0) | (shortLine ? 0 : 2));
  }
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw) & 1, 0) << "the short write was reported as done";
  EXPECT_EQ(WEXITSTATUS(raw) & 2, 0) << "a line that fits was refused";
  EXPECT_NE(WEXITSTATUS(raw), 10);
  EXPECT_EQ(Text(path), before + "{\"b\":3}\n");
}

}  // namespace
