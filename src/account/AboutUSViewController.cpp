/*
 * Builds the about page in code as three white panels holding a picture, a profile text and two
 * buttons, first with a placeholder picture and empty texts. One request to "/set/aboutUs" then
 * fills them from the first record of the reply. The completion holds the controller weakly, so a
 * reply that arrives after the page is released changes nothing.
 */
#include "account/AboutUSViewController.h"

#include "account/AccountReply.h"
#include "account/AccountViews.h"
#include "core/LSUserModel.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebImage.h"

void AboutUSViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("关于我们");
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();
  // The panels stack with gaps of 10: 10 to 180, 190 to 320 and 330 to 430. At a page width of 375
  // each is 355 wide, and what it holds (width - 40) is 335, leaving 10 on either side.
  bgView1_ = std::make_shared<kit::View>(kit::Rect(10, 10, width - 20, 170));
  bgView2_ = std::make_shared<kit::View>(kit::Rect(10, 190, width - 20, 130));
  bgView3_ = std::make_shared<kit::View>(kit::Rect(10, 330, width - 20, 100));
  for (const auto& panel : {bgView1_, bgView2_, bgView3_}) {
    panel->setBackgroundColor(kit::Color::white());
    panel->setCornerRadius(5);
    content->addSubview(panel);
  }
  companyImage_ = std::make_shared<kit::ImageView>(kit::Rect(10, 10, width - 40, 150));
  // The panel follows the phone's width at a fixed height: the picture fills it at its own shape.
  companyImage_->setContentMode(kit::ContentMode::AspectFill);
  // AspectFill lets the picture run past its frame in one direction; without clipping it would
  // draw over the panel's margin.
  companyImage_->setClipsToBounds(true);
  companyImage_->setImage(kit::NamedImage::named("image_holder1"));
  bgView1_->addSubview(companyImage_);
  companyProfile_ = AccountViews::addLabel(*bgView2_, kit::Rect(10, 10, width - 40, 110), "", 14);
  companyProfile_->setNumberOfLines(0);
  btn1_ = AccountViews::addTextButton(*bgView3_, kit::Rect(10, 5, width - 40, 40), "");
  webBtn_ = AccountViews::addTextButton(*bgView3_, kit::Rect(10, 55, width - 40, 40), "");

  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/set/aboutUs", kit::Value::object(),
      [weak](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
             const std::shared_ptr<kit::HttpRequest>&) {
        auto self = std::static_pointer_cast<AboutUSViewController>(weak.lock());
        // `record` points into `reply`, which the callback owns by value, so it stays valid until
        // the callback ends. An error gives null too, so one check covers both cases.
        const kit::Value* record = error ? nullptr : AccountReply::firstRecord(reply);
        // Without a record the page keeps its layout, as for a failed request.
        if (!self || !record) return;
        const auto text = [&](const char* key) { return kit::optionalStringForKey(*record, key).value_or(""); };
        self->companyProfile_->setText(text("profile"));
        kit::setImageWithURL(self->companyImage_, text("profilepic"), kit::NamedImage::named("image_holder1"));
        self->btn1_->setTitle(text("telphone"));
        self->webBtn_->setTitle(text("website"));
      });
}
