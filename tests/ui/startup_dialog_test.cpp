// The start-up dialog and the globe colour dialog it opens, driven through
// the tool's own templates.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "tool_script.h"
#include "ui/globe_colour_dialog.h"
#include "ui/resources/resource_ids.h"
#include "ui/startup_dialog.h"

namespace {

using Rows = std::vector<std::string>;

// What the user does in one globe colour dialog, before pressing OK.
using ColourSteps = std::function<void(MemoryDialog&)>;

// Plays the user of the start-up dialog: choosing a row sets the list and then hands the matching
// command to StartupDialogCommand, which opens the colour dialog for globe models. The colour
// dialog runs inside that call, in a handler that has to be registered beforehand with
// NextColourDialog or OnChild. Both dialogs report through the global g_appConfig, which is reset
// before each test and is where most results are checked. Finished colour dialogs are copied into
// colourDialogs_ so that their state can still be examined afterwards.
class StartupDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_appConfig is global and would carry values from one test to the next. Tests that expect 0
    // to mean "nothing stored" rely on this reset.
    g_appConfig = {};
    EXPECT_TRUE(StartupDialogInit(startup_));
  }

  // The next globe colour dialog: initialised, `steps`, then OK.
  void NextColourDialog(ColourSteps steps) {
    // steps is captured by value because the handler runs later, after this function has returned.
    // Registering again replaces the earlier handler, so the call must come before the ChooseModel
    // it is meant for. An empty steps is allowed and means that OK is pressed on the defaults.
    startup_.OnChild(IDD_GLOBE_COLOUR, [this, steps](MemoryDialog& colours) {
      EXPECT_TRUE(GlobeColourDialogInit(colours));
      if (steps) steps(colours);
      EXPECT_TRUE(GlobeColourDialogCommand(colours, IdOk, 0));
      // Stored as a copy, since the reference is handed over only for the handler's run. Tests
      // read checks, boxes and the ended state from this copy.
      colourDialogs_.push_back(colours);
    });
  }

  // Choosing the row only changes the list; the dialog code learns of it through the command on
  // the next line. Callers pass model constants as rows, so list order and model values have to
  // agree.
  void ChooseModel(int row) {
    startup_.ChooseRow(IDC_MODEL_LIST, row);
    EXPECT_TRUE(StartupDialogCommand(startup_, IDC_MODEL_LIST, CbnSelChange));
  }

  // Can be called repeatedly in one test: each call reads the current rows again and writes
  // g_appConfig anew.
  void Start() { EXPECT_TRUE(StartupDialogCommand(startup_, IDC_START_TOOL, 0)); }

  MemoryDialog startup_ = ToolDialog(IDD_STARTUP);
  std::vector<MemoryDialog> colourDialogs_;
};

TEST_F(StartupDialogTest, InitFillsBothListsInOrderAndCentres) {
  // The order matters beyond looks, because the port number is taken from the row: row 0 is COM1
  // and row 9 is COM10.
  EXPECT_EQ(startup_.Rows(IDC_PORT_LIST),
            (Rows{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10"}));
  EXPECT_EQ(startup_.Rows(IDC_MODEL_LIST), (Rows{"LUMREN FIELD (Ptype)", "LUMREN FIELD (Ktype ｸﾞﾛｰﾌﾞ部：１色)",
                                                 "LUMREN FIELD (Ktype ｸﾞﾛｰﾌﾞ部：２色)"}));
  EXPECT_EQ(startup_.SelectedRow(IDC_PORT_LIST), 0);
  EXPECT_EQ(startup_.SelectedRow(IDC_MODEL_LIST), 0);
  EXPECT_EQ(startup_.CentreCount(), 1);
}

TEST_F(StartupDialogTest, StartingUntouchedGivesPort1AndNoGlobe) {
  // No model command was sent, yet the model is set to ModelNoGlobe, and no colour dialog opens on
  // the way.
  Start();
  EXPECT_TRUE(startup_.Ended());
  EXPECT_EQ(startup_.Result(), 1);
  EXPECT_EQ(g_appConfig.comPort, 1);
  EXPECT_EQ(g_appConfig.model, ModelNoGlobe);
  EXPECT_EQ(g_appConfig.globeColourCount, 0);
  EXPECT_EQ(g_appConfig.globeColours[0], 0);
  EXPECT_EQ(g_appConfig.globeColours[1], 0);
  EXPECT_TRUE(startup_.OpenedChildren().empty());
}

TEST_F(StartupDialogTest, PortRowsGiveTheirNumbers) {
  // Rows 8 and 9 cover the step from one digit to two. In text order COM10 would come right after
  // COM1, so row 9 giving 10 also shows that the list is not sorted by text.
  for (int row : {0, 1, 8, 9}) {
    startup_.ChooseRow(IDC_PORT_LIST, row);
    Start();
    EXPECT_EQ(g_appConfig.comPort, row + 1);
  }
}

TEST_F(StartupDialogTest, OneColourModelOffersOnlyTheFirstGroup) {
  // The checks sit inside the handler because the state of interest is the one right after
  // initialisation, before any click. Group 2 is disabled but still has its default button
  // checked.
  NextColourDialog([](MemoryDialog& colours) {
    EXPECT_TRUE(colours.IsChecked(IDC_COLOUR1_DAYLIGHT));
    EXPECT_TRUE(colours.IsChecked(IDC_COLOUR2_BULB));
    EXPECT_TRUE(colours.IsEnabled(IDC_COLOUR1_DAYLIGHT));
    EXPECT_FALSE(colours.IsEnabled(IDC_COLOUR2_GROUP));
    // The five buttons of a group are reached as first ID plus 0 to 4, so their IDs must stay
    // consecutive.
    for (int n = 0; n < 5; ++n) {
      EXPECT_TRUE(colours.IsEnabled(IDC_COLOUR1_DAYLIGHT + n)) << n;
      EXPECT_FALSE(colours.IsEnabled(IDC_COLOUR2_DAYLIGHT + n)) << n;
    }
    colours.Click(IDC_COLOUR1_GREEN);
  });
  ChooseModel(ModelOneColour);
  ASSERT_EQ(colourDialogs_.size(), 1u);
  EXPECT_TRUE(colourDialogs_[0].Ended());
  EXPECT_EQ(colourDialogs_[0].CentreCount(), 1);
  EXPECT_EQ(g_appConfig.model, ModelOneColour);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], ColourGreen);
  // The disabled group's default is stored as well. globeColourCount, 1 here, is what tells a
  // reader that the second slot is not in use.
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot2], ColourBulb);
  EXPECT_EQ(g_appConfig.globeColourCount, 1);
}

TEST_F(StartupDialogTest, TwoColourModelAcceptsTheDefaults) {
  NextColourDialog(nullptr);
  ChooseModel(ModelTwoColours);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], ColourDaylight);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot2], ColourBulb);
  EXPECT_EQ(g_appConfig.globeColourCount, 2);
  EXPECT_TRUE(colourDialogs_[0].IsEnabled(IDC_COLOUR2_GROUP));
}

TEST_F(StartupDialogTest, SameColoursAreRefusedExceptOther) {
  const std::string warning = "「その他」以外では、「光色１」「光色２」を\r\n同じ色に設定できません。";
  for (int colour : {ColourDaylight, ColourBulb, ColourBlue, ColourGreen}) {
    SCOPED_TRACE(colour);
    // Each pass needs the stored colours back at 0, or the "nothing stored" checks below would see
    // those of the previous pass. The local start-up dialog likewise keeps this handler and its
    // records apart from the fixture's startup_.
    g_appConfig = {};
    MemoryDialog startup = ToolDialog(IDD_STARTUP);
    StartupDialogInit(startup);
    startup.OnChild(IDD_GLOBE_COLOUR, [&](MemoryDialog& colours) {
      GlobeColourDialogInit(colours);
      // A colour value serves as the offset from the first button of a group, so clicking first ID
      // plus colour in both groups picks the same colour twice.
      colours.Click(IDC_COLOUR1_DAYLIGHT + colour);
      colours.Click(IDC_COLOUR2_DAYLIGHT + colour);
      EXPECT_TRUE(GlobeColourDialogCommand(colours, IdOk, 0));
      EXPECT_FALSE(colours.Ended()) << "stays open";
      // A failed ASSERT leaves only this lambda, not the test. The size is checked before
      // Boxes()[0] is read.
      ASSERT_EQ(colours.Boxes().size(), 1u);
      EXPECT_EQ(colours.Boxes()[0].text, warning);
      EXPECT_EQ(colours.Boxes()[0].title, "設定エラー");
      EXPECT_EQ(colours.Boxes()[0].style, BoxOk | BoxIconExclamation);
      EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], 0) << "nothing stored";
      EXPECT_EQ(g_appConfig.globeColours[ColourSlot2], 0);
      // The user changes one group; then OK goes through.
      colours.Click(IDC_COLOUR2_OTHER);
      GlobeColourDialogCommand(colours, IdOk, 0);
      EXPECT_TRUE(colours.Ended());
    });
    startup.ChooseRow(IDC_MODEL_LIST, ModelTwoColours);
    StartupDialogCommand(startup, IDC_MODEL_LIST, CbnSelChange);
    EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], colour);
    EXPECT_EQ(g_appConfig.globeColours[ColourSlot2], ColourOther);
  }

  // The loop above used its own dialogs, so this is the first entry in colourDialogs_. Slot 1
  // still holds green from the last pass, which makes the change to ColourOther visible.
  NextColourDialog([](MemoryDialog& colours) {
    colours.Click(IDC_COLOUR1_OTHER);
    colours.Click(IDC_COLOUR2_OTHER);
  });
  ChooseModel(ModelTwoColours);
  EXPECT_TRUE(colourDialogs_[0].Boxes().empty());
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], ColourOther);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot2], ColourOther);
}

TEST_F(StartupDialogTest, OneColourModelNeverWarns) {
  // Colour 2 stays 電球色 in its disabled group, so 電球色 twice is fine.
  NextColourDialog([](MemoryDialog& colours) { colours.Click(IDC_COLOUR1_BULB); });
  ChooseModel(ModelOneColour);
  EXPECT_TRUE(colourDialogs_[0].Boxes().empty());
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], ColourBulb);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot2], ColourBulb);
}

TEST_F(StartupDialogTest, EveryGlobeChoiceOpensTheDialogAgainAndTheLastOneCounts) {
  NextColourDialog([](MemoryDialog& colours) { colours.Click(IDC_COLOUR1_GREEN); });
  ChooseModel(ModelOneColour);
  // The second opening starts from the defaults and not from the green confirmed before: only
  // colour 2 is clicked this time, and colour 1 comes back as daylight.
  NextColourDialog([](MemoryDialog& colours) { colours.Click(IDC_COLOUR2_BLUE); });
  ChooseModel(ModelTwoColours);
  EXPECT_EQ(startup_.OpenedChildren(), (std::vector<int>{IDD_GLOBE_COLOUR, IDD_GLOBE_COLOUR}));
  EXPECT_EQ(g_appConfig.globeColourCount, 2);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], ColourDaylight);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot2], ColourBlue);
}

TEST_F(StartupDialogTest, BackToNoGlobeKeepsTheConfirmedColours) {
  NextColourDialog([](MemoryDialog& colours) {
    colours.Click(IDC_COLOUR1_BLUE);
    colours.Click(IDC_COLOUR2_GREEN);
  });
  ChooseModel(ModelTwoColours);
  // Going back to no globe opens no dialog and leaves the colours and the count of 2 as they were.
  // Code that reads g_appConfig must therefore look at model before it trusts globeColourCount.
  ChooseModel(ModelNoGlobe);
  Start();
  EXPECT_EQ(startup_.OpenedChildren().size(), 1u);
  EXPECT_EQ(g_appConfig.model, ModelNoGlobe);
  EXPECT_EQ(g_appConfig.globeColourCount, 2);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], ColourBlue);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot2], ColourGreen);
}

TEST_F(StartupDialogTest, EscapeAndOtherCommandsDoNothing) {
  // The model list with another notification code must not count as a choice, and a port change is
  // ignored because the port is only read on start. Even an unknown ID returns true.
  const int ignored[][2] = {{IdCancel, 0}, {IDC_MODEL_LIST, 7}, {IDC_PORT_LIST, CbnSelChange}, {999, 0}};
  // The row is changed without sending its command, so a globe model is waiting in the list. Had
  // one of the ignored commands acted on it, the model or the opened children would show it.
  startup_.ChooseRow(IDC_MODEL_LIST, ModelOneColour);
  for (const auto& [id, code] : ignored) EXPECT_TRUE(StartupDialogCommand(startup_, id, code)) << id;
  EXPECT_FALSE(startup_.Ended());
  EXPECT_TRUE(startup_.OpenedChildren().empty());
  EXPECT_EQ(g_appConfig.model, 0);
  EXPECT_EQ(g_appConfig.comPort, 0);
}

TEST_F(StartupDialogTest, EscapeInTheColourDialogDoesNothing) {
  startup_.OnChild(IDD_GLOBE_COLOUR, [](MemoryDialog& colours) {
    GlobeColourDialogInit(colours);
    // Clicked before the cancel command so there is a choice that could be stored. The slot
    // staying 0 shows that cancel stores nothing, and the later OK still finds the click in place.
    colours.Click(IDC_COLOUR1_OTHER);
    EXPECT_TRUE(GlobeColourDialogCommand(colours, IdCancel, 0));
    EXPECT_FALSE(colours.Ended());
    EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], 0);
    GlobeColourDialogCommand(colours, IdOk, 0);
  });
  ChooseModel(ModelTwoColours);
  EXPECT_EQ(g_appConfig.globeColours[ColourSlot1], ColourOther);
}

}  // namespace
