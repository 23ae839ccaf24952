// Reading resource scripts as the resource compiler does: the shorthand
// statements with their implied styles, NOT, macros and includes. The styles
// expected here are what the MinGW resource compiler writes for the same text.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "temp_script.h"
#include "support/resource_script.h"

namespace {

// Gives each test an empty temporary folder, into which it writes script files and from which it
// loads one by name, so includes between those files are found in the same folder. The tests then
// look at the parsed dialogs: numeric styles and control kinds, the effect of macros and
// conditions, or the ResourceScriptError thrown for text that cannot be read. Files have to be
// written before Load is called. The folder goes away with the fixture object, so tests never see
// each other's files.
class ScriptDir : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) { folder_.Write(name, text); }
  ResourceScript Load(const std::string& name) { return ResourceScript::Load(folder_.Dir(), name); }
  std::string Dir() const { return folder_.Dir(); }

 private:
  TempScript folder_;
};

TEST_F(ScriptDir, ShorthandStatementsImplyTheCompilersStyles) {
  // A control's style is what its statement implies, plus the styles written, minus those after
  // NOT. For RTEXT, child and visible (0x50000000) with SS_RIGHT (2) and SS_SUNKEN (0x1000) give
  // 0x50001002, as NOT removes the implied WS_GROUP (0x20000). DEFPUSHBUTTON loses WS_TABSTOP
  // (0x10000) the same way and ends as 0x50000001.
  Write("a.rc",
        "#include <windows.h>\n"
        "7 DIALOGEX 0, 0, 100, 100\n"
        "FONT 9, \"X\"\n"
        "BEGIN\n"
        "  LTEXT \"a\", 1, 0,0,1,1\n"
        "  CTEXT \"a\", 2, 0,0,1,1\n"
        "  RTEXT \"a\", 3, 0,0,1,1, SS_SUNKEN | NOT WS_GROUP\n"
        "  PUSHBUTTON \"a\", 4, 0,0,1,1\n"
        "  DEFPUSHBUTTON \"a\", 5, 0,0,1,1, NOT WS_TABSTOP\n"
        "  CHECKBOX \"a\", 6, 0,0,1,1\n"
        "  AUTOCHECKBOX \"a\", 7, 0,0,1,1\n"
        "  RADIOBUTTON \"a\", 8, 0,0,1,1\n"
        "  AUTORADIOBUTTON \"a\", 9, 0,0,1,1\n"
        "  GROUPBOX \"a\", 10, 0,0,1,1\n"
        "  COMBOBOX 11, 0,0,1,1\n"
        "  EDITTEXT 12, 0,0,1,1\n"
        "  LISTBOX 13, 0,0,1,1\n"
        "  AUTO3STATE \"a\", 15, 0,0,1,1\n"
        "  CONTROL \"a\", 16, \"Button\", BS_AUTORADIOBUTTON | NOT WS_VISIBLE, 0,0,1,1\n"
        "  CONTROL \"a\", 17, \"Button\", BS_PUSHBUTTON, 0,0,1,1, WS_EX_CLIENTEDGE\n"
        "  CONTROL \"Tab1\", 18, \"SysTabControl32\", 0x0, 10, 25, 290, 320\n"
        "END\n");
  const ResourceScript script = Load("a.rc");
  const DialogTemplate* d = script.FindDialog(7);
  ASSERT_NE(d, nullptr);
  // The template has no STYLE line, so this is the default style, not something the script asked
  // for.
  EXPECT_EQ(d->style, 0x80880040u);  // popup, border, system menu, and DS_SETFONT for the font

  // Keyed by control ID, so the rows need not follow template order. ID 16 shows NOT acting on an
  // implied style in a CONTROL statement: without WS_VISIBLE (0x10000000), 0x50000009 becomes
  // 0x40000009.
  const std::map<int, std::pair<uint32_t, ControlKind>> expected = {
      {1, {0x50020000, ControlKind::Static}}, {2, {0x50020001, ControlKind::Static}},
      {3, {0x50001002, ControlKind::Static}}, {4, {0x50010000, ControlKind::Button}},
      {5, {0x50000001, ControlKind::Button}}, {6, {0x50010002, ControlKind::Check}},
      {7, {0x50010003, ControlKind::Check}},  {8, {0x50010004, ControlKind::Radio}},
      {9, {0x50010009, ControlKind::Radio}},  {10, {0x50000007, ControlKind::Group}},
      {11, {0x50010001, ControlKind::Combo}}, {12, {0x50810000, ControlKind::Edit}},
      {13, {0x50800001, ControlKind::List}},  {15, {0x50010006, ControlKind::Check}},
      {16, {0x40000009, ControlKind::Radio}}, {17, {0x50000000, ControlKind::Button}},
      {18, {0x50000000, ControlKind::Tab}},
  };
  ASSERT_EQ(d->controls.size(), expected.size());
  for (const ControlTemplate& c : d->controls) {
    SCOPED_TRACE(c.id);
    // at() throws for an ID the table lacks, so an unexpected control fails the test instead of
    // being compared with a default entry.
    EXPECT_EQ(c.style, expected.at(c.id).first);
    EXPECT_EQ(c.kind, expected.at(c.id).second);
  }
  EXPECT_EQ(d->controls.back().text, "Tab1");
  // Index 15 is control 17, because no control has the ID 14. Its WS_EX_CLIENTEDGE (0x200) must
  // land in exStyle and leave the ordinary style at 0x50000000.
  EXPECT_EQ(d->controls[15].exStyle, 0x200u);
}

TEST_F(ScriptDir, MacrosIncludesAndConditionsAreFollowed) {
  // IDC_NEXT is built from another macro, so 300 + 1 has to be evaluated to reach the 301 expected
  // below. The trailing comment on IDC_BASE must not become part of its value.
  Write("ids.h",
        "#pragma once\n"
        "#define IDD_X 201\n"
        "#define IDC_BASE 300 // a comment\n"
        "#define IDC_NEXT (IDC_BASE + 1)\n"
        "#define TITLE \"Caption\"\n");
  // The #define inside the block comment must have no effect; otherwise the dialog would get the
  // ID 999, which is looked up below and must be absent. Of the three branches only the #elif one
  // holds, so exactly one control remains.
  Write("part.rc",
        "#pragma once\n"
        "/* a comment that spans\n"
        "   #define IDD_X 999 inside it\n"
        "   lines */\n"
        "IDD_X DIALOG 1, 2, 3, 4\n"
        "STYLE WS_POPUP\n"
        "CAPTION TITLE\n"
        "BEGIN\n"
        "#ifdef UNDEFINED_NAME\n"
        "  LTEXT \"never\", 1, 0,0,1,1\n"
        "#elif IDC_BASE == 300\n"
        "  LTEXT \"a \"\"quoted\"\" text\\r\\n\", IDC_NEXT, 0,0,1,1\n"
        "#else\n"
        "  LTEXT \"never\", 2, 0,0,1,1\n"
        "#endif\n"
        "END\n");
  Write("main.rc",
        "#include \"ids.h\"\n"
        "#include \"ids.h\"\n"
        "#include \"part.rc\"\n"
        "#include \"part.rc\"\n"
        "1 24 \"app.manifest\"\n"
        "VS_VERSION_INFO VERSIONINFO\n FILEVERSION 1,2,0,0\nBEGIN\n BLOCK \"x\"\n BEGIN\n VALUE \"a\", \"b\"\n END\nEND\n");
  const ResourceScript script = Load("main.rc");
  const DialogTemplate* d = script.FindDialog(201);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption, "Caption");
  // WS_POPUP (0x80000000) comes from the STYLE line and WS_CAPTION (0x00C00000) from the CAPTION
  // line. No file here includes windows.h, so the style names are known without it.
  EXPECT_EQ(d->style, 0x80C00000u);  // CAPTION adds WS_CAPTION
  ASSERT_EQ(d->controls.size(), 1u);
  EXPECT_EQ(d->controls[0].id, 301);
  // A doubled quote inside a script string stands for one quote, and the script's own \r\n escapes
  // become the two control characters.
  EXPECT_EQ(d->controls[0].text, "a \"quoted\" text\r\n");
  EXPECT_EQ(script.FindDialog(999), nullptr);
  EXPECT_EQ(script.Dialogs().size(), 1u) << "#pragma once";
}

TEST_F(ScriptDir, WhatCannotBeReadIsAnError) {
  const std::pair<const char*, const char*> cases[] = {
      {"unknown style", "1 DIALOG 0,0,1,1\nSTYLE WS_NO_SUCH\nBEGIN\nEND\n"},
      {"unknown control", "1 DIALOG 0,0,1,1\nBEGIN\n SLIDER 1, 0,0,1,1\nEND\n"},
      {"missing comma", "1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\" 1, 0,0,1,1\nEND\n"},
      {"unterminated string", "1 DIALOG 0,0,1,1\nCAPTION \"abc\nBEGIN\nEND\n"},
      {"cut short", "1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\", 1, 0,0\n"},
      {"missing include", "#include \"nowhere.h\"\n"},
      {"open #if", "#if 1\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // The same file name is reused, and each write replaces the previous text, so a case sees only
    // its own script.
    Write("bad.rc", text);
    EXPECT_THROW(Load("bad.rc"), ResourceScriptError);
  }
  // A script that does not exist is reported with the same exception type as one that cannot be
  // parsed.
  EXPECT_THROW(ResourceScript::Load(Dir(), "absent.rc"), ResourceScriptError);
}

}  // namespace
