// Where CentreWindow puts a window: its size kept, centred within
// 0 … desktop.right and 0 … desktop.bottom.
#pragma once

#include <cstdint>

// Screen coordinates, laid out like the platform's RECT.
struct ScreenRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct WindowPlacement {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

WindowPlacement CentreWindow(const ScreenRect& desktop, const ScreenRect& window);
