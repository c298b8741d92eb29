#pragma once

#include <any>
#include <string>

#include "kit/ui/TableViewCell.h"

// A table cell that shows one record: setting the record fills the cell through updateUI, which
// subclasses write; cellHeightForDataObj gives their row height for a record.
class BaseTableViewCell : public kit::TableViewCell {
 public:
  explicit BaseTableViewCell(kit::TableViewCellStyle style = kit::TableViewCellStyle::Default,
                             std::string reuseIdentifier = {})
      : kit::TableViewCell(style, std::move(reuseIdentifier)) {}

  const std::any& cellDataObj() const { return cellDataObj_; }
  // Turns selection highlighting off, keeps the record and fills the cell.
  void setCellDataObj(std::any object);
  virtual void updateUI() {}
  static double cellHeightForDataObj(const std::any& /*object*/) { return 0.0; }

 private:
  std::any cellDataObj_;
};
