/*
 * Turns a settings image into readable JSON text and back, and names the place in that text where
 * a domain fault or a broken rule lies. Writing builds an ordered JSON value, falling back to a
 * plain byte list for a part the readable shape would lose, and then lays it out in rows. Reading
 * parses under a guard, then fills an image that starts out unset and hands it over only when the
 * whole text has passed. Reading checks shape, while the range of times and dates is left to the
 * domain check. The writer and Reader mirror each other, so a change to one side's keys or
 * defaults needs the same change in the other and in the path functions.
 */
#include "tools/dimctl/files/json_form.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/dimctl/files/texts.h"

namespace dimctl {

namespace {

using Json = nlohmann::ordered_json;

// With the spare bytes from SpareOffset to the end of the block, this is the only offset that
// deviceBytes may name, in writing and in reading.
constexpr int ReservedOffset = offsetof(ExternalInputBlock, reserved);
constexpr int SpareOffset = offsetof(ExternalInputBlock, spare);

std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }
// An empty path stands for the whole text, so a top key is named "format" and not ".format".
std::string Member(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }

// ---- writing

// A byte that "hh:mm" or "MM-DD" can carry: two decimal digits, or "--"
// for an unset half.
bool Readable(uint8_t b) { return b == UnsetByte || ((b >> 4) <= 9 && (b & 0x0F) <= 9); }

std::string Half(uint8_t b) {
  if (b == UnsetByte) return "--";
  char text[4];
  std::snprintf(text, sizeof text, "%02d", BcdToNumber(b));
  return text;
}

// Each half stands by itself: 0x18 and 0x30 give "18:30", and 0x18 with an unset second byte gives
// "18:--".
std::string Pair(uint8_t a, uint8_t b, char separator) { return Half(a) + separator + Half(b); }

// A part the readable form cannot carry, byte for byte: one that is off but
// keeps other bytes behind its unset first byte.
Json Raw(const uint8_t* bytes, size_t count) {
  Json list = Json::array();
  for (size_t i = 0; i < count; ++i) list.push_back(bytes[i]);
  return Json{{"bytes", list}};
}

// Takes the struct's memory as it lies, which is also how Reader::Raw puts it back.
template <typename Part>
Json Raw(const Part& part) {
  return Raw(reinterpret_cast<const uint8_t*>(&part), sizeof part);
}

template <typename Part>
bool AllUnset(const Part& part) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&part);
  for (size_t i = 0; i < sizeof part; ++i)
    if (bytes[i] != UnsetByte) return false;
  return true;
}

// Step asks this before calling Level, which turns a byte it does not know into null; without the
// check such a byte would be lost instead of written raw.
bool LevelOrUnset(uint8_t level) { return level <= DimLinked || level == UnsetByte; }

// The byte DimLinked has two readings, so the caller gives the word: "linked" in a step, "none"
// for a contact level.
Json Level(uint8_t level, const char* special102) {
  if (level <= 100) return level;
  if (level == DimOff) return "off";
  if (level == DimLinked) return special102;
  return nullptr;  // unset; other bytes never pass the domain check
}

// A band or a period: start and end, each a pair of BCD bytes.
template <typename Part>
Json Range(const Part& part, char separator) {
  // The bytes are read by position below, first the start pair and then the end pair, so the part
  // must be these four bytes and nothing else.
  static_assert(sizeof part == 4);
  if (AllUnset(part)) return nullptr;
  const auto* b = reinterpret_cast<const uint8_t*>(&part);
  // The bytes 08 00 17 30 give start "08:00" and end "17:30". A digit above 9, as in 0x1A, or an
  // unset first byte with others set sends the whole part to the raw form.
  const bool readable = b[0] != UnsetByte && Readable(b[0]) && Readable(b[1]) && Readable(b[2]) && Readable(b[3]);
  if (!readable) return Raw(part);
  return Json{{"start", Pair(b[0], b[1], separator)}, {"end", Pair(b[2], b[3], separator)}};
}

Json Band(const TimeBand& b) { return Range(b, ':'); }

Json Step(const ScheduleStep& s) {
  Json step;
  // The hour alone decides whether a step is off. An off step has room for its marker only, so any
  // other byte left in it calls for the raw form.
  if (s.hour == UnsetByte) {
    if (s.minute != UnsetByte || s.ringLevel != UnsetByte || s.globeLevel != UnsetByte || s.colourSlot != UnsetByte)
      return Raw(s);
    // A null step reads back as all unset, so this is exact. An off step with a marker gets a null
    // time and the marker instead.
    if (s.marker == UnsetByte) return nullptr;
    step["time"] = nullptr;
  } else {
    if (!Readable(s.hour) || !Readable(s.minute) || !LevelOrUnset(s.ringLevel) || !LevelOrUnset(s.globeLevel) ||
        (s.colourSlot > ColourSlot2 && s.colourSlot != UnsetByte))
      return Raw(s);
    step["time"] = Pair(s.hour, s.minute, ':');
    step["ring"] = Level(s.ringLevel, "linked");
    step["globe"] = Level(s.globeLevel, "linked");
    // Slots count from 0 in the image and from 1 in the JSON: slot 0 is written as 1.
    step["colour"] = s.colourSlot == UnsetByte ? Json(nullptr) : Json(s.colourSlot + 1);
    // The usual marker is left out because Reader::Step puts StepMarker back whenever a time is
    // given. Another marker is written below.
    if (s.marker == StepMarker) return step;
  }
  step["marker"] = s.marker;
  return step;
}

Json Period(const SchedulePeriod& p) { return Range(p, '-'); }

Json Schedule(const ScheduleBlock& b) {
  // Tells a wholly unset schedule from one that has a period or any step byte; the latter keeps
  // its object even if all but one member is null.
  if (AllUnset(b)) return nullptr;
  Json steps = Json::array();
  for (const ScheduleStep& s : b.steps) steps.push_back(Step(s));
  // Steps after the last one in use are left out; they read as off.
  while (!steps.empty() && steps.back().is_null()) steps.erase(steps.size() - 1);
  Json schedule;
  schedule["period"] = Period(b.period);
  schedule["steps"] = steps;
  return schedule;
}

Json Inputs(const ExternalInputBlock& in) {
  Json inputs;
  inputs["contactBands"] = Json::array({Band(in.contactBands[0]), Band(in.contactBands[1])});
  inputs["contactOnLevel"] = Level(in.contactOnLevel, "none");
  inputs["contactOffLevel"] = Level(in.contactOffLevel, "none");
  inputs["dimmingBands"] = Json::array({Band(in.dimmingBands[0]), Band(in.dimmingBands[1])});
  inputs["changeThreshold"] = in.changeThreshold == UnsetByte ? Json(nullptr) : Json(in.changeThreshold);
  Json device = Json::object();
  const uint8_t* bytes = Bytes(in);
  for (int offset = ReservedOffset; offset < static_cast<int>(BlockSize); ++offset) {
    // The bytes between the reserved one and the spare ones do not count as device bytes, and the
    // reader refuses their offsets too.
    if (offset > ReservedOffset && offset < SpareOffset) continue;
    // Unset bytes are left out without loss, since reading starts from an unset image. The key is
    // the offset in the block, as decimal text.
    if (bytes[offset] != UnsetByte) device[std::to_string(offset)] = bytes[offset];
  }
  if (!device.empty()) inputs["deviceBytes"] = device;
  return inputs;
}

// A part byte for byte: a list of numbers.
bool ByteList(const Json& v) {
  // An empty list does not count as a byte list; neither does one with a null or a string in it.
  if (!v.is_array() || v.empty()) return false;
  for (const Json& member : v)
    if (!member.is_number()) return false;
  return true;
}

// Pretty, but a container of nothing but scalars (or a part's byte list)
// stays on one line, so a step, a band or a period reads as one row.
bool Flat(const Json& v) {
  // A byte list is let through only inside an object, so {"bytes": [8, 0, 23, 48]} takes one row,
  // while an array that holds arrays or objects is broken up.
  for (const Json& member : v)
    if (member.is_structured() && !(v.is_object() && ByteList(member))) return false;
  return true;
}

void Write(const Json& v, int indent, std::string& out) {
  if (!v.is_structured()) {
    out += v.dump();
    return;
  }
  const bool object = v.is_object();
  if (v.empty()) {
    out += object ? "{}" : "[]";
    return;
  }
  const bool flat = Flat(v);
  const std::string pad(static_cast<size_t>(indent + 2), ' ');
  out += object ? "{" : "[";
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    // The separator goes before each member but the first, so no comma is left after the last one.
    out += first ? "" : ",";
    out += flat ? (first ? "" : " ") : "\n" + pad;
    first = false;
    // Dumping the key as a JSON string gives it its quotes and escapes.
    if (object) out += Json(it.key()).dump() + ": ";
    Write(it.value(), indent + 2, out);
  }
  if (!flat) out += "\n" + std::string(static_cast<size_t>(indent), ' ');
  out += object ? "}" : "]";
}

// ---- reading

// Each reader returns false after filling error, in lang.
struct Reader {
  // The caller's own error, filled in place. Where a read fails, the calls above it return at once
  // and leave that message standing.
  JsonError& error;
  Lang lang;

  bool Fail(const std::string& path, const texts::Text& message) { return Fail(path, std::string(message.In(lang))); }
  bool Fail(const std::string& path, const std::string& message) {
    // The false lets a check both report and leave with a single return statement.
    error = {path, message};
    return false;
  }
  // "expected a byte 0-255"; {1} of the form filled with arg.
  bool Expected(const std::string& path, const texts::Text& form, const std::string& arg = "") {
    return Fail(path, texts::Fill(texts::Expected.In(lang), {texts::Fill(form.In(lang), {arg})}));
  }

  // Refuses a value that is not an object as well as a key outside the list, so callers may look
  // up keys right after it. Missing keys are not noticed here; that is for Need.
  bool Keys(const Json& v, const std::string& path, std::initializer_list<const char*> allowed) {
    if (!v.is_object()) return Expected(path, texts::AnObject);
    for (auto it = v.begin(); it != v.end(); ++it) {
      bool known = false;
      for (const char* key : allowed) known = known || it.key() == key;
      if (!known) return Fail(Member(path, it.key().c_str()), texts::UnknownKey);
    }
    return true;
  }

  // The pointer leads into v and lasts only as long as v does. Null means the error is already
  // filled.
  const Json* Need(const Json& v, const std::string& path, const char* key) {
    auto it = v.find(key);
    if (it == v.end()) {
      Fail(Member(path, key), texts::MissingKey);
      return nullptr;
    }
    return &*it;
  }

  bool Byte(const Json& v, const std::string& path, int low, int high, uint8_t& out, const texts::Text& what,
            const std::string& arg = "") {
    // A number with a fraction part, even 50.0, is not an integer to the library and is refused.
    // The range is checked on the wide type, before the value is narrowed to a byte.
    if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high)
      return Expected(path, what, arg);
    out = static_cast<uint8_t>(v.get<int>());
    return true;
  }

  // "hh:mm" or "MM-DD": two numbers of two digits, in BCD, or "--" for an
  // unset half. Their range is the domain check's, so "24:00" is named there
  // with its field.
  bool Pair(const Json& v, const std::string& path, char separator, uint8_t& a, uint8_t& b) {
    const texts::Text& form = separator == ':' ? texts::ATime : texts::ADate;
    if (!v.is_string()) return Expected(path, form);
    const std::string& s = v.get_ref<const std::string&>();
    // Reads the two characters at i and i + 1: "18" becomes the number 18 and then the BCD byte
    // 0x18.
    auto half = [&](size_t i, uint8_t& out) {
      if (s[i] == '-' && s[i + 1] == '-') {
        out = UnsetByte;
        return true;
      }
      if (s[i] < '0' || s[i] > '9' || s[i + 1] < '0' || s[i + 1] > '9') return false;
      out = NumberToBcd((s[i] - '0') * 10 + (s[i + 1] - '0'));
      return true;
    };
    // The length is tested first, which keeps the index reads of both halves inside the five
    // characters.
    if (s.size() != 5 || s[2] != separator || !half(0, a) || !half(3, b)) return Expected(path, form);
    return true;
  }

  // Looks for the key only; Raw then refuses an object that has others beside it.
  bool IsRaw(const Json& v) { return v.is_object() && v.contains("bytes"); }

  // {"bytes": [...]}: a part byte for byte, count bytes.
  bool Raw(const Json& v, const std::string& path, uint8_t* out, size_t count) {
    if (!Keys(v, path, {"bytes"})) return false;
    const Json& list = v["bytes"];
    const std::string at = Member(path, "bytes");
    if (!list.is_array() || list.size() != count) return Expected(at, texts::ByteArray, std::to_string(count));
    // Room for the largest part, which the static_assert in the template below holds to 8 bytes.
    uint8_t bytes[8];
    for (size_t i = 0; i < count; ++i)
      if (!Byte(list[i], Index(at, i), 0, 255, bytes[i], texts::AByte)) return false;
    // Copied only after the whole list has passed, so a bad number leaves the part as it was.
    for (size_t i = 0; i < count; ++i) out[i] = bytes[i];
    return true;
  }

  template <typename Part>
  bool Raw(const Json& v, const std::string& path, Part& part) {
    static_assert(sizeof part <= 8);
    return Raw(v, path, reinterpret_cast<uint8_t*>(&part), sizeof part);
  }

  bool Level(const Json& v, const std::string& path, const char* special102, uint8_t& out) {
    if (v.is_null()) {
      out = UnsetByte;
      return true;
    }
    if (v.is_string()) {
      // Only the word that fits the place is taken: "none" is good for a contact level, while
      // "linked" there is refused, and the message names the right word.
      if (v == "off") out = DimOff;
      else if (v == special102) out = DimLinked;
      else return Expected(path, texts::ALevel, special102);
      return true;
    }
    // Numbers stop at 100. The special levels have to be given as words, so 101 is refused here
    // although the image has bytes above 100.
    return Byte(v, path, 0, 100, out, texts::ALevel, special102);
  }

  bool Range(const Json& v, const std::string& path, char separator, uint8_t (&bytes)[4]) {
    if (!Keys(v, path, {"start", "end"})) return false;
    const Json* start = Need(v, path, "start");
    const Json* end = Need(v, path, "end");
    return start && end && Pair(*start, Member(path, "start"), separator, bytes[0], bytes[1]) &&
           Pair(*end, Member(path, "end"), separator, bytes[2], bytes[3]);
  }

  bool Bands(const Json& v, const std::string& path, TimeBand (&bands)[2]) {
    // Both places must be there even when a band is not in use; null holds the place of an unset
    // one.
    if (!v.is_array() || v.size() != 2) return Expected(path, texts::TwoBands);
    for (size_t k = 0; k < 2; ++k) {
      if (v[k].is_null()) continue;  // already unset
      if (IsRaw(v[k])) {
        if (!Raw(v[k], Index(path, k), bands[k])) return false;
        continue;
      }
      uint8_t bytes[4];
      if (!Range(v[k], Index(path, k), ':', bytes)) return false;
      bands[k] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    }
    return true;
  }

  bool Inputs(const Json& v, const std::string& path, ExternalInputBlock& in) {
    if (!Keys(v, path,
              {"contactBands", "contactOnLevel", "contactOffLevel", "dimmingBands", "changeThreshold", "deviceBytes"}))
      return false;
    // All keys but deviceBytes are required. This has to come before the lookups below, because
    // operator[] on a const value needs the key to exist.
    for (const char* key : {"contactBands", "contactOnLevel", "contactOffLevel", "dimmingBands", "changeThreshold"})
      if (!Need(v, path, key)) return false;
    if (!Bands(v["contactBands"], Member(path, "contactBands"), in.contactBands)) return false;
    if (!Level(v["contactOnLevel"], Member(path, "contactOnLevel"), "none", in.contactOnLevel)) return false;
    if (!Level(v["contactOffLevel"], Member(path, "contactOffLevel"), "none", in.contactOffLevel)) return false;
    if (!Bands(v["dimmingBands"], Member(path, "dimmingBands"), in.dimmingBands)) return false;
    const Json& threshold = v["changeThreshold"];
    // Null leaves the threshold unset, as the image already has it.
    if (!threshold.is_null() &&
        !Byte(threshold, Member(path, "changeThreshold"), 0, DimLinked, in.changeThreshold, texts::AThreshold))
      return false;
    auto device = v.find("deviceBytes");
    if (device == v.end()) return true;
    const std::string devicePath = Member(path, "deviceBytes");
    if (!device->is_object()) return Expected(devicePath, texts::OffsetsAndBytes);
    uint8_t* bytes = Bytes(in);
    for (auto it = device->begin(); it != device->end(); ++it) {
      const std::string& key = it.key();
      const std::string at = Member(devicePath, key.c_str());
      // Stays -1 for a key that is not a plain offset, and the range check below then turns it
      // away.
      int offset = -1;
      // At most two digits, so std::stoi can neither throw nor overflow; "", "-1" and "100" all
      // keep the -1.
      if (!key.empty() && key.size() <= 2 && key.find_first_not_of("0123456789") == std::string::npos)
        offset = std::stoi(key);
      // Also guards the write below: bytes is indexed with offset only once it is known to lie in
      // the block and to be a device byte.
      if (offset != ReservedOffset && (offset < SpareOffset || offset >= static_cast<int>(BlockSize)))
        return Fail(at, texts::NoDeviceOffset);
      if (!Byte(it.value(), at, 0, 255, bytes[offset], texts::AByte)) return false;
    }
    return true;
  }

  bool Step(const Json& v, const std::string& path, ScheduleStep& s) {
    if (v.is_null()) return true;  // already unset
    if (IsRaw(v)) return Raw(v, path, s);
    if (!Keys(v, path, {"time", "ring", "globe", "colour", "marker"})) return false;
    const Json* time = Need(v, path, "time");
    if (!time) return false;
    if (time->is_null()) {
      // A step that is off keeps nothing but the device's marker.
      for (const char* key : {"ring", "globe", "colour"})
        if (v.contains(key)) return Fail(Member(path, key), texts::StepWithoutTime);
    } else {
      if (!Pair(*time, Member(path, "time"), ':', s.hour, s.minute)) return false;
      // With a time given, the other three must be present too, though each may be null for an
      // unset byte.
      for (const char* key : {"ring", "globe", "colour"})
        if (!Need(v, path, key)) return false;
      if (!Level(v["ring"], Member(path, "ring"), "linked", s.ringLevel)) return false;
      if (!Level(v["globe"], Member(path, "globe"), "linked", s.globeLevel)) return false;
      uint8_t colour = 0;
      if (v["colour"].is_null()) {
        s.colourSlot = UnsetByte;
      } else {
        if (!Byte(v["colour"], Member(path, "colour"), 1, 2, colour, texts::AColourSlot)) return false;
        // Back from the JSON's count to the image's: 1 is slot 0 and 2 is slot 1.
        s.colourSlot = static_cast<uint8_t>(colour - 1);
      }
      // The default for a step with a time, set before the optional marker below so that a marker
      // in the text wins. An off step gets no default and keeps its marker byte unset.
      s.marker = StepMarker;
    }
    auto marker = v.find("marker");
    return marker == v.end() || Byte(*marker, Member(path, "marker"), 0, 255, s.marker, texts::AByte);
  }

  bool Schedule(const Json& v, const std::string& path, ScheduleBlock& b) {
    if (v.is_null()) return true;  // already unset
    if (!Keys(v, path, {"period", "steps"})) return false;
    const Json* period = Need(v, path, "period");
    const Json* steps = Need(v, path, "steps");
    if (!period || !steps) return false;
    if (IsRaw(*period)) {
      if (!Raw(*period, Member(path, "period"), b.period)) return false;
    } else if (!period->is_null()) {
      // Read into a plain array first, since Range serves both bands and periods; the fields are
      // then filled in the order start month, start day, end month, end day.
      uint8_t bytes[4];
      if (!Range(*period, Member(path, "period"), '-', bytes)) return false;
      b.period = {bytes[0], bytes[1], bytes[2], bytes[3]};
    }
    const std::string stepsPath = Member(path, "steps");
    // Fewer steps than the schedule has room for are fine, as the writer drops unset ones from the
    // end; the rest stay unset.
    if (!steps->is_array() || steps->size() > StepsPerSchedule)
      return Expected(stepsPath, texts::TenSteps);
    for (size_t i = 0; i < steps->size(); ++i)
      if (!Step((*steps)[i], Index(stepsPath, i), b.steps[i])) return false;
    return true;
  }

  bool Image(const Json& v, SettingsImage& image) {
    if (!Keys(v, "", {"format", "externalInputs", "schedules"})) return false;
    const Json* format = Need(v, "", "format");
    if (!format) return false;
    // Checked before the contents, so JSON of another format is told as such and not by some key
    // further in.
    if (*format != JsonFormatName)
      return Fail("format", texts::Fill(texts::Expected.In(lang), {std::string("\"") + JsonFormatName + "\""}));
    const Json* inputs = Need(v, "", "externalInputs");
    const Json* schedules = Need(v, "", "schedules");
    if (!inputs || !schedules) return false;
    if (!Inputs(*inputs, "externalInputs", image.inputs)) return false;
    // The count is fixed because a schedule's place in the array is its number; an unset one is
    // null and not left out.
    if (!schedules->is_array() || schedules->size() != ScheduleCount)
      return Expected("schedules", texts::FiveSchedules);
    for (size_t n = 0; n < ScheduleCount; ++n)
      if (!Schedule((*schedules)[n], Index("schedules", n), image.schedules[static_cast<int>(n)])) return false;
    return true;
  }
};

// ---- parsing

// The form nests five deep (a step's values); far below the few thousand
// levels at which the library's copy of a value (made as the object around
// it grows, a call a level) overflows a Windows stack.
constexpr int MaxDepth = 64;
// The widest object of the form is deviceBytes with 45 keys; the library
// finds a key of an ordered object by a linear search, so a wide object
// would take time in the square of its keys.
constexpr size_t MaxKeys = 64;

// Watches the parse for a key given twice in an object (the library would
// keep the last value without a word), an object wider than MaxKeys and a
// value nested deeper than MaxDepth. From the first of them on, the
// callback's false drops every value, so a refused part is never built.
class ParseGuard {
 public:
  // Keeps a reference to error, which therefore has to outlive the guard.
  ParseGuard(JsonError& error, Lang lang) : error_(error), lang_(lang) {}

  bool Failed() const { return failed_; }

  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    // Keeps the first fault: later events neither touch the frames nor write over the error.
    if (failed_) return false;
    const size_t level = static_cast<size_t>(depth);
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        // Counts the new container in its parent before any failure, so that PathAt names this
        // element and not the one before it.
        NextMember();
        // The outermost container opens at depth 0, so 64 levels can be open at once and the 65th
        // is refused.
        if (depth >= MaxDepth)
          return Fail(PathAt(level), texts::Fill(texts::NestedTooDeep.In(lang_), {std::to_string(MaxDepth)}));
        // One frame for each open container, pushed here and popped at its end event, so frames_
        // is the way from the root to the current place.
        frames_.push_back(Frame{event == Event::object_start, 0, {}, {}});
        return true;
      case Event::key: {
        Frame& object = frames_.back();
        const std::string& key = parsed.get_ref<const std::string&>();
        // Tested before the key is added, so 64 different keys pass and the next one fails. The
        // path is the object's own, one level up from the key.
        if (object.keys.size() >= MaxKeys)
          return Fail(PathAt(level - 1), texts::Fill(texts::TooManyKeys.In(lang_), {std::to_string(MaxKeys)}));
        if (!object.keys.insert(key).second)
          return Fail(Member(PathAt(level - 1), key.c_str()), texts::KeyTwice.In(lang_));
        // Set only after the checks, so until then PathAt still knows this object by its previous
        // key.
        object.key = key;
        return true;
      }
      case Event::value: NextMember(); return true;
      case Event::object_end:
      case Event::array_end: frames_.pop_back(); return true;
    }
    return true;
  }

 private:
  // What is needed of one open container to name a place inside it and to notice a repeated key.
  struct Frame {
    bool object;
    size_t elements = 0;  // of an array, so far
    std::string key;      // of an object, the one being read
    std::set<std::string> keys;
  };

  // A member begins in the innermost container: an array counts it.
  void NextMember() {
    // Object members need no count, as the key event has already named them.
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().elements;
  }

  // The path of the member being read in the container at levels - 1 (the
  // whole text for 0), as the reader names it.
  std::string PathAt(size_t levels) const {
    std::string path;
    for (size_t i = 0; i < levels && i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      // The count includes the element being read, so its index is one less: while the third
      // schedule is read, elements is 3 and the path is "schedules[2]".
      path = f.object ? Member(path, f.key.c_str()) : Index(path, f.elements - 1);
    }
    return path;
  }

  bool Fail(const std::string& path, const std::string& message) {
    error_ = {path, message};
    failed_ = true;
    return false;
  }

  JsonError& error_;
  Lang lang_;
  std::vector<Frame> frames_;
  bool failed_ = false;
};

// Bands are numbered through both pairs, dimming first: 1 is dimmingBands[1] and 3 is
// contactBands[1].
std::string BandPath(int band) {
  return band < 2 ? Index("externalInputs.dimmingBands", static_cast<size_t>(band))
                  : Index("externalInputs.contactBands", static_cast<size_t>(band - 2));
}

// Records count schedules from 1, the JSON array from 0: record 2, step 4 is
// "schedules[1].steps[4]". Steps already count from 0.
std::string StepPath(int record, int step) {
  return Index(Index("schedules", static_cast<size_t>(record - 1)) + ".steps", static_cast<size_t>(step));
}

std::string PeriodPath(int record) { return Index("schedules", static_cast<size_t>(record - 1)) + ".period"; }

uint16_t Start(const TimeBand& b) { return BcdPairKey(b.startHour, b.startMinute); }
uint16_t End(const TimeBand& b) { return BcdPairKey(b.endHour, b.endMinute); }
// A start with just one half unset still counts as set, so that BandRulePath can name it as a bad
// entry.
bool Set(const TimeBand& b) { return !(b.startHour == UnsetByte && b.startMinute == UnsetByte); }
bool Chosen(const TimeBand& b) {
  return IsHour(b.startHour) && IsMinute(b.startMinute) && IsHour(b.endHour) && IsMinute(b.endMinute);
}
// The marker is not asked about, as it is the device's byte and not something chosen.
bool Chosen(const ScheduleStep& s) {
  return IsHour(s.hour) && IsMinute(s.minute) && IsLevel(s.ringLevel) && IsLevel(s.globeLevel) &&
         s.colourSlot <= ColourSlot2;
}

// The first band of a pair that breaks its entry or order rule, as the rules
// go through them; band 1 for an overlap.
std::string BandRulePath(const TimeBand (&bands)[2], int first, bool overlap) {
  // With first 2 for the contact pair this gives band 3, which is contactBands[1].
  if (overlap) return BandPath(first + 1);
  // An unset band is passed over. Entry is tested before order, so Start and End are compared only
  // when all four bytes are proper hours and minutes.
  for (int k = 0; k < 2; ++k)
    if (Set(bands[k]) && (!Chosen(bands[k]) || Start(bands[k]) > End(bands[k]))) return BandPath(first + k);
  // Reached when neither band shows a fault; the first of the pair is named so that the caller
  // still gets a path.
  return BandPath(first);
}

}  // namespace

std::string ToJson(const SettingsImage& image) {
  Json root;
  root["format"] = JsonFormatName;
  root["externalInputs"] = Inputs(image.inputs);
  Json schedules = Json::array();
  // All schedules are written, unset ones as null, because the reader goes by their place and
  // wants the full count.
  for (const ScheduleBlock& b : image.schedules.blocks) schedules.push_back(Schedule(b));
  root["schedules"] = schedules;
  std::string out;
  Write(root, 0, out);
  return out + "\n";
}

// True means that the text has the right shape, not that its times, dates or rules hold. On false,
// error is filled and image is left untouched.
bool FromJson(const std::string& text, SettingsImage& image, JsonError& error, Lang lang) {
  Json root;
  ParseGuard guard(error, lang);
  try {
    // The parser takes its callback by value. The lambda holds a reference, so the state that
    // Failed reports is that of this guard and not of a copy.
    root = Json::parse(text, [&guard](int depth, Json::parse_event_t event, Json& parsed) {
      return guard(depth, event, parsed);
    });
  } catch (const Json::exception& e) {
    if (guard.Failed()) return false;  // met before the text broke off
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ...";
    // a number too large for a double is an out_of_range error of the parser.
    std::string what = e.what();
    // Cuts the library's tag in brackets off the front and keeps the rest; a message without "] "
    // is used whole.
    const size_t cut = what.find("] ");
    error = {"", texts::Fill(texts::NotJson.In(lang), {cut == std::string::npos ? what : what.substr(cut + 2)})};
    return false;
  }
  // A refused part makes the parser drop values, not throw, so the guard has to be asked here too
  // before root is used.
  if (guard.Failed()) return false;
  SettingsImage parsed;
  // The reader skips nulls and left-out steps, counting on their bytes being unset already.
  SetUnset(parsed);
  Reader reader{error, lang};
  if (!reader.Image(root, parsed)) return false;
  image = parsed;
  return true;
}

std::string FaultPath(const DomainFault& f) {
  // Hour and minute, or month and day, lead to one path, since the JSON holds each pair as a
  // single string.
  if (f.record == ExternalInputRecord) {
    switch (f.field) {
      case Field::ContactOnLevel: return "externalInputs.contactOnLevel";
      case Field::ContactOffLevel: return "externalInputs.contactOffLevel";
      case Field::ChangeThreshold: return "externalInputs.changeThreshold";
      case Field::BandStartHour:
      case Field::BandStartMinute: return BandPath(f.index) + ".start";
      case Field::BandEndHour:
      case Field::BandEndMinute: return BandPath(f.index) + ".end";
      // A fault in no single field of the band is placed on the band as a whole.
      default: return BandPath(f.index);
    }
  }
  switch (f.field) {
    case Field::StartMonth:
    case Field::StartDay: return PeriodPath(f.record) + ".start";
    case Field::EndMonth:
    case Field::EndDay: return PeriodPath(f.record) + ".end";
    case Field::StepHour:
    case Field::StepMinute: return StepPath(f.record, f.index) + ".time";
    case Field::RingLevel: return StepPath(f.record, f.index) + ".ring";
    case Field::GlobeLevel: return StepPath(f.record, f.index) + ".globe";
    case Field::ColourSlot: return StepPath(f.record, f.index) + ".colour";
    // Fields without a case of their own, and faults of the step itself, are placed on the whole
    // step.
    default: return StepPath(f.record, f.index);
  }
}

std::string RulePath(const SettingsImage& image, const SetRuleFailure& failure) {
  const ExternalInputBlock& in = image.inputs;
  // The rules on external inputs are settled in this first switch. The others go on to the second,
  // which needs the record to be a schedule number.
  switch (failure.id) {
    case RuleId::None: return "";
    case RuleId::ContactEntry:
    case RuleId::ContactOrder: return BandRulePath(in.contactBands, 2, false);
    case RuleId::ContactOverlap: return BandRulePath(in.contactBands, 2, true);
    case RuleId::ContactLevel:
      // If the on level is a proper level and not DimNoSetting, it cannot be the cause, so the off
      // level is named. When both are bad, the on level is named.
      return IsLevel(in.contactOnLevel) && in.contactOnLevel != DimNoSetting ? "externalInputs.contactOffLevel"
                                                                               : "externalInputs.contactOnLevel";
    case RuleId::DimmingEntry:
    case RuleId::DimmingOrder: return BandRulePath(in.dimmingBands, 0, false);
    case RuleId::DimmingOverlap: return BandRulePath(in.dimmingBands, 0, true);
    case RuleId::Threshold: return "externalInputs.changeThreshold";
    default: break;
  }
  const int record = failure.record;
  const ScheduleBlock& b = image.schedules[record - 1];
  // A step counts as on when either half of its time is set, so one with just an hour is looked at
  // too.
  auto stepOn = [](const ScheduleStep& s) { return !(s.hour == UnsetByte && s.minute == UnsetByte); };
  switch (failure.id) {
    case RuleId::StepOrder:
      // Starts at 1 because each step is held against the one before it. Equal times break the
      // order as well: 08:00 twice names the second step.
      for (int i = 1; i < StepsPerSchedule; ++i)
        if (stepOn(b.steps[i]) &&
            BcdPairKey(b.steps[i - 1].hour, b.steps[i - 1].minute) >= BcdPairKey(b.steps[i].hour, b.steps[i].minute))
          return StepPath(record, i) + ".time";
      break;
    case RuleId::LinkedThreshold:
      // Names the first use of the linked level, ring before globe within a step, as the place to
      // change. Steps that are off are passed over.
      for (int i = 0; i < StepsPerSchedule; ++i) {
        if (!stepOn(b.steps[i])) continue;
        if (b.steps[i].ringLevel == DimLinked) return StepPath(record, i) + ".ring";
        if (b.steps[i].globeLevel == DimLinked) return StepPath(record, i) + ".globe";
      }
      break;
    case RuleId::StepEntry:
      for (int i = 0; i < StepsPerSchedule; ++i)
        if (stepOn(b.steps[i]) && !Chosen(b.steps[i])) return StepPath(record, i);
      break;
    default: break;
  }
  // For rules that concern the period or have no case above, and for a search that ended without
  // finding a step.
  return PeriodPath(record);
}

}  // namespace dimctl
