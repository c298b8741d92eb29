/*
 * Creates the shared screen on first use and restores its defaults.
 */
#include "kit/ui/Screen.h"

namespace kit {

Screen& Screen::main() {
  static Screen screen;
  return screen;
}

void Screen::reset() {
  bounds_ = Rect(0, 0, 375, 667);
  scale_ = 2;
}

}  // namespace kit
