/*
 * Looks places up while the user types and hands the chosen name back. Each edit of the field
 * sends a query to the search service; its answer comes back through onGetPoiResult and replaces
 * dataArr_, from which the table's rows are drawn. A tap reads the same list, runs the callback
 * and pops the screen. The screen owns the field, table and service and gives them only weak
 * pointers to itself, so no ownership cycle keeps it alive.
 */
#include "studio/AddressSearchViewController.h"

#include "core/WJUtility.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"

namespace {

// The prototype row: the place's name above its city.
class AddressCell : public kit::TableViewCell {
 public:
  // The tags are how cellForRowAtIndexPath finds the labels again. The name spans 6 to 28 and the
  // city 28 to 44, inside the 50-point row.
  AddressCell() : kit::TableViewCell(kit::TableViewCellStyle::Default, AddressSearchViewController::kCellIdentifier) {
    auto name = std::make_shared<kit::Label>(kit::Rect(15, 6, 290, 22));
    name->setTag(AddressSearchViewController::kNameTag);
    name->setFont(kit::Font::systemFont(15));
    auto city = std::make_shared<kit::Label>(kit::Rect(15, 28, 290, 16));
    city->setTag(AddressSearchViewController::kCityTag);
    city->setFont(kit::Font::systemFont(12));
    city->setTextColor(kit::Color::gray());
    contentView()->addSubview(name);
    contentView()->addSubview(city);
  }
};

}  // namespace

// The delegate pointer comes from shared ownership, so the screen must already be held by a
// shared_ptr, not under construction.
void AddressSearchViewController::setPoiSearch(std::shared_ptr<kit::PoiSearch> search) {
  poisearch_ = std::move(search);
  if (poisearch_) {
    poisearch_->setDelegate(
        std::weak_ptr<kit::PoiSearchDelegate>(std::static_pointer_cast<AddressSearchViewController>(sharedViewController())));
  }
}

void AddressSearchViewController::pushToTitle(std::weak_ptr<kit::Button> button) {
  auto search = std::dynamic_pointer_cast<AddressSearchViewController>(
      WJUtility::sharedInstance()->instantiateViewControllerWithIdentifier(kIdentifier));
  auto navigation = WJUtility::sharedInstance()->currentNavigationController();
  if (!search || !navigation) return;
  // The button is held weakly: if its screen goes while the search is open, the choice is dropped.
  search->setSelectedCity([button = std::move(button)](const std::string& name) {
    if (auto b = button.lock()) b->setTitle(name);
  });
  navigation->pushViewController(search, true);
}

void AddressSearchViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);
  const double W = view()->bounds().width();
  const double H = view()->bounds().height();
  keyCity_ = std::make_shared<kit::TextField>(kit::Rect(15, 10, W - 30, 36));
  keyCity_->setPlaceholder("请输入地点");
  keyCity_->setTag(kKeyCityTag);
  keyCity_->setBorderStyle(kit::TextBorderStyle::RoundedRect);
  view()->addSubview(keyCity_);
  // The view rests below the 64-point bar but is as tall as the screen: the list ends where the
  // window does, or its last places would lie out of sight where no scrolling brings them.
  cityTableView_ = std::make_shared<kit::TableView>(kit::Rect(0, 56, W, std::max(0.0, H - 56 - kBarHeight)));
  // Must precede the first dequeue, which asks for cells by this identifier.
  cityTableView_->registerCellClass<AddressCell>(kCellIdentifier);
  view()->addSubview(cityTableView_);

  auto self = std::static_pointer_cast<AddressSearchViewController>(sharedViewController());
  cityTableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
  cityTableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
  dataArr_.clear();
  citySearchOption_ = {};
  // A service set before the view loads is kept. One must be in place before the field is wired,
  // since textChangeAction uses it unchecked.
  if (!poisearch_) setPoiSearch(std::make_shared<kit::LocalPoiSearch>());
  std::weak_ptr<AddressSearchViewController> weak = self;
  keyCity_->addTarget(
      std::weak_ptr<void>(self),
      [weak](kit::Control&) {
        if (auto screen = weak.lock()) screen->textChangeAction();
      },
      kit::ControlEvents::EditingChanged);
}

void AddressSearchViewController::textChangeAction() {
  // Every edit starts again at the first page of ten, and the city is read afresh, so a change in
  // the defaults reaches the next search.
  citySearchOption_.pageIndex = 0;
  citySearchOption_.pageCapacity = 10;
  citySearchOption_.city = kit::UserDefaults::standard().stringForKey(kCityKey).value_or("");
  citySearchOption_.keyword = keyCity_->text();
  poisearch_->poiSearchInCity(citySearchOption_);
}

void AddressSearchViewController::onGetPoiResult(kit::PoiSearch&, const kit::PoiResult& result, int errorCode) {
  // Success replaces the whole list, even with an empty one; with another code the earlier places
  // stay listed. An answer arriving before the view loads is kept for the table's first read.
  if (errorCode == 0) {
    dataArr_ = result.poiInfoList;
    if (cityTableView_) cityTableView_->reloadData();
  } else if (errorCode == 2) {
    kit::Log::line(kAmbiguousLog);
  }
}

std::int64_t AddressSearchViewController::numberOfRowsInSection(kit::TableView&, std::int64_t) {
  return static_cast<std::int64_t>(dataArr_.size());
}

std::shared_ptr<kit::TableViewCell> AddressSearchViewController::cellForRowAtIndexPath(kit::TableView& tableView,
                                                                                      const kit::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A negative row turns into a huge unsigned number, so this one comparison rejects both ends.
  if (!cell || row >= dataArr_.size()) return cell;
  if (auto name = std::dynamic_pointer_cast<kit::Label>(cell->viewWithTag(kNameTag))) name->setText(dataArr_[row].name);
  if (auto city = std::dynamic_pointer_cast<kit::Label>(cell->viewWithTag(kCityTag))) city->setText(dataArr_[row].city);
  return cell;
}

void AddressSearchViewController::didSelectRowAtIndexPath(kit::TableView&, const kit::IndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row >= dataArr_.size()) return;
  // The callback or the pop may release the last other owner of this screen; this reference keeps
  // it alive until the method returns.
  auto keep = sharedViewController();
  if (selectedCity_) selectedCity_(dataArr_[row].name);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Scrolling the results puts the keyboard away, uncovering the rows beneath it.
void AddressSearchViewController::scrollViewDidScroll(kit::ScrollView&) {
  if (keyCity_) keyCity_->resignFirstResponder();
}

void AddressSearchViewController::touchesBegan(const kit::TouchList&, const kit::Event&) {
  if (keyCity_) keyCity_->resignFirstResponder();
}
