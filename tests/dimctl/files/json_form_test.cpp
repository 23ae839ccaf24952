/*
 * Checks the JSON text form of a SettingsImage in both directions: ToJson writes it, FromJson
 * reads it back, and the two must agree to the byte. Bad input is met at three stages, in this
 * order: FromJson refuses wrong form and fills a JsonError, FindDomainFault finds a value outside
 * its field's domain, and CheckSettings finds values that break a rule together. The last two get
 * their JSON paths from FaultPath and RulePath. The failure tables start from Sound() or its
 * export, make a small change for each row, and compare the path with the message, field or rule
 * expected.
 */
#include "tools/dimctl/files/json_form.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/accepted_records.h"
#include "settings/random_records.h"
#include "tests/dimctl/sample_images.h"

namespace dimctl {
namespace {

// Compares the raw bytes of the whole image, so bytes the text normally leaves out, such as
// markers and spare bytes, count as much as the named settings.
bool SameBytes(const SettingsImage& a, const SettingsImage& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Changes the first match only, which is why a row that edits "ring": 50 expects its fault at
// schedules[0].steps[0]. The patterns depend on the exact spacing and line breaks ToJson writes.
// If one no longer matches, the test fails here and shows the pattern, instead of passing
// unchanged text on without a word.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// An in-domain image exports to a text that imports to the same bytes and
// exports again to the same text.
void ExpectRoundTrip(const SettingsImage& image) {
  // The round trip is promised only for images in the domain, so a bad generator or case is
  // reported here and not as a fault of the JSON form.
  ASSERT_FALSE(FindDomainFault(image).Found());
  const std::string json = ToJson(image);
  // Starts from Blank() and not from a copy of image, so a byte that the export drops and the
  // import does not restore shows up in the comparison.
  SettingsImage back = Blank();
  JsonError error;
  ASSERT_TRUE(FromJson(json, back, error, Lang::En)) << error.path << ": " << error.message << "\n" << json;
  ASSERT_TRUE(SameBytes(image, back)) << json;
  ASSERT_EQ(ToJson(back), json);
}

TEST(JsonForm, EveryInDomainImageComesBackByteForByte) {
  // The seed is fixed so that a failing round can be run again.
  RandomRecords random(20261222);
  for (int round = 0; round < 600; ++round) {
    SettingsImage image = random.Image();
    // The bytes the device keeps, and markers in schedules that are off.
    if (random.Chance(20)) image.inputs.spare[random.Int(0, 43)] = static_cast<uint8_t>(random.Int(0, 255));
    if (random.Chance(10)) {
      // The marker is written after SetUnset, so nothing SetUnset does to the block can replace
      // it. The result is a schedule that is off but still carries a byte the text has to keep.
      ScheduleBlock& b = image.schedules[random.Int(0, 4)];
      SetUnset(b);
      b.steps[random.Int(0, 9)].marker = static_cast<uint8_t>(random.Int(0, 255));
    }
    // An ASSERT inside ExpectRoundTrip returns from that function only. This wrapper carries the
    // failure out and ends the loop at the first bad image; a bare call would go on through the
    // remaining rounds.
    ASSERT_NO_FATAL_FAILURE(ExpectRoundTrip(image));
  }
}

// Unset fields of parts that are on, and parts that are off with bytes
// behind them, as the device gives them back and short loads leave them.
TEST(JsonForm, EveryRecordOfTheWholeDomainComesBackByteForByte) {
  RandomRecords random(20261226);
  for (int round = 0; round < 250; ++round) {
    // WideImage reaches further than Image above: its records may hold unset fields and leftover
    // bytes, and they must still pass the domain check in ExpectRoundTrip.
    const SettingsImage image = random.WideImage();
    ASSERT_NO_FATAL_FAILURE(ExpectRoundTrip(image));
  }
}

// The first byte of a step, period or band decides how it is written. With that byte set, later
// unset fields appear as null or dashes: hour 0x08 with an unset minute gives "08:--". With it
// unset the part is off, and leftover bytes go out raw in decimal: 0x30 becomes 48, the marker 42
// and the unset byte 255. Raw bytes need not be valid times, as 0x9A (154) in an off band shows.
TEST(JsonForm, UnsetFieldsAndPartsThatAreOffWithBytesBehindThem) {
  struct Case {
    const char* name;
    void (*change)(SettingsImage&);
    const char* json;  // a part of the export
  } cases[] = {
      {"levels and colour unset",
       [](SettingsImage& i) { i.schedules[0].steps[0] = {0x08, 0x05, StepMarker, UnsetByte, UnsetByte, UnsetByte}; },
       R"({"time": "08:05", "ring": null, "globe": null, "colour": null})"},
      {"minute unset", [](SettingsImage& i) { i.schedules[0].steps[0].minute = UnsetByte; }, R"("time": "08:--")"},
      {"period end unset",
       [](SettingsImage& i) { i.schedules[0].period.endMonth = i.schedules[0].period.endDay = UnsetByte; },
       R"("period": {"start": "03-01", "end": "-----"})"},
      {"band end unset", [](SettingsImage& i) { i.inputs.contactBands[0].endMinute = UnsetByte; },
       R"({"start": "09:00", "end": "17:--"})"},
      {"step off with bytes behind",
       [](SettingsImage& i) { i.schedules[0].steps[2] = {UnsetByte, 0x30, StepMarker, 50, 50, 1}; },
       R"({"bytes": [255, 48, 42, 50, 50, 1]})"},
      {"schedule off with bytes behind", [](SettingsImage& i) { i.schedules[0].period.startMonth = UnsetByte; },
       R"("period": {"bytes": [255, 1, 3, 49]})"},
      {"band off with bytes behind", [](SettingsImage& i) { i.inputs.dimmingBands[1] = {UnsetByte, 0x9A, 0, 0}; },
       R"({"bytes": [255, 154, 0, 0]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsImage image = Sound();
    c.change(image);
    // Each change has to stay inside the domain, since an image outside it is not what the export
    // promises to bring back.
    ASSERT_FALSE(FindDomainFault(image).Found());
    const std::string json = ToJson(image);
    // The round trip alone would pass with any notation both directions agree on; this pins the
    // notation itself.
    EXPECT_NE(json.find(c.json), std::string::npos) << json;
    SettingsImage back = Blank();
    JsonError error;
    ASSERT_TRUE(FromJson(json, back, error, Lang::En)) << error.path << ": " << error.message;
    EXPECT_TRUE(SameBytes(image, back));
  }
}

// The rules meet them as import does, and name a path for every failure.
TEST(JsonForm, AcceptedRecordsMeetTheRulesAtAPath) {
  for (const AcceptedCase& c : AcceptedCases()) {
    SCOPED_TRACE(c.name);
    const SetRuleFailure failure = CheckSettings(c.held.inputs, c.held.schedules);
    // Some accepted records break no rule and so have no path to check. For the others the path
    // must not be empty, or the import could not say where the failure lies.
    if (failure.id != RuleId::None) {
      EXPECT_FALSE(RulePath(c.held, failure).empty());
    }
  }
  SettingsImage image = AcceptedBase();
  // The step keeps its time and so is still on, but one of its entries is missing. The failure
  // names the step as a whole, without ".ring" at the end.
  image.schedules[0].steps[1].ringLevel = UnsetByte;
  const SetRuleFailure failure = CheckSettings(image.inputs, image.schedules);
  EXPECT_EQ(failure.id, RuleId::StepEntry);
  EXPECT_EQ(RulePath(image, failure), "schedules[0].steps[1]");
}

// Keeps the usual text short without losing bytes: a marker or device byte is written only when it
// differs from what the import would fill in by itself. What is usual for a marker depends on
// whether its step is on, as the changes below show.
TEST(JsonForm, UsualBytesAreLeftOutUnusualOnesWritten) {
  SettingsImage image = Sound();
  std::string json = ToJson(image);
  EXPECT_EQ(json.find("marker"), std::string::npos);
  EXPECT_EQ(json.find("deviceBytes"), std::string::npos);
  EXPECT_NE(json.find(R"({"time": "08:05", "ring": 50, "globe": "off", "colour": 2})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("contactOffLevel": "none")"), std::string::npos) << json;

  // 0x41 is 65 in the text. On a step that is on, the usual marker is 0x2A (42), so this one has
  // to be written.
  image.schedules[0].steps[0].marker = 0x41;
  image.schedules[0].steps[2].marker = 0x2A;  // a step that is off
  image.schedules[3].steps[9].marker = 0x00;  // a schedule that is off
  image.inputs.reserved = 0x00;
  image.inputs.spare[43] = 0x12;
  json = ToJson(image);
  EXPECT_NE(json.find(R"("colour": 2, "marker": 65})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"({"time": null, "marker": 42})"), std::string::npos) << json;
  // A schedule that is off is normally a plain null, which has no room for a marker. The odd
  // marker in schedules[3] forces the object form, with a null period beside its steps.
  EXPECT_NE(json.find(R"("period": null)"), std::string::npos) << json;
  // Keys are byte offsets in the inputs record. reserved lies at 3, and spare starts at 20, so
  // spare[43] is 20 + 43 = 63; its value 0x12 is written as 18.
  EXPECT_NE(json.find(R"("deviceBytes": {"3": 0, "63": 18})"), std::string::npos) << json;
}

TEST(JsonForm, FormAndTypeErrorsNameTheirPath) {
  // Each row breaks this one good text in one place, so the path expected is that of the edit. The
  // step-count row adds nine nulls after the two steps the export writes, which makes eleven.
  const std::string good = ToJson(Sound());
  struct Case {
    std::string text;
    // Empty when the fault belongs to the text as a whole: it does not parse, a number overflows,
    // or the root is not an object.
    const char* path;
    const char* message;  // a part of it
  } cases[] = {
      {"", "", "parse error at line 1, column 1"},
      {"{\"format\": ", "", "parse error"},
      {"[]", "", "expected an object"},
      {Replace(good, "\"ring\": 50", "\"ring\": 1e99999"), "", "number overflow"},
      {Replace(good, "dimctl-settings/1", "other/2"), "format", "expected \"dimctl-settings/1\""},
      {Replace(good, "\"format\": \"dimctl-settings/1\",", ""), "format", "missing"},
      {Replace(good, "\"changeThreshold\"", "\"threshold\""), "externalInputs.threshold", "unknown key"},
      {Replace(good, "\"ring\": 50", "\"ring\": \"50\""), "schedules[0].steps[0].ring", "expected a percent"},
      {Replace(good, "\"ring\": 50", "\"ring\": 101"), "schedules[0].steps[0].ring", "expected a percent 0-100"},
      {Replace(good, "\"ring\": 50", "\"ring\": 50.5"), "schedules[0].steps[0].ring", "expected a percent"},
      {Replace(good, "\"ring\": 50", "\"ring\": \"none\""), "schedules[0].steps[0].ring", "\"linked\""},
      {Replace(good, "\"contactOnLevel\": 80", "\"contactOnLevel\": \"linked\""), "externalInputs.contactOnLevel",
       "\"none\""},
      {Replace(good, "\"colour\": 2", "\"colour\": 3"), "schedules[0].steps[0].colour", "colour slot 1 or 2"},
      {Replace(good, "\"ring\": 50, ", ""), "schedules[0].steps[0].ring", "missing"},
      {Replace(good, "\"08:05\"", "\"8:05\""), "schedules[0].steps[0].time", "expected a time \"hh:mm\""},
      {Replace(good, "\"08:05\"", "805"), "schedules[0].steps[0].time", "expected a time"},
      {Replace(good, "\"03-01\"", "\"03/01\""), "schedules[0].period.start", "expected a date \"MM-DD\""},
      {Replace(good, "\"17:30\"", "\"17-30\""), "externalInputs.contactBands[0].end", "expected a time"},
      {Replace(good, "\"08:05\", ", "null, "), "schedules[0].steps[0].ring", "holds only its marker"},
      {Replace(good, "\"changeThreshold\": 10", "\"changeThreshold\": 103"), "externalInputs.changeThreshold",
       "expected a percent 1-100"},
      {Replace(good, "\"changeThreshold\": 10", "\"changeThreshold\": 10, \"deviceBytes\": {\"4\": 0}"),
       "externalInputs.deviceBytes.4", "not an offset of a device byte"},
      {Replace(good, "\"changeThreshold\": 10", "\"changeThreshold\": 10, \"deviceBytes\": {\"20\": 256}"),
       "externalInputs.deviceBytes.20", "a byte 0-255"},
      {Replace(good, "null,\n    null,\n    null,\n    null\n", "null\n"), "schedules", "five schedules"},
      {Replace(good, "{\"time\": \"08:05\", \"ring\": 50, \"globe\": \"off\", \"colour\": 2}",
               "{\"bytes\": [8, 5, 42, 50, 101]}"),
       "schedules[0].steps[0].bytes", "expected an array of 6 bytes"},
      {Replace(good, "{\"time\": \"08:05\", \"ring\": 50, \"globe\": \"off\", \"colour\": 2}",
               "{\"bytes\": [8, 5, 42, 50, 101, 256]}"),
       "schedules[0].steps[0].bytes[5]", "a byte 0-255"},
      {Replace(good, "{\"time\": \"08:05\", \"ring\": 50, \"globe\": \"off\", \"colour\": 2}",
               "{\"bytes\": [8, 5, 42, 50, 101, 1], \"time\": \"08:05\"}"),
       "schedules[0].steps[0].time", "unknown key"},
      {Replace(good, "\"08:05\"", "\"08:-5\""), "schedules[0].steps[0].time", "expected a time"},
      {Replace(good, "null\n    ],\n    \"contactOnLevel\"", "null, null\n    ],\n    \"contactOnLevel\""),
       "externalInputs.contactBands", "two bands"},
      // 64 is the first byte past the record: the next record's.
      {Replace(good, "\"changeThreshold\": 10", "\"changeThreshold\": 10, \"deviceBytes\": {\"63\": 0, \"64\": 0}"),
       "externalInputs.deviceBytes.64", "not an offset of a device byte"},
      // An eleventh step would be the next schedule's period.
      {Replace(good, "\"colour\": 1}\n", "\"colour\": 1}, null, null, null, null, null, null, null, null, null\n"),
       "schedules[0].steps", "up to ten steps"},
      // A key given twice is refused where the library would keep the last.
      {Replace(good, "\"format\": \"dimctl-settings/1\",", "\"format\": \"dimctl-settings/1\", \"format\": \"x\","),
       "format", "key given twice"},
      {Replace(good, "\"ring\": 50", "\"ring\": 50, \"ring\": 60"), "schedules[0].steps[0].ring", "key given twice"},
      {Replace(good, "\"time\": \"18:00\"", "\"time\": \"18:00\", \"time\": \"19:00\""), "schedules[0].steps[1].time",
       "key given twice"},
      {Replace(good, "\"end\": \"17:30\"", "\"end\": \"17:30\", \"start\": \"10:00\""),
       "externalInputs.contactBands[0].start", "key given twice"},
      {Replace(good, "null,\n    null\n", "{\"period\": null, \"steps\": [], \"period\": null},\n    null\n"),
       "schedules[3].period", "key given twice"},
      {Replace(good, "\"changeThreshold\": 10", "\"changeThreshold\": 10, \"deviceBytes\": {\"20\": 1, \"21\": 1, \"20\": 2}"),
       "externalInputs.deviceBytes.20", "key given twice"},
  };
  for (const Case& c : cases) {
    // Filled with Sound() and not left blank, so that a FromJson which writes some fields before
    // it fails is caught by the byte comparison at the end of the loop.
    SettingsImage image = Sound();
    JsonError error;
    EXPECT_FALSE(FromJson(c.text, image, error, Lang::En)) << c.text;
    EXPECT_EQ(error.path, c.path) << c.text;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message << "\n" << c.text;
    EXPECT_TRUE(SameBytes(image, Sound())) << "a failed parse left the image as it was";
  }
}

// The faults in the import's language; the path is the form's own in both.
TEST(JsonForm, FaultsInEitherLanguage) {
  const std::string good = ToJson(Sound());
  std::string keys;
  // With "format" added these make 101 keys, well over the bound of 64.
  for (int k = 0; k < 100; ++k) keys += "\"k" + std::to_string(k) + "\": 0, ";
  std::string deep = "externalInputs.contactOnLevel";
  // The root object is level 0 and externalInputs level 1. The loop adds 62 steps, for levels 2 to
  // 63, so the path ends at the value on level 64, the first one refused.
  for (int level = 2; level < 64; ++level) deep += "[0]";  // the value is at level 2
  struct Case {
    std::string text;
    std::string path;
    const char* ja;
    const char* en;
  } cases[] = {
      {Replace(good, "\"08:05\"", "805"), "schedules[0].steps[0].time", "時刻 \"hh:mm\" を指定してください",
       "expected a time \"hh:mm\""},
      {Replace(good, "\"changeThreshold\"", "\"threshold\""), "externalInputs.threshold", "知らないキーです",
       "unknown key"},
      {Replace(good, "\"ring\": 50, ", ""), "schedules[0].steps[0].ring", "キーがありません", "missing"},
      {Replace(good, "dimctl-settings/1", "other/2"), "format", "\"dimctl-settings/1\" を指定してください",
       "expected \"dimctl-settings/1\""},
      {Replace(good, "\"08:05\", ", "null, "), "schedules[0].steps[0].ring", "時刻のないステップに書けるのは marker だけです",
       "a step without a time holds only its marker"},
      {Replace(good, "\"contactOnLevel\": 80", "\"contactOnLevel\": " + std::string(70, '[') + std::string(70, ']')),
       deep,
       "入れ子が 64 段を超えています", "nested more than 64 deep"},
      {"{" + keys + "\"format\": 1}", "", "キーが 64 個を超えています", "more than 64 keys"},
      {Replace(good, "\"ring\": 50", "\"ring\": 50, \"ring\": 60"), "schedules[0].steps[0].ring", "同じキーが2回あります",
       "key given twice"},
      {"{\"format\": ", "", "JSON として読めません（parse error at line 1, column 12: ", "parse error at line 1, column 12: "},
  };
  for (const Case& c : cases) {
    for (const Lang lang : {Lang::Ja, Lang::En}) {
      SettingsImage image;
      JsonError error;
      EXPECT_FALSE(FromJson(c.text, image, error, lang));
      EXPECT_EQ(error.path, c.path);
      const std::string expected = lang == Lang::Ja ? c.ja : c.en;
      // Only the start is compared, because the parse error goes on with the library's own detail
      // after the column. Column 12 there is one past the 11 characters of the text, where the
      // input ends.
      EXPECT_EQ(error.message.substr(0, expected.size()), expected) << error.message;
    }
  }
}

// A value that parses but lies outside its field's domain is named by the
// domain check, at its JSON path.
TEST(JsonForm, DomainFaultsAtTheirPath) {
  // The form checks only the shape of a time or date, two digits on each side of the separator, so
  // "24:05" and "13-01" get through FromJson and are left to FindDomainFault. Raw bytes also go
  // round the form's own limits: a ring of 200 is let in this way, while "ring": 101 is refused as
  // a percent. Hours are stored as two decimal digits in hex, so a byte of 10 (0x0A) is no hour.
  // Colour slots count from 0 in the bytes and from 1 in the text, so byte 2 is out of range.
  const std::string good = ToJson(Sound());
  struct Case {
    std::string text;
    const char* path;
    Field field;
  } cases[] = {
      {Replace(good, "\"08:05\"", "\"24:05\""), "schedules[0].steps[0].time", Field::StepHour},
      {Replace(good, "\"08:05\"", "\"08:60\""), "schedules[0].steps[0].time", Field::StepMinute},
      {Replace(good, "\"03-01\"", "\"13-01\""), "schedules[0].period.start", Field::StartMonth},
      {Replace(good, "\"03-31\"", "\"03-32\""), "schedules[0].period.end", Field::EndDay},
      {Replace(good, "\"03-01\"", "\"03-00\""), "schedules[0].period.start", Field::StartDay},
      {Replace(good, "{\"time\": \"08:05\", \"ring\": 50, \"globe\": \"off\", \"colour\": 2}",
               "{\"bytes\": [8, 5, 42, 200, 101, 1]}"),
       "schedules[0].steps[0].ring", Field::RingLevel},
      {Replace(good, "{\"time\": \"08:05\", \"ring\": 50, \"globe\": \"off\", \"colour\": 2}",
               "{\"bytes\": [8, 5, 42, 50, 103, 1]}"),
       "schedules[0].steps[0].globe", Field::GlobeLevel},
      {Replace(good, "{\"time\": \"08:05\", \"ring\": 50, \"globe\": \"off\", \"colour\": 2}",
               "{\"bytes\": [8, 5, 42, 50, 50, 2]}"),
       "schedules[0].steps[0].colour", Field::ColourSlot},
      {Replace(good, "{\"time\": \"08:05\", \"ring\": 50, \"globe\": \"off\", \"colour\": 2}",
               "{\"bytes\": [10, 5, 42, 50, 101, 1]}"),
       "schedules[0].steps[0].time", Field::StepHour},
      {Replace(good, "\"18:00\"}", "\"24:00\"}"), "externalInputs.dimmingBands[0].end", Field::BandEndHour},
      {Replace(good, "\"09:00\"", "\"99:00\""), "externalInputs.contactBands[0].start", Field::BandStartHour},
      {Replace(good, "\"09:00\"", "\"09:60\""), "externalInputs.contactBands[0].start", Field::BandStartMinute},
      {Replace(good, "\"18:00\"}", "\"18:61\"}"), "externalInputs.dimmingBands[0].end", Field::BandEndMinute},
  };
  for (const Case& c : cases) {
    SettingsImage image;
    JsonError error;
    // Must succeed before the domain check means anything: after a refused import the image would
    // not hold the values from the text.
    ASSERT_TRUE(FromJson(c.text, image, error, Lang::En)) << error.path << ": " << error.message;
    const DomainFault fault = FindDomainFault(image);
    ASSERT_TRUE(fault.Found()) << c.path;
    EXPECT_EQ(fault.field, c.field) << c.path;
    // The path is that of the named field even when the text gave the step as raw "bytes", so a
    // bad third level byte is never reported as an array index.
    EXPECT_EQ(FaultPath(fault), c.path);
  }
}

// Builds the text with loops, so the depth costs no stack here. Nest("[", "", "]", 2) gives
// "[[]]".
std::string Nest(const std::string& open, const std::string& inner, const std::string& close, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += open;
  text += inner;
  for (int i = 0; i < times; ++i) text += close;
  return text;
}

// A value nested far deeper than the form is refused at the path where it
// passes 64 levels, before the library builds it: the library copies it as
// the object around it grows, a call a level, which overflowed the stack
// (dimctl.exe's at a few thousand levels).
TEST(JsonForm, DeepNestingIsRefusedBeforeItIsBuilt) {
  const std::string good = ToJson(Sound());
  struct Case {
    std::string at;         // the value replaced by the nest
    std::string open, inner, close;
    std::string path;       // where the nest begins
    std::string step;       // each level's part of the path
    int depth;              // of the nest's value
  } cases[] = {
      {"\"contactOnLevel\": 80", "[", "", "]", "externalInputs.contactOnLevel", "[0]", 2},
      {"\"ring\": 50", "{\"a\": ", "1", "}", "schedules[0].steps[0].ring", ".a", 5},
      {"\"format\": \"dimctl-settings/1\"", "[1, ", "2", "]", "format", "[1]", 1},
  };
  for (const Case& c : cases) {
    // Keeps the key with its colon and the space after it, so the nest takes the place of the
    // value alone. In "ring": 50 with its quotes the colon is at index 6, and the first 8
    // characters are kept.
    const std::string key = c.at.substr(0, c.at.find(':') + 2);
    SettingsImage image = Sound();
    JsonError error;
    EXPECT_FALSE(FromJson(Replace(good, c.at, key + Nest(c.open, c.inner, c.close, 20000)), image, error, Lang::En));
    std::string path = c.path;
    // One step for each level from the nest's own up to 63. The ring value sits at level 5, below
    // root, schedules, schedule, steps and step, so its path gets 59 times ".a".
    for (int level = c.depth; level < 64; ++level) path += c.step;
    EXPECT_EQ(error.path, path);
    EXPECT_EQ(error.message, "nested more than 64 deep");
    EXPECT_TRUE(SameBytes(image, Sound()));
  }
  // The bound: 64 levels reach the reader, which names the wrong type.
  SettingsImage image;
  JsonError error;
  // 62 arrays starting at level 2 fill levels 2 to 63. One more would put a value on level 64 and
  // bring the nesting message instead.
  EXPECT_FALSE(FromJson(Replace(good, "\"contactOnLevel\": 80", "\"contactOnLevel\": " + Nest("[", "", "]", 62)), image,
                        error, Lang::En));
  // The path stops at the field, with no "[0]" after it: the reader refuses the outer array as the
  // wrong type without going into it.
  EXPECT_EQ(error.path, "externalInputs.contactOnLevel");
  EXPECT_NE(error.message.find("expected a percent"), std::string::npos) << error.message;
}

// The widest object of the form (every device byte set) and a wider one.
TEST(JsonForm, WideObjects) {
  SettingsImage image = Sound();
  image.inputs.reserved = 0;
  // reserved and the 44 spare bytes make at most 45 keys in deviceBytes, so the bound of 64 leaves
  // room for an object the export itself can write. Lowering the bound below that would refuse
  // such exports.
  for (uint8_t& b : image.inputs.spare) b = 0;
  const std::string json = ToJson(image);
  SettingsImage back;
  JsonError error;
  ASSERT_TRUE(FromJson(json, back, error, Lang::En)) << error.path << ": " << error.message;
  EXPECT_TRUE(SameBytes(image, back));

  std::string keys;
  for (int k = 0; k < 1000; ++k) keys += "\"k" + std::to_string(k) + "\": 0, ";
  EXPECT_FALSE(FromJson("{" + keys + "\"format\": 1}", back, error, Lang::En));
  // The object that is too wide is the root, whose path is empty.
  EXPECT_EQ(error.path, "");
  EXPECT_EQ(error.message, "more than 64 keys");

  // The bound is exact: 64 keys reach the reader (which names the first it
  // does not know), the 65th is refused.
  for (const int n : {64, 65}) {
    std::string object;
    for (int k = 0; k < n; ++k) object += std::string(k ? ", " : "") + "\"k" + std::to_string(k) + "\": 0";
    EXPECT_FALSE(FromJson("{" + object + "}", back, error, Lang::En));
    // Both texts are refused, so the return value cannot tell them apart; the message has to be
    // the key-count one for 65 and some other one for 64.
    EXPECT_EQ(error.message == "more than 64 keys", n == 65) << n << ": " << error.path << ": " << error.message;
  }
}

// Each change must leave its own rule as the first one broken, because CheckSettings gives back a
// single failure. For an order or overlap between contact bands the later band is named, while for
// overlapping periods it is the earlier schedule. Touching ends count as overlap: a second contact
// band from 17:30 meets the first, which ends at 17:30.
TEST(JsonForm, RuleFailuresAtTheFirstOffendingValue) {
  struct Case {
    const char* name;
    void (*change)(SettingsImage&);
    RuleId rule;
    const char* path;
  } cases[] = {
      {"period order", [](SettingsImage& i) { i.schedules[0].period = {0x04, 0x01, 0x03, 0x31}; },
       RuleId::PeriodOrder, "schedules[0].period"},
      {"period overlap",
       [](SettingsImage& i) {
         // schedules[0] runs from 03-01 to 03-31, so the single shared day 03-31 is enough for an
         // overlap.
         i.schedules[2].period = {0x03, 0x31, 0x04, 0x30};
         // Gives the new period a step to go with it, so that schedule 2 is not left on with no
         // steps.
         i.schedules[2].steps[0] = {0x08, 0x00, StepMarker, 50, 50, 0};
       },
       RuleId::PeriodOverlap, "schedules[0].period"},
      {"step order", [](SettingsImage& i) { i.schedules[0].steps[1].hour = 0x08; }, RuleId::StepOrder,
       "schedules[0].steps[1].time"},
      {"step after a gap",
       [](SettingsImage& i) { i.schedules[0].steps[3] = {0x20, 0x00, StepMarker, 50, 50, 0}; }, RuleId::StepOrder,
       "schedules[0].steps[3].time"},
      {"linked, no threshold",
       [](SettingsImage& i) {
         // Turns the dimming band off so that the linked ring level is what needs the threshold.
         // The threshold row further down leaves the band on and gets RuleId::Threshold at
         // changeThreshold instead.
         i.inputs.dimmingBands[0] = {UnsetByte, UnsetByte, UnsetByte, UnsetByte};
         i.inputs.changeThreshold = 0;
       },
       RuleId::LinkedThreshold, "schedules[0].steps[1].ring"},
      {"contact order", [](SettingsImage& i) { i.inputs.contactBands[1] = {0x20, 0x00, 0x19, 0x00}; },
       RuleId::ContactOrder, "externalInputs.contactBands[1]"},
      {"contact overlap", [](SettingsImage& i) { i.inputs.contactBands[1] = {0x17, 0x30, 0x19, 0x00}; },
       RuleId::ContactOverlap, "externalInputs.contactBands[1]"},
      {"contact levels both none", [](SettingsImage& i) { i.inputs.contactOnLevel = DimNoSetting; },
       RuleId::ContactLevel, "externalInputs.contactOnLevel"},
      {"contact OFF unset", [](SettingsImage& i) { i.inputs.contactOffLevel = UnsetByte; }, RuleId::ContactLevel,
       "externalInputs.contactOffLevel"},
      {"dimming overlap", [](SettingsImage& i) { i.inputs.dimmingBands[1] = {0x07, 0x00, 0x08, 0x00}; },
       RuleId::DimmingOverlap, "externalInputs.dimmingBands[1]"},
      {"dimming order", [](SettingsImage& i) { i.inputs.dimmingBands[0] = {0x19, 0x00, 0x18, 0x00}; },
       RuleId::DimmingOrder, "externalInputs.dimmingBands[0]"},
      {"threshold", [](SettingsImage& i) { i.inputs.changeThreshold = UnsetByte; }, RuleId::Threshold,
       "externalInputs.changeThreshold"},
      // Unset fields of a part that is on, as the device or a short load leaves them.
      {"step entry", [](SettingsImage& i) { i.schedules[0].steps[1].colourSlot = UnsetByte; }, RuleId::StepEntry,
       "schedules[0].steps[1]"},
      {"contact band 2 entry",
       [](SettingsImage& i) { i.inputs.contactBands[1] = {0x20, 0x00, UnsetByte, UnsetByte}; },
       RuleId::ContactEntry, "externalInputs.contactBands[1]"},
      {"period entry", [](SettingsImage& i) { i.schedules[0].period.endDay = UnsetByte; }, RuleId::PeriodEntry,
       "schedules[0].period"},
  };
  // The base must break no rule, or a row could report the base's failure instead of the one its
  // change brings in.
  EXPECT_EQ(CheckSettings(Sound().inputs, Sound().schedules).id, RuleId::None);
  for (const Case& c : cases) {
    SettingsImage image = Sound();
    c.change(image);
    // Through the JSON form, as import meets it.
    JsonError error;
    // image is both source and target. That works because ToJson has finished its text before
    // FromJson runs. The import has to accept these images, since broken rules are left to
    // CheckSettings.
    ASSERT_TRUE(FromJson(ToJson(image), image, error, Lang::En)) << c.name;
    const SetRuleFailure failure = CheckSettings(image.inputs, image.schedules);
    EXPECT_EQ(failure.id, c.rule) << c.name;
    // RulePath needs the image as well as the failure, and it gets the imported one that
    // CheckSettings has just judged.
    EXPECT_EQ(RulePath(image, failure), c.path) << c.name;
  }
}

}  // namespace
}  // namespace dimctl
