/*
 * Runs the member's points screen. viewDidLoad builds the header with the balance and two buttons,
 * then the table; viewWillAppear requests the records, and the reply fills dataArr_, reloads the
 * table and updates the balance. The table methods read dataArr_ alone, so it must be set before
 * each reload. The buttons meet in fuctions, which checks the login before it opens a screen.
 */
#include "mall/MyIntegrationViewController.h"

#include "core/JsonRecord.h"
#include "core/LSUserModel.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "mall/IntegrationModel.h"
#include "mall/IntegrationRecordCell.h"
#include "mall/MallViews.h"
#include "ui/categories/UIColor+MTDLib.h"

void MyIntegrationViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("我的积分");
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double w = content->bounds().width();

  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, w, 130));
  header->setBackgroundColor(kit::Color::white());
  content->addSubview(header);
  auto caption = std::make_shared<kit::Label>(kit::Rect(0, 14, w, 20));
  caption->setText("可用积分");
  caption->setFont(kit::Font::systemFont(13));
  caption->setTextColor(MallViews::kQuietText);
  caption->setTextAlignment(kit::TextAlignment::Center);
  header->addSubview(caption);
  remainingSumLab_ = std::make_shared<kit::Label>(kit::Rect(0, 36, w, 40));
  // Stands in until a reply brings a balance.
  remainingSumLab_->setText("--分");
  remainingSumLab_->setFont(kit::Font::boldSystemFont(30));
  remainingSumLab_->setTextColor(MTDLib::colorWithHexString("e84438", 1));
  remainingSumLab_->setTextAlignment(kit::TextAlignment::Center);
  header->addSubview(remainingSumLab_);

  std::weak_ptr<MyIntegrationViewController> weak =
      std::static_pointer_cast<MyIntegrationViewController>(sharedViewController());
  const char* titles[] = {kRulesTitle, kMallTitle};
  for (int i = 0; i < 2; ++i) {
    // The two buttons share the width evenly: at 375 each is 165 wide, the first from 15 to 180
    // and the second from 195 to 360, so the margins and the gap are all 15.
    auto button = std::make_shared<kit::Button>(kit::Rect(i == 0 ? 15 : w / 2 + 7.5, 86, w / 2 - 22.5, 32),
                                                kit::ButtonType::Custom);
    button->setTitle(std::string(titles[i]));
    button->setTitleColor(i == 0 ? MallViews::kActionBlue : kit::Color::white());
    button->setBackgroundColor(i == 0 ? kit::Color::white() : MallViews::kActionBlue);
    button->setBorderColor(MallViews::kActionBlue);
    button->setBorderWidth(1);
    button->setCornerRadius(4);
    button->titleLabel()->setFont(kit::Font::systemFont(14));
    const std::string title = titles[i];
    // The handler holds the screen weakly, because the screen owns the view that owns this button;
    // a strong pointer would close a cycle and keep them all alive.
    button->addTarget(
        weak,
        [weak, title](kit::Control&) {
          if (auto self = weak.lock()) self->fuctions(title);
        },
        kit::ControlEvents::TouchUpInside);
    header->addSubview(button);
  }

  // Starts 10 below the 130 high header, and the background shows through as a divider.
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, 140, w, content->bounds().height() - 140));
  tableView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  tableView_->registerCellClass<IntegrationRecordCell>(IntegrationRecordCell::kIdentifier);
  auto self = weak.lock();
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  content->addSubview(tableView_);
}

// Runs again on coming back from a screen opened here, so points spent in the mall show up in the
// balance and the records. A missing user id is sent as an empty string.
void MyIntegrationViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  std::weak_ptr<MyIntegrationViewController> weak =
      std::static_pointer_cast<MyIntegrationViewController>(sharedViewController());
  MallViews::requestList(
      "/set/getMyIntegral", kit::Value{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")}}, weak,
      [weak](const kit::Value& reply) {
        // Needs no null check, since requestList holds this same screen while it runs the
        // callback.
        auto self = weak.lock();
        self->dataArr_ = JsonRecord::makeArray<IntegrationModel>(kit::valueForKey(reply, "allRecord"));
        self->tableView_->reloadData();
        // Without a balance in the reply the label keeps what it showed.
        if (const kit::Value* balance = kit::findValue(reply, "integral"); balance && !balance->is_null()) {
          self->remainingSumLab_->setText(kit::describe(*balance) + "分");
        }
      });
}

// The login check comes first and returns, so a logged-out user gets the login screen and neither
// page. The tapped title is not kept: after logging in, the user has to tap again.
void MyIntegrationViewController::fuctions(const std::string& title) {
  auto utility = WJUtility::sharedInstance();
  if (!LSUserModel::sharedUserModel()->hasLogin()) {
    auto login = utility->instantiateViewControllerWithIdentifier("LoginViewController");
    auto top = utility->currentTopViewController();
    // Wrapped in a navigation controller of its own because it is presented over the current
    // screen, not pushed. Nothing happens when either controller is missing.
    if (login && top) top->presentViewController(std::make_shared<kit::NavigationController>(login), true);
    return;
  }
  // Compares the text, not the pointer, so the button titles must come from these same constants;
  // any other title does nothing.
  if (title == kRulesTitle) utility->pushControllerWithIdentifier("IntegrationDescriptionViewController", std::nullopt);
  if (title == kMallTitle) utility->pushControllerWithIdentifier("IntegralShopViewController", std::nullopt);
}

std::int64_t MyIntegrationViewController::numberOfRowsInSection(kit::TableView&, std::int64_t) {
  // dataArr_ is empty until the first reply, and the table then has no rows.
  return dataArr_ ? static_cast<std::int64_t>(dataArr_->size()) : 0;
}

std::shared_ptr<kit::TableViewCell> MyIntegrationViewController::cellForRowAtIndexPath(kit::TableView& tableView,
                                                                                       const kit::IndexPath& indexPath) {
  auto cell = IntegrationRecordCell::integrationCellWithTableView(tableView);
  // A row beyond the records still gets a cell, as the table needs one, but no data is set on it.
  if (dataArr_ && indexPath.row < static_cast<std::int64_t>(dataArr_->size())) {
    cell->setCellDataObj((*dataArr_)[static_cast<std::size_t>(indexPath.row)]);
  }
  return cell;
}

std::optional<double> MyIntegrationViewController::heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) {
  // Goes with the cell's fixed frames: the time label ends at 56, and the points, from 20 to 50,
  // sit in the middle of 70.
  return 70;
}

std::optional<double> MyIntegrationViewController::heightForHeaderInSection(kit::TableView&, std::int64_t) { return 1; }
