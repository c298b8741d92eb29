/*
 * Shows the user's addresses in a table and fetches them again whenever the screen is about to
 * appear, so changes saved elsewhere show on the way back. An accepted reply replaces dataArr_,
 * which the table methods read to build sections, fill cells and pass an address to the form. A
 * row tap leads to the form, while the cell's own callback goes back to the previous screen,
 * handing the address to the delegate first in choose mode. viewDidLoad has to build the table
 * before a reply lands, because the handler reloads it.
 */
#include "mall/MyRecAddViewCtroller.h"

#include "core/JsonRecord.h"
#include "core/LSUserModel.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "mall/AddressModel.h"

void MyRecAddViewCtroller::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("我的地址");
  rightBtn()->setImage(kit::NamedImage::named("添加"));
  rightBtn()->setHidden(false);
  rightBtn()->setTag(kAddTag);
  view()->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  tableView_ = std::make_shared<kit::TableView>(view()->bounds());
  tableView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  tableView_->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  tableView_->registerCellClass<AddressCell>(AddressCell::kIdentifier);
  // The table interfaces are bases of this class, so the pointer goes down to this class first and
  // then up to each interface. All of these pointers share one ownership.
  auto self = std::static_pointer_cast<MyRecAddViewCtroller>(sharedViewController());
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  view()->addSubview(tableView_);
}

void MyRecAddViewCtroller::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  requestAddresses();
}

void MyRecAddViewCtroller::requestAddresses() {
  // The handler holds the screen weakly: a slow request does not keep a closed screen alive, and
  // its reply then does nothing.
  std::weak_ptr<MyRecAddViewCtroller> weak = std::static_pointer_cast<MyRecAddViewCtroller>(sharedViewController());
  LSUserModel::sharedModel()->GetOrvelDataMethod(
      "/set/getCollectAddress",
      kit::Value{{"uid", kit::UserDefaults::standard().stringForKey("userid").value_or("")}},
      [weak](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
             const std::shared_ptr<kit::HttpRequest>&) {
        auto self = weak.lock();
        if (!self) return;
        // Returns before dataArr_ is touched, so addresses loaded earlier stay on show after a
        // failed fetch.
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        // A list that lands once the form covers the book (the user went back and straight on to
        // a new address) leaves the form's message alone.
        const auto state = self->appearState();
        if (state == AppearState::Appearing || state == AppearState::Appeared) kit::StatusOverlay::dismiss();
        self->dataArr_ = JsonRecord::makeArray<AddressModel>(kit::valueForKey(reply, "allRecord"));
        self->tableView_->reloadData();
      });
}

void MyRecAddViewCtroller::rightAction(kit::Responder*) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier("UpdateRecAddViewController", std::nullopt);
}

std::int64_t MyRecAddViewCtroller::numberOfSectionsInTableView(kit::TableView&) {
  // No sections until the first reply. Three addresses make three sections of one row, so
  // indexPath.section is the index into dataArr_ everywhere below.
  return dataArr_ ? static_cast<std::int64_t>(dataArr_->size()) : 0;
}

std::int64_t MyRecAddViewCtroller::numberOfRowsInSection(kit::TableView&, std::int64_t) { return 1; }

std::shared_ptr<kit::TableViewCell> MyRecAddViewCtroller::cellForRowAtIndexPath(kit::TableView& tableView,
                                                                                const kit::IndexPath& indexPath) {
  auto cell = AddressCell::addressCellWithTableView(tableView);
  cell->setDelegate(std::static_pointer_cast<MyRecAddViewCtroller>(sharedViewController()));
  if (dataArr_ && indexPath.section < static_cast<std::int64_t>(dataArr_->size())) {
    const auto& address = (*dataArr_)[static_cast<std::size_t>(indexPath.section)];
    // The first address shows as the chosen one until the user picks another.
    if (indexPath.section == 0) address->isSelected = true;
    cell->setCellDataObj(address);
  }
  // Set on every fill, shown or hidden, so a reused cell takes the current mode.
  cell->selectBtn2()->setHidden(!isChooseAddress_);
  return cell;
}

std::optional<double> MyRecAddViewCtroller::heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) {
  return kRowHeight;
}

std::optional<double> MyRecAddViewCtroller::heightForHeaderInSection(kit::TableView&, std::int64_t) { return 0.1; }

void MyRecAddViewCtroller::didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (!dataArr_ || indexPath.section >= static_cast<std::int64_t>(dataArr_->size())) return;
  // The first address is marked when its cell is filled, so a tap on section 2 takes that mark off
  // before marking its own cell. A tap on section 0 has nothing to clear.
  if (indexPath.section != 0) {
    if (auto first = std::dynamic_pointer_cast<AddressCell>(tableView.cellForRowAtIndexPath(kit::IndexPath::forRow(0, 0)))) {
      first->selectBtn2()->setSelected(false);
    }
  }
  if (auto tapped = std::dynamic_pointer_cast<AddressCell>(tableView.cellForRowAtIndexPath(indexPath))) {
    tapped->selectBtn2()->setSelected(true);
  }
  const auto& address = (*dataArr_)[static_cast<std::size_t>(indexPath.section)];
  // The address travels as JSON, so the form receives its values and not the model object this
  // list holds.
  WJUtility::sharedInstance()->pushControllerWithIdentifier("UpdateRecAddViewController",
                                                            kit::Value{{"addressModel", JsonRecord::toJson(*address)}});
}

// The delegate hears of the choice before the pop, while this screen is still on the stack. It is
// held weakly: if it is gone, the call is skipped and the screen still goes back.
void MyRecAddViewCtroller::addressCellDelegateWithAdressCell(AddressCell&, const std::shared_ptr<AddressModel>& model) {
  tableView_->reloadData();
  if (isChooseAddress_) {
    if (auto delegate = delegate_.lock()) delegate->myRecAddViewCtrollerDelegate(*this, model);
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
