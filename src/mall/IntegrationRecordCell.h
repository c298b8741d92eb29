#pragma once

#include <memory>

#include "ui/base/BaseTableViewCell.h"

namespace kit {
class Label;
class TableView;
}  // namespace kit

// The row of one points record (an IntegrationModel): what for, when, and the points, an earning
// in red with its plus sign, anything else in teal as the server sends it.
class IntegrationRecordCell : public BaseTableViewCell {
 public:
  static constexpr const char* kIdentifier = "IntegrationRecordCell";
  static constexpr const char* kEarningColour = "#e84438";
  static constexpr const char* kSpendingColour = "#84ccc9";

  IntegrationRecordCell();
  static std::shared_ptr<IntegrationRecordCell> integrationCellWithTableView(kit::TableView& tableView);

  const std::shared_ptr<kit::Label>& integrationType() const { return integrationType_; }
  const std::shared_ptr<kit::Label>& getIntegrationTime() const { return getIntegrationTime_; }
  const std::shared_ptr<kit::Label>& integration() const { return integration_; }

  void updateUI() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<kit::Label> integrationType_;
  std::shared_ptr<kit::Label> getIntegrationTime_;
  std::shared_ptr<kit::Label> integration_;
};
