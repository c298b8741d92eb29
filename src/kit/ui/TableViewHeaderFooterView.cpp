#include "kit/ui/TableViewHeaderFooterView.h"

#include <algorithm>
#include <cctype>

#include "kit/ui/TableViewCell.h"

namespace kit {
namespace {

bool isGrouped(TableViewHeaderFooterView::Kind kind) {
  return kind == TableViewHeaderFooterView::Kind::GroupedHeader ||
         kind == TableViewHeaderFooterView::Kind::GroupedFooter;
}

}  // namespace

TableViewHeaderFooterView::TableViewHeaderFooterView(Kind kind) : kind_(kind) {
  textLabel_ = std::make_shared<Label>();
  if (isGrouped(kind)) {
    textLabel_->setFont(Font::systemFont(13));
    textLabel_->setTextColor(Color::fromRGB(0x6d6d72));
  } else {
    setBackgroundColor(Color::fromRGB(0xf7f7f7));
    textLabel_->setFont(Font::boldSystemFont(14));
    textLabel_->setTextColor(Color::fromRGB(0x333333));
  }
  addSubview(textLabel_);
}

void TableViewHeaderFooterView::setText(const std::string& text) {
  if (kind_ == Kind::GroupedHeader) {
    // Grouped headers show their title in capitals (ASCII letters; other scripts as they are).
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
      return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    });
    textLabel_->setText(upper);
  } else {
    textLabel_->setText(text);
  }
  setNeedsLayout();
}

void TableViewHeaderFooterView::layoutSubviews() {
  const Rect b = bounds();
  const double x = TableViewCell::kMargin;
  const double w = std::max(0.0, b.width() - 2 * x);
  if (!isGrouped(kind_)) {
    textLabel_->setFrame(Rect(x, 0, w, b.height()));
    return;
  }
  // Grouped titles sit near the rows: at the bottom of a header, at the top of a footer.
  const double h = std::min(b.height(), textLabel_->sizeThatFits({w, b.height()}).height);
  const double y = kind_ == Kind::GroupedHeader ? b.height() - h - 6 : 6;
  textLabel_->setFrame(Rect(x, std::max(0.0, y), w, h));
}

}  // namespace kit
