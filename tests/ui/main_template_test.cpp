// Template 101 against its layout table: the window, every control's place
// and text, and the template order the tab strip depends on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/records.h"
#include "tool_script.h"
#include "ui/resources/main_window_ids.h"
#include "ui/resources/resource_ids.h"

namespace {

using namespace styles;

// The template must exist in the script, as the lookup is dereferenced unchecked. The reference
// points into the script's own data and is good only as long as the script is.
const DialogTemplate& MainTemplate() { return *ToolScript()->FindDialog(IDD_MAIN_WINDOW); }

// One expected control. With an ID, the control is found by that alone, and its kind, text and
// place are then compared; without one, text and place serve as the key.
struct Place {
  int id;  // -1 for labels and group boxes, found by text and place
  ControlKind kind;
  std::string text;
  // A width of 0 is not checked, as for labels; x and y are compared for every entry.
  int x, y, width;
  int height;  // 0: not checked (a combo box's height is its dropped height)
};

// Builds the whole expected window: the single controls from a table, the step rows and the bands
// by loops, since they repeat at fixed distances. The list has to be complete, because its length
// is compared with the template's number of controls.
std::vector<Place> Layout() {
  std::vector<Place> p = {
      {-1, ControlKind::Group, "スケジュール設定（優先度：低）", 5, 10, 300, 345},
      {IdScheduleTabs, ControlKind::Tab, "Tab1", 10, 25, 290, 320},
      {IdScheduleEnabled, ControlKind::Check, "スケジュール有効", 20, 50, 68, 10},
      {-1, ControlKind::Static, "適用期間", 35, 70, 0, 0},
      {IdStartMonth, ControlKind::Combo, "", 70, 65, 30, 0},
      {IdStartDay, ControlKind::Combo, "", 100, 65, 30, 0},
      {-1, ControlKind::Static, "～", 135, 70, 0, 0},
      {IdEndMonth, ControlKind::Combo, "", 145, 65, 30, 0},
      {IdEndDay, ControlKind::Combo, "", 175, 65, 30, 0},
      {-1, ControlKind::Static, "有効", 15, 90, 0, 20},
      {-1, ControlKind::Static, "STEP", 40, 90, 0, 20},
      {-1, ControlKind::Static, "設定時刻", 70, 90, 0, 20},
      {-1, ControlKind::Static, "リング部調光値", 135, 90, 0, 20},
      {-1, ControlKind::Static, "グローブ部調光値", 195, 90, 0, 20},
      {-1, ControlKind::Static, "クローブ部光色", 255, 90, 0, 20},
      {IdCommit, ControlKind::Button, "編集確定(&E)", 225, 315, 60, 20},
      {-1, ControlKind::Group, "外部入力設定", 310, 10, 245, 210},
      {-1, ControlKind::Group, "接点入力（優先度：高）", 321, 25, 225, 100},
      {-1, ControlKind::Static, "ＯＮ時 調光値", 345, 90, 0, 0},
      {IdContactOn, ControlKind::Combo, "", 401, 86, 40, 0},
      {-1, ControlKind::Static, "ＯＦＦ時 調光値", 345, 110, 0, 0},
      {IdContactOff, ControlKind::Combo, "", 401, 106, 40, 0},
      {-1, ControlKind::Group, "調光入力（優先度：中）", 321, 130, 225, 80},
      {-1, ControlKind::Static, "調光入力変化量 閾値", 341, 190, 0, 0},
      {IdThreshold, ControlKind::Combo, "", 421, 190, 40, 0},
      {IdRead, ControlKind::Button, "設定読込(&R)", 470, 240, 75, 25},
      {IdWrite, ControlKind::Button, "設定書込(&W)", 470, 275, 75, 25},
  };
  const char* numbers[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９", "１０"};
  for (int i = 0; i < StepsPerSchedule; ++i) {
    // Step rows are 20 units apart, from 115 for the first to 295 for the tenth.
    const int y = 115 + 20 * i;
    p.push_back({IdStepBox + i, ControlKind::Check, "", 20, y, 10, 10});
    // The two-figure label of the tenth step starts 5 units further left. The array needs one text
    // for each step.
    p.push_back({-1, ControlKind::Static, numbers[i], i < 9 ? 50 : 45, y, 0, 0});
    p.push_back({IdStepHour + i, ControlKind::Combo, "", 70, y, 30, 0});
    p.push_back({IdStepMinute + i, ControlKind::Combo, "", 101, y, 30, 0});
    p.push_back({IdStepRing + i, ControlKind::Combo, "", 135, y, 55, 0});
    p.push_back({IdStepGlobe + i, ControlKind::Combo, "", 195, y, 55, 0});
    p.push_back({IdStepColour + i, ControlKind::Combo, "", 255, y, 35, 0});
  }
  // The first two rows lie in the contact group, the last two in the dimming group; each group
  // counts its bands from 1, hence the label by k % 2.
  const int bandY[] = {40, 60, 145, 165};
  for (int k = 0; k < 4; ++k) {
    const int box = IdContactBandBox + k, first = BandFirstList(box);
    p.push_back({box, ControlKind::Check, k % 2 ? "時間帯２　有効" : "時間帯１　有効", 330, bandY[k], 55, 15});
    p.push_back({first, ControlKind::Combo, "", 401, bandY[k], 30, 0});
    p.push_back({first + 1, ControlKind::Combo, "", 430, bandY[k], 30, 0});
    p.push_back({-1, ControlKind::Static, "～", 465, bandY[k], 0, 0});
    p.push_back({first + 2, ControlKind::Combo, "", 475, bandY[k], 30, 0});
    p.push_back({first + 3, ControlKind::Combo, "", 505, bandY[k], 30, 0});
  }
  return p;
}

// Runs through all the controls instead of stopping at the first match, so that a doubled ID or
// label is reported. Returns null if there is no match; a label that has moved by one unit counts
// as missing.
const ControlTemplate* FindPlaced(const Place& p) {
  const ControlTemplate* found = nullptr;
  for (const ControlTemplate& c : MainTemplate().controls) {
    // Text alone would not do for labels: "～" stands once between the period's dates and once in
    // each band.
    const bool same = p.id != -1 ? c.id == p.id : c.id == -1 && c.text == p.text && c.rect.x == p.x && c.rect.y == p.y;
    if (!same) continue;
    EXPECT_EQ(found, nullptr) << "twice: " << p.id << " " << p.text;
    found = &c;
  }
  return found;
}

TEST(MainTemplate, TheWindowIsAModalFramePopupWithCaptionSystemMenuAndMenu) {
  const DialogTemplate& d = MainTemplate();
  EXPECT_EQ(d.caption, "TORVALE 調光コントローラ 設定ツール");
  EXPECT_EQ(d.rect.width, 559);
  EXPECT_EQ(d.rect.height, 363);
  EXPECT_EQ(d.fontName, "ＭＳ Ｐゴシック");
  EXPECT_EQ(d.fontSize, 9);
  const uint32_t style = DsModalFrame | WsPopup | WsCaption | WsSysMenu;
  // Asks only that these bits are set; further style bits are allowed.
  EXPECT_EQ(d.style & style, style);
  EXPECT_EQ(d.menu, IDR_MAIN_MENU);
}

TEST(MainTemplate, EveryControlHasItsIdTextAndPlace) {
  const std::vector<Place> layout = Layout();
  for (const Place& p : layout) {
    SCOPED_TRACE(std::to_string(p.id) + " " + p.text + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
    const ControlTemplate* c = FindPlaced(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, p.kind);
    EXPECT_EQ(c->text, p.text);
    EXPECT_EQ(c->rect.x, p.x);
    EXPECT_EQ(c->rect.y, p.y);
    if (p.width) {
      EXPECT_EQ(c->rect.width, p.width);
    }
    if (p.height) {
      EXPECT_EQ(c->rect.height, p.height);
    }
    // WsDisabled is in the mask but not in the expected value, so every control must start out
    // enabled as well as visible.
    EXPECT_EQ(c->style & (WsChild | WsVisible | WsDisabled), WsChild | WsVisible);
  }
  // Each entry has been found exactly once, so equal counts mean that the template holds no
  // control beyond the layout.
  EXPECT_EQ(MainTemplate().controls.size(), layout.size());
}

// The 73 are 4 for the period, 5 for each of 10 steps, 4 for each of 4 bands, and the 2 contact
// levels and the threshold.
TEST(MainTemplate, AllSeventyThreeListsAreSortedDropDownListsThatDropDown) {
  int lists = 0;
  for (const ControlTemplate& c : MainTemplate().controls) {
    if (c.kind != ControlKind::Combo) continue;
    ++lists;
    SCOPED_TRACE(c.id);
    // The combo box type is a number in the low bits, not a set of flags: a drop-down list is 3,
    // which contains the bits of both other types. It has to be masked and compared whole.
    EXPECT_EQ(c.style & CbsTypeMask, CbsDropDownList);
    EXPECT_EQ(c.style & (CbsSort | WsVScroll | WsTabStop), CbsSort | WsVScroll | WsTabStop);
    // In a template the height of a combo box includes its opened list; with too small a value
    // there would be no room for rows.
    EXPECT_GE(c.rect.height, 80);
  }
  EXPECT_EQ(lists, 73);
}

// The button type too is a number under a mask. A plain push button is 0, so testing for its bit
// would prove nothing, and a default button would slip through.
TEST(MainTemplate, CheckBoxesCheckThemselvesAndNoButtonIsTheDefault) {
  for (const ControlTemplate& c : MainTemplate().controls) {
    SCOPED_TRACE(c.id);
    if (c.kind == ControlKind::Check) {
      EXPECT_EQ(c.style & BsTypeMask, BsAutoCheckBox);
    }
    if (c.kind == ControlKind::Button) {
      EXPECT_EQ(c.style & BsTypeMask, BsPushButton);
    }
  }
}

// Template order is also the stacking order of a dialog's controls, first on top, so a strip
// placed before the controls on its page would lie over them.
TEST(MainTemplate, TheTabStripComesAfterEverythingOnItAndIsNoTabStop) {
  const auto& controls = MainTemplate().controls;
  // Starts past the end, so that the ASSERT below stops the test before indexing if the strip is
  // not found.
  size_t tab = controls.size();
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].id == IdScheduleTabs) tab = i;
  }
  ASSERT_LT(tab, controls.size());
  const UnitRect& page = controls[tab].rect;
  EXPECT_EQ(controls[tab].className, "SysTabControl32");
  EXPECT_EQ(controls[tab].style & WsTabStop, 0u);
  for (size_t i = 0; i < controls.size(); ++i) {
    const UnitRect& r = controls[i].rect;
    // A control counts as on the page if its top left corner is. The schedule group box at 5, 10
    // starts outside the page at 10, 25, so its position in the order is left open.
    const bool onPage = r.x >= page.x && r.y >= page.y && r.x < page.x + page.width && r.y < page.y + page.height;
    if (onPage && i != tab) {
      EXPECT_LT(i, tab) << controls[i].id << " " << controls[i].text;
    }
  }
}

}  // namespace
