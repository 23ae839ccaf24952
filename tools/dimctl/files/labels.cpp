/*
 * Turns the bytes of a settings image into words in Japanese or English, and reads the
 * command-line options that steer the wording. LabelsFrom fills a Labels with language, model and
 * colours; Describe then walks the image once and builds a flat list of items, taking each value
 * from the small text functions. ShowText lays that list out as lines and drops what is not shown.
 * The fault functions work apart from the list: they go from a fault's record, index and offset
 * back to the bytes. The functions share only constant tables, so the results depend on the
 * arguments alone.
 */
#include "tools/dimctl/files/labels.h"

#include <cstdio>

#include "settings/domain.h"
#include "tools/dimctl/files/texts.h"
#include "tools/dimctl/platform/console.h"

namespace dimctl {

namespace {

bool Ja(Lang lang) { return lang == Lang::Ja; }

// The position in both tables is the colour's number: ParseColours stores it and ColourName and
// ColourText index by it. The two tables must keep the same order, or a name given in one language
// would come out as another colour in the other.
constexpr const char* ColourNamesJa[5] = {"昼白色", "電球色", "青色", "緑色", "その他"};
constexpr const char* ColourNamesEn[5] = {"daylight", "bulb", "blue", "green", "other"};

// A format may use fewer numbers than are passed, since snprintf ignores surplus arguments. The
// result is cut at 63 characters, so this suits short labels and values, not free text.
std::string Format(const char* format, int a, int b = 0, int c = 0, int d = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

std::string Hex(uint8_t b) { return Format("0x%02X", b); }

// A field's text, by language.
struct Text {
  const char* ja;
  const char* en;
  std::string In(Lang lang) const { return Ja(lang) ? ja : en; }
};

constexpr Text OnText = {"有効", "on"};
constexpr Text OffText = {"無効", "off"};
constexpr Text ScheduleEnabledText = {"スケジュール有効", "enabled"};
constexpr Text PeriodFieldText = {"適用期間", "period"};
constexpr Text StepEnabledText = {"有効", "enabled"};
constexpr Text SetTimeText = {"設定時刻", "time"};
constexpr Text RingText = {"リング部調光値", "ring level"};
constexpr Text GlobeText = {"グローブ部調光値", "globe level"};
constexpr Text ColourFieldText = {"グローブ部光色", "globe colour"};
constexpr Text MarkerText = {"ステップの印", "step marker"};
constexpr Text OnLevelText = {"ＯＮ時 調光値", "ON level"};
constexpr Text OffLevelText = {"ＯＦＦ時 調光値", "OFF level"};
constexpr Text ThresholdFieldText = {"調光入力変化量 閾値", "change threshold"};
constexpr Text SpareByteText = {"予備バイト {1}", "spare byte {1}"};  // {1} its offset in the block
constexpr Text BandFieldText = {"時間帯", "band"};
constexpr Text Range = {"～", " to "};
constexpr Text Fixed = {"－－", "--"};

// A field's label with what it is, {1} the label.
constexpr Text NotOnModelText = {"{1}（この機種にはありません）", "{1} (not on this model)"};
constexpr Text InternalText = {"内部値 {1}", "{1} (internal value)"};
constexpr Text PartOffText = {"{1}（無効のため表示されない値）", "{1} (off, not shown)"};
constexpr Text SameOnScreenText = {"{1}（画面では同じ表示）", "{1} (the same on screen)"};
constexpr Text NotShownHeading = {"画面に表示されない値", "not shown on screen"};

// A field outside its domain, as the box of a load that fails names it.
constexpr Text FaultFieldTexts[] = {
    {"適用期間 開始月", "period start month"}, {"適用期間 開始日", "period start day"},
    {"適用期間 終了月", "period end month"},   {"適用期間 終了日", "period end day"},
    {"設定時刻（時）", "time (hour)"},         {"設定時刻（分）", "time (minute)"},
    {"リング部調光値", "ring level"},          {"グローブ部調光値", "globe level"},
    {"グローブ部光色", "globe colour"},        {"接点入力 ＯＮ時 調光値", "contact input ON level"},
    {"接点入力 ＯＦＦ時 調光値", "contact input OFF level"}, {"調光入力変化量 閾値", "change threshold"},
    {"開始時刻（時）", "start (hour)"},        {"開始時刻（分）", "start (minute)"},
    {"終了時刻（時）", "end (hour)"},          {"終了時刻（分）", "end (minute)"},
};
// The table is indexed by Field, so a field added after BandEndMinute's place without a text stops
// the build here. Only the count is checked; the order of the entries has to be kept by hand.
static_assert(sizeof FaultFieldTexts / sizeof FaultFieldTexts[0] == static_cast<size_t>(Field::BandEndMinute) + 1);

std::string Filled(const Text& text, Lang lang, const std::string& arg) {
  return texts::Fill(Ja(lang) ? text.ja : text.en, {arg});
}

std::string OnOff(bool on, Lang lang) { return on ? OnText.In(lang) : OffText.In(lang); }

}  // namespace

bool ParseLang(const std::string& text, Lang& lang) {
  if (text == "ja") lang = Lang::Ja;
  else if (text == "en") lang = Lang::En;
  else return false;
  return true;
}

// Accepts exactly one character, so "", "01" and "3" are refused, and model keeps its old value
// then.
bool ParseModel(const std::string& text, int& model) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '2') return false;
  model = text[0] - '0';
  return true;
}

// Names must match a table entry exactly, with no trimming of blanks. "blue,green" is cut at the
// comma and gives 2 and 3; "blue" alone gives 2 and -1, so the second colour becomes not given
// even if it was set before. "blue," fails because its second name is empty. The names are
// gathered in a local pair first, so colours changes only on success.
bool ParseColours(const std::string& text, int (&colours)[2]) {
  int parsed[2] = {-1, -1};
  size_t start = 0;
  for (int slot = 0; slot < 2; ++slot) {
    const size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    for (int c = 0; c < 5; ++c)
      if (name == ColourNamesJa[c] || name == ColourNamesEn[c]) parsed[slot] = c;
    if (parsed[slot] < 0) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
    // In the second round a comma still found means more text follows; "blue,green,other" ends
    // here.
    if (slot == 1) return false;  // a third name
  }
  colours[0] = parsed[0];
  colours[1] = parsed[1];
  return true;
}

std::string RecordLabel(int record, Lang lang) {
  if (Ja(lang)) return RecordName(record);
  return record == ExternalInputRecord ? "external inputs" : Format("schedule %d", record);
}

// Steps count from 0 in the data and from 1 in the label. The Japanese name is asked for with
// record 1 whichever schedule the step is in, as the label does not say which.
std::string StepLabel(int step, Lang lang) {
  return Ja(lang) ? PartName(1, step) : Format("step %d", step + 1);
}

// Bands 2 and 3 are the contact input's, and each input numbers its own from 1: band 3 becomes
// "contact input band 2".
std::string BandLabel(int band, Lang lang) {
  if (Ja(lang)) return PartName(ExternalInputRecord, band);
  return Format(band >= 2 ? "contact input band %d" : "dimming input band %d", band % 2 + 1);
}

std::string UnsetText(Lang lang) { return Ja(lang) ? "未設定" : "unset"; }

// There is no range check: colour must be 0-4, so a caller has to deal with the -1 of a colour not
// given beforehand, as ColourText does.
const char* ColourName(int colour, Lang lang) { return Ja(lang) ? ColourNamesJa[colour] : ColourNamesEn[colour]; }

// A half of a time or date: its number in the format, "--" when unset (a
// short load leaves such halves behind set ones); empty when it is neither.
std::string Half(uint8_t b, bool valid, const char* format) {
  // Unset is tested before valid, so an unset half gives "--" whatever the range check said. The
  // empty string is a signal to the caller to write both bytes in hex.
  if (b == UnsetByte) return "--";
  return valid ? Format(format, BcdToNumber(b)) : "";
}

// Only when both bytes are unset is the time called unset; one unset half gives "08:--". If either
// half is out of range both are written raw, so 0x25 and 0x05 give "0x25:0x05" and no half is
// mistaken for a good number.
std::string TimeText(uint8_t hour, uint8_t minute, Lang lang) {
  if (hour == UnsetByte && minute == UnsetByte) return UnsetText(lang);
  const std::string h = Half(hour, IsHour(hour), "%02d"), m = Half(minute, IsMinute(minute), "%02d");
  if (h.empty() || m.empty()) return Hex(hour) + ":" + Hex(minute);
  return h + ":" + m;
}

// Each end is judged by itself, so one may be a date while the other reads unset. 1 to 31 March is
// "03-01 to 03-31" in English; the Japanese form drops the leading zeros.
std::string PeriodText(const SchedulePeriod& p, Lang lang) {
  auto date = [lang](uint8_t month, uint8_t day) {
    if (month == UnsetByte && day == UnsetByte) return UnsetText(lang);
    const std::string m = Half(month, IsMonth(month), Ja(lang) ? "%d" : "%02d");
    const std::string d = Half(day, IsDay(day), Ja(lang) ? "%d" : "%02d");
    if (m.empty() || d.empty()) return Hex(month) + "-" + Hex(day);
    return Ja(lang) ? m + "月" + d + "日" : m + "-" + d;
  };
  return date(p.startMonth, p.startDay) + Range.In(lang) + date(p.endMonth, p.endDay);
}

std::string BandText(const TimeBand& b, Lang lang) {
  // The start hour alone decides, as in Enabled. Bytes left behind it do not reach this text;
  // Describe keeps them in the item's raw bytes.
  if (b.startHour == UnsetByte) return OffText.In(lang);
  return TimeText(b.startHour, b.startMinute, lang) + Range.In(lang) + TimeText(b.endHour, b.endMinute, lang);
}

// The globe test comes first, so without a globe part the stored level does not matter. 0 is a
// level like others and gives "0%", distinct from off. A byte with no meaning as a level is
// written in hex rather than hidden.
std::string LevelText(uint8_t level, LevelList list, const Labels& labels) {
  const Lang lang = labels.lang;
  if (list == LevelList::Globe && labels.model == ModelNoGlobe) return Fixed.In(lang);
  if (level <= 100) return Format("%d%%", level);
  if (level == DimOff) return Ja(lang) ? "消灯" : "off";
  if (level == DimLinked) {
    if (list == LevelList::Contact) return Ja(lang) ? "設定無" : "no setting";
    return Ja(lang) ? "調光入力連動" : "linked";
  }
  if (level == UnsetByte) return UnsetText(lang);
  return Hex(level);
}

std::string FieldLabel(const std::string& field, FieldKind kind, Lang lang) {
  switch (kind) {
    case FieldKind::Setting: return field;
    case FieldKind::NotOnModel: return Filled(NotOnModelText, lang, field);
    case FieldKind::Internal: return Filled(InternalText, lang, field);
    case FieldKind::PartOff: return Filled(PartOffText, lang, field);
    case FieldKind::SameOnScreen: return Filled(SameOnScreenText, lang, field);
  }
  // Reached only by a kind that is none of the enumerators; the plain label is the fallback.
  return field;
}

// A stored value that selects no entry still shows its number, so 0 gives "unset (0)" and can be
// told from a plain unset.
std::string ThresholdText(uint8_t threshold, Lang lang) {
  if (threshold >= 1 && threshold <= 100) return Format("%d%%", threshold);
  if (threshold == UnsetByte) return UnsetText(lang);
  // 0 (gathered from an empty list) and 101/102 select no entry either.
  return UnsetText(lang) + " (" + Format("%d", threshold) + ")";
}

std::string ColourText(uint8_t slot, const Labels& labels) {
  const Lang lang = labels.lang;
  if (labels.model == ModelNoGlobe) return Fixed.In(lang);
  if (slot == UnsetByte) return UnsetText(lang);
  // This check also keeps the slot inside the two-entry colours array below.
  if (slot > ColourSlot2) return Hex(slot);
  // A one-colour luminaire's list holds colour 1 alone, whatever is stored.
  const int shownSlot = labels.model == ModelOneColour ? 0 : slot;
  const int colour = labels.colours[shownSlot];
  // A colour not given and "other" have no name to show, so the slot's number stands in: slot 1
  // reads "colour 2". With colours 2 and 3, slot 1 gives "green"; ColourNames holds five names per
  // slot, so the Japanese one is at 5 * 1 + 3 = 8.
  if (colour < 0 || colour == ColourOther) {
    if (Ja(lang)) return ColourNames[5 * shownSlot + ColourOther];
    return Format("colour %d", shownSlot + 1);
  }
  return Ja(lang) ? ColourNames[5 * shownSlot + colour] : ColourNamesEn[colour];
}

// What varies with the image goes into value, raw, shown and usual; an item is not left out
// because its part is off. Keep it so when adding fields, since comparing two lists relies on
// equal positions.
std::vector<Item> Describe(const SettingsImage& image, const Labels& labels) {
  const Lang lang = labels.lang;
  std::vector<Item> items;
  // The returned reference points into the vector and may dangle after the next add, which can
  // move the items. Finish changing an item before adding another.
  auto add = [&](int record, int part, const std::string& partLabel, const std::string& field, std::string value,
                 std::vector<uint8_t> raw, bool shown) -> Item& {
    Item item;
    item.record = record;
    item.part = part;
    item.partLabel = partLabel;
    item.where = RecordLabel(record, lang) + (partLabel.empty() ? "" : " " + partLabel);
    item.field = field;
    item.value = std::move(value);
    item.raw = std::move(raw);
    item.shown = shown;
    items.push_back(std::move(item));
    return items.back();
  };

  // The external inputs in the window's order: the contact input first.
  const ExternalInputBlock& in = image.inputs;
  constexpr int r = ExternalInputRecord;
  // k follows BandLabel: 0-1 dimming, 2-3 contact, hence the k - 2. A band that is off is still
  // shown, with "off" as its value.
  auto band = [&](int k) {
    const TimeBand& b = k < 2 ? in.dimmingBands[k] : in.contactBands[k - 2];
    add(r, k, BandLabel(k, lang), BandFieldText.In(lang), BandText(b, lang),
        {b.startHour, b.startMinute, b.endHour, b.endMinute}, true);
  };
  band(2);
  band(3);
  add(r, -1, "", OnLevelText.In(lang), LevelText(in.contactOnLevel, LevelList::Contact, labels), {in.contactOnLevel}, true);
  add(r, -1, "", OffLevelText.In(lang), LevelText(in.contactOffLevel, LevelList::Contact, labels), {in.contactOffLevel},
      true);
  band(0);
  band(1);
  add(r, -1, "", ThresholdFieldText.In(lang), ThresholdText(in.changeThreshold, lang), {in.changeThreshold}, true);
  // The device's own bytes, each by its offset; worth a word when not 0xFF.
  const uint8_t* bytes = Bytes(in);
  for (int offset = offsetof(ExternalInputBlock, reserved); offset < static_cast<int>(BlockSize); ++offset) {
    // Of the stretch from reserved up to spare only the first byte gets an item; the bytes between
    // are passed over, and from spare on each byte has its own up to the end of the block.
    if (offset > static_cast<int>(offsetof(ExternalInputBlock, reserved)) &&
        offset < static_cast<int>(offsetof(ExternalInputBlock, spare)))
      continue;
    const uint8_t b = bytes[offset];
    Item& item = add(r, -1, "", Filled(SpareByteText, lang, std::to_string(offset)), Hex(b), {b}, b != UnsetByte);
    item.usual = b == UnsetByte;
    item.kind = FieldKind::Internal;
  }

  for (int n = 0; n < ScheduleCount; ++n) {
    const ScheduleBlock& b = image.schedules[n];
    const int record = n + 1;
    const bool on = Enabled(b);
    // The raw value here is the 0 or 1 of the state, not a stored byte, so two enabled schedules
    // with different periods agree on this item and differ in the next one.
    add(record, -1, "", ScheduleEnabledText.In(lang), OnOff(on, lang), {static_cast<uint8_t>(on)}, true);
    const SchedulePeriod& p = b.period;
    // For a schedule that is off the words say unset, while raw still carries the four bytes, so a
    // comparison can notice bytes left behind the first one.
    add(record, -1, "", PeriodFieldText.In(lang), on ? PeriodText(p, lang) : UnsetText(lang),
        {p.startMonth, p.startDay, p.endMonth, p.endDay}, on);
    for (int i = 0; i < StepsPerSchedule; ++i) {
      const ScheduleStep& s = b.steps[i];
      const bool stepOn = Enabled(s);
      const bool shown = on && stepOn;
      const std::string label = StepLabel(i, lang);
      // A disabled step in an enabled schedule still shows this one item; its other settings need
      // both to be on.
      add(record, i, label, StepEnabledText.In(lang), OnOff(stepOn, lang), {static_cast<uint8_t>(stepOn)}, on);
      add(record, i, label, SetTimeText.In(lang), TimeText(s.hour, s.minute, lang), {s.hour, s.minute}, shown);
      add(record, i, label, RingText.In(lang), LevelText(s.ringLevel, LevelList::Ring, labels), {s.ringLevel}, shown);
      // A luminaire without a globe part has both globe lists fixed at －－.
      const FieldKind globe = labels.model == ModelNoGlobe ? FieldKind::NotOnModel : FieldKind::Setting;
      add(record, i, label, GlobeText.In(lang), LevelText(s.globeLevel, LevelList::Globe, labels), {s.globeLevel}, shown)
          .kind = globe;
      add(record, i, label, ColourFieldText.In(lang), ColourText(s.colourSlot, labels), {s.colourSlot}, shown).kind =
          globe;
      // The marker is the device's; it is worth a word only when it is not
      // what a panel or a disabled step holds.
      const bool usual = s.marker == (stepOn ? StepMarker : UnsetByte);
      Item& item = add(record, i, label, MarkerText.In(lang), Hex(s.marker), {s.marker}, !usual);
      item.usual = usual;
      item.kind = FieldKind::Internal;
    }
  }
  return items;
}

std::string ShowText(const SettingsImage& image, const Labels& labels) {
  std::string text;
  std::string stepLine;  // a step on one line: "ステップ１: 有効  設定時刻 08:00  …"
  int record = -1;
  int step = -1;
  // Writes out the pending step line, if there is one, and forgets the step number. Calling it
  // with nothing pending does no harm.
  auto endStep = [&] {
    if (!stepLine.empty()) text += stepLine + "\n";
    stepLine.clear();
    step = -1;
  };
  std::string internal;  // "  スケジュール１ ステップ３ 内部値 ステップの印: 0x41"
  for (const Item& item : Describe(image, labels)) {
    if (!item.shown) continue;
    // Internal values are put aside and appended at the end, so they do not break into the line of
    // the step being collected.
    if (item.kind == FieldKind::Internal) {
      internal += "  " + item.where + " " + FieldLabel(item.field, item.kind, labels.lang) + ": " + item.value + "\n";
      continue;
    }
    if (item.record != record) {
      // The step must be closed before the new heading is written, or its line would land under
      // the next record.
      endStep();
      text += RecordLabel(item.record, labels.lang) + "\n";
      record = item.record;
    }
    // Bands have a part number too, but each is a single item with a line of its own; only parts
    // of schedules are gathered into one line.
    const bool isStep = item.part >= 0 && item.record != ExternalInputRecord;
    if (isStep && item.part == step) {
      stepLine += "  " + item.field + " " + item.value;
      continue;
    }
    endStep();
    if (isStep) {
      // The step's on/off state is its line's first word.
      stepLine = "  " + item.partLabel + ": " + item.value;
      step = item.part;
    } else {
      text += "  " + (item.partLabel.empty() ? item.field : item.partLabel) + ": " + item.value + "\n";
    }
  }
  // The last step has no later item to flush it, so it would be lost without this call.
  endStep();
  if (!internal.empty()) text += NotShownHeading.In(labels.lang) + "\n" + internal;
  return text;
}

namespace {

// A BCD byte as the digits it holds, whatever their range ("25"); -- unset;
// a byte that holds no two decimal digits as itself.
std::string Digits(uint8_t b, const char* format) {
  // Unlike Half this does not ask whether the number is in range, because it words values that
  // failed that test: 0x25 gives "25" as an hour. A nibble above 9 is no decimal digit, so 0x2A
  // stays "0x2A".
  if (b == UnsetByte) return "--";
  if ((b >> 4) > 9 || (b & 0x0F) > 9) return Hex(b);
  return Format(format, BcdToNumber(b));
}

}  // namespace

std::string FaultRecordText(const DomainFault& fault, Lang lang) { return RecordLabel(fault.record, lang); }

std::string FaultFieldText(const DomainFault& fault, Lang lang) {
  const std::string field = FaultFieldTexts[static_cast<size_t>(fault.field)].In(lang);
  if (fault.index < 0) return field;
  // The mask and the remainder bring the index into the range of the band and step labels. A fault
  // with index 0 in a schedule's hour reads "step 1 time (hour)".
  const std::string part = fault.record == ExternalInputRecord ? BandLabel(fault.index & 3, lang)
                                                               : StepLabel(fault.index % StepsPerSchedule, lang);
  return part + " " + field;
}

std::string FaultValueText(const SettingsImage& image, const DomainFault& fault, Lang lang) {
  const uint8_t* record =
      fault.record == ExternalInputRecord ? Bytes(image.inputs) : Bytes(image.schedules[(fault.record - 1) % ScheduleCount]);
  // A time or a date is told whole: the byte beside it belongs to its words.
  int first = -1;
  bool date = false;
  // Finds the first byte of the pair: the fault's own offset for an hour or month, the one before
  // it for a minute or day. An hour byte 0x25 followed by 0x05 gives "25:05", and so does a fault
  // reported on the minute. Levels, slots and the threshold have no partner and leave by the
  // default.
  switch (fault.field) {
    case Field::StartMonth:
    case Field::EndMonth: date = true; [[fallthrough]];
    case Field::StepHour:
    case Field::BandStartHour:
    case Field::BandEndHour: first = fault.offset; break;
    case Field::StartDay:
    case Field::EndDay: date = true; [[fallthrough]];
    case Field::StepMinute:
    case Field::BandStartMinute:
    case Field::BandEndMinute: first = fault.offset - 1; break;
    default: return Hex(fault.value);
  }
  // Both bytes of the pair must lie inside the block before they are read; otherwise only the
  // faulty byte is told.
  if (first < 0 || first + 1 >= static_cast<int>(BlockSize)) return Hex(fault.value);
  const uint8_t a = record[first], b = record[first + 1];
  if (!date) return Digits(a, "%02d") + ":" + Digits(b, "%02d");
  if (Ja(lang)) return Digits(a, "%d") + "月" + Digits(b, "%d") + "日";
  return Digits(a, "%02d") + "-" + Digits(b, "%02d");
}

// An option not given leaves its part of labels as it was. The parts are written one by one, so
// after a failure labels may already hold the earlier options. Messages use their own language,
// not the one --lang has just set.
bool LabelsFrom(const CommandLine& line, Labels& labels, std::string& error, Lang messages) {
  if (line.Has("--lang") && !ParseLang(line.options.at("--lang"), labels.lang)) {
    error = texts::LangValue.In(messages);
    return false;
  }
  if (line.Has("--model") && !ParseModel(line.options.at("--model"), labels.model)) {
    error = texts::ModelValue.In(messages);
    return false;
  }
  // The colours are named as the start-up dialog offers them, in the
  // console's text; on Windows that arrives in the ANSI code page.
  if (line.Has("--colours") && !ParseColours(ArgText(line.options.at("--colours")), labels.colours)) {
    error = texts::ColoursValue.In(messages);
    return false;
  }
  // Comes last because the rule needs the model and both colours together, whatever order they
  // were given in.
  if (!SameColourRule(labels, error)) {
    error = "--colours: " + error;
    return false;
  }
  return true;
}

// The rule applies only when the model is given as the two-colour one. Two colours not given are
// both -1 and equal, so the >= 0 test lets them pass; "blue,blue" is refused and "other,other"
// accepted. error is written only on refusal.
bool SameColourRule(const Labels& labels, std::string& error) {
  // The globe colour dialog refuses the same colour twice, その他 aside.
  if (labels.model == ModelTwoColours && labels.colours[0] >= 0 && labels.colours[0] == labels.colours[1] &&
      labels.colours[0] != ColourOther) {
    error = "「その他」以外では、「光色１」「光色２」を同じ色に設定できません。";
    return false;
  }
  return true;
}

}  // namespace dimctl
