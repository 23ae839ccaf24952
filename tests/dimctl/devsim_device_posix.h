// devsim on a pty, as the dimctl tests start it.
#pragma once

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "settings/temp_dir.h"
#include "tests/dimctl/program_posix.h"

namespace program_test {

inline const std::string Devsim = DIM_BINARY_DIR "/tools/devsim";

// devsim on a pty behind a link in dir; its log and, on a clean stop, its
// contents in dir too.
class Device {
 public:
  Device(const TempDir& dir, const std::string& name, std::vector<std::string> options = {})
      : link(dir.File(name)), save(dir.File(name + ".saved.SDT")), log(dir.File(name + ".log")) {
    std::vector<std::string> args = {"--link", link, "--save", save, "--log", log};
    args.insert(args.end(), options.begin(), options.end());
    program = std::make_unique<Program>(Devsim, args);
    ready = program->OutputHas("serving on");
  }
  // Stops it (its contents go to `save`); the exit status.
  int Stop() {
    program->Signal(SIGTERM);
    return program->Wait();
  }
  std::string Log() const {
    std::ifstream f(log);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Waits until the log holds a line `times` times.
  bool Logged(const std::string& line, int times = 1, int timeoutMs = 10000) const {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      const std::string log = "\n" + Log();
      int seen = 0;
      for (size_t at = log.find("\n" + line + "\n"); at != std::string::npos; at = log.find("\n" + line + "\n", at + 1))
        ++seen;
      if (seen >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string link, save, log;
  std::unique_ptr<Program> program;
  bool ready = false;
};

}  // namespace program_test
