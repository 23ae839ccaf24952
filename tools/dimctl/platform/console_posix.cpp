#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/dimctl/platform/console.h"

namespace dimctl {

void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Err(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string ArgText(const std::string& arg) { return arg; }

bool LiveTerminal() {
  const char* term = std::getenv("TERM");
  if (std::getenv("NO_COLOR") || (term && std::strcmp(term, "dumb") == 0)) return false;
  return ::isatty(2) != 0;
}

int ConsoleProcessCount() { return 0; }

void WaitForEnter() {
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace dimctl
