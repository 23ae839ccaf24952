// The command line of the devsim program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/devsim/device.h"
#include "tools/devsim/line.h"

namespace devsim {

struct ProgramOptions {
  LineConfig line;
  std::string loadPath;  // initial contents, an *.SDT file
  std::string savePath;  // contents written here on exit and on request
  std::string logPath;   // received frames; "" = standard error
  DeviceOptions device;
  bool setVersion = false;
  uint8_t version[4] = {1, 0, 2, 0};
  bool setClock = false;
  DeviceClock clock;
  bool stopClock = false;
  bool setCorrection = false;
  uint8_t correction = 0xFF;
};

enum class ParseResult { Run, Help, Error };

// args excludes the program name.
ParseResult ParseOptions(const std::vector<std::string>& args, ProgramOptions& options, std::string& error);
std::string UsageText();

}  // namespace devsim
