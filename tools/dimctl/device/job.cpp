/*
 * Carries out one job on one device, from the checks made beforehand to the result handed back.
 * CheckJob looks at the port, the value to set and the file names; RunJob then loads a settings
 * file if the verb needs one, opens a session, asks the version where wanted and follows the
 * verb's branch. What the branches learn gathers in one JobResult, and finish fills in its status,
 * message and time at each way out. The helpers turn clocks, corrections and images into text and
 * back.
 */
#include "tools/dimctl/device/job.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "link/network_device.h"
#include "link/port_url.h"
#include "protocol/local_time.h"
#include "protocol/read_back.h"
#include "tools/dimctl/device/texts.h"
#include "tools/dimctl/platform/standard_streams.h"

namespace dimctl {
namespace {

struct CorrectionCode {
  const char* seconds;  // as typed: "+3"
  const char* label;    // as the date/time dialog lists it
  uint8_t code;
};

// Parsing, display and the conversion to seconds share this table. The codes follow no numeric
// order, so a lookup in either direction is a search.
constexpr CorrectionCode Corrections[7] = {
    {"+9", "+ 9秒", 0xA7}, {"+6", "+ 6秒", 0x27}, {"+3", "+ 3秒", 0xC7}, {"0", "補正無し", 0xFF},
    {"-3", "- 3秒", 0x87}, {"-6", "- 6秒", 0xFB}, {"-9", "- 9秒", 0x7B},
};

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int DaysIn(int year, int month) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : Days[month - 1];
}

// "now" (the local time) or YYYY-MM-DDThh:mm; the device takes years 2000-2099.
bool ParseClock(const std::string& text, SystemTime& out) {
  SystemTime t{};
  if (text == "now") {
    t = LocalTime();
    // Cleared so that "now" gives the same fields as a typed time, which has minutes at the finest
    // and no weekday.
    t.wDayOfWeek = 0;
    t.wSecond = 0;
    t.wMilliseconds = 0;
  } else {
    int y, mo, d, h, mi;
    char tail;
    // Exactly five fields must be read: a sixth means something follows the minutes.
    // "2024-1-05T10:000" has 16 characters too, but its last 0 lands in tail and it is refused.
    if (text.size() != 16 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5)
      return false;
    // The month is tested before DaysIn uses it. 2023-02-29 fails here, 2024-02-29 passes.
    if (mo < 1 || mo > 12 || d < 1 || d > DaysIn(y, mo) || h > 23 || mi > 59 || h < 0 || mi < 0) return false;
    t = {static_cast<uint16_t>(y), static_cast<uint16_t>(mo), 0, static_cast<uint16_t>(d),
         static_cast<uint16_t>(h), static_cast<uint16_t>(mi), 0, 0};
  }
  // This holds for "now" as well: a computer whose clock is outside these years gets a refusal.
  // `out` is written only after it.
  if (t.wYear < 2000 || t.wYear > 2099) return false;
  out = t;
  return true;
}

}  // namespace

// Without seconds the text has the form ParseClock takes, so it can be typed back.
std::string ClockText(const SystemTime& t, bool seconds) {
  char text[64];
  if (seconds) {
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
  } else {
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  }
  return text;
}

namespace {

// The two middle numbers stand together without a dot: 1, 0, 2, 3 gives "1.02.3".
std::string VersionText(const uint8_t v[4]) {
  char text[24];
  std::snprintf(text, sizeof text, "%d.%d%d.%d", v[0], v[1], v[2], v[3]);
  return text;
}

}  // namespace

namespace {

const char* ResultWord(int status) {
  switch (status) {
    case 0: return "done";
    case 1: return "differs";
    case 2: return "bad file";
    case ExitInterrupted: return "interrupted";
    default: return "comms failed";
  }
}

}  // namespace

// Two upper-case digits a byte, the high half first, in memory order; 0xA7 becomes "A7".
// ImageFromHex reads exactly this form.
std::string ImageHex(const SettingsImage& image) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&image);
  std::string hex;
  for (int i = 0; i < SettingsFileSize; ++i) {
    hex += Digits[bytes[i] >> 4];
    hex += Digits[bytes[i] & 0x0F];
  }
  return hex;
}

bool ImageFromHex(const std::string& hex, SettingsImage& image) {
  // The exact length is required first, so the loop can index two digits for each byte without
  // running past the end.
  if (hex.size() != 2u * SettingsFileSize) return false;
  // Lower-case digits give -1 and are refused, since ImageHex writes upper case.
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  SettingsImage out;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&out);
  for (int i = 0; i < SettingsFileSize; ++i) {
    const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  // Checked as a load is, also when it comes from the parent.
  if (FindDomainFault(out).Found()) return false;
  // The caller's image changes only here, after the digits and the domain check have passed.
  image = out;
  return true;
}

// Takes the typed form or the dialog's label, and for no correction also "none" and "+0". When
// nothing matches, `code` is left as it was.
bool ParseCorrection(const std::string& text, uint8_t& code) {
  for (const CorrectionCode& c : Corrections) {
    if (text == c.seconds || text == c.label || (c.code == 0xFF && (text == "none" || text == "+0"))) {
      code = c.code;
      return true;
    }
  }
  return false;
}

// Beside a read correction: 補正無し in words, and for a code outside the
// table the notice the date/time dialog shows for it.
std::string CorrectionWord(uint8_t code, Lang lang) {
  if (code == 0xFF) return texts::CorrectionNone.In(lang);
  for (const CorrectionCode& c : Corrections)
    if (c.code == code) return "";
  return std::string(" ") + texts::CorrectionUnknown.In(lang);
}

// English shows the typed form, such as "+3", and Japanese the dialog's label. A code outside the
// table is shown in hex alone.
std::string CorrectionText(uint8_t code, Lang lang) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", code);
  for (const CorrectionCode& c : Corrections)
    if (c.code == code) return texts::Fill(texts::CorrectionCodeText.In(lang), {lang == Lang::En ? c.seconds : c.label, hex});
  return texts::Fill(texts::CorrectionOutside.In(lang), {hex});
}

std::string CorrectionText(uint8_t code) { return CorrectionText(code, Lang::En); }

bool CorrectionSeconds(uint8_t code, int& seconds) {
  for (const CorrectionCode& c : Corrections) {
    if (c.code != code) continue;
    // atoi takes the sign along: "+9" gives 9 and "-3" gives -3. For a code outside the table
    // `seconds` stays untouched.
    seconds = std::atoi(c.seconds);
    return true;
  }
  return false;
}

// Stops at the first fault, with its text in `message`. RunJob parses the value to set again
// without looking at the outcome, so a job that sets something has to pass here first.
bool CheckJob(const Job& job, std::string& message) {
  PortUrl url;
  std::string host;
  // An empty port is let through; only a port that was given is examined.
  if (!job.port.empty()) {
    const PortUrlFault fault = FindPortUrlFault(job.port, url, host);
    if (fault != PortUrlFault::None) {
      message = texts::PortUrlFaultIn(job.port, fault, host, job.labels.lang);
      return false;
    }
  }
  if (job.verb == "clock" && !job.set.empty()) {
    SystemTime t;
    if (!ParseClock(job.set, t)) {
      message = texts::Fill(texts::BadClockSet.In(job.labels.lang), {job.set});
      return false;
    }
  }
  if (job.verb == "correction" && !job.set.empty()) {
    uint8_t code;
    if (!ParseCorrection(job.set, code)) {
      message = texts::Fill(texts::BadCorrectionSet.In(job.labels.lang), {job.set});
      return false;
    }
  }
  if ((job.verb == "write" || job.verb == "verify") && job.file.empty()) {
    message = texts::NoSettingsFile.In(job.labels.lang);
    return false;
  }
  // RunJob can read without a file and keep the image in its result, but such a job does not pass
  // this check.
  if (job.verb == "read" && job.file.empty()) {
    message = texts::NoOutputFile.In(job.labels.lang);
    return false;
  }
  // The read takes seconds; a file it could not put in place is known first.
  if (job.verb == "read") return CheckOutputFile(job.file, job.labels.lang, message);
  return true;
}

std::string VerifyHead(const std::string& port, const std::string& file, const std::vector<Difference>& differences,
                       Lang lang) {
  return texts::Fill(texts::VerifyHeadLine.In(lang),
                     {port, file, std::to_string(differences.size()), NotOnScreenNote(differences, lang)});
}

JobResult RunJob(const Job& job, const ProgressFn& progress) {
  JobResult r;
  const Lang lang = job.labels.lang;
  const auto start = std::chrono::steady_clock::now();
  // A result word set earlier, such as "refused", is kept; otherwise the status chooses it. The
  // seconds count from the start of RunJob, so loading the file is included.
  auto finish = [&](int status, const std::string& message) {
    r.status = status;
    r.message = message;
    if (r.result.empty()) r.result = ResultWord(status);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
  };

  // The file first: a file that would not load is never written, and no port opened for it.
  SettingsImage image = job.image;
  // A job marked loaded brings its image along, and the file is not read again.
  if ((job.verb == "write" || job.verb == "verify") && !job.loaded) {
    const FileResult loaded = ReadSettingsFile(job.file, image, nullptr, StreamFileIo());
    if (!loaded.Ok()) return finish(2, job.port + ": " + job.file + ": " + LoadFailureText(job.file, loaded, job.labels.lang));
  }

  SetConnectTimeout(job.connectTimeoutMs);
  DeviceSession session(job.port, job.retries, progress, job.labels.lang);
  int status = session.Open();
  if (status != 0) return finish(status, session.Message());
  // The version goes into the table of a many-port run; it costs one request.
  uint8_t version[4];
  if (job.verb == "version" || job.askVersion) {
    status = session.ReadVersion(version);
    if (status != 0) return finish(status, session.Message());
    r.version = VersionText(version);
    // The four numbers are kept beside the text because the text can be ambiguous: 1, 1, 12, 0 and
    // 1, 11, 2, 0 both print as "1.112.0".
    std::copy(version, version + 4, r.versionNumbers);
  }

  if (job.verb == "version") {
    r.output = r.version + "\n";
  } else if (job.verb == "read") {
    // The image is read straight into the result, so the caller still has it when saving the file
    // fails.
    SettingsImage& read = r.image;
    status = session.ReadAll(read);
    if (status != 0) return finish(status, session.Message());
    if (job.file.empty()) return finish(0, "");  // report --from-port draws it, no file
    const FileResult saved = WriteSettingsFile(job.file, read, nullptr, StreamFileIo());
    if (!saved.Ok()) return finish(2, job.port + ": " + job.file + ": " + OneLineText(FileErrorText(saved)));
    // With -o - stdout holds the file's bytes alone.
    if (!IsStandardStream(job.file)) r.output = texts::Fill(texts::ReadInto.In(lang), {job.port, job.file}) + "\n";
  } else if (job.verb == "write" || job.verb == "verify") {
    if (job.verb == "write") {
      status = session.WriteAll(image);
      // Status 1 from a write is the device's refusal. Without this word finish would call it
      // "differs", the word for a failed comparison; the clock and correction branches do the
      // same.
      if (status == 1) r.result = "refused";
      if (status != 0) return finish(status, session.Message());
      r.output = texts::Fill(texts::WroteFrom.In(lang), {job.port, job.file}) + "\n";
      // With verify set, a write goes on into the same read and comparison as the verify verb, and
      // the lines below add to the output already there.
      if (!job.verify) return finish(0, "");
    }
    SettingsImage read;
    status = session.ReadAll(read);
    // After a write, a failed read back gives its own status, while the output still says that the
    // file was written.
    if (status != 0) return finish(status, session.Message());
    // Read as a site's plan reads: what the device holds, then what the file has it hold.
    const std::vector<Difference> differences = Compare(read, AsReadBack(image), job.labels);
    r.differences = differences;
    if (!differences.empty()) {
      r.output += VerifyHead(job.port, job.file, differences, lang) + "\n" + DifferenceText(differences);
      return finish(1, job.port + ": verify: " +
                           texts::Fill(texts::VerifyDiffers.In(job.labels.lang),
                                       {job.file, std::to_string(differences.size())}));
    }
    r.output += texts::Fill(texts::Verified.In(lang), {job.port, job.file}) + "\n";
  } else if (job.verb == "clock") {
    if (job.set.empty()) {
      SystemTime t;
      status = session.ReadClock(t);
      if (status != 0) return finish(status, session.Message());
      // The flag is set only once the clock is known, so a caller can tell a clock that was read
      // from the empty one.
      r.hasClock = true;
      r.clock = t;
      r.output = ClockText(t, true) + "\n";
    } else {
      SystemTime t;
      // "now" is worked out afresh here, so the device gets the time of the run and not that of
      // CheckJob.
      ParseClock(job.set, t);
      status = session.SetClock(t);
      if (status == 1) r.result = "refused";
      if (status != 0) return finish(status, session.Message());
      r.hasClock = true;
      // This is the time that was sent, without seconds; it is not read back from the device.
      r.clock = t;
      r.output = texts::Fill(texts::ClockSet.In(lang), {job.port, ClockText(t, false)}) + "\n";
    }
  } else if (job.verb == "correction") {
    uint8_t code = 0;
    if (job.set.empty()) {
      status = session.ReadCorrection(code);
      if (status != 0) return finish(status, session.Message());
      r.hasCorrection = true;
      r.correction = code;
      // For a code such as 0xC7 the second part is empty; it adds words only for no correction or
      // a code outside the table.
      r.output = CorrectionText(code, lang) + CorrectionWord(code, lang) + "\n";
    } else {
      ParseCorrection(job.set, code);
      status = session.SetCorrection(code);
      if (status == 1) r.result = "refused";
      if (status != 0) return finish(status, session.Message());
      r.hasCorrection = true;
      r.correction = code;
      r.output = texts::Fill(texts::CorrectionSet.In(lang), {job.port, CorrectionText(code, lang)}) + "\n";
    }
  }
  return finish(0, "");
}

}  // namespace dimctl
