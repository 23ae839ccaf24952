// The templates of the tool's resource script against the tables they are
// built from: every control in template order with its ID, kind, text,
// position and size, and the styles that behaviour depends on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_script.h"
#include "ui/resources/resource_ids.h"

namespace {

using namespace styles;

// Compares the dialogs and the main menu of the tool's real script with tables written out by
// hand. ExpectControls walks a template and its table side by side, so order, count, text and
// rectangles must all agree, while style is checked only for the bits the table names. ExpectTypes
// adds the exact combo and radio types, which a test for set bits cannot settle. The remaining
// tests cover group starts, dialog frames and menu items, so a change to the script has to be
// matched here.
struct Expected {
  int id;
  ControlKind kind;
  const char* text;
  UnitRect rect;
  uint32_t style;  // bits that must be set
};

// These sets are minimum requirements, and other bits in a control's style do not fail the check.
// SS_LEFT and BS_PUSHBUTTON are zero in Win32, so in Text and Push it is WsGroup and WsTabStop
// that are really tested.
constexpr uint32_t Combo = CbsDropDownList | CbsSort | WsVScroll | WsTabStop;
constexpr uint32_t Default = BsDefPushButton | WsTabStop;
constexpr uint32_t Push = BsPushButton | WsTabStop;
constexpr uint32_t Text = SsLeft | WsGroup;
constexpr uint32_t Radio = BsAutoRadioButton;
constexpr uint32_t Frame = BsGroupBox;

// Needs the table in template order. The ASSERTs leave only this function, and the size is
// compared first so that indexing both lists below stays in range.
void ExpectControls(int templateId, const std::vector<Expected>& expected) {
  const DialogTemplate* d = ToolScript()->FindDialog(templateId);
  ASSERT_NE(d, nullptr) << templateId;
  ASSERT_EQ(d->controls.size(), expected.size()) << templateId;
  for (size_t i = 0; i < expected.size(); ++i) {
    const ControlTemplate& c = d->controls[i];
    const Expected& e = expected[i];
    // The index is part of the trace because many controls share the ID -1 and could not be told
    // apart by ID.
    SCOPED_TRACE("template " + std::to_string(templateId) + ", control " + std::to_string(i));
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.text, e.text);
    EXPECT_EQ(c.rect.x, e.rect.x);
    EXPECT_EQ(c.rect.y, e.rect.y);
    EXPECT_EQ(c.rect.width, e.rect.width);
    EXPECT_EQ(c.rect.height, e.rect.height);
    EXPECT_EQ(c.style & e.style, e.style);
    // WsDisabled is in the mask but not in the expected value, so the control must be a visible
    // child and must not start disabled.
    EXPECT_EQ(c.style & (WsChild | WsVisible | WsDisabled), WsChild | WsVisible);
  }
}

// Button type, or the combo or static type, must be exactly as expected.
void ExpectTypes(int templateId) {
  for (const ControlTemplate& c : ToolScript()->FindDialog(templateId)->controls) {
    SCOPED_TRACE(std::to_string(templateId) + "/" + std::to_string(c.id) + " " + c.text);
    if (c.kind == ControlKind::Combo) {
      EXPECT_EQ(c.style & CbsTypeMask, CbsDropDownList);
    }
    // The type is a number in the low bits and not a set of flags. BS_AUTORADIOBUTTON is 9, and a
    // button of type 11 has those bits set too, so only comparing the masked value proves the
    // type.
    if (c.kind == ControlKind::Radio) {
      EXPECT_EQ(c.style & BsTypeMask, BsAutoRadioButton);
    }
  }
}

TEST(Templates, StartupDialog) {
  // Template order is not reading order: the start button comes first, and the port list comes
  // before the text that stands above it.
  ExpectControls(IDD_STARTUP, {
      {1, ControlKind::Button, "設定ツール起動", {175, 15, 65, 20}, Default},
      {1103, ControlKind::Combo, "", {20, 20, 50, 80}, Combo},
      {-1, ControlKind::Static, "使用するCOMポートの番号を選択して下さい。", {10, 10, 135, 10}, Text},
      {-1, ControlKind::Static, "接続する照明器具の機種を選択して下さい。", {10, 45, 140, 10}, Text},
      {1104, ControlKind::Combo, "", {20, 60, 150, 80}, Combo},
  });
  ExpectTypes(IDD_STARTUP);
}

TEST(Templates, GlobeColourDialog) {
  // In both groups blue (1142, 1152) comes before bulb (1141, 1151), although bulb sits higher on
  // screen and has the lower ID. The rows must keep the script's order, since they are compared by
  // position.
  ExpectControls(IDD_GLOBE_COLOUR, {
      {1, ControlKind::Button, "OK", {165, 5, 50, 14}, Default},
      {-1, ControlKind::Static, "グローブ部の光色を選択して下さい。", {10, 10, 120, 10}, WsGroup},
      {1140, ControlKind::Radio, "昼白色", {20, 40, 40, 10}, Radio | WsGroup},
      {1142, ControlKind::Radio, "青色", {20, 70, 40, 10}, Radio},
      {1141, ControlKind::Radio, "電球色", {20, 55, 40, 10}, Radio},
      {1143, ControlKind::Radio, "緑色", {20, 85, 40, 10}, Radio},
      {1144, ControlKind::Radio, "その他", {20, 100, 40, 10}, Radio},
      {-1, ControlKind::Group, "光色１", {10, 25, 65, 95}, Frame},
      {1150, ControlKind::Radio, "昼白色", {100, 40, 40, 10}, Radio | WsGroup},
      {1152, ControlKind::Radio, "青色", {100, 70, 40, 10}, Radio},
      {1151, ControlKind::Radio, "電球色", {100, 55, 40, 10}, Radio},
      {1153, ControlKind::Radio, "緑色", {100, 85, 40, 10}, Radio},
      {1154, ControlKind::Radio, "その他", {100, 100, 40, 10}, Radio},
      {1160, ControlKind::Group, "光色２", {90, 25, 65, 95}, Frame | WsGroup},
  });
  ExpectTypes(IDD_GLOBE_COLOUR);
}

TEST(Templates, GlobeColourGroupsStartOnlyWhereTheTableSays) {
  // A group runs from one WsGroup control up to the next. 1150 must carry the mark, or a click in
  // the second group would clear the first one's check; 1160 then closes the second group. The
  // result is compared as a whole list, so an additional mark fails as well as a missing one.
  const std::vector<int> groupStarts = {-1, 1140, 1150, 1160};  // the static text, then the three
  std::vector<int> found;
  for (const ControlTemplate& c : ToolScript()->FindDialog(IDD_GLOBE_COLOUR)->controls) {
    if (c.style & WsGroup) found.push_back(c.id);
    if (c.id != 1) {
      EXPECT_FALSE(c.style & WsTabStop) << c.id << ": only OK is a tab stop";
    }
  }
  EXPECT_EQ(found, groupStarts);
}

TEST(Templates, DateTimeDialog) {
  // Used for one control only, the sunken, bordered field 130 that shows centred text.
  const uint32_t framed = SsCenter | SsCenterImage | SsSunken | WsBorder | WsGroup;
  ExpectControls(IDD_DATETIME, {
      {125, ControlKind::Button, "日時変更", {210, 60, 60, 14}, Default},
      {-1, ControlKind::Static, "年", {23, 107, 16, 9}, WsGroup},
      {120, ControlKind::Combo, "", {15, 121, 35, 122}, Combo},
      {-1, ControlKind::Static, "月", {63, 107, 16, 9}, WsGroup},
      {121, ControlKind::Combo, "", {56, 121, 35, 122}, Combo},
      {-1, ControlKind::Static, "日", {104, 107, 16, 9}, WsGroup},
      {122, ControlKind::Combo, "", {97, 121, 35, 122}, Combo},
      {-1, ControlKind::Static, "時", {145, 107, 16, 9}, WsGroup},
      {123, ControlKind::Combo, "", {139, 121, 35, 122}, Combo},
      {-1, ControlKind::Static, "分", {185, 107, 16, 9}, WsGroup},
      {124, ControlKind::Combo, "", {179, 121, 35, 122}, Combo},
      {-1, ControlKind::Static, "日時をセットして、「日時変更」をクリックしてください", {15, 61, 170, 10}, WsGroup},
      {5812, ControlKind::Button, "ＰＣ時計読込", {15, 81, 55, 15}, Push},
      {-1, ControlKind::Group, "日時設定", {5, 5, 275, 140}, Frame},
      {126, ControlKind::Button, "現在日時読込", {210, 20, 60, 15}, Push},
      {130, ControlKind::Static, "", {15, 20, 185, 20}, framed},
      {-1, ControlKind::Group, "時刻補正", {5, 155, 275, 65}, Frame},
      {127, ControlKind::Button, "現在補正値読込", {210, 170, 60, 14}, Default},
      {128, ControlKind::Combo, "", {15, 195, 65, 122}, Combo},
      {-1, ControlKind::Static, "必要に応じて、１ヶ月あたりの補正値を選択し、「補正値変更」をクリックしてください",
       {15, 170, 175, 20}, WsGroup},
      {129, ControlKind::Button, "補正値変更", {210, 190, 60, 14}, Default},
      {-1, ControlKind::Group, "", {5, 45, 275, 100}, Frame},
  });
  ExpectTypes(IDD_DATETIME);
  const DialogTemplate* d = ToolScript()->FindDialog(IDD_DATETIME);
  // Indices count from 0 in the table above: 15 is field 130 and 12 is button 5812. Adding a
  // control before them shifts both numbers. The masks are needed because these types are values,
  // and BS_PUSHBUTTON in particular is 0 and cannot be seen as a set bit.
  EXPECT_EQ(d->controls[15].style & SsTypeMask, SsCenter);
  EXPECT_EQ(d->controls[12].style & BsTypeMask, BsPushButton);  // 5812 is not a default button
}

TEST(Templates, VersionDialog) {
  // There is no ExpectTypes call here because the template holds static controls only, and that
  // function looks at combos and radio buttons.
  ExpectControls(IDD_VERSION, {
      {1102, ControlKind::Static, "", {55, 10, 65, 15}, SsLeft | SsSunken | WsBorder | WsGroup},
      {-1, ControlKind::Static, "Version＝", {15, 10, 35, 15}, SsCenterImage | WsGroup},
  });
}

TEST(Templates, CaptionsSizesFontsAndFrames) {
  struct Case {
    int id;
    const char* caption;
    int width;
    int height;
    bool systemMenu;
  };
  const Case cases[] = {
      {IDD_STARTUP, "【起動設定】 TORVALE 調光コントローラ 設定ツール ", 250, 83, false},
      {IDD_GLOBE_COLOUR, "グローブ部 光色選択", 219, 127, false},
      {IDD_DATETIME, "制御装置 日時設定", 283, 227, true},
      {IDD_VERSION, "制御装置バージョン", 143, 33, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const DialogTemplate* d = ToolScript()->FindDialog(c.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption, c.caption);
    EXPECT_EQ(d->rect.width, c.width);
    EXPECT_EQ(d->rect.height, c.height);
    EXPECT_EQ(d->fontName, "ＭＳ Ｐゴシック");
    EXPECT_EQ(d->fontSize, 9);
    // All three frame styles must be present. The system menu is left out of this mask because it
    // differs between the dialogs: the next check wants it for the date and version dialogs and
    // wants it absent for the other two.
    EXPECT_EQ(d->style & (WsPopup | WsCaption | DsModalFrame), WsPopup | WsCaption | DsModalFrame);
    EXPECT_EQ((d->style & WsSysMenu) != 0, c.systemMenu);
    EXPECT_EQ(d->menu, 0);
  }
}

TEST(Templates, MainMenu) {
  const MenuTemplate* menu = ToolScript()->FindMenu(IDR_MAIN_MENU);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->popups, (std::vector<std::string>{"ﾌｧｲﾙ(&F)", "ｼｽﾃﾑ設定(&S)", "ﾍﾙﾌﾟ(&H)"}));
  struct Item {
    const char* popup;
    int id;
    const char* text;
  };
  // The menu is kept as one flat list in which each item names its popup, so the popup text
  // repeats. The row with ID 0 and empty text is the separator before the exit item.
  const Item expected[] = {
      {"ﾌｧｲﾙ(&F)", 40007, "設定データの保存(&S)"},
      {"ﾌｧｲﾙ(&F)", 40008, "設定データを開く(&R)"},
      {"ﾌｧｲﾙ(&F)", 0, ""},
      {"ﾌｧｲﾙ(&F)", 40001, "終了(&X)"},
      {"ｼｽﾃﾑ設定(&S)", 40003, "制御装置 日時設定(&T)"},
      {"ｼｽﾃﾑ設定(&S)", 40004, "制御装置 バージョン取得(&V)"},
      {"ﾍﾙﾌﾟ(&H)", 40002, "ﾊﾞｰｼﾞｮﾝ情報(&A)"},
  };
  // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(menu->items.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(menu->items[i].popup, expected[i].popup) << i;
    EXPECT_EQ(menu->items[i].id, expected[i].id) << i;
    EXPECT_EQ(menu->items[i].text, expected[i].text) << i;
  }
}

}  // namespace
