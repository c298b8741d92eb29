/*
 * Runs the screen that confirms a goods exchange: it shows where the goods will go and sends the
 * order. The page's query data supplies the goods, while the address comes from a proposal request
 * made on appearing or from the address book's delegate call. Both routes end in fill(), which
 * sets texts and visibility and then calls layout(), as the frames depend on the measured texts.
 * Once an address has been picked, noFrash_ stops further proposals. rightAction() needs an
 * address with an id as well as the goods, and keeps the confirm button off unless the order
 * fails.
 */
#include "mall/SureOrderViewController.h"

#include <chrono>

#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "mall/AddressModel.h"
#include "mall/MallText.h"
#include "mall/OrderGoodsPanel.h"
#include "mall/OrderReply.h"
#include "mall/ShopDetailModel.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/UIColor+Help.h"

namespace {

// The address panel's ">" at the right edge, and the room left beside it.
double addressArrowX(double width) { return width - 19; }
constexpr double kAddressArrowGap = 10;

}  // namespace

void SureOrderViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Without query data, or without "model" in it, model_ stays null: requestProposedAddress() and
  // rightAction() then return before sending, and fill() leaves the goods panel's content alone.
  if (const auto& query = pageQueryData()) {
    if (const kit::Value* model = kit::findValue(*query, "model")) model_ = JsonRecord::make<ShopDetailModel>(*model);
    count_ = kit::stringForKey(*query, "count");
    pic_ = kit::stringForKey(*query, "pic");
    exchangeId_ = kit::stringForKey(*query, "exchangeid");
  }
  navTitleLabel()->setText("确认订单");
  rightBtn()->setTitle("确认");
  rightBtn()->titleLabel()->setFont(kit::Font::systemFont(14));
  const double W = view()->bounds().width();
  view()->setBackgroundColor(Help::colorWithHexString("f7f7f7"));
  // The tap handlers hold the screen weakly. The screen owns the views and they own the handlers,
  // so a strong pointer here would close a cycle and the screen would never be freed.
  std::weak_ptr<SureOrderViewController> weakSelf = std::static_pointer_cast<SureOrderViewController>(sharedViewController());

  addressPanel_ = std::make_shared<kit::View>(kit::Rect(0, 10, W, 80));
  addressPanel_->setBackgroundColor(kit::Color::white());
  addressPanel_->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>([weakSelf](kit::GestureRecognizer&) {
    if (auto screen = weakSelf.lock()) screen->openAddressBook();
  }));
  view()->addSubview(addressPanel_);
  addressIcon_ = std::make_shared<kit::ImageView>();
  addressPanel_->addSubview(addressIcon_);
  // Adds to addressPanel_, so the panel must exist before the first call. The labels start hidden
  // and without a frame: fill() picks which to show, layout() places them.
  auto label = [&](const char* color) {
    auto l = std::make_shared<kit::Label>();
    l->setFont(kit::Font::systemFont(13));
    l->setTextColor(Help::colorWithHexString(color));
    l->setHidden(true);
    addressPanel_->addSubview(l);
    return l;
  };
  receiverLabel_ = label("333333");
  phoneLabel_ = label("333333");
  phoneLabel_->setTextAlignment(kit::TextAlignment::Right);
  addressLabel_ = label("333333");
  addressLabel_->setNumberOfLines(0);
  messageLabel_ = label("666666");
  messageLabel_->setText("添加收货地址");
  arrowButton_ = std::make_shared<kit::Button>();
  arrowButton_->setImage(kit::NamedImage::named("进入"));
  arrowButton_->addTarget(
      weakSelf, [weakSelf](kit::Control&) {
        if (auto screen = weakSelf.lock()) screen->openAddressBook();
      },
      kit::ControlEvents::TouchUpInside);
  addressPanel_->addSubview(arrowButton_);

  goodsPanel_ = std::make_shared<OrderGoodsPanel>(OrderGoodsPanel::Style{15, "image_holder4", 15, "666666", 30});
  view()->addSubview(goodsPanel_);
  view()->addSubview(goodsPanel_->helpPanel());
  // Nothing shows until the screen is filled the first time.
  goodsPanel_->setHidden(true);
  goodsPanel_->helpPanel()->setHidden(true);
}

void SureOrderViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Coming back from the address book makes the screen appear again. Without this test a new
  // proposal would be requested and its reply would replace the picked address. A return without a
  // pick leaves the flag false, so the proposal is requested afresh.
  if (!noFrash_) requestProposedAddress();
}

// An address without an id counts as none, because the id is what rightAction() sends as
// "addressid".
bool SureOrderViewController::hasAddress() const { return addressModel_ && !addressModel_->addid.empty(); }

void SureOrderViewController::requestProposedAddress() {
  if (!model_) return;
  auto screen = std::static_pointer_cast<SureOrderViewController>(sharedViewController());
  kit::Value params{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")},
                    {"count", count_},
                    {"uuid", model_->uuid()}};
  // The key is left out altogether, not sent empty, when the page was opened without an exchange
  // id; rightAction() does the same.
  if (!exchangeId_.empty()) params["exchangeid"] = exchangeId_;
  // The handler holds the screen strongly, so its views still exist if the user leaves before the
  // reply. The early returns skip fill(): on a first failure the goods panel stays hidden.
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      kProposalPath, params,
      [screen](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
               const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        // A refusal (the stock gone, the exchange closed) says why instead of an empty screen.
        if (auto refusal = OrderReply::refusal(reply)) {
          kit::StatusOverlay::showErrorWithStatus(*refusal);
          return;
        }
        if (!OrderReply::readsZero(reply, "result")) return;
        const kit::Value* address = kit::findValue(reply, "address");
        // A reply without "address" clears the old one, and fill() then shows the prompt to add an
        // address.
        screen->addressModel_ = address ? JsonRecord::make<AddressModel>(*address) : nullptr;
        screen->fill();
      });
}

// With province "A", city "B" and address "C" this gives "A B C"; with an empty city it gives "A
// C", without a double space.
std::string SureOrderViewController::addressText(const AddressModel& address) {
  if (!address.city.empty()) return address.province + " " + address.city + " " + address.address;
  return address.province + " " + address.address;
}

void SureOrderViewController::fill() {
  filled_ = true;
  addressIcon_->setImage(kit::NamedImage::named("地址"));
  const bool has = hasAddress();
  messageLabel_->setHidden(has);
  for (const auto& label : {receiverLabel_, phoneLabel_, addressLabel_}) label->setHidden(!has);
  const kit::Color grey = Help::colorWithHexString("666666");
  if (has) {
    const auto& address = *addressModel_;
    const std::string receiver = kReceiverPrefix;
    receiverLabel_->setFont(kit::Font::systemFont(12));
    // The colour range is counted in bytes, as std::string::size() does. In UTF-8 kReceiverPrefix
    // takes 14 (four characters of 3 bytes and two spaces), so grey starts at 14 and the prefix
    // keeps the label's colour.
    receiverLabel_->setAttributedText(
        kit::AttributedString(receiver + address.name).addColor(grey, receiver.size(), address.name.size()));
    // The landline number stands in when the address has no mobile number.
    phoneLabel_->setText(address.mobile.empty() ? address.tel : address.mobile);
    const std::string prefix = kAddressPrefix;
    addressLabel_->setFont(kit::Font::systemFont(12));
    addressLabel_->setAttributedText(kit::AttributedString(prefix + addressText(address)).addColor(grey, prefix.size()));
  }
  if (model_) goodsPanel_->fill(*model_, pic_);
  goodsPanel_->setHidden(false);
  goodsPanel_->helpPanel()->setHidden(false);
  layout();
}

void SureOrderViewController::layout() {
  const double W = view()->bounds().width();
  double panelHeight = 80;
  if (hasAddress()) {
    addressIcon_->setFrame(kit::Rect(15, 10, 10, 13));
    const kit::Size receiver = receiverLabel_->sizeThatFits({W - 30, 0});
    receiverLabel_->setFrame(kit::Rect(addressIcon_->frame().maxX() + 10, 10, receiver.width, receiver.height));
    phoneLabel_->setFrame(kit::Rect(W - 196, 10, 150, receiver.height));
    // The address wraps short of the arrow, which would otherwise be drawn over its line ends.
    const double addressX = receiverLabel_->frame().x();
    const double addressWidth = addressArrowX(W) - kAddressArrowGap - addressX;
    const double addressHeight = addressLabel_->sizeThatFits({addressWidth, 0}).height;
    addressLabel_->setFrame(kit::Rect(addressX, receiverLabel_->frame().maxY() + 10, addressWidth, addressHeight));
    panelHeight = addressLabel_->frame().maxY() + 15;
  } else {
    // 33.5 centres the 13-point icon in the 80-point panel: (80 - 13) / 2.
    addressIcon_->setFrame(kit::Rect(15, 33.5, 10, 13));
    messageLabel_->setFrame(kit::Rect(addressIcon_->frame().maxX() + 10, 0, 100, 80));
  }
  addressPanel_->setFrame(kit::Rect(0, addressPanel_->frame().y(), W, panelHeight));
  arrowButton_->setFrame(kit::Rect(addressArrowX(W), (panelHeight - 16) / 2, 9, 16));
  goodsPanel_->layout(addressPanel_->frame().maxY() + 10, W);
}

void SureOrderViewController::openAddressBook() {
  auto book = std::dynamic_pointer_cast<MyRecAddViewCtroller>(
      kit::Storyboard::storyboardWithName("Main")->instantiateViewControllerWithIdentifier(MyRecAddViewCtroller::kIdentifier));
  // The cast gives null when the scene is of another class; nothing is opened then.
  if (!book) return;
  book->setDelegate(std::static_pointer_cast<MyRecAddViewCtrollerDelegate>(
      std::static_pointer_cast<SureOrderViewController>(sharedViewController())));
  book->setIsChooseAddress(true);
  if (auto navigation = navigationController()) navigation->pushViewController(book, true);
}

void SureOrderViewController::myRecAddViewCtrollerDelegate(MyRecAddViewCtroller&,
                                                           const std::shared_ptr<AddressModel>& model) {
  // The flag is not reset anywhere in this class, so the pick holds for as long as the screen
  // lives. fill() is called directly because viewWillAppear() will no longer lead to it.
  addressModel_ = model;
  noFrash_ = true;
  fill();
}

void SureOrderViewController::rightAction(kit::Responder*) {
  // Tested first, since addressModel_ is dereferenced below; hasAddress() covers both a null model
  // and an empty id.
  if (!hasAddress()) {
    kit::StatusOverlay::showInfoWithStatus("请选择收货地址");
    return;
  }
  if (!model_) return;
  kit::Value params{{"id", UserInfoUtil::getUserInfo().userId().value_or("")},
                    {"uuid", model_->uuid()},
                    {"count", count_},
                    {"addressid", addressModel_->addid}};
  if (!exchangeId_.empty()) params["exchangeid"] = exchangeId_;
  auto screen = std::static_pointer_cast<SureOrderViewController>(sharedViewController());
  // One order at a time: a second tap would open My Orders twice.
  rightBtn()->setEnabled(false);
  auto request = LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      kOrderPath, params,
      [screen](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
               const std::shared_ptr<kit::HttpRequest>&) {
        // Both failure paths turn the button on again so the user can retry. The success path
        // leaves it off, or the same goods could be ordered once more while the toast shows.
        if (error) {
          screen->rightBtn()->setEnabled(true);
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        kit::Log::line("pharsedData = " + kit::describe(reply));
        if (auto refusal = OrderReply::refusal(reply)) {
          screen->rightBtn()->setEnabled(true);
          kit::StatusOverlay::showErrorWithStatus(*refusal);
          return;
        }
        const double W = screen->view()->bounds().width();
        const double H = screen->view()->bounds().height();
        alertView::showAlertNoButtnWithBackgroundColor(*screen, kit::Color::white(), "兑换商品成功\n到我的订单中查看吧！",
                                                       kit::Rect((W - 193) / 2, (H - 73) / 2, 193, 73));
        // The closure captures nothing of the screen, so My Orders opens after the two seconds
        // even if the user has left this screen meanwhile.
        kit::DispatchQueue::main()->after(std::chrono::seconds(2), [] {
          WJUtility::sharedInstance()->pushControllerWithIdentifier("MyOrderViewController",
                                                                    kit::Value{{"typeButton", "商品"}});
        });
      });
  // No request object came back, so the button is not left waiting for a reply to turn it on.
  if (!request) rightBtn()->setEnabled(true);
}
