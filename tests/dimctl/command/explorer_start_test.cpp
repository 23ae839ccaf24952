// dimctl.exe double-clicked: only a console of its own with no arguments
// (what Explorer gives) gets the explanation and the wait for Enter.
#include <gtest/gtest.h>

#include <string>

#include "tools/dimctl/command/explorer_start.h"

namespace {

TEST(ExplorerStart, OnlyAConsoleOfItsOwnWithoutArguments) {
  struct Case {
    int consoleProcesses, argc;
    bool explained;
  } cases[] = {
      {1, 1, true},   // double-clicked in Explorer
      {1, 2, false},  // a shortcut or a scheduled task with a verb
      {2, 1, false},  // typed at a command prompt: cmd.exe shares the console
      {3, 1, false},  // from a batch run by another program's console
      {0, 1, false},  // no console (a pipe, a service), and POSIX
      {0, 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dimctl::StartedFromExplorer(c.consoleProcesses, c.argc), c.explained)
        << c.consoleProcesses << " processes, argc " << c.argc;
}

TEST(ExplorerStart, SaysHowToOpenACommandPromptThere) {
  const std::string text = dimctl::ExplorerStartText("C:\\ツール\\dimctl");
  for (const char* says : {"コマンドライン", "\n       C:\\ツール\\dimctl\n", "アドレス欄に cmd と入力して Enter",
                           "dimctl --help", "Enter キーを押すと"})
    EXPECT_NE(text.find(says), std::string::npos) << says;
}

}  // namespace
