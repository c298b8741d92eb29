/*
 * Shows the confirmation step of an exchange and sends it to the server. viewDidLoad unpacks the
 * page query into members, then builds the code field and the goods panel from them. The right
 * button leads through rightAction, which checks the typed code on the device, to sendOrder, which
 * posts the member, the count and the goods uuid. The reply decides what follows: an error or
 * refusal keeps the member here, a zero result opens the delivery step, and anything else shows
 * the success alert and then My Orders.
 */
#include "mall/ConfirmOrderViewController.h"

#include <chrono>

#include "core/LSUserModel.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Label.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TextField.h"
#include "mall/OrderGoodsPanel.h"
#include "mall/OrderReply.h"
#include "mall/ShopDetailModel.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/UIColor+Help.h"

void ConfirmOrderViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Without page data the strings stay empty and detailModel_ stays null; the screen still builds,
  // but the goods panel is not filled and sendOrder returns at once.
  if (const auto& query = pageQueryData()) {
    if (const kit::Value* detail = kit::findValue(*query, "detailModel")) {
      detailModel_ = JsonRecord::make<ShopDetailModel>(*detail);
    }
    picUrl_ = kit::stringForKey(*query, "pic");
    code_ = kit::stringForKey(*query, "code");
    exchangeId_ = kit::stringForKey(*query, "exchangeid");
  }
  navTitleLabel()->setText("确认订单");
  rightBtn()->setTitle("确认");
  const double W = view()->bounds().width();
  view()->setBackgroundColor(Help::colorWithHexString("f7f7f7"));

  codeField_ = std::make_shared<kit::TextField>(kit::Rect(0, 10, W, 50));
  codeField_->setBackgroundColor(kit::Color::white());
  codeField_->setTintColor(kit::Color::black());
  codeField_->setTag(kCodeFieldTag);
  auto left = std::make_shared<kit::View>(kit::Rect(0, 0, 100, 50));
  auto prompt = std::make_shared<kit::Label>(kit::Rect(15, 0, 100, 50));
  prompt->setText("请输入验证码");
  prompt->setFont(kit::Font::systemFont(12));
  prompt->setTextColor(Help::colorWithHexString("666666"));
  left->addSubview(prompt);
  codeField_->setLeftView(left);
  codeField_->setLeftViewMode(kit::TextFieldViewMode::Always);
  view()->addSubview(codeField_);

  goodsPanel_ = std::make_shared<OrderGoodsPanel>(OrderGoodsPanel::Style{14, "image_holder9", 14, "333333", 20});
  view()->addSubview(goodsPanel_);
  view()->addSubview(goodsPanel_->helpPanel());
  if (detailModel_) goodsPanel_->fill(*detailModel_, picUrl_);
  // The panel starts 10 below the field, which spans y 10 to 60, so it gets 70 here.
  goodsPanel_->layout(codeField_->frame().maxY() + 10, W);
}

void ConfirmOrderViewController::rightAction(kit::Responder*) {
  const std::string typed = codeField_->text();
  if (typed.empty()) {
    kit::StatusOverlay::showErrorWithStatus("验证码不能为空!");
    return;
  }
  // The comparison is exact, byte for byte. Because empty input was turned away above, an empty
  // code_ can never be matched and no request goes out for it.
  if (typed != code_) {
    kit::StatusOverlay::showErrorWithStatus("验证码输入错误!");
    return;
  }
  sendOrder();
}

void ConfirmOrderViewController::touchesBegan(const kit::TouchList&, const kit::Event&) { codeField_->resignFirstResponder(); }

void ConfirmOrderViewController::sendOrder() {
  if (!detailModel_) return;
  // The count is read from the page query again and not kept in a member; the same string goes
  // into the request and on to the delivery step.
  const std::string count = pageQueryData() ? kit::stringForKey(*pageQueryData(), "count") : "";
  kit::Value params{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")},
                    {"count", count},
                    {"uuid", detailModel_->uuid()}};
  if (!exchangeId_.empty()) params["exchangeid"] = exchangeId_;
  // The reply handler holds the screen strongly, so its button, model and view are still there
  // when the reply comes after the screen was popped.
  auto screen = std::static_pointer_cast<ConfirmOrderViewController>(sharedViewController());
  // One confirmation at a time: a second tap would push the next screen twice.
  rightBtn()->setEnabled(false);
  auto request = LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      kPath, params,
      [screen, count](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                      const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          screen->rightBtn()->setEnabled(true);
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        // A refusal is no completed exchange: the member stays and may confirm again.
        if (auto refusal = OrderReply::refusal(reply, "result")) {
          screen->rightBtn()->setEnabled(true);
          kit::StatusOverlay::showErrorWithStatus(*refusal);
          return;
        }
        // Refusals are handled before this test, so a reply that gets here was accepted; zero
        // means a delivery step follows, and other accepted replies fall through to the finished
        // exchange below.
        if (OrderReply::readsZero(reply, "result")) {
          WJUtility::sharedInstance()->pushControllerWithIdentifier(
              "SureOrderViewController",
              kit::Value{{"model", JsonRecord::toJson(*screen->detailModel_)},
                         {"count", count},
                         {"pic", screen->picUrl_},
                         {"exchangeid", screen->exchangeId_}});
          // Back from the delivery step the code may be confirmed again.
          screen->rightBtn()->setEnabled(true);
          return;
        }
        // The alert is centred: in a view 375 wide its x is (375 - 193) / 2 = 91. The right button
        // is not switched on again on this path, so a finished exchange cannot be confirmed twice.
        const double W = screen->view()->bounds().width();
        const double H = screen->view()->bounds().height();
        alertView::showAlertNoButtnWithBackgroundColor(*screen, kit::Color::white(), "兑换商品成功\n到我的订单中看看吧",
                                                       kit::Rect((W - 193) / 2, (H - 73) / 2, 193, 73));
        // Nothing is captured, so My Orders opens after two seconds even if this screen has gone
        // by then.
        kit::DispatchQueue::main()->after(std::chrono::seconds(2), [] {
          WJUtility::sharedInstance()->pushControllerWithIdentifier("MyOrderViewController",
                                                                    kit::Value{{"typeButton", "卡劵"}});
        });
      });
  // Offline nothing goes out and no reply comes: the button must not stay off.
  if (!request) rightBtn()->setEnabled(true);
}
