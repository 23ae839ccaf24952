// Every value of a settings image in words, as the main window labels it,
// in Japanese or English. The file carries no model and no globe colours, so
// they come as options; without them a field is shown as stored (the colour
// as its slot, the globe level as a level).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/domain.h"
#include "settings/records.h"
#include "settings/settings_file.h"
#include "tools/dimctl/command/options.h"
#include "tools/dimctl/command/texts.h"

namespace dimctl {

struct Labels {
  Lang lang = Lang::Ja;
  int model = -1;              // LuminaireModel 0-2; -1 not given
  int colours[2] = {-1, -1};   // GlobeColour of slot 0 and 1; -1 not given
};

// Option values: "ja"/"en"; "0"/"1"/"2"; "A" or "A,B" with A and B Japanese
// (昼白色 …) or English (daylight, bulb, blue, green, other) colour names.
bool ParseLang(const std::string& text, Lang& lang);
bool ParseModel(const std::string& text, int& model);
bool ParseColours(const std::string& text, int (&colours)[2]);

// Record 0 the external inputs, 1-5 the schedules; step 0-9; band as in
// DomainFault: 0-1 the dimming-input bands, 2-3 the contact-input bands.
std::string RecordLabel(int record, Lang lang);
std::string StepLabel(int step, Lang lang);
std::string BandLabel(int band, Lang lang);
std::string UnsetText(Lang lang);  // a field whose list has no entry chosen
// GlobeColour 0-4 by its name: "昼白色", in English "daylight".
const char* ColourName(int colour, Lang lang);

// A schedule, a step or a band is on when its first byte is set.
inline bool Enabled(const ScheduleBlock& b) { return b.period.startMonth != UnsetByte; }
inline bool Enabled(const ScheduleStep& s) { return s.hour != UnsetByte; }
inline bool Enabled(const TimeBand& b) { return b.startHour != UnsetByte; }

// Which list a level is shown in: the ring and globe lists say 調光入力連動
// for 102, the contact ON/OFF lists 設定無.
enum class LevelList : uint8_t { Ring, Globe, Contact };

std::string TimeText(uint8_t hour, uint8_t minute, Lang lang);  // "08:05"
std::string PeriodText(const SchedulePeriod& period, Lang lang);  // "3月1日～3月31日"
std::string BandText(const TimeBand& band, Lang lang);     // "08:00～12:00" or 無効
std::string LevelText(uint8_t level, LevelList list, const Labels& labels);
std::string ThresholdText(uint8_t threshold, Lang lang);
std::string ColourText(uint8_t slot, const Labels& labels);

// What a field is to the engineer who reads it: one the window lets them
// set; one whose list the model fixes at "－－" (a luminaire without a
// globe part); a value the device keeps for itself (the step marker, the
// reserved and spare bytes). Two kinds more name a difference: bytes of a
// schedule or step that is off on both sides, and bytes that the window
// shows in the same words.
enum class FieldKind : uint8_t { Setting, NotOnModel, Internal, PartOff, SameOnScreen };

// The field's label with what it is: "グローブ部調光値（この機種にはありません）",
// "内部値 ステップの印"; a setting's label as it is.
std::string FieldLabel(const std::string& field, FieldKind kind, Lang lang);

// One field of the image in words. The list has the same items in the same
// order for every image, so two lists compare item by item; raw holds the
// bytes the item stands for, and shown is false for the fields the window
// would not show (parts that are off, a usual step marker, device bytes that
// hold 0xFF).
struct Item {
  int record = 0;
  int part = -1;        // step or band, -1 for the record as a whole
  std::string where;    // "スケジュール２ ステップ３"
  std::string partLabel;  // "ステップ３", empty for the record as a whole
  std::string field;    // "リング部調光値"
  std::string value;    // "50%"
  std::vector<uint8_t> raw;
  bool shown = true;
  bool usual = false;   // a step marker or device bytes that hold what they always hold
  FieldKind kind = FieldKind::Setting;  // Setting, NotOnModel or Internal
};

std::vector<Item> Describe(const SettingsImage& image, const Labels& labels);

// Every shown item, a heading per record and a line per field; the internal
// values that hold anything unusual after them, under a heading of their own.
std::string ShowText(const SettingsImage& image, const Labels& labels);

// A field outside its domain as the box names it, in lang: the record, the
// field ("ステップ１ 設定時刻（時）") and its value in the field's own words
// with the digits the bytes hold ("25:05", "13月1日"; a level or a slot, which
// has no words beyond its range, as its byte).
std::string FaultRecordText(const DomainFault& fault, Lang lang);
std::string FaultFieldText(const DomainFault& fault, Lang lang);
std::string FaultValueText(const SettingsImage& image, const DomainFault& fault, Lang lang);

// --lang, --model and --colours; false with error set, in `messages`, when
// one is wrong.
bool LabelsFrom(const CommandLine& line, Labels& labels, std::string& error, Lang messages = Lang::En);
// The start-up dialog's rule on the two colours; false with its text.
bool SameColourRule(const Labels& labels, std::string& error);

}  // namespace dimctl
