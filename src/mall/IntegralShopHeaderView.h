#pragma once

#include <memory>
#include <vector>

#include "kit/ui/Carousel.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class ImageView;
class Label;
}  // namespace kit
class MallBannerModel;

// Hears of a tapped mall banner.
class IntegralShopHeaderViewDelegate {
 public:
  virtual ~IntegralShopHeaderViewDelegate() = default;
  virtual void clickImageViewWithData(const std::shared_ptr<MallBannerModel>& banner) = 0;
};

// The mall grid's header (grid width by 265): the banner area on top (a default picture, one
// picture, or a carousel turning every 3 s) and the white points panel under it, which shows the
// stored balance to a logged-in user and "登录后查看" with a login button to anyone else.
class IntegralShopHeaderView : public kit::View, public kit::CarouselDelegate {
 public:
  static constexpr double kHeight = 265;
  static constexpr double kBannerHeight = 180;

  // Built with its (still empty) banner area and its points panel.
  static std::shared_ptr<IntegralShopHeaderView> make(const kit::Rect& frame);
  explicit IntegralShopHeaderView(const kit::Rect& frame);

  const std::vector<std::shared_ptr<MallBannerModel>>& bannerMArray() const { return bannerMArray_; }
  // Keeps a copy and rebuilds the banner area.
  void setBannerMArray(std::vector<std::shared_ptr<MallBannerModel>> banners);
  void setDelegate(std::weak_ptr<IntegralShopHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // The points panel from the stored profile.
  void updateStatusData();
  void gotoLoginView();
  void ABannerTap();

  void carouselDidSelectItem(kit::Carousel& carousel, int index) override;

  const std::shared_ptr<kit::Carousel>& picView() const { return picView_; }
  const std::shared_ptr<kit::ImageView>& bannerImageView() const { return bannerImage_; }
  const std::shared_ptr<kit::Label>& myPoint() const { return myPoint_; }
  const std::shared_ptr<kit::Label>& pointLabel() const { return pointLabel_; }
  const std::shared_ptr<kit::ImageView>& pointIcon() const { return pointIcon_; }
  const std::shared_ptr<kit::Button>& btn_login() const { return btnLogin_; }

 private:
  void loginView();

  std::vector<std::shared_ptr<MallBannerModel>> bannerMArray_;
  std::weak_ptr<IntegralShopHeaderViewDelegate> delegate_;
  std::shared_ptr<kit::Carousel> picView_;
  std::shared_ptr<kit::ImageView> bannerImage_;
  std::shared_ptr<kit::View> panel_;
  std::shared_ptr<kit::Label> myPoint_;
  std::shared_ptr<kit::Label> pointLabel_;
  std::shared_ptr<kit::ImageView> pointIcon_;
  std::shared_ptr<kit::Button> btnLogin_;
};
