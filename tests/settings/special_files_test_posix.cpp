// The settings file takes regular files only: a FIFO, a device or a folder
// is refused at once (CannotOpen, CannotCreate, as a missing or held file
// is), never waited on. Each call runs in a child process with a deadline,
// so a call that waits fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "settings/settings_file.h"
#include "temp_dir.h"

namespace {

// The FileError the call gave, or -1 when it still waited at the deadline.
int InChild(const std::function<FileError()>& call) {
  const pid_t pid = fork();
  if (pid == 0) _exit(static_cast<int>(call()));
  for (int waited = 0;; waited += 10) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (waited >= 20000) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    poll(nullptr, 0, 10);
  }
}

TEST(SettingsFileSpecialFiles, AreRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.sdt"), folder = dir.File("folder.sdt"), file = dir.File("file.sdt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_directory(folder);
  SettingsImage image;
  SetUnset(image);
  ASSERT_TRUE(WriteSettingsFile(file, image).Ok());
  const struct {
    const char* what;
    std::function<FileError()> call;
    FileError error;
  } cases[] = {
      {"read a FIFO", [&] { return ReadSettingsFile(fifo, image).error; }, FileError::CannotOpen},
      {"read a device", [&] { return ReadSettingsFile("/dev/null", image).error; }, FileError::CannotOpen},
      {"read a folder", [&] { return ReadSettingsFile(folder, image).error; }, FileError::CannotOpen},
      {"replace a FIFO", [&] { return WriteSettingsFile(fifo, image).error; }, FileError::CannotCreate},
      {"read a file", [&] { return ReadSettingsFile(file, image).error; }, FileError::None},
      {"replace a file", [&] { return WriteSettingsFile(file, image).error; }, FileError::None},
  };
  for (const auto& c : cases) EXPECT_EQ(InChild(c.call), static_cast<int>(c.error)) << c.what;
  struct stat st {};
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
