// Serves a SimulatedDevice on a serial line from a background thread: on
// Linux the master side of a new pty pair (the tool opens the slave path),
// on Windows an existing COM port.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/devsim/device.h"

namespace devsim {

struct LineConfig {
  std::string linkPath;  // POSIX: also make this symlink to the slave path ("" = none)
  int comPort = 1;       // Windows: the port opened, "\\.\COMn"
};

// The platform's end of the line (line_posix.cpp, line_win32.cpp).
class LineEndpoint {
 public:
  virtual ~LineEndpoint() = default;
  // Waits at most timeoutMs for bytes; returns how many were read, 0 on time-out, -1 on error.
  virtual int Read(uint8_t* bytes, int capacity, int timeoutMs) = 0;
  // Returns false when the bytes could not be written.
  virtual bool Write(const uint8_t* bytes, int count) = 0;
  virtual std::string Path() const = 0;  // what the tool opens
};
std::unique_ptr<LineEndpoint> OpenLineEndpoint(const LineConfig& config, std::string& error);

class SerialLine {
 public:
  explicit SerialLine(SimulatedDevice& device) : device_(device) {}
  ~SerialLine() { Stop(); }
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Opens the line and starts serving; false with a reason when it cannot.
  bool Start(const LineConfig& config, std::string& error);
  // Ends the thread (within about 50 ms) and closes the line; safe to repeat.
  void Stop();
  bool Running() const { return thread_.joinable(); }
  // The slave path ("/dev/pts/N") or "\\.\COMn"; empty when not started.
  std::string Path() const { return path_; }

 private:
  void Serve();
  bool Send(const std::vector<uint8_t>& bytes, int rate);
  bool SleepUnlessStopped(std::chrono::steady_clock::time_point until);

  SimulatedDevice& device_;
  std::unique_ptr<LineEndpoint> endpoint_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::string path_;
};

}  // namespace devsim
