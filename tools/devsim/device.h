// The control device as the tool meets it on the serial line: it keeps the
// five schedules, the external-input block, a clock, the time correction and
// its version, and answers each request frame. Portable; the line that
// carries the bytes is SerialLine (line.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>  // for std::chrono: <chrono> fails to build with the CP932 execution charset
#include <vector>

#include "settings/records.h"

namespace devsim {

// How the device misbehaves. A fault touches only the answers to requests
// whose key starts with DeviceOptions::faultKey (all requests when empty).
enum class Fault {
  None,
  Silent,      // requests are logged but not acted upon, nothing is answered
  Nak,         // every request is answered with NAK and not acted upon
  WriteError,  // T1, T4 and D1 get the write-error byte 0x21, nothing is stored
  BadCheck,    // answer frames carry a wrong block check
  BadDataSum,  // D3 answers carry a wrong DataSum (second character + 1)
  AckInside,   // an ACK is put into the middle of each answer frame
  StrayByte,   // an ordinary byte follows each answer frame
  Noise,       // a few ordinary bytes come before each answer
  Overlong,    // answer frames are padded to 160 bytes before the ETX
  Cut,         // answer frames stop before their block check
  AckKeep,     // D1 is answered with ACK but the old block is kept
  AckOnly,     // every request is answered with ACK alone and not acted upon
};

// Name as on the command line ("bad-check"), and back; false when unknown.
const char* FaultName(Fault fault);
bool ParseFault(const std::string& name, Fault& fault);

struct DeviceOptions {
  int responseDelayMs = 0;  // before each answer (SerialLine waits it)
  int lineRate = 0;         // bytes per second the line carries, both ways; 0 = as fast as possible
  Fault fault = Fault::None;
  std::string faultKey;     // "" = every request; else e.g. "T2", "D1", "D15", "D2s"
  bool nakOnBadCheck = false;  // a received frame with a wrong block check: NAK, else silence
};

struct DeviceClock {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const DeviceClock&) const = default;
};

// A real date (years 0-9999) and time of day.
bool ValidClock(const DeviceClock& clock);

// Contents of a settings file: ExternalInputBlock, then the five schedules.
constexpr size_t ImageSize = 6 * BlockSize;

class SimulatedDevice {
 public:
  // Everything unset (0xFF), correction 0xFF, version 1.02.0, clock running
  // from the host's local time.
  SimulatedDevice();

  // Feeds received bytes through the frame assembler and returns what the
  // device sends back (empty when it stays silent). Frames: STX restarts,
  // the two bytes after an ETX end the frame, the block check compares only
  // the low four bits of each check character; bytes before an STX and a
  // frame longer than 128 bytes are dropped.
  std::vector<uint8_t> Receive(const uint8_t* bytes, size_t count);
  std::vector<uint8_t> Receive(const std::vector<uint8_t>& bytes) { return Receive(bytes.data(), bytes.size()); }

  DeviceOptions Options() const;
  void SetOptions(const DeviceOptions& options);

  // One line per received frame, in order:
  //   "T1 20001225093000", "T1 bad clock 20001325093000", "T2", "T4 A7",
  //   "T4 bad code A?", "T5", "V1", "D1 1 ok", "D1 s ok", "D1 1 bad DataSum",
  //   "D1 1 bad length 97", "D1 x bad selector", "D2 3", "D2 s",
  //   "D2 x bad selector", "XY unknown code", "bad block check: <code>",
  //   "overlong frame dropped".
  // A fault that changed the answer adds " (fault nak)" and so on.
  std::vector<std::string> Log() const;
  void ClearLog();
  // Also called with each line as it is logged, outside the device's lock.
  void SetLogSink(std::function<void(const std::string&)> sink);

  // Stored contents (index 0-4 is schedule 1-5).
  ScheduleBlock Schedule(int index) const;
  void SetSchedule(int index, const ScheduleBlock& block);
  ExternalInputBlock ExternalInputs() const;
  void SetExternalInputs(const ExternalInputBlock& block);
  // The 384-byte settings-file image, both ways, byte for byte.
  void SaveImage(uint8_t out[ImageSize]) const;
  void LoadImage(const uint8_t in[ImageSize]);
  // What a full write of the image leaves stored: each block through its
  // write frame, so the bytes no frame carries are unset and each level is
  // as its code brings it back (0 % as off, 0xFF and 0xFD as 102).
  void LoadAsWritten(const uint8_t in[ImageSize]);

  // The clock runs on from the last value set unless it is stopped.
  DeviceClock Clock() const;
  bool SetClock(const DeviceClock& clock);  // false (and unchanged) when not a valid date and time
  void SetClockRunning(bool running);

  uint8_t Correction() const;
  void SetCorrection(uint8_t code);

  // Four digits 0-9, e.g. {1, 0, 2, 0} for 1.02.0.
  void Version(uint8_t out[4]) const;
  void SetVersion(const uint8_t digits[4]);

 private:
  void Assemble(uint8_t b, std::vector<uint8_t>& out, std::vector<std::string>& lines);
  void HandleFrame(const std::vector<uint8_t>& f, std::vector<uint8_t>& out, std::vector<std::string>& lines);
  std::vector<uint8_t> Answer(const std::vector<uint8_t>& f, std::string& line, Fault fault);
  bool WriteSchedule(const std::vector<uint8_t>& f, int index, bool commit);
  bool WriteExternalInputs(const std::vector<uint8_t>& f, bool commit);
  std::vector<uint8_t> ScheduleAnswer(int index, bool wrongSum) const;
  std::vector<uint8_t> ExternalInputAnswer(bool wrongSum) const;
  std::vector<uint8_t> Finish(std::vector<uint8_t> frame, Fault fault) const;
  DeviceClock ClockLocked() const;

  mutable std::mutex mutex_;
  DeviceOptions options_;
  ScheduleBlock schedules_[ScheduleCount];
  ExternalInputBlock externalInputs_;
  // Clock: the value set and when it was set; it runs from there.
  long long clockBase_ = 0;  // seconds since 1970-01-01 00:00:00, as a civil date and time
  std::chrono::steady_clock::time_point clockSetAt_;
  bool clockRunning_ = true;
  uint8_t correction_ = 0xFF;
  uint8_t version_[4] = {1, 0, 2, 0};
  // Receive assembler.
  std::vector<uint8_t> rx_;
  bool inFrame_ = false;
  bool overlong_ = false;
  int afterEtx_ = -1;  // -1: no ETX yet; else check characters seen after it
  std::vector<std::string> log_;
  std::function<void(const std::string&)> sink_;
};

}  // namespace devsim
