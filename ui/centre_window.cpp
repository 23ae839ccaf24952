#include "ui/centre_window.h"

// The desktop's left and top are not used; a window larger than the desktop
// gets a negative position (the division truncates toward zero).
WindowPlacement CentreWindow(const ScreenRect& desktop, const ScreenRect& window) {
  return {
      (window.left + desktop.right - window.right) / 2,
      (window.top + desktop.bottom - window.bottom) / 2,
      window.right - window.left,
      window.bottom - window.top,
  };
}
