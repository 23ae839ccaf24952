/*
 * Turns the command line into a ProgramOptions and builds the help text. ParseOptions walks the
 * arguments once, passes each value to a small parser that checks its form and range, and stops at
 * the first bad one with a message. The parsers report failure by returning false and may already
 * have changed their output by then, so the options are meant for use only after ParseResult::Run.
 * OnWindows selects --port or --link in both the help text and the parser, which keeps the two in
 * step.
 */
#include "tools/devsim/options.h"

#include <cstdlib>

namespace devsim {
namespace {

#ifdef _WIN32
// A constant instead of #ifdef at each use lets the compiler check both branches on either
// platform.
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

// Takes plain digits only, with no sign or space. At most nine digits means at most 999999999,
// which fits a 32-bit int, so atoi cannot overflow. The value is stored before the range check:
// port 300 returns false but leaves 300 in value.
bool ParseInt(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

// True for empty text, so callers check the length themselves.
bool AllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "1.02.0": one digit, two digits, one digit.
bool ParseVersion(const std::string& text, uint8_t out[4]) {
  if (text.size() != 6 || text[1] != '.' || text[4] != '.') return false;
  // Picks the characters around the dots: 1.02.0 becomes 1020 and then {1, 0, 2, 0}, the form
  // SetVersion takes.
  const std::string digits = {text[0], text[2], text[3], text[5]};
  if (!AllDigits(digits)) return false;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(digits[i] - '0');
  return true;
}

// "YYYYMMDDhhmmss", as the device sends its clock.
bool ParseClock(const std::string& text, DeviceClock& c) {
  if (text.size() != 14 || !AllDigits(text)) return false;
  // Reads n digits from position at. In 20001225093000, num(0, 4) is 2000, num(4, 2) is 12 and
  // num(8, 2) is 9; atoi works in base ten, so the leading zero does not make it octal.
  auto num = [&](int at, int n) { return std::atoi(text.substr(at, n).c_str()); };
  c = {num(0, 4), num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2)};
  // The digit check alone would let month 13 through; ValidClock refuses it, though c has been
  // overwritten by then.
  return ValidClock(c);
}

// Needs exactly two digits in either case, without a 0x prefix, so the result always fits a byte.
bool ParseHexByte(const std::string& text, uint8_t& out) {
  if (text.size() != 2) return false;
  int value = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    // The first digit is the high one: A7 gives 10, then 10 * 16 + 7 = 167.
    value = value * 16 + d;
  }
  out = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

// Used both for --help and after a bad option. The defaults and fault names below are plain text,
// so a change to DeviceOptions, LineConfig or ParseFault has to be repeated here.
std::string UsageText() {
  std::string s =
      "usage: devsim [options]\n"
      "Plays the lighting dimming controller on a serial line for the setting tool.\n"
      "\n";
  if (OnWindows) {
    s += "  --port N              serve the COM port N (default 1), e.g. one side of a null-modem pair\n";
  } else {
    s += "  --link PATH           also make PATH a symbolic link to the pty the tool opens\n";
  }
  s +=
      "  --load FILE.SDT       initial settings from a settings file (384 bytes), as a write\n"
      "                        of it leaves them (the bytes no frame carries unset)\n"
      "  --save FILE.SDT       write the settings there on exit"
      + std::string(OnWindows ? " and on Ctrl+Break\n" : " and on SIGUSR1\n") +
      "  --rate BYTES_PER_SEC  pace the line both ways: what the device sends, and each received\n"
      "                        frame before it is answered (960 is 9600 baud 8N1; default 0)\n"
      "  --delay MS            wait before each answer (default 0)\n"
      "  --fault NAME          misbehave: silent, nak, write-error, bad-check, bad-datasum,\n"
      "                        ack-inside, stray-byte, noise, overlong, cut,\n"
      "                        ack-keep (a block write is acknowledged but not stored),\n"
      "                        ack-only (every request gets ACK alone, nothing is done)\n"
      "  --fault-on CODE       only for requests starting with CODE, e.g. T2, D1, D15, D2s\n"
      "  --nak-bad-check       answer a frame with a wrong block check with NAK (default: silence)\n"
      "  --log FILE            log each received frame to FILE (default: standard error)\n"
      "  --version D.DD.D      the version the device reports (default 1.02.0)\n"
      "  --clock YYYYMMDDhhmmss  start the device clock there (default: the local time)\n"
      "  --stop-clock          keep the clock from running on by itself\n"
      "  --correction XX       the time-correction code, two hex digits (default FF)\n"
      "  --help                show this text\n"
      "\n"
      "It runs until interrupted (Ctrl+C"
      + std::string(OnWindows ? "" : ", SIGTERM") +
      "), then exits with 0. Bad options or an unreadable --load file: exit 2.\n";
  return s;
}

// Later options overwrite earlier ones, so --rate 960 --rate 0 ends unpaced. --help returns at
// once: it wins over errors after it, but not over one before it. With no arguments the defaults
// stand and the result is Run.
ParseResult ParseOptions(const std::vector<std::string>& args, ProgramOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") return ParseResult::Help;
    if (a == "--nak-bad-check") {
      o.device.nakOnBadCheck = true;
      continue;
    }
    if (a == "--stop-clock") {
      o.stopClock = true;
      continue;
    }
    // A new option with a value needs both an entry here and a branch below. With the entry alone,
    // its value would be accepted and dropped, since ok starts as true.
    static const char* const WithValue[] = {"--link", "--port", "--load", "--save",  "--rate",    "--delay",
                                            "--fault", "--fault-on", "--log", "--version", "--clock", "--correction"};
    bool known = false;
    for (const char* name : WithValue) known = known || a == name;
    // The other platform's line option is reported as unknown instead of being silently ignored.
    if ((a == "--link" && OnWindows) || (a == "--port" && !OnWindows)) known = false;
    if (!known) {
      error = "unknown option " + a;
      return ParseResult::Error;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return ParseResult::Error;
    }
    // Steps past the value so the loop resumes at the next option. The value is taken whatever it
    // looks like: --log --help names a log file called --help.
    const std::string& v = args[++i];
    bool ok = true;
    if (a == "--link") {
      o.line.linkPath = v;
      // An empty path is refused because main reads an empty one as the option not being given;
      // the same holds for the load, save and log paths.
      ok = !v.empty();
    } else if (a == "--port") {
      ok = ParseInt(v, 1, 255, o.line.comPort);
    } else if (a == "--load") {
      o.loadPath = v;
      ok = !v.empty();
    } else if (a == "--save") {
      o.savePath = v;
      ok = !v.empty();
    } else if (a == "--log") {
      o.logPath = v;
      ok = !v.empty();
    } else if (a == "--rate") {
      // 0 is allowed and means unpaced; the lower bound also keeps negative rates out of the
      // pacing in SerialLine.
      ok = ParseInt(v, 0, 1000000, o.device.lineRate);
    } else if (a == "--delay") {
      // The upper limit, 600000 ms, is ten minutes.
      ok = ParseInt(v, 0, 600000, o.device.responseDelayMs);
    } else if (a == "--fault") {
      ok = ParseFault(v, o.device.fault);
    } else if (a == "--fault-on") {
      o.device.faultKey = v;
      // An empty key would match every request, which is already the default. The text is not
      // compared with the known request codes, so a key that matches none leaves the fault without
      // effect.
      ok = !v.empty();
    } else if (a == "--version") {
      // Sets ok and the flag together. main calls SetVersion only if the flag is set, so the
      // device otherwise keeps its own default; the clock and correction work the same way.
      ok = o.setVersion = ParseVersion(v, o.version);
    } else if (a == "--clock") {
      ok = o.setClock = ParseClock(v, o.clock);
    } else if (a == "--correction") {
      ok = o.setCorrection = ParseHexByte(v, o.correction);
    }
    if (!ok) {
      // The quotes make an empty value visible in the message.
      error = "bad value for " + a + ": \"" + v + "\"";
      return ParseResult::Error;
    }
  }
  return ParseResult::Run;
}

}  // namespace devsim
