/*
 * Checks how stored settings bytes are put into words, in Japanese and in English. Single values
 * go through helpers such as LevelText and TimeText, a whole SettingsImage goes through ShowText,
 * and two images go through Compare, whose list of differences then becomes text. Labels carries
 * the language, the model and the chosen colours, so one byte can read differently from case to
 * case. The diff tests change a copy of a known image and compare it with the original; they also
 * fix the order, with on-screen fields ahead of internal bytes.
 */
#include "tools/dimctl/files/labels.h"

#include <gtest/gtest.h>

#include "tests/dimctl/sample_images.h"
#include "tests/settings/accepted_records.h"
#include "tools/dimctl/files/diff.h"

namespace dimctl {
namespace {

// Schedule 1 from 3月1日 to 3月31日, step 1 at 08:05 with ring 50 %, globe off, slot 1.
SettingsImage OneSchedule() {
  // Bytes not set below stay as Blank leaves them. The diff tests print such bytes as 0xFF, or in
  // words as 未設定 or 無効.
  SettingsImage image = Blank();
  // Dates and times hold two decimal digits per byte, so 0x31 is the 31st and not 49. The order is
  // start month, start day, end month, end day.
  image.schedules[0].period = {0x03, 0x01, 0x03, 0x31};
  // The order is hour, minute, marker, ring level, globe level, colour slot. DimOff is the byte
  // 0x65 and ColourSlot2 is 0x01, which the tests on hidden bytes further down spell out.
  image.schedules[0].steps[0] = {0x08, 0x05, StepMarker, 50, DimOff, ColourSlot2};
  return image;
}

// A level byte is either a percentage or a special value such as DimOff, and the list it belongs
// to matters too. On ModelNoGlobe the globe list reads －－ where the ring list still reads 消灯 for
// the same byte.
TEST(Labels, LevelsInEveryList) {
  struct Case {
    uint8_t level;
    LevelList list;
    Lang lang;
    // -1 means that no model was chosen; globe values are then worded as stored.
    int model;
    const char* text;
  } cases[] = {
      {0, LevelList::Ring, Lang::Ja, -1, "0%"},
      {50, LevelList::Ring, Lang::Ja, -1, "50%"},
      {100, LevelList::Globe, Lang::En, -1, "100%"},
      {DimOff, LevelList::Ring, Lang::Ja, -1, "消灯"},
      {DimOff, LevelList::Contact, Lang::En, -1, "off"},
      {DimLinked, LevelList::Ring, Lang::Ja, -1, "調光入力連動"},
      {DimLinked, LevelList::Globe, Lang::En, -1, "linked"},
      {DimNoSetting, LevelList::Contact, Lang::Ja, -1, "設定無"},
      {DimNoSetting, LevelList::Contact, Lang::En, -1, "no setting"},
      {UnsetByte, LevelList::Contact, Lang::Ja, -1, "未設定"},
      {DimOff, LevelList::Globe, Lang::Ja, ModelNoGlobe, "－－"},
      {DimOff, LevelList::Ring, Lang::Ja, ModelNoGlobe, "消灯"},
      {DimOff, LevelList::Globe, Lang::Ja, ModelOneColour, "消灯"},
  };
  for (const Case& c : cases) {
    Labels labels;
    labels.lang = c.lang;
    labels.model = c.model;
    // The cast is for the failure message: a uint8_t streams as a character, so level 50 would
    // print as the digit 2.
    EXPECT_EQ(LevelText(c.level, c.list, labels), c.text) << int(c.level);
  }
}

// The stored byte is a slot, 0 or 1, and not a colour. With blue and bulb chosen, slot 1 reads
// 電球色; with nothing chosen, or with ColourOther, it falls back to the slot's own words, 光色２. A
// model without a globe reads －－ before any of this counts.
TEST(Labels, ColourAsSlotOrAsChosenColour) {
  struct Case {
    uint8_t slot;
    int model;
    // -1 leaves that colour unchosen, which is what makes the text fall back to the slot.
    int c1, c2;
    Lang lang;
    const char* text;
  } cases[] = {
      {0, -1, -1, -1, Lang::Ja, "光色１"},
      {1, -1, -1, -1, Lang::Ja, "光色２"},
      {1, -1, -1, -1, Lang::En, "colour 2"},
      {0, ModelTwoColours, ColourBlue, ColourBulb, Lang::Ja, "青色"},
      {1, ModelTwoColours, ColourBlue, ColourBulb, Lang::Ja, "電球色"},
      {1, ModelTwoColours, ColourBlue, ColourBulb, Lang::En, "bulb"},
      {1, ModelTwoColours, ColourOther, ColourOther, Lang::Ja, "光色２"},
      {1, ModelOneColour, ColourGreen, ColourBulb, Lang::Ja, "緑色"},  // the fixed list shows colour 1
      {0, ModelNoGlobe, -1, -1, Lang::Ja, "－－"},
      {UnsetByte, -1, -1, -1, Lang::Ja, "未設定"},
  };
  for (const Case& c : cases) {
    Labels labels;
    labels.lang = c.lang;
    labels.model = c.model;
    labels.colours[0] = c.c1;
    labels.colours[1] = c.c2;
    // The model is printed as well, since several cases share a slot and the slot alone would not
    // tell which one failed.
    EXPECT_EQ(ColourText(c.slot, labels), c.text) << int(c.slot) << " " << c.model;
  }
}

TEST(Labels, TimesPeriodsBandsThresholds) {
  EXPECT_EQ(TimeText(0x08, 0x05, Lang::Ja), "08:05");
  EXPECT_EQ(TimeText(0x23, 0x59, Lang::En), "23:59");
  // Both bytes unset give one word for the whole time; a single unset byte gives dashes for that
  // half, as checked further down.
  EXPECT_EQ(TimeText(UnsetByte, UnsetByte, Lang::Ja), "未設定");
  EXPECT_EQ(PeriodText({0x03, 0x01, 0x12, 0x31}, Lang::Ja), "3月1日～12月31日");
  EXPECT_EQ(PeriodText({0x03, 0x01, 0x12, 0x31}, Lang::En), "03-01 to 12-31");
  EXPECT_EQ(BandText({0x08, 0x00, 0x12, 0x30}, Lang::Ja), "08:00～12:30");
  // Four unset bytes mean that the band is switched off, so it reads off, where a time with unset
  // bytes reads 未設定.
  EXPECT_EQ(BandText({UnsetByte, UnsetByte, UnsetByte, UnsetByte}, Lang::En), "off");
  EXPECT_EQ(ThresholdText(5, Lang::Ja), "5%");
  EXPECT_EQ(ThresholdText(UnsetByte, Lang::Ja), "未設定");
  // A threshold of 0 counts as unset just as 0xFF does, but keeps its number in brackets so that a
  // diff between the two does not show the same words twice.
  EXPECT_EQ(ThresholdText(0, Lang::En), "unset (0)");
  // Unset halves of a part that is on, as a short load leaves them.
  EXPECT_EQ(TimeText(0x08, UnsetByte, Lang::Ja), "08:--");
  // An end with both bytes unset becomes one word, while a month with an unset day, as in the next
  // case, keeps the month and shows dashes for the day.
  EXPECT_EQ(PeriodText({0x04, 0x01, UnsetByte, UnsetByte}, Lang::Ja), "4月1日～未設定");
  EXPECT_EQ(PeriodText({0x04, UnsetByte, 0x12, 0x31}, Lang::Ja), "4月--日～12月31日");
  // The three dashes are the separator followed by the two that stand for the unset day.
  EXPECT_EQ(PeriodText({0x04, 0x01, 0x12, UnsetByte}, Lang::En), "04-01 to 12---");
  EXPECT_EQ(BandText({0x17, 0x00, UnsetByte, UnsetByte}, Lang::Ja), "17:00～未設定");
  // Bytes behind a part that is off, which only diff shows.
  EXPECT_EQ(TimeText(UnsetByte, 0x30, Lang::Ja), "--:30");
  // 0x9A has a digit above 9 and is no clock value. Both bytes are then shown in hex, even the
  // valid 0x00, so that the stored pair can be read off.
  EXPECT_EQ(TimeText(0x9A, 0x00, Lang::Ja), "0x9A:0x00");
}

TEST(Labels, OptionValues) {
  // The same array serves every call below, so each successful parse has to overwrite what the one
  // before it left.
  int colours[2] = {-1, -1};
  EXPECT_TRUE(ParseColours("青色,電球色", colours));
  EXPECT_EQ(colours[0], ColourBlue);
  EXPECT_EQ(colours[1], ColourBulb);
  // One name must also reset the second entry. Without that, the bulb colour from the call above
  // would still be there and the -1 below would fail.
  EXPECT_TRUE(ParseColours("other", colours));
  EXPECT_EQ(colours[0], ColourOther);
  EXPECT_EQ(colours[1], -1);
  // In turn: no name at all, an unknown name, an empty last name, three names for two slots, and
  // an empty first name.
  for (const char* bad : {"", "red", "daylight,", "daylight,bulb,blue", ",bulb"})
    EXPECT_FALSE(ParseColours(bad, colours)) << bad;
  int model = -1;
  EXPECT_TRUE(ParseModel("2", model));
  EXPECT_EQ(model, 2);
  EXPECT_FALSE(ParseModel("3", model));
  Lang lang;
  EXPECT_TRUE(ParseLang("en", lang));
  EXPECT_FALSE(ParseLang("de", lang));
}

// Parts that are off take one line: a disabled step or band prints 無効, and a disabled schedule
// prints its state without its period or steps. The whole text is compared, so a changed space,
// order or line break fails here.
TEST(Labels, ShowPrintsEnabledPartsOnly) {
  SettingsImage image = OneSchedule();
  // Index 1 is the second band, 時間帯２; numbers in the text start from 1.
  image.inputs.contactBands[1] = {0x09, 0x00, 0x17, 0x30};
  image.inputs.contactOnLevel = 80;
  image.inputs.contactOffLevel = DimNoSetting;
  // Default Labels give Japanese with no model and no colours chosen, hence 光色２ for the slot
  // instead of a colour name.
  const std::string text = ShowText(image, Labels{});
  EXPECT_EQ(text,
            "外部入力\n"
            "  接点入力 時間帯１: 無効\n"
            "  接点入力 時間帯２: 09:00～17:30\n"
            "  ＯＮ時 調光値: 80%\n"
            "  ＯＦＦ時 調光値: 設定無\n"
            "  調光入力 時間帯１: 無効\n"
            "  調光入力 時間帯２: 無効\n"
            "  調光入力変化量 閾値: 未設定\n"
            "スケジュール１\n"
            "  スケジュール有効: 有効\n"
            "  適用期間: 3月1日～3月31日\n"
            "  ステップ１: 有効  設定時刻 08:05  リング部調光値 50%  グローブ部調光値 消灯  グローブ部光色 光色２\n"
            "  ステップ２: 無効\n"
            "  ステップ３: 無効\n"
            "  ステップ４: 無効\n"
            "  ステップ５: 無効\n"
            "  ステップ６: 無効\n"
            "  ステップ７: 無効\n"
            "  ステップ８: 無効\n"
            "  ステップ９: 無効\n"
            "  ステップ１０: 無効\n"
            "スケジュール２\n"
            "  スケジュール有効: 無効\n"
            "スケジュール３\n"
            "  スケジュール有効: 無効\n"
            "スケジュール４\n"
            "  スケジュール有効: 無効\n"
            "スケジュール５\n"
            "  スケジュール有効: 無効\n");
}

// An unusual marker and the device's bytes are internal values, apart from
// the settings after them.
TEST(Labels, ShowNamesAnUnusualMarkerAndDeviceBytes) {
  SettingsImage image = OneSchedule();
  // Step 1 still prints as on with this marker, so the marker does not decide whether a step
  // counts as enabled.
  image.schedules[0].steps[0].marker = 0x41;
  image.schedules[0].steps[1].marker = 0x00;  // a disabled step's
  // 0x2A is the usual marker of an enabled step. It is listed here because this step is off, where
  // that value is the unusual one.
  image.schedules[3].steps[9].marker = 0x2A;  // in a schedule that is off
  image.inputs.reserved = 0x12;
  // The text counts bytes within the whole record: spare[0] is byte 20, so spare[43] is byte 63.
  image.inputs.spare[43] = 0x00;
  struct Case {
    Lang lang;
    const char* step1;
    const char* step2;
    const char* tail;
  } cases[] = {
      {Lang::En, "  step 1: on  time 08:05  ring level 50%  globe level off  globe colour colour 2\n", "  step 2: off\n",
       "schedule 5\n  enabled: off\n"
       "not shown on screen\n"
       "  external inputs spare byte 3 (internal value): 0x12\n"
       "  external inputs spare byte 63 (internal value): 0x00\n"
       "  schedule 1 step 1 step marker (internal value): 0x41\n"
       "  schedule 1 step 2 step marker (internal value): 0x00\n"
       "  schedule 4 step 10 step marker (internal value): 0x2A\n"},
      {Lang::Ja, "  ステップ１: 有効  設定時刻 08:05  リング部調光値 50%  グローブ部調光値 消灯  グローブ部光色 光色２\n",
       "  ステップ２: 無効\n",
       "スケジュール５\n  スケジュール有効: 無効\n"
       "画面に表示されない値\n"
       "  外部入力 内部値 予備バイト 3: 0x12\n"
       "  外部入力 内部値 予備バイト 63: 0x00\n"
       "  スケジュール１ ステップ１ 内部値 ステップの印: 0x41\n"
       "  スケジュール１ ステップ２ 内部値 ステップの印: 0x00\n"
       "  スケジュール４ ステップ１０ 内部値 ステップの印: 0x2A\n"},
  };
  for (const Case& c : cases) {
    Labels labels;
    labels.lang = c.lang;
    const std::string text = ShowText(image, labels);
    EXPECT_NE(text.find(c.step1), std::string::npos) << text;
    EXPECT_NE(text.find(c.step2), std::string::npos) << text;
    const std::string tail = c.tail;
    // Stops the case when the text is too short; the subtraction below would otherwise wrap around
    // and substr would throw.
    ASSERT_GE(text.size(), tail.size()) << text;
    // Comparing the very end shows that the heading and its lines come after the last schedule and
    // that nothing follows them.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  }
  // Nothing unusual, no heading.
  EXPECT_EQ(ShowText(OneSchedule(), Labels{}).find("画面に表示されない値"), std::string::npos);
}

// Each case applies one change and expects the complete text, so an extra line fails as well as a
// missing one. In the added step the marker changes from unset too, but no line names it, because
// a marker that fits its step's state is no news.
TEST(Diff, FieldLevelDifferencesInWords) {
  const SettingsImage a = OneSchedule();
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing and convert to
    // it.
    void (*change)(SettingsImage&);
    const char* text;
  } cases[] = {
      {"same", [](SettingsImage&) {}, ""},
      {"ring", [](SettingsImage& b) { b.schedules[0].steps[0].ringLevel = DimLinked; },
       "スケジュール１ ステップ１ リング部調光値: 50% -> 調光入力連動\n"},
      {"period end", [](SettingsImage& b) { b.schedules[0].period.endDay = 0x30; },
       "スケジュール１ 適用期間: 3月1日～3月31日 -> 3月1日～3月30日\n"},
      {"step added",
       [](SettingsImage& b) { b.schedules[0].steps[1] = {0x09, 0x00, StepMarker, 20, DimLinked, ColourSlot1}; },
       "スケジュール１ ステップ２ 有効: 無効 -> 有効\n"
       "スケジュール１ ステップ２ 設定時刻: 未設定 -> 09:00\n"
       "スケジュール１ ステップ２ リング部調光値: 未設定 -> 20%\n"
       "スケジュール１ ステップ２ グローブ部調光値: 未設定 -> 調光入力連動\n"
       "スケジュール１ ステップ２ グローブ部光色: 未設定 -> 光色１\n"},
      {"marker", [](SettingsImage& b) { b.schedules[0].steps[0].marker = 0x00; },
       "スケジュール１ ステップ１ 内部値 ステップの印: 0x2A -> 0x00\n"},
      {"threshold", [](SettingsImage& b) { b.inputs.changeThreshold = 0; },
       "外部入力 調光入力変化量 閾値: 未設定 -> 未設定 (0)\n"},
      {"band", [](SettingsImage& b) { b.inputs.dimmingBands[0] = {0x08, 0x00, 0x09, 0x00}; },
       "外部入力 調光入力 時間帯１ 時間帯: 無効 -> 08:00～09:00\n"},
      {"device byte", [](SettingsImage& b) { b.inputs.spare[0] = 0x00; },
       "外部入力 内部値 予備バイト 20: 0xFF -> 0x00\n"},
      {"device bytes, each on its line", [](SettingsImage& b) { b.inputs.reserved = b.inputs.spare[43] = 0x00; },
       "外部入力 内部値 予備バイト 3: 0xFF -> 0x00\n外部入力 内部値 予備バイト 63: 0xFF -> 0x00\n"},
      // Bytes behind a band that is off: the window shows 無効 either way.
      {"band's hidden bytes", [](SettingsImage& b) { b.inputs.contactBands[1].endHour = 0x12; },
       "外部入力 接点入力 時間帯２ 時間帯（画面では同じ表示）: 無効 (0xFF FF FF FF) -> 無効 (0xFF FF 12 FF)\n"},
      // A step of a schedule that is off on both sides.
      {"a schedule that is off", [](SettingsImage& b) { b.schedules[1].steps[0].ringLevel = 50; },
       "スケジュール２ ステップ１ リング部調光値（無効のため表示されない値）: 未設定 -> 50%\n"},
      // The window's fields first, the internal value after them.
      {"grouped", [](SettingsImage& b) {
         // The two internal bytes are changed before the period, yet the period's line is expected
         // first: the order comes from the kind of field and not from the order of the changes.
         b.inputs.spare[0] = 0x00;
         b.schedules[0].steps[0].marker = 0x41;
         b.schedules[0].period.endDay = 0x30;
       },
       "スケジュール１ 適用期間: 3月1日～3月31日 -> 3月1日～3月30日\n"
       "外部入力 内部値 予備バイト 20: 0xFF -> 0x00\n"
       "スケジュール１ ステップ１ 内部値 ステップの印: 0x2A -> 0x41\n"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    SettingsImage b = a;
    c.change(b);
    EXPECT_EQ(DifferenceText(Compare(a, b, Labels{})), c.text) << c.name;
  }
}

// Two values that read the same on screen say why, with their bytes.
TEST(Diff, SameWordsDifferentBytesShowTheBytes) {
  const SettingsImage a = OneSchedule();
  struct Case {
    int model;
    void (*change)(SettingsImage&);
    Lang lang;
    const char* line;
    // NotOnModel lines give bare bytes, as －－ on both sides would say nothing. SameOnScreen lines
    // give the shared words with the byte behind each.
    FieldKind kind;
  } cases[] = {
      // Both globe levels read "－－": a field the model has not.
      {ModelNoGlobe, [](SettingsImage& b) { b.schedules[0].steps[0].globeLevel = 0; }, Lang::Ja,
       "スケジュール１ ステップ１ グローブ部調光値（この機種にはありません）: 0x65 -> 0x00", FieldKind::NotOnModel},
      {ModelNoGlobe, [](SettingsImage& b) { b.schedules[0].steps[0].globeLevel = 0; }, Lang::En,
       "schedule 1 step 1 globe level (not on this model): 0x65 -> 0x00", FieldKind::NotOnModel},
      {ModelNoGlobe, [](SettingsImage& b) { b.schedules[0].steps[0].colourSlot = ColourSlot1; }, Lang::Ja,
       "スケジュール１ ステップ１ グローブ部光色（この機種にはありません）: 0x01 -> 0x00", FieldKind::NotOnModel},
      // A one-colour luminaire lists colour 1 for either slot.
      {ModelOneColour, [](SettingsImage& b) { b.schedules[0].steps[0].colourSlot = ColourSlot1; }, Lang::Ja,
       "スケジュール１ ステップ１ グローブ部光色（画面では同じ表示）: 光色１ (0x01) -> 光色１ (0x00)", FieldKind::SameOnScreen},
      {ModelOneColour, [](SettingsImage& b) { b.schedules[0].steps[0].colourSlot = ColourSlot1; }, Lang::En,
       "schedule 1 step 1 globe colour (the same on screen): colour 1 (0x01) -> colour 1 (0x00)", FieldKind::SameOnScreen},
  };
  for (const Case& c : cases) {
    SettingsImage b = a;
    c.change(b);
    Labels labels;
    labels.model = c.model;
    labels.lang = c.lang;
    const std::vector<Difference> d = Compare(a, b, labels);
    // Has to stop the test on a wrong count, because the lines below read d[0].
    ASSERT_EQ(d.size(), 1u) << c.line;
    // record is 1 for schedules[0], while part is 0 for steps[0].
    EXPECT_EQ(d[0].record, 1);
    EXPECT_EQ(d[0].part, 0);
    EXPECT_EQ(DifferenceLine(d[0]), c.line);
    EXPECT_EQ(d[0].kind, c.kind);
    EXPECT_FALSE(d[0].OnScreen());
  }
}

// A controller without a globe part whose schedule differs from its file in
// the globe bytes (－－ on both sides) and a marker alone: each line says what
// it is, whichever way round, and the count says none of them is on screen.
TEST(Diff, ANoGlobeControllerNamesTheBytesNoPanelShows) {
  struct Case {
    // Chooses which image goes to Compare first; swapping them must only turn the arrows round.
    bool heldFirst;
    Lang lang;
    const char* text;
    const char* note;
  } cases[] = {
      {true, Lang::Ja,
       "スケジュール１ ステップ１ グローブ部調光値（この機種にはありません）: 0xFF -> 0x65\n"
       "スケジュール１ ステップ２ グローブ部調光値（この機種にはありません）: 0xFF -> 0x65\n"
       "スケジュール１ ステップ３ 内部値 ステップの印: 0xFF -> 0x41\n",
       "（うち画面に表示されない値 3 個）"},
      {false, Lang::Ja,
       "スケジュール１ ステップ１ グローブ部調光値（この機種にはありません）: 0x65 -> 0xFF\n"
       "スケジュール１ ステップ２ グローブ部調光値（この機種にはありません）: 0x65 -> 0xFF\n"
       "スケジュール１ ステップ３ 内部値 ステップの印: 0x41 -> 0xFF\n",
       "（うち画面に表示されない値 3 個）"},
      {true, Lang::En,
       "schedule 1 step 1 globe level (not on this model): 0xFF -> 0x65\n"
       "schedule 1 step 2 globe level (not on this model): 0xFF -> 0x65\n"
       "schedule 1 step 3 step marker (internal value): 0xFF -> 0x41\n",
       " (3 of them not shown on screen)"},
  };
  for (const Case& c : cases) {
    Labels labels;
    labels.model = ModelNoGlobe;
    labels.lang = c.lang;
    const SettingsImage held = NoGlobeHeld(), saved = NoGlobeSaved();
    const std::vector<Difference> d = c.heldFirst ? Compare(held, saved, labels) : Compare(saved, held, labels);
    EXPECT_EQ(DifferenceText(d), c.text);
    EXPECT_EQ(NotOnScreen(d), 3u);
    // All three differences are hidden here, so the note gives 3 in both languages.
    EXPECT_EQ(NotOnScreenNote(d, c.lang), c.note);
  }
  // One field the engineer sets comes first, and the note counts the rest.
  SettingsImage saved = NoGlobeSaved();
  // Index 1 is step 2, whose ring level the line below shows going from 70% to 50%. This is the
  // one visible change beside the three hidden ones, hence four in all.
  saved.schedules[0].steps[1].ringLevel = 50;
  Labels labels;
  labels.model = ModelNoGlobe;
  const std::vector<Difference> d = Compare(NoGlobeHeld(), saved, labels);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(DifferenceLine(d[0]), "スケジュール１ ステップ２ リング部調光値: 70% -> 50%");
  EXPECT_TRUE(d[0].OnScreen());
  EXPECT_EQ(NotOnScreenNote(d, Lang::Ja), "（うち画面に表示されない値 3 個）");
  // With nothing hidden the note is empty, so it can be appended to a count without a check.
  EXPECT_EQ(NotOnScreenNote({d[0]}, Lang::Ja), "");
}

// What the device gives back and what a short load leaves: diff names the
// fields that differ from the sound records they came from, in words.
TEST(Diff, AcceptedRecordsDifferInWords) {
  Labels labels;
  for (const AcceptedCase& c : AcceptedCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<Difference> differences = Compare(AcceptedBase(), c.held, labels);
    EXPECT_FALSE(differences.empty());
    // A line with the same text on both sides would not tell the reader what changed.
    for (const Difference& d : differences) EXPECT_NE(d.a, d.b) << DifferenceLine(d);
  }
  SettingsImage image = AcceptedBase();
  // The colour is unset before the ring level, but the text lists the ring level first, in the
  // order of the step's fields.
  image.schedules[0].steps[1].colourSlot = UnsetByte;
  image.schedules[0].steps[1].ringLevel = UnsetByte;
  EXPECT_EQ(DifferenceText(Compare(AcceptedBase(), image, labels)),
            "スケジュール１ ステップ２ リング部調光値: 80% -> 未設定\n"
            "スケジュール１ ステップ２ グローブ部光色: 光色２ -> 未設定\n");
}

TEST(Diff, DisablingAScheduleListsWhatGoes) {
  const SettingsImage a = OneSchedule();
  // Blank as the second image takes away the period, the step and its marker at once.
  const SettingsImage b = Blank();
  const std::string text = DifferenceText(Compare(a, b, Labels{}));
  // The schedule's own state has to come first, as it explains the field lines that follow.
  EXPECT_EQ(text.substr(0, text.find('\n')), "スケジュール１ スケジュール有効: 有効 -> 無効");
  EXPECT_NE(text.find("スケジュール１ ステップ１ グローブ部光色: 光色２ -> 未設定\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("ステップの印"), std::string::npos) << text;  // the marker goes with its step
}

}  // namespace
}  // namespace dimctl
