// The verbs of dimctl. Each takes the arguments after its name and returns
// the exit status: 0 done or same, 1 a difference or a failed rule, 2 bad
// usage or a file that cannot be read or written, 3 a communication failure.
#pragma once

#include <string>
#include <vector>

namespace dimctl {

constexpr int ExitDone = 0;
constexpr int ExitDiffers = 1;
constexpr int ExitUsage = 2;
constexpr int ExitComms = 3;

using Args = std::vector<std::string>;

struct Verb {
  const char* name;
  const char* summary;  // one line for dimctl --help
  int (*run)(const Args& args);
};

// Every verb, in the order --help lists them.
const std::vector<Verb>& Verbs();

}  // namespace dimctl
