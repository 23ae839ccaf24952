// What every verb takes and gives back: the arguments after its name, and
// the exit status: 0 done or same, 1 a difference or a failed rule, 2 bad
// usage or a file that cannot be read or written, 3 a communication failure,
// 130 interrupted (Ctrl+C), as a shell reports a process ended by SIGINT.
#pragma once

#include <string>
#include <vector>

namespace dimctl {

constexpr int ExitDone = 0;
constexpr int ExitDiffers = 1;
constexpr int ExitUsage = 2;
constexpr int ExitComms = 3;
constexpr int ExitInterrupted = 130;

using Args = std::vector<std::string>;

}  // namespace dimctl
