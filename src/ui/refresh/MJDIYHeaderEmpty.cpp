/*
 * Sets only the height and keeps the rest of the base header.
 */
#include "ui/refresh/MJDIYHeaderEmpty.h"

void MJDIYHeaderEmpty::prepare() {
  RefreshHeader::prepare();
  setFrame(kit::Rect(frame().x(), frame().y(), frame().width(), kHeight));
}
