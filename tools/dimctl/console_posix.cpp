/*
 * Writes text unchanged to stdout or stderr and flushes each time, so nothing waits in a buffer.
 */
#include <cstdio>

#include "tools/dimctl/console.h"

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

}  // namespace dimctl
