/*
 * Pins down the byte helpers the records rest on: BCD conversion, keys for comparing BCD pairs,
 * the unset fill and the colour name index.
 */
#include <gtest/gtest.h>

#include "settings/records.h"

TEST(Bcd, ConvertsBothWays) {
  struct Case { int number; uint8_t bcd; } cases[] = {{0, 0x00}, {9, 0x09}, {31, 0x31}, {59, 0x59}, {23, 0x23}};
  for (const auto& c : cases) {
    EXPECT_EQ(NumberToBcd(c.number), c.bcd) << c.number;
    EXPECT_EQ(BcdToNumber(c.bcd), c.number) << c.number;
  }
  EXPECT_EQ(BcdToNumber(0xFF), 165);  // unchecked: callers test for 0xFF first
  // 25 tens and 5 ones give 0x195, of which the byte keeps 0x95.
  EXPECT_EQ(NumberToBcd(255), 0x95);  // an empty list's index, as the panels gather it
  EXPECT_EQ(NumberToBcd(256), 0x96);
}

TEST(Bcd, PairKeysSortInCalendarAndClockOrder) {
  EXPECT_EQ(BcdPairKey(0x12, 0x31), 0x1231);
  EXPECT_GT(BcdPairKey(0x12, 0x31), BcdPairKey(0x01, 0x01));
  // An unset pair sorts after the last minute of the day.
  EXPECT_GT(BcdPairKey(0xFF, 0xFF), BcdPairKey(0x23, 0x59));
  EXPECT_LT(BcdPairKey(0x09, 0x59), BcdPairKey(0x10, 0x00));
}

TEST(Records, UnsetIsAllFF) {
  ScheduleBlock b{};
  SetUnset(b);
  for (size_t i = 0; i < BlockSize; ++i) EXPECT_EQ(Bytes(b)[i], 0xFF);
  ScheduleBlock c = b;
  EXPECT_TRUE(SameBytes(b, c));
  // Changes the last byte of the block, which a comparison stopping short would miss.
  c.steps[9].colourSlot = 0;
  EXPECT_FALSE(SameBytes(b, c));
}

TEST(Records, ColourNamesForOtherColour) {
  EXPECT_STREQ(ColourNames[5 * 1 + ColourOther], "光色２");
  EXPECT_STREQ(ColourNames[5 * 0 + ColourOther], "光色１");
  EXPECT_STREQ(ColourNames[5 * 1 + ColourBlue], "青色");
}
