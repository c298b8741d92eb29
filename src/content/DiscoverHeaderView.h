#pragma once

#include <memory>
#include <vector>

#include "content/DiscoverRecords.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

class DiscoverHeaderView;
namespace kit {
class Button;
}

// Where the discover header's taps go: the discover page decides.
class DiscoverHeaderViewDelegate {
 public:
  virtual ~DiscoverHeaderViewDelegate() = default;
  // A module whose type is "1" was tapped.
  virtual void discoverHeaderViewToNative(DiscoverHeaderView&, const DiscoverBtnModularModel&) {}
  // A banner, or a module whose type is not "1", was tapped.
  virtual void discoverHeaderViewToHtml(DiscoverHeaderView&, const DiscoverBannerModel*, const DiscoverBtnModularModel*) {}
};

// The discover page's table header: a banner area 180 points high, then up to eight module
// buttons laid out by a fixed scheme for their number.
class DiscoverHeaderView : public kit::View, public kit::CarouselDelegate {
 public:
  static constexpr double kBannerHeight = 180;

  explicit DiscoverHeaderView(const kit::Rect& frame);

  void setDelegate(std::weak_ptr<DiscoverHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void setDataSourceBanner(std::vector<std::shared_ptr<DiscoverBannerModel>> banners);
  void setDataSourceBtnModula(std::vector<std::shared_ptr<DiscoverBtnModularModel>> modules);
  void btnClick(kit::Button& sender);
  void carouselDidSelectItem(kit::Carousel& carousel, int index) override;

  // Frame of button `index` of `count` below `top` on a screen `width` wide, with the scale
  // factors; an empty rect past eight modules.
  static kit::Rect buttonFrame(std::size_t index, std::size_t count, double top, double width, float sx, float sy);

  const std::vector<std::shared_ptr<kit::Button>>& buttons() const { return buttons_; }
  const std::shared_ptr<kit::Carousel>& picView() const { return picView_; }
  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }

 private:
  std::weak_ptr<DiscoverHeaderViewDelegate> delegate_;
  std::vector<std::shared_ptr<DiscoverBannerModel>> imgurlArr_;
  std::vector<std::shared_ptr<DiscoverBtnModularModel>> btnArr_;
  std::shared_ptr<kit::Carousel> picView_;
  std::shared_ptr<kit::ImageView> imageView_;
  std::vector<std::shared_ptr<kit::Button>> buttons_;
};
