#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/SCNavigationController.h"
#include "content/HomeRecords.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "ui/base/BaseViewController.h"
#include "ui/views/ADView.h"

class HomeView;
namespace kit {
class RefreshAutoFooter;
class RefreshNormalHeader;
}  // namespace kit

// The app's first screen and hub: one scroll area of banners, the big poster, two tiles, the
// movie mosaic and the way to the film library, with the advert overlay on top. The content
// steps (banner, poster, tiles, mosaic) keep their last good reply in the page data cache and
// fill from it when the device is offline.
class HomePageViewController : public BaseViewController,
                               public ADViewDelegate,
                               public kit::CarouselDelegate,
                               public SCNavigationControllerDelegate {
 public:
  static constexpr const char* kIdentifier = "HomePageViewController";
  static constexpr const char* kTitle = "帧趣坊";
  static constexpr const char* kMoreFilmTitle = "更多电影 》";
  // The bottom bar's buttons.
  static constexpr const char* kDiscoverTitle = "发现";
  static constexpr const char* kCameraTitle = "拍照";
  static constexpr const char* kFunTitle = "趣味";
  static constexpr const char* kMineTitle = "我的";
  static constexpr double kBottomBarHeight = 50;
  // Dragging the end of the content this far above the scroll area's bottom opens the film library.
  static constexpr double kMoreFilmPull = 155;

  HomePageViewController() = default;
  ~HomePageViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Actions of the scene.
  void gotoPersonalCenter(kit::Responder* sender);
  void gotoMainFuction(kit::Responder* sender);  // the discover page
  void gotoDiscover(kit::Responder* sender);     // the fun-template screen
  void btnPressed(kit::Responder* sender);       // the home camera
  // The home camera's photo goes to the preview page inside the camera's own stack.
  void didTakePicture(SCNavigationController& navigation, const kit::ImagePtr& image) override;
  void gotoMoreFilm(kit::Responder* sender);
  // The bar's buttons: the scanner and movie search.
  void backAction(kit::Responder* sender) override;
  void rightAction(kit::Responder* sender) override;

  void toAdWebViewControllerWithUrlString(const std::optional<std::string>& urlString) override;
  void carouselDidSelectItem(kit::Carousel& carousel, int index) override;
  // Taps on the poster (tag 1001) and the two tiles (1002, 1003).
  void picTapGesture(std::int64_t tag);

  // Pull-down and pull-up.
  void refreshContent();
  void loadMoreTriggered();

  // --- What the screen shows (tests and scripts read these) ---
  const std::shared_ptr<kit::ScrollView>& homeScrollView() const { return homeScrollView_; }
  const std::shared_ptr<kit::Button>& mineBtn() const { return mineBtn_; }
  const std::shared_ptr<kit::Label>& redTipLab() const { return redTipLab_; }
  const std::shared_ptr<kit::ImageView>& bannerImageView() const { return bannerImageView_; }
  // The banner view on screen: the carousel, or an image view.
  const std::shared_ptr<kit::View>& bannerView() const { return bannerView_; }
  const std::shared_ptr<kit::ImageView>& postersImageView() const { return postersImageView_; }
  const std::shared_ptr<kit::ImageView>& postersBgImageView() const { return postersBgImageView_; }
  const std::shared_ptr<kit::ImageView>& imageView1() const { return imageView1_; }
  const std::shared_ptr<kit::ImageView>& imageView2() const { return imageView2_; }
  const std::shared_ptr<HomeView>& homeView() const { return homeView_; }
  const std::shared_ptr<kit::Button>& moreFilmBtn() const { return moreFilmBtn_; }
  const std::shared_ptr<ADView>& adview() const { return adview_; }
  const std::shared_ptr<kit::RefreshNormalHeader>& refreshHeader() const { return header_; }
  const std::shared_ptr<kit::RefreshAutoFooter>& refreshFooter() const { return footer_; }
  const std::vector<std::shared_ptr<BannerModel>>& bannerModelArr() const { return bannerModelArr_; }
  const std::vector<std::shared_ptr<TwoPicModel>>& twoPicModelArr() const { return twoPicModelArr_; }

 private:
  using StepHandler = std::function<void(const std::optional<kit::Value>& reply)>;
  // A content step: offline with a stored reply, that reply at once; otherwise the request, whose
  // good reply is stored. `handle` gets the reply; after a transport error the stored reply, or
  // nothing when there is none. `shows`, when given, tells the replies the step shows; only those
  // are stored.
  void runStep(const std::string& path, const std::string& cacheName, StepHandler handle,
               std::function<bool(const kit::Value&)> shows = {});
  std::shared_ptr<HomePageViewController> self();

  void buildBottomBar();
  void buildTiles();
  void loadAD();
  void loadBanner();
  void loadBigPic();
  void loadTwoPic();
  void loadMosaic();
  void loadSignDot();
  void showBanner(const kit::Value& reply);
  void showBigPic(const kit::Value& reply);
  void showTwoPic(const kit::Value& reply);
  void showMosaic(const kit::Value& reply);
  // A refresh whose mosaic step brought nothing keeps the mosaic shown before, if any.
  void keepMosaic();
  void placeMoreFilmBelowMosaic();
  double posterBottom() const;
  double contentTop() const;
  // The bottom of the two tiles as laid out (also when their step failed).
  double tilesBottom() const;
  void moveMoreFilmBelow(double bottom, double gap);
  void pushWebPage(const std::string& url, const std::string& title, const BannerModel* share, bool hideShare);

  std::shared_ptr<kit::ScrollView> homeScrollView_;
  std::shared_ptr<kit::View> btnBgView_;
  std::shared_ptr<kit::Button> leftButton_, centerButton_, rightButton_, mineBtn_;
  std::shared_ptr<kit::Label> redTipLab_;
  std::shared_ptr<kit::ImageView> bannerImageView_;
  std::shared_ptr<kit::View> bannerView_;
  std::shared_ptr<kit::ImageView> postersBgImageView_, postersImageView_;
  std::shared_ptr<kit::ImageView> imageView1_, imageView2_;
  std::vector<std::shared_ptr<kit::ImageView>> tileStrips_;
  std::shared_ptr<HomeView> homeView_;
  std::shared_ptr<kit::Button> moreFilmBtn_;
  std::shared_ptr<ADView> adview_;
  std::shared_ptr<kit::RefreshNormalHeader> header_;
  std::shared_ptr<kit::RefreshAutoFooter> footer_;

  std::vector<std::shared_ptr<BannerModel>> bannerModelArr_;
  std::shared_ptr<BigPicModel> bigPicModel_;
  std::vector<std::shared_ptr<TwoPicModel>> twoPicModelArr_;
  std::shared_ptr<TwoPicModel> twoPicModel_;
  // A content step of the current load (set-up or pull-down) has shown why it failed.
  bool failureShown_ = false;
};
