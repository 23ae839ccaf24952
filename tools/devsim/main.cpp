// devsim: the control device on a serial line, for running and testing the
// setting tool without the hardware.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

#include "tools/devsim/device.h"
#include "tools/devsim/line.h"
#include "tools/devsim/options.h"
#include "tools/devsim/settings_file.h"
#include "tools/devsim/signals.h"

using namespace devsim;

namespace {

// Returns the status so that main can report and exit in one statement: 2 for bad input or files,
// 1 when the signals or the line cannot be set up.
int Fail(const std::string& message, int status) {
  std::cerr << "devsim: " << message << "\n";
  return status;
}

// Having no save path counts as success, so a run without --save still exits with 0.
bool Save(const ProgramOptions& options, const SimulatedDevice& device) {
  if (options.savePath.empty()) return true;
  std::string error;
  if (!SaveSettingsImage(options.savePath, device, error)) {
    std::cerr << "devsim: " << error << "\n";
    return false;
  }
  std::cerr << "devsim: saved " << options.savePath << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions options;
  std::string error;
  switch (ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    case ParseResult::Help:
      std::cout << UsageText();
      return 0;
    case ParseResult::Error:
      std::cerr << "devsim: " << error << "\n\n" << UsageText();
      return 2;
    case ParseResult::Run:
      break;
  }

  SimulatedDevice device;
  // The device is fully set up before the line starts, so even the first request meets the
  // requested state.
  device.SetOptions(options.device);
  if (options.setVersion) device.SetVersion(options.version);
  // The result can be ignored: ParseClock has already passed this value through ValidClock.
  if (options.setClock) device.SetClock(options.clock);
  if (options.stopClock) device.SetClockRunning(false);
  if (options.setCorrection) device.SetCorrection(options.correction);
  if (!options.loadPath.empty() && !LoadSettingsImage(options.loadPath, device, error)) return Fail(error, 2);

  std::ofstream logFile;
  if (!options.logPath.empty()) {
    logFile.open(options.logPath, std::ios::trunc);
    if (!logFile) return Fail("cannot write the log file " + options.logPath, 2);
  }
  std::ostream& log = options.logPath.empty() ? std::cerr : logFile;
  std::mutex logMutex;
  // The sink holds references to log and logMutex, so it must not be called once main's locals are
  // gone. The device calls it outside its own lock, hence the separate mutex; std::endl flushes
  // each line so the log can be followed during the run.
  device.SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> hold(logMutex);
    log << line << std::endl;
  });

  if (!PrepareStopEvents()) return Fail("cannot set up the stop signals", 1);
  SerialLine line(device);
  if (!line.Start(options.line, error)) return Fail(error, 1);
  // Printed only after Start has filled in the path, and flushed, so a script reading standard
  // output can wait for this line before opening the port.
  std::cout << "devsim: serving on " << line.Path();
  if (!options.line.linkPath.empty()) std::cout << " (link " << options.line.linkPath << ")";
  std::cout << std::endl;

  while (WaitForStopEvent() == StopEvent::Save) Save(options, device);
  // Joins the serving thread first, so no request can change the settings during the final save or
  // reach the sink while it is removed.
  line.Stop();
  device.SetLogSink(nullptr);
  // Only this last save decides the exit status; a failed save on request is reported and serving
  // goes on.
  return Save(options, device) ? 0 : 1;
}
