/*
 * Draws the top of the mall grid: a banner area rebuilt for each new banner list, and under it a
 * points panel that is built once and then refreshed from the stored profile. A tap on a single
 * picture or on the carousel ends at the weakly held delegate with the model of that banner, while
 * the login button opens the login screen directly. make() is the way in, because updateStatusData
 * works on the panel's controls and needs loginView to have run before it.
 */
#include "mall/IntegralShopHeaderView.h"

#include <cstdio>

#include "core/D3Util.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebImage.h"
#include "mall/MallBannerModel.h"
#include "mall/MallText.h"
#include "ui/categories/UIColor+Help.h"

IntegralShopHeaderView::IntegralShopHeaderView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(Help::colorWithHexString("f7f7f7"));
}

// loginView asks the view for a shared pointer to itself, which a constructor cannot supply, so
// the set-up waits until make_shared has returned. The empty list puts the default picture in
// place until banners arrive.
std::shared_ptr<IntegralShopHeaderView> IntegralShopHeaderView::make(const kit::Rect& frame) {
  auto header = std::make_shared<IntegralShopHeaderView>(frame);
  header->setBannerMArray({});
  header->loginView();
  return header;
}

// The old picture view goes first, so after the call just one of picView_ and bannerImage_ is set:
// the carousel for two or more banners, the image view for one or none.
void IntegralShopHeaderView::setBannerMArray(std::vector<std::shared_ptr<MallBannerModel>> banners) {
  bannerMArray_ = std::move(banners);
  if (picView_) picView_->removeFromSuperview();
  if (bannerImage_) bannerImage_->removeFromSuperview();
  picView_.reset();
  bannerImage_.reset();
  const kit::Rect area(0, 0, bounds().width(), kBannerHeight);
  if (bannerMArray_.size() >= 2) {
    // The URLs keep the order of bannerMArray_, which lets carouselDidSelectItem use the
    // carousel's index on that list.
    std::vector<std::string> urls;
    for (const auto& banner : bannerMArray_) urls.push_back(banner->showpic());
    picView_ = std::make_shared<kit::Carousel>(area);
    picView_->setImageURLs(std::move(urls), kit::NamedImage::named("place.png"));
    picView_->setAutoScrollInterval(3);
    if (auto self = std::dynamic_pointer_cast<IntegralShopHeaderView>(sharedView())) {
      picView_->setDelegate(std::static_pointer_cast<kit::CarouselDelegate>(self));
    }
    insertSubview(picView_, 0);
    return;
  }
  bannerImage_ = std::make_shared<kit::ImageView>(area);
  if (bannerMArray_.empty()) {
    bannerImage_->setImage(kit::NamedImage::named("banner默认图"));
  } else {
    kit::setImageWithURL(bannerImage_, bannerMArray_[0]->showpic(), kit::NamedImage::named("image_holder7"));
    bannerImage_->setUserInteractionEnabled(true);
    // The picture belongs to this view and holds the recognizer, so a strong pointer in the
    // handler would close an ownership cycle.
    std::weak_ptr<kit::View> weakSelf = sharedView();
    auto tap = std::make_shared<kit::TapGestureRecognizer>([weakSelf](kit::GestureRecognizer&) {
      if (auto self = std::dynamic_pointer_cast<IntegralShopHeaderView>(weakSelf.lock())) self->ABannerTap();
    });
    bannerImage_->addGestureRecognizer(tap);
  }
  insertSubview(bannerImage_, 0);
}

void IntegralShopHeaderView::ABannerTap() {
  if (bannerMArray_.empty()) return;
  if (auto delegate = delegate_.lock()) delegate->clickImageViewWithData(bannerMArray_[0]);
}

void IntegralShopHeaderView::carouselDidSelectItem(kit::Carousel&, int index) {
  std::printf("第%d张图片\n", index);
  // The list is indexed directly below, so a negative index or one past its end is dropped here.
  if (index < 0 || static_cast<std::size_t>(index) >= bannerMArray_.size()) return;
  if (auto delegate = delegate_.lock()) delegate->clickImageViewWithData(bannerMArray_[static_cast<std::size_t>(index)]);
}

void IntegralShopHeaderView::loginView() {
  const auto utility = WJUtility::sharedInstance();
  const double sx = utility->autoSizeScaleX();
  const double sy = utility->autoSizeScaleY();
  const double width = kit::Screen::main().bounds().width();
  // The panel starts 10 below the 180-high banner and ends at 260, which leaves 5 of the header's
  // 265.
  panel_ = std::make_shared<kit::View>(kit::Rect(0, 190, width, 70));
  panel_->setBackgroundColor(kit::Color::white());
  addSubview(panel_);
  myPoint_ = std::make_shared<kit::Label>();
  myPoint_->setText("我的积分");
  myPoint_->setFont(kit::Font::systemFont(16));
  myPoint_->setTextColor(Help::colorWithHexString("333333"));
  const kit::Size captionSize = MallText::measure(myPoint_->text(), myPoint_->font(), 0);
  myPoint_->setFrame(kit::Rect(10, 16, captionSize.width, captionSize.height));
  panel_->addSubview(myPoint_);
  pointLabel_ = std::make_shared<kit::Label>();
  pointLabel_->setFont(kit::Font::systemFont(13));
  panel_->addSubview(pointLabel_);
  pointIcon_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 15, 15));
  pointIcon_->setImage(kit::NamedImage::named("积分"));
  panel_->addSubview(pointIcon_);
  // With both scales at 1 on a screen 375 wide, x is 295 and y is 21.5: 10 from the right edge and
  // centred in the panel's height of 70.
  btnLogin_ = std::make_shared<kit::Button>(kit::Rect(width - 70 * sx - 10, (70 - 27 * sy) / 2, 70 * sx, 27 * sy),
                                            kit::ButtonType::Custom);
  btnLogin_->setBackgroundImage(kit::NamedImage::named("立即登录-按钮"));
  btnLogin_->setTitle("立即登录");
  btnLogin_->titleLabel()->setFont(kit::Font::systemFont(12));
  btnLogin_->setTitleColor(Help::colorWithHexString("84ccc9"));
  btnLogin_->setHidden(true);
  std::weak_ptr<kit::View> weakSelf = sharedView();
  btnLogin_->addTarget(
      [weakSelf](kit::Control&) {
        if (auto self = std::dynamic_pointer_cast<IntegralShopHeaderView>(weakSelf.lock())) self->gotoLoginView();
      },
      kit::ControlEvents::TouchUpInside);
  panel_->addSubview(btnLogin_);
}

void IntegralShopHeaderView::gotoLoginView() {
  WJUtility::sharedInstance()->presentControllerWithIdentifier("LoginViewController", std::nullopt);
}

void IntegralShopHeaderView::updateStatusData() {
  const UserInfoModel info = UserInfoUtil::getUserInfo();
  if (!info.userId().value_or("").empty()) {
    pointIcon_->setHidden(false);
    btnLogin_->setHidden(true);
    pointLabel_->setTextColor(Help::colorWithHexString("f19614"));
    const std::string integral = info.integral().value_or("");
    // Missing or empty points, and text whose integer value is 0, show as "0"; other text is shown
    // just as stored.
    pointLabel_->setText(D3Util::isEmptyString(info.integral()) || MallText::integer(integral) == 0 ? "0" : integral);
  } else {
    pointLabel_->setText("登录后查看");
    pointLabel_->setTextColor(Help::colorWithHexString("999999"));
    pointIcon_->setHidden(true);
    btnLogin_->setHidden(false);
  }
  // The frames follow the text, so measuring has to wait until one of the branches has set it.
  const kit::Size size = MallText::measure(pointLabel_->text(), pointLabel_->font(), 0);
  pointLabel_->setFrame(kit::Rect(10, myPoint_->frame().maxY() + 5, size.width, size.height));
  // Taking 7.5, half the icon's height of 15, from the label's middle lines up their centres.
  pointIcon_->setFrame(kit::Rect(pointLabel_->frame().maxX() + 5, pointLabel_->frame().midY() - 7.5, 15, 15));
}
