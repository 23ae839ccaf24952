// Tables line up on a terminal: a kanji or a full-width form takes two
// columns, ASCII and half-width katakana one.
#include <gtest/gtest.h>

#include <string>

#include "tools/dimctl/platform/text_columns.h"

namespace {

TEST(TextColumns, CountsWhatATerminalShows) {
  struct Case {
    std::string text;
    size_t columns;
  } cases[] = {
      {"", 0},
      {"COM3", 4},
      {"北ゲート", 8},
      {"南広場&2", 8},
      {"ｸﾞﾛｰﾌﾞ", 6},       // half-width katakana
      {"（Ａ）", 6},        // full-width forms
      {"완료", 4},          // Hangul
      {"\xE5\x8C", 1},     // a cut character: one column, no read beyond the end
  };
  for (const Case& c : cases) EXPECT_EQ(dimctl::TextColumns(c.text), c.columns) << c.text;
}

TEST(TextColumns, PadsToTheSameColumn) {
  EXPECT_EQ(dimctl::PadColumns("北門", 6), "北門  ");
  EXPECT_EQ(dimctl::PadColumns("gate", 6), "gate  ");
  EXPECT_EQ(dimctl::PadColumns("1.5", 6, true), "   1.5");
  EXPECT_EQ(dimctl::PadColumns("長い名前です", 4), "長い名前です");  // wider than the column: as it is
}

}  // namespace
