/*
 * Lays out and fills one row of the points list. The constructor builds the three labels once,
 * layoutSubviews places them by the current width, and updateUI writes a record into them, so a
 * reused row changes only its texts and the colour of its points.
 */
#include "mall/IntegrationRecordCell.h"

#include "kit/graphics/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "mall/IntegrationModel.h"
#include "mall/MallViews.h"
#include "ui/categories/UIColor+MTDLib.h"

IntegrationRecordCell::IntegrationRecordCell() : BaseTableViewCell(kit::TableViewCellStyle::Default, kIdentifier) {
  integrationType_ = std::make_shared<kit::Label>();
  integrationType_->setFont(kit::Font::systemFont(15));
  integrationType_->setTextColor(kit::Color::fromRGBA8(51, 51, 51));
  contentView()->addSubview(integrationType_);
  getIntegrationTime_ = std::make_shared<kit::Label>();
  getIntegrationTime_->setFont(kit::Font::systemFont(12));
  getIntegrationTime_->setTextColor(MallViews::kQuietText);
  contentView()->addSubview(getIntegrationTime_);
  integration_ = std::make_shared<kit::Label>();
  integration_->setFont(kit::Font::boldSystemFont(18));
  integration_->setTextAlignment(kit::TextAlignment::Right);
  contentView()->addSubview(integration_);
}

std::shared_ptr<IntegrationRecordCell> IntegrationRecordCell::integrationCellWithTableView(kit::TableView& tableView) {
  auto cell = tableView.dequeueReusableCell<IntegrationRecordCell>(kIdentifier);
  return cell ? cell : std::make_shared<IntegrationRecordCell>();
}

// The right edge of the texts meets the left edge of the points: at a width of 375 the texts run
// from 15 to 260 and the points from 260 to 360, which leaves 15 on either side.
void IntegrationRecordCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  integrationType_->setFrame(kit::Rect(15, 12, w - 130, 22));
  getIntegrationTime_->setFrame(kit::Rect(15, 38, w - 130, 18));
  integration_->setFrame(kit::Rect(w - 115, 20, 100, 30));
}

void IntegrationRecordCell::updateUI() {
  // The pointer form of any_cast gives null instead of throwing when the cell holds no data or
  // another type. The type must match exactly, so the row has to be given a shared_ptr to
  // IntegrationModel itself.
  const auto* stored = std::any_cast<std::shared_ptr<IntegrationModel>>(&cellDataObj());
  if (!stored || !*stored) return;
  const IntegrationModel& record = **stored;
  integrationType_->setText(record.content);
  // The sign is read from the number but the server's text is what shows: "20" becomes "+20",
  // while "-5" and "0" stay as they are.
  if (kit::intValue(std::string_view(record.integral)) > 0) {
    integration_->setText("+" + record.integral);
    integration_->setTextColor(MTDLib::colorWithHexString(kEarningColour, 1));
  } else {
    integration_->setText(record.integral);
    integration_->setTextColor(MTDLib::colorWithHexString(kSpendingColour, 1));
  }
  getIntegrationTime_->setText(record.createTime);
}
