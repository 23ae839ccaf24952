// The dialog templates and menus of a resource script, read the way the
// resource compiler reads them, so that tests see the same controls as the
// real dialogs.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

enum class ControlKind { Button, Check, Radio, Group, Combo, Static, Tab, Edit, List, Other };

// Dialog units.
struct UnitRect {
  int x;
  int y;
  int width;
  int height;
};

struct ControlTemplate {
  int id;
  std::string className;  // as the script names it: "Button", "ComboBox", "SysTabControl32" ...
  ControlKind kind;
  uint32_t style;  // WS_CHILD and WS_VISIBLE included, as the compiler adds them
  uint32_t exStyle;
  std::string text;
  UnitRect rect;
};

struct DialogTemplate {
  int id;
  std::string caption;
  uint32_t style;
  uint32_t exStyle;
  UnitRect rect;
  std::string fontName;
  int fontSize;
  int menu;  // 0: none
  std::vector<ControlTemplate> controls;
};

struct MenuTemplateItem {
  std::string popup;  // text of the top-level pop-up that holds it
  int id;             // 0 for a separator
  std::string text;   // empty for a separator
};

struct MenuTemplate {
  int id;
  std::vector<std::string> popups;
  std::vector<MenuTemplateItem> items;
};

// A script that cannot be read or parsed.
class ResourceScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ResourceScript {
 public:
  // Reads the UTF-8 script `file` from `directory`; #include "x" is read from
  // the same directory, #include <x> is skipped (the platform's style names
  // are known built in). Texts come out as the program's literals spell them
  // (Shift-JIS in the Windows build). Throws ResourceScriptError.
  static ResourceScript Load(const std::string& directory, const std::string& file);

  const DialogTemplate* FindDialog(int id) const;
  const MenuTemplate* FindMenu(int id) const;
  const std::vector<DialogTemplate>& Dialogs() const { return dialogs_; }

 private:
  friend class ResourceScriptParser;
  std::vector<DialogTemplate> dialogs_;
  std::vector<MenuTemplate> menus_;
};

// Style bits the behaviours and tests look at (the platform's values).
namespace styles {
constexpr uint32_t WsPopup = 0x80000000;
constexpr uint32_t WsChild = 0x40000000;
constexpr uint32_t WsVisible = 0x10000000;
constexpr uint32_t WsDisabled = 0x08000000;
constexpr uint32_t WsCaption = 0x00C00000;
constexpr uint32_t WsBorder = 0x00800000;
constexpr uint32_t WsVScroll = 0x00200000;
constexpr uint32_t WsSysMenu = 0x00080000;
constexpr uint32_t WsGroup = 0x00020000;
constexpr uint32_t WsTabStop = 0x00010000;
constexpr uint32_t DsModalFrame = 0x80;
constexpr uint32_t DsSetFont = 0x40;
constexpr uint32_t BsTypeMask = 0x0F;
constexpr uint32_t BsPushButton = 0x0;
constexpr uint32_t BsDefPushButton = 0x1;
constexpr uint32_t BsCheckBox = 0x2;
constexpr uint32_t BsAutoCheckBox = 0x3;
constexpr uint32_t BsRadioButton = 0x4;
constexpr uint32_t BsAuto3State = 0x6;
constexpr uint32_t BsGroupBox = 0x7;
constexpr uint32_t BsAutoRadioButton = 0x9;
constexpr uint32_t CbsTypeMask = 0x3;
constexpr uint32_t CbsDropDown = 0x2;
constexpr uint32_t CbsDropDownList = 0x3;
constexpr uint32_t CbsSort = 0x100;
constexpr uint32_t SsTypeMask = 0x1F;
constexpr uint32_t SsLeft = 0x0;
constexpr uint32_t SsCenter = 0x1;
constexpr uint32_t SsCenterImage = 0x200;
constexpr uint32_t SsSunken = 0x1000;
}  // namespace styles
