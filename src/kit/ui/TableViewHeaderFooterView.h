#pragma once

#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

// The view a table shows for a section title: the text on a grey band in plain tables, small grey
// capitals above (or below) the rows in grouped ones.
class TableViewHeaderFooterView : public View {
 public:
  enum class Kind { PlainHeader, PlainFooter, GroupedHeader, GroupedFooter };

  explicit TableViewHeaderFooterView(Kind kind = Kind::PlainHeader);

  Kind kind() const { return kind_; }
  const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
  void setText(const std::string& text);

  void layoutSubviews() override;

 private:
  Kind kind_;
  std::shared_ptr<Label> textLabel_;
};

}  // namespace kit
