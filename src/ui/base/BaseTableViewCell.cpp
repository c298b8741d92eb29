/*
 * Stores the record before calling updateUI, so overrides read the new one.
 */
#include "ui/base/BaseTableViewCell.h"

void BaseTableViewCell::setCellDataObj(std::any object) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  cellDataObj_ = std::move(object);
  updateUI();
}
