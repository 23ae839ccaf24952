// dimctl's conversation with one controller: the setting tool's own link,
// worker (100-ms cycle) and watchdog (20-s time-out), driven by raising the
// same request flags its windows raise, so the device sees the same traffic.
// The protocol core is one link a process: one session a process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "protocol/commands.h"
#include "settings/settings_file.h"
#include "tools/dimctl/device/session_events.h"
#include "tools/dimctl/files/labels.h"

namespace dimctl {

// Live progress: "read D2 3 (3/6)".
using ProgressFn = std::function<void(const std::string& step)>;

// "COM3" and "\\.\COM3" (Windows), a device path (elsewhere): what the link opens.
std::string DevicePathOf(const std::string& port);
// What to check when a port would not open for `reason` (the system's
// words), beyond its name; "" when there is nothing particular.
std::string PortOpenAdvice(const std::string& reason, Lang lang);

class DeviceSession {
 public:
  // retries: how often a transfer that failed on the line is run again from its start.
  // lang: the language of Message().
  DeviceSession(std::string port, int retries = 0, ProgressFn progress = nullptr, Lang lang = Lang::Ja);
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // Each returns the exit status (0, 1 refused or dropped, 3 line, 130
  // interrupted) and leaves a one-line reason in Message().
  int Open();
  int ReadAll(SettingsImage& out);  // the six blocks, all checked, or nothing
  int WriteAll(const SettingsImage& image);
  int ReadClock(SystemTime& out);
  int SetClock(const SystemTime& time);
  int ReadCorrection(uint8_t& code);
  int SetCorrection(uint8_t code);
  int ReadVersion(uint8_t out[4]);
  void Close();

  const std::string& Message() const { return message_; }
  const std::string& Port() const { return port_; }

 private:
  int Retried(const char* what, const std::function<int()>& once);
  int ReadAllOnce(SettingsImage& out);
  int WriteAllOnce(const SettingsImage& image);
  // request: the code that goes out ("T2"), what: the verb's name in messages.
  int AskOnce(std::atomic<bool>& flag, EventKind answer, const char* request, const char* what);
  int SetOnce(std::atomic<bool>& flag, const char* request, const char* what);
  std::string NoAnswer(const std::string& what, const std::string& request) const;
  int Fail(int status, const std::string& message);
  void Progress(const std::string& step);

  std::string port_;
  int retries_;
  ProgressFn progress_;
  Lang lang_;
  SessionEvents events_;
  bool open_ = false;
  std::string message_;
};

}  // namespace dimctl
