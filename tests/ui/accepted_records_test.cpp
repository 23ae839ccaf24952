// Files holding what the device gives back or what a short load leaves open
// through the main window's file command, show in both panels, and meet the
// rules only when the user commits or writes them.
#include <cstring>

#include "main_window_fixture.h"
#include "settings/accepted_records.h"
#include "settings/fake_dialog.h"
#include "settings/rules.h"
#include "settings/temp_dir.h"
#include "ui/file_commands.h"

namespace {

bool Same(const SettingsImage& a, const SettingsImage& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<uint8_t> FileBytes(const SettingsImage& image) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
  return std::vector<uint8_t>(bytes, bytes + sizeof image);
}

class AcceptedRecords : public MainWindowTest {
 protected:
  // Opens the file as the menu command does, and shows every tab.
  void Open(const SettingsImage& file) {
    WriteBytes(path, FileBytes(file));
    g_mainWindowHooks.loadFile = [this](Dialog& owner) { return LoadSettingsFromPath(path, owner, cursor); };
    EXPECT_TRUE(MainWindowCommand(window, IDM_FILE_OPEN, 0));
    // Each schedule as its tab or its read notice would show it.
    for (int n = ScheduleCount - 1; n >= 0; --n) ShowSchedule(window, static_cast<uint8_t>(n));
  }

  TempDir dir;
  const std::string path = dir.File("accepted.SDT");
  FakeCursor cursor;
};

TEST_F(AcceptedRecords, EachOpensWholeAndShows) {
  for (LuminaireModel model : {ModelNoGlobe, ModelOneColour, ModelTwoColours}) {
    for (const AcceptedCase& c : AcceptedCases()) {
      SCOPED_TRACE(testing::Message() << c.name << ", model " << int(model));
      Restart(model);
      Open(c.held);
      EXPECT_TRUE(window.Boxes().empty());
      EXPECT_TRUE(Same(HeldSettings(), c.held));
      // A part is shown on exactly when its first byte is set.
      EXPECT_EQ(window.IsChecked(IdScheduleEnabled), c.held.schedules[0].period.startMonth != UnsetByte);
      for (int i = 0; i < StepsPerSchedule; ++i)
        EXPECT_EQ(window.IsChecked(IdStepBox + i), c.held.schedules[0].steps[i].hour != UnsetByte) << i;
      EXPECT_EQ(window.IsChecked(IdDimmingBandBox + 1), c.held.inputs.dimmingBands[1].startHour != UnsetByte);
    }
  }
}

// An unset byte of a part that is on shows as a list with no entry chosen;
// committing or writing it is refused with the rule's own message.
TEST_F(AcceptedRecords, UnsetFieldsOfAPartThatIsOnShowEmptyAndFailTheirRule) {
  struct Case {
    const char* name;
    void (*change)(SettingsImage&);
    int emptyList;     // shown with no entry chosen
    int notEmptyList;  // of the same part, shown chosen
    bool schedule;     // committed with 編集確定, else written with 設定書込
    const char* message;
  } cases[] = {
      {"ring and globe unset", [](SettingsImage& i) { i.schedules[0].steps[0].ringLevel = UnsetByte; }, IdStepRing,
       IdStepHour, true, "スケジュール・ステップ設定に未設定項目があります。"},
      {"colour unset", [](SettingsImage& i) { i.schedules[0].steps[1].colourSlot = UnsetByte; }, IdStepColour + 1,
       IdStepRing + 1, true, "スケジュール・ステップ設定に未設定項目があります。"},
      {"minute unset", [](SettingsImage& i) { i.schedules[0].steps[0].minute = UnsetByte; }, IdStepMinute,
       IdStepHour, true, "スケジュール・ステップ設定に未設定項目があります。"},
      {"period end unset",
       [](SettingsImage& i) { i.schedules[0].period.endMonth = i.schedules[0].period.endDay = UnsetByte; },
       IdEndMonth, IdStartMonth, true, "スケジュール適用期間に未設定項目があります。"},
      {"contact band end unset",
       [](SettingsImage& i) { i.inputs.contactBands[0].endHour = i.inputs.contactBands[0].endMinute = UnsetByte; },
       IdContactBandList + 2, IdContactBandList, false, "接点入力の時間帯に未設定項目があります。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(ModelTwoColours);
    SettingsImage file = AcceptedBase();
    c.change(file);
    Open(file);
    ASSERT_TRUE(window.Boxes().empty());
    EXPECT_EQ(window.SelectedRow(c.emptyList), -1);
    EXPECT_NE(window.SelectedRow(c.notEmptyList), -1);
    Click(c.schedule ? IdCommit : IdWrite);
    ASSERT_EQ(window.Boxes().size(), 1u);
    EXPECT_EQ(window.Boxes()[0].text, c.message);
    EXPECT_EQ(window.Boxes()[0].title, RuleErrorTitle);
    EXPECT_TRUE(Same(HeldSettings(), file)) << "a refused commit or write stores nothing";
  }
}

}  // namespace
