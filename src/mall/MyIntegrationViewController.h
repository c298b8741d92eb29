#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/TableView.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class Label;
}  // namespace kit

class IntegrationModel;

// My points ("我的积分"): the balance and the records, fetched on every appearance, with buttons
// to the points rules and to the mall (both ask a logged-out user to log in first).
class MyIntegrationViewController : public BaseViewController,
                                    public kit::TableViewDataSource,
                                    public kit::TableViewDelegate {
 public:
  static constexpr const char* kIdentifier = "MyIntegrationViewController";
  static constexpr const char* kRulesTitle = "积分说明";
  static constexpr const char* kMallTitle = "积分兑换商品";

  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::Label>& remainingSumLab() const { return remainingSumLab_; }
  const std::optional<std::vector<std::shared_ptr<IntegrationModel>>>& dataArr() const { return dataArr_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The two buttons, told apart by their titles.
  void fuctions(const std::string& title);

  std::int64_t numberOfRowsInSection(kit::TableView& tableView, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(kit::TableView& tableView, std::int64_t section) override;

 private:
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::Label> remainingSumLab_;
  std::optional<std::vector<std::shared_ptr<IntegrationModel>>> dataArr_;
};
