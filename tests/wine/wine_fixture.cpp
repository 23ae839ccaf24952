/*
 * Walks a dialog's direct children in sibling order and compares each with the expected row at the
 * same index, so an extra, missing or moved control fails.
 */
#include "wine/wine_fixture.h"

void ExpectControls(HWND dialog, const std::vector<ControlRow>& rows) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  ASSERT_EQ(children.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ControlRow& row = rows[i];
    HWND c = children[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (ID " + std::to_string(row.id) + ")");
    // Compares 16 bits, so a row's -1 matches an ID read as either 65535 or -1.
    EXPECT_EQ(GetDlgCtrlID(c) & 0xFFFF, row.id & 0xFFFF);
    EXPECT_EQ(lstrcmpiA(gui::ClassOf(c).c_str(), row.className), 0) << gui::ClassOf(c);
    if (row.text) EXPECT_EQ(gui::Utf8(gui::TextOf(c)), gui::Utf8(row.text));
    RECT r = gui::DialogUnits(dialog, c);
    EXPECT_NEAR(r.left, row.x, 1);
    EXPECT_NEAR(r.top, row.y, 1);
    EXPECT_NEAR(r.right - r.left, row.width, 1);
    if (row.height >= 0) EXPECT_NEAR(r.bottom - r.top, row.height, 1);
  }
}
