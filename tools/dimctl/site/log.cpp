/*
 * Turns journal lines into aligned, readable text and checks the date the user gives to start
 * from. JournalLineInWords parses one line, drops it if it is malformed or outside the view, and
 * then joins padded columns with the optional details from Changed and the backup. Times are
 * handled as fixed-width text throughout, which is why their shape is checked before any character
 * is indexed or compared.
 */
#include "tools/dimctl/site/log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tools/dimctl/files/report.h"
#include "tools/dimctl/platform/text_columns.h"
#include "tools/dimctl/site/site_name.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl {
namespace {

using texts::Fill;

// Running past the end of the text gives false, so callers need no length check of their own for
// these positions.
bool Digits(const std::string& text, size_t at, size_t n) {
  for (size_t i = at; i < at + n; ++i)
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// std::stoi throws on text without a number, so Digits must have passed for the same range.
int Number(const std::string& text, size_t at, size_t n) { return std::stoi(text.substr(at, n)); }

// "2026-12-26T09:15" at least, as the journal writes its times.
bool IsoMinute(const std::string& t) {
  return Digits(t, 0, 4) && t.size() >= 16 && t[4] == '-' && Digits(t, 5, 2) && t[7] == '-' && Digits(t, 8, 2) &&
         t[10] == 'T' && Digits(t, 11, 2) && t[13] == ':' && Digits(t, 14, 2);
}

// "2026-12-26 09:15:00" (or to the minute), without the offset.
std::string ShownTime(const std::string& t) {
  // Needs a time that passed IsoMinute, as position 10 is overwritten below.
  // "2026-12-26T09:15:00+09:00" is cut to 19 characters, and one without seconds to 16.
  std::string shown = t.substr(0, t.size() >= 19 && t[16] == ':' && Digits(t, 17, 2) ? 19 : 16);
  shown[10] = ' ';
  return shown;
}

// Text from a line that may have been edited by hand, on one line.
std::string OneLine(const std::string& text) {
  std::string shown = ShownText(text);
  for (char& c : shown)
    if (c == '\n' || c == '\t') c = ' ';
  return shown;
}

// The plus sign is written out, so a drift of 5 reads "+5" and one of 0 reads "+0".
std::string Signed(long n) {
  char text[24];
  std::snprintf(text, sizeof text, "%+ld", n);
  return text;
}

size_t VerbWidth(Lang lang) {
  size_t width = 0;
  for (const auto& v : texts::JournalVerbs) width = std::max(width, TextColumns(v.words.In(lang)));
  return width;
}

// A result that is neither a done word nor the begun word is taken as the reason of a failure and
// shown as such.
std::string ResultWords(const std::string& result, bool interrupted, Lang lang) {
  for (const char* done : texts::DoneResults)
    if (result == done) return texts::LogDone.In(lang);
  if (result == texts::BegunResult) return (interrupted ? texts::LogInterrupted : texts::LogBegun).In(lang);
  return Fill(texts::LogFailed.In(lang), {OneLine(result)});
}

// What the line changed, where the journal says: the fields of a write, the
// drift of a clock and the minute it was set to.
std::string Changed(const nlohmann::json& j, Lang lang) {
  // Fields come first: a line that has an integer here never shows its drift.
  if (j.contains("fields") && j["fields"].is_number_integer())
    return Fill(texts::LogFields.In(lang), {std::to_string(j["fields"].get<long>())});
  if (!j.contains("drift_seconds") || !j["drift_seconds"].is_number_integer()) return "";
  const std::string drift = Signed(j["drift_seconds"].get<long>());
  if (j.contains("set_to") && j["set_to"].is_string() && IsoMinute(j["set_to"].get<std::string>()))
    return Fill(texts::LogDriftSet.In(lang), {drift, ShownTime(j["set_to"].get<std::string>())});
  return Fill(texts::LogDrift.In(lang), {drift});
}

}  // namespace

bool ParseSince(const std::string& t) {
  const bool day = t.size() == 10, minute = t.size() == 16;
  // The length is settled first, which makes the fixed positions below valid to index.
  if (!day && !minute) return false;
  if (!(Digits(t, 0, 4) && t[4] == '-' && Digits(t, 5, 2) && t[7] == '-' && Digits(t, 8, 2))) return false;
  if (minute && !IsoMinute(t)) return false;
  const int year = Number(t, 0, 4), month = Number(t, 5, 2), d = Number(t, 8, 2);
  if (month < 1 || month > 12) return false;
  // Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d < 1 || d > days[month - 1]) return false;
  return !minute || (Number(t, 11, 2) < 24 && Number(t, 14, 2) < 60);
}

LogLine JournalLineInWords(const std::string& line, const LogView& view, std::string& text, bool interrupted) {
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  // With exceptions turned off, parse returns a discarded value for bad JSON instead of throwing.
  // Text is left untouched unless the line is Shown.
  if (j.is_discarded() || !j.is_object()) return LogLine::Skipped;
  for (const char* key : {"time", "name", "port", "verb", "result"})
    if (!j.contains(key) || !j[key].is_string()) return LogLine::Skipped;
  const std::string time = j["time"], name = j["name"], port = j["port"], verb = j["verb"], result = j["result"];
  if (!IsoMinute(time)) return LogLine::Skipped;
  // Compared by NameKey on both sides, so view.names must hold keys and not names as typed.
  if (!view.names.empty() && std::find(view.names.begin(), view.names.end(), NameKey(name)) == view.names.end())
    return LogLine::Passed;
  // Only as many characters as since has are compared. With "2026-12-26", a line of
  // "2026-12-26T00:00" compares equal and is shown, while "2026-12-25T23:59" is passed over.
  // Offsets play no part.
  if (!view.since.empty() && time.compare(0, view.since.size(), view.since) < 0) return LogLine::Passed;

  const Lang lang = view.lang;
  // A verb missing from the table is shown as the journal has it.
  std::string what = OneLine(verb);
  for (const auto& v : texts::JournalVerbs)
    if (verb == v.journal) what = v.words.In(lang);
  text = ShownTime(time) + "  " + PadColumns(OneLine(name), view.nameWidth) + "  " +
         PadColumns(OneLine(port), view.portWidth) + "  " + PadColumns(what, VerbWidth(lang)) + "  " +
         ResultWords(result, interrupted, lang);
  if (const std::string changed = Changed(j, lang); !changed.empty()) text += "  " + changed;
  if (j.contains("backup") && j["backup"].is_string()) {
    const std::string backup = OneLine(j["backup"].get<std::string>());
    // For the backup verb the file is itself the outcome, so it stands without the extra wording.
    text += "  " + (verb == "backup" ? backup : Fill(texts::LogBackup.In(lang), {backup}));
  }
  return LogLine::Shown;
}

}  // namespace dimctl
