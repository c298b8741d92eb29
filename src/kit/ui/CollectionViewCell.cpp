/*
 * Stores a cell's selected and highlighted flags, asking for a redraw only when a value actually
 * changes.
 */
#include "kit/ui/CollectionViewCell.h"

namespace kit {

void CollectionViewCell::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setNeedsDisplay();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

}  // namespace kit
