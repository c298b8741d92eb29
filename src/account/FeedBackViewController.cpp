#include "account/FeedBackViewController.h"

#include <algorithm>

#include "account/AccountReply.h"
#include "account/AccountViews.h"
#include "core/LSUserModel.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"

void FeedBackViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("反馈意见");
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();
  feedText_ = std::make_shared<kit::TextView>(kit::Rect(15, 20, width - 30, 180));
  feedText_->setBackgroundColor(kit::Color::white());
  feedText_->setFont(kit::Font::systemFont(14));
  content->addSubview(feedText_);
  // The hint stands where the first typed line will, at its size, so typing does not move it.
  const kit::Rect firstLine = feedText_->frame().insetBy(kit::TextView::kLinePadding, 0);
  placeLabel_ = AccountViews::addLabel(
      *content,
      kit::Rect(firstLine.x(), firstLine.y() + feedText_->textContainerInset().top, firstLine.width(),
                feedText_->font().lineHeight()),
      "请输入您的意见和建议", 14);
  placeLabel_->setTextColor(kit::Color::fromRGBA8(136, 136, 136));
  placeLabel_->setUserInteractionEnabled(false);
  phoneText_ = AccountViews::addField(*content, kit::Rect(15, 215, width - 30, 44), "请输入邮箱/QQ/手机号", false);
  feedText_->setTag(701);
  phoneText_->setTag(702);
  upBtn_ = AccountViews::addMainButton(*content, kit::Rect(15, 285, width - 30, 44), kSendTitle);
  upBtn_->setCornerRadius(5);
  auto self = std::static_pointer_cast<FeedBackViewController>(sharedViewController());
  feedText_->setDelegate(std::weak_ptr<kit::TextViewDelegate>(self));
  phoneText_->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
  AccountViews::onTap(*upBtn_, *this, [this] { up(); });
}

void FeedBackViewController::textViewDidChange(kit::TextView& textView) { placeLabel_->setHidden(!textView.text().empty()); }

void FeedBackViewController::removeKey() {
  feedText_->resignFirstResponder();
  phoneText_->resignFirstResponder();
}

void FeedBackViewController::touchesBegan(const kit::TouchList&, const kit::Event&) { removeKey(); }

void FeedBackViewController::textFieldDidBeginEditing(kit::TextField&) {
  const auto [w, h] = AccountViews::screenPixels();
  if (w == 640 && h == 960) animateup(-140);
  // No further than the text view's top can go without sliding under the navigation bar (the
  // screen's view begins at the bar's foot): its text would be drawn over the title.
  if (w == 640 && h == 1136) animateup(static_cast<float>(-std::clamp(feedText_->frame().y(), 0.0, 50.0)));
}

void FeedBackViewController::textFieldDidEndEditing(kit::TextField&) { animatedown(); }

void FeedBackViewController::up() {
  if (AccountViews::showFirstFailure(
          {{feedText_->text().empty(), "请输入返回内容"}, {phoneText_->text().empty(), "请输入邮箱/QQ/手机号"}}))
    return;
  kit::StatusOverlay::showWithStatus("正在提交反馈");
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  // A refusal keeps the form as it is, so the text is not lost.
  AccountReply::request(
      "/set/feedback",
      kit::Value{{"feedback", feedText_->text()},
                 {"contack", phoneText_->text()},
                 {"id", LSUserModel::sharedUserModel()->userId()}},
      [weak](const kit::Value&) {
        // The screen underneath clears the overlay as it appears: the thanks come after the pop.
        if (auto self = weak.lock()) {
          if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
        }
        kit::StatusOverlay::showSuccessWithStatus("反馈成功");
      });
}
