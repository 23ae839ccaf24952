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

// Each column as wide as its widest cell, Japanese taking two columns; a
// row's last cell (a message in place of the rest) widens none.
TEST(TextColumns, LinesUpEachColumnToItsWidestCell) {
  EXPECT_EQ(dimctl::LinedUp({{"名前", "ポート", "設定"},
                             {"北門", "rfc2217://site-a:2001", "同じ"},
                             {"gate", "COM3", "2 項目"},
                             {"南広場", "/dev/ttyUSB0", "接続できず: /dev/ttyUSB0: ポートを開けません"}}),
            "名前    ポート                 設定\n"
            "北門    rfc2217://site-a:2001  同じ\n"
            "gate    COM3                   2 項目\n"
            "南広場  /dev/ttyUSB0           接続できず: /dev/ttyUSB0: ポートを開けません\n");
  EXPECT_EQ(dimctl::LinedUp({{"a", "b", "c"}, {"long one", "failed: a long message"}}),
            "a         b  c\n"
            "long one  failed: a long message\n");
  EXPECT_EQ(dimctl::LinedUp({}), "");
}

}  // namespace
