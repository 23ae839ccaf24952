#include <gtest/gtest.h>

#include "ui/centre_window.h"

namespace {

TEST(CentreWindow, CentresWithinTheDesktopsRightAndBottomEdges) {
  struct Case {
    ScreenRect desktop;
    ScreenRect window;
    WindowPlacement expected;
  };
  const Case cases[] = {
      {{0, 0, 1024, 768}, {0, 0, 400, 300}, {312, 234, 400, 300}},
      {{0, 0, 1024, 768}, {100, 50, 500, 350}, {312, 234, 400, 300}},  // where it was does not matter
      {{0, 0, 1024, 768}, {0, 0, 1100, 300}, {-38, 234, 1100, 300}},   // wider than the desktop
      {{0, 0, 1024, 768}, {0, 0, 1101, 801}, {-38, -16, 1101, 801}},   // truncated toward zero
      {{-500, -200, 1024, 768}, {0, 0, 400, 300}, {312, 234, 400, 300}},  // desktop left and top unused
  };
  for (const Case& c : cases) {
    const WindowPlacement p = CentreWindow(c.desktop, c.window);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
  }
}

}  // namespace
