/*
 * Lays a movie's overlay picture over the live camera, takes a shot or a photo handed in by
 * another camera, and renders photo and overlay into one PNG for the album, the upload and the
 * share screen. The movie list is requested on load; filmInex_ and formBoardModel_ then tell which
 * movie and overlay are in use. An image in a visible photoImage_ means a shot is showing, and a
 * save goes ahead only then. The views must exist before the camera is set up, since the preview
 * goes underneath them. Late answers reach the screen through weak pointers.
 */
#include "studio/MainFuctionViewController.h"

#include <chrono>
#include <string>
#include <utility>

#include "camera/SCCaptureSessionManager.h"
#include "core/JsonRecord.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/Filters.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/media/ImagePickerController.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/net/HttpRequest.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/WebImage.h"
#include "studio/CompositionUploader.h"
#include "studio/StudioPhoto.h"
#include "studio/ThumbnailStrip.h"
#include "studio/TemplateScreenParts.h"
#include "studio/TemplateSpace.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/UIColor+MTDLib.h"
#include "ui/categories/UIView+MTDLib.h"
#include "ui/categories/UILabel+StringSize.h"

namespace {

// The screen's view starts below the bar: a position on the whole screen sits this much higher in
// the view.
constexpr double kBarBottom = 64;
constexpr const char* kThumbnailBackground = "主功能-缩略图遮罩";
// The camera's aspect on every screen but the 480-point one.
constexpr double kPreviewAspect = 1.0660229921340942;

bool hasCamera() { return kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerSourceType::Camera); }

// Alerts take 100 and 50 off this point to centre their 200 by 100 box on it.
kit::Point viewCentre(kit::ViewController& screen) { return screen.view()->center(); }

}  // namespace

// Weak pointers to the screen have expired by now, so the removal goes by raw address.
// viewDidDisappear may have done it already.
MainFuctionViewController::~MainFuctionViewController() {
  kit::NotificationCenter::defaultCenter().removeObservers(this);
}

// Callbacks capture this pointer and lock it when they run, so a pending request, timer or capture
// neither keeps the screen alive nor calls into one that is gone. It needs a screen already held
// by a shared pointer, so it is no use in a constructor.
std::weak_ptr<MainFuctionViewController> MainFuctionViewController::weakSelf() {
  return std::static_pointer_cast<MainFuctionViewController>(sharedViewController());
}

// --- Opening ---

void MainFuctionViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  rightBtn()->setTitle(std::string("保存"));
  // Comes before the request and the camera: moviesLoaded fills the title, overlay and strip, and
  // setupCamera reorders the views made here.
  initUI();
  auto weak = weakSelf();

  moreButton_ = std::make_shared<kit::Button>(kit::Rect(0, 0, 20, 20));
  moreButton_->setImageEdgeInsets({4, 8, 4, 8});
  moreButton_->setImage(kit::NamedImage::named("ic_select_movie"));
  moreButton_->addTarget(
      std::weak_ptr<void>(weak.lock()),
      [weak](kit::Control&) {
        if (auto screen = weak.lock()) screen->moreButtonAction();
      },
      kit::ControlEvents::TouchUpInside);
  navTitleLabel()->addSubview(moreButton_);
  // Hidden before the request goes out. placeMoreButton shows it once there is a movie, so with an
  // empty list it stays hidden.
  moreButton_->setHidden(true);
  // True while photoImage_ is unflipped. photoTaken clears it when it mirrors a front-camera shot,
  // and cameraAction sets it again after undoing the flip.
  flag_ = true;
  isTakePicing_ = false;
  loadFilmData();

  // The home camera posts from its album completion and the filter camera from its screen; the
  // photo is shown on the main queue whoever posts. The screen owns the observation, so it ends
  // with the screen; a photo that comes while the screen is off the navigation stack is not its.
  kit::NotificationCenter::defaultCenter().addObserver(
      std::weak_ptr<void>(weak.lock()), kSaveImageNotification,
      [weak](const kit::Notification& notification) {
        if (auto screen = weak.lock()) screen->photoHandedIn(notification);
      },
      kit::DispatchQueue::main());
  setupCamera();
}

// Makes the buttons of the bottom bar. The tag is the command cameraAction acts on: 0 retakes, 1
// shoots, 2 switches the camera. A button added with another tag would still put the current shot
// away there.
std::shared_ptr<kit::Button> MainFuctionViewController::addButton(const kit::Rect& frame, std::int64_t tag) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setTag(tag);
  auto weak = weakSelf();
  button->addTarget(
      std::weak_ptr<void>(weak.lock()),
      [weak](kit::Control& sender) {
        if (auto screen = weak.lock()) screen->cameraAction(static_cast<kit::Button&>(sender));
      },
      kit::ControlEvents::TouchUpInside);
  view()->addSubview(button);
  return button;
}

void MainFuctionViewController::initUI() {
  const double W = kit::Screen::main().bounds().width();
  const double H = kit::Screen::main().bounds().height();
  const float sx = WJUtility::sharedInstance()->autoSizeScaleX();
  const float sy = WJUtility::sharedInstance()->autoSizeScaleY();
  auto weak = weakSelf();
  // Frames below are worked out on the whole screen and placed in the view, which starts under
  // the bar.
  auto inView = [](kit::Rect r) { return kit::Rect(r.x(), r.y() - kBarBottom, r.width(), r.height()); };

  // With sy at 1 the area runs from 64 to 484 on the screen, which inView turns into 0 to 420 in
  // the view. What lies inside photoEditView_ is what screenShot renders, so controls that must
  // not be saved belong outside it.
  const kit::Rect edit(0, 64, W, sy * 420);
  photoEditView_ = std::make_shared<kit::View>(inView(edit));
  photoEditView_->setBackgroundColor(kit::Color::clear());
  photoEditView_->setClipsToBounds(true);
  view()->addSubview(photoEditView_);
  photoImage_ = std::make_shared<kit::ImageView>(photoEditView_->bounds());
  // The photo keeps its proportions and may leave empty margins, while the overlay below is
  // stretched to the exact area. The overlay is added second so that it lies over the photo.
  photoImage_->setContentMode(kit::ContentMode::AspectFit);
  photoImage_->setHidden(true);
  photoEditView_->addSubview(photoImage_);
  formBoradImgView_ = std::make_shared<kit::ImageView>(photoEditView_->bounds());
  formBoradImgView_->setContentMode(kit::ContentMode::ScaleToFill);
  photoEditView_->addSubview(formBoradImgView_);

  shadowView_ = std::make_shared<kit::ImageView>(inView({0, edit.maxY() - 2, W, 10}));
  shadowView_->setImage(kit::NamedImage::named(MoreMoviesStrip::kShadowImage));
  view()->addSubview(shadowView_);
  const double barHeight = sy * 55;
  const kit::Rect bar(0, H - barHeight, W, barHeight);
  bottomBar_ = std::make_shared<kit::ImageView>(inView(bar));
  bottomBar_->setImage(kit::NamedImage::named("home-tab"));
  view()->addSubview(bottomBar_);

  const double side = sy * 44;
  // Centres a strip sy * 92 high in the gap between the picture and the bottom bar. On a 667-point
  // screen with sy at 1: 667 - 484 - 55 - 92 leaves 36, half of it is 18, and the strip starts at
  // 502.
  const double y0 = edit.maxY() + (H - edit.maxY() - barHeight - sy * 92) * 0.5;
  const auto row = TemplateScreenParts::addKindRow(*view(), inView({sx * 22, y0 + 5, side, side}), sx, sy);
  changguiButton_ = row.changgui;
  changguiButton_->addTarget(
      std::weak_ptr<void>(weak.lock()),
      [weak](kit::Control&) {
        if (auto screen = weak.lock()) screen->gotoCommenFuncVc();
      },
      kit::ControlEvents::TouchUpInside);
  quweiButton_ = row.quwei;
  formBoardScrollView_ = row.strip;

  // The bar's middle is a screen position, so the bar height comes off before it is used in the
  // view. For a 667-point screen with sy at 1: 639.5 + 3 - 64 = 578.5. Each of the three buttons
  // is made with y at 0 and then centred on this line.
  const double barCentre = bar.midY() + 3 - kBarBottom;
  retakeButton_ = addButton({30, 0, 50, sy * 40}, 0);
  retakeButton_->setTitle(std::string("重拍"));
  retakeButton_->setTitleColor(kit::Color::white());
  retakeButton_->titleLabel()->setFont(kit::Font::systemFont(16));
  retakeButton_->setCenter({retakeButton_->center().x, barCentre});
  const double h = retakeButton_->frame().height();
  // A square taken from the height of the retake button, so that one has to be made first.
  takePicBtn_ = addButton({0, 0, h, h}, 1);
  takePicBtn_->setImage(kit::NamedImage::named("主功能-拍照拍照"));
  takePicBtn_->setCenter({W * 0.5, barCentre});
  switchButton_ = addButton({W - 60, 0, h + 10, h}, 2);
  switchButton_->setImage(kit::NamedImage::named("主功能-拍照自拍"));
  switchButton_->setCenter({switchButton_->center().x, barCentre});

  // Swipes over the picture change the movie, as the more-movies card invites.
  const auto swipes = TemplateScreenParts::addSwipes(*photoEditView_, weak.lock(), [weak](kit::SwipeDirection direction) {
    if (auto screen = weak.lock()) screen->handleSwipes(direction);
  });
  leftSwipe_ = swipes.left;
  rightSwipe_ = swipes.right;
}

void MainFuctionViewController::setupCamera() {
  const double W = kit::Screen::main().bounds().width();
  const double H = kit::Screen::main().bounds().height();
  captureManager_ = std::make_shared<SCCaptureSessionManager>();
  // A rectangle set beforehand is kept. Otherwise the height is 261 on a 480-point screen and
  // follows the width elsewhere, about 399.8 for a width of 375. It is in screen coordinates and
  // is moved up by 64 when handed to the manager.
  if (previewRect_ == kit::Rect()) previewRect_ = kit::Rect(0, 64, W, H == 480 ? H - 219 : W * kPreviewAspect);
  kit::Log::line("photoImage.height = " + std::to_string(photoImage_->frame().height()));
  captureManager_->configureWithParentLayer(
      view(), kit::Rect(previewRect_.x(), previewRect_.y() - kBarBottom, previewRect_.width(), previewRect_.height()));
  // The live picture shows through the edit area, so the area must be clear and must be brought in
  // front once the preview is in the view. The overlay goes to the front inside it, above the
  // photo.
  photoEditView_->setBackgroundColor(kit::Color::clear());
  photoEditView_->bringSubviewToFront(formBoradImgView_.get());
  view()->bringSubviewToFront(photoEditView_.get());
  captureManager_->switchCamera(true);
  captureManager_->session()->startRunning();
  // Asked of the manager rather than taken from the argument above, because photoTaken mirrors a
  // shot according to the camera really in use.
  isFrontCamera_ = captureManager_->isFilmingWithFrontCamera();
  // Without a camera the screen still opens, with a message and a still picture. The shutter is
  // refused later, in cameraAction.
  if (!hasCamera()) {
    kit::StatusOverlay::showErrorWithStatus(kNoCameraLoadText);
    const double width = view()->bounds().width();
    noCameraView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 44 - kBarBottom, width, width));
    noCameraView_->setClipsToBounds(true);
    noCameraView_->setContentMode(kit::ContentMode::AspectFill);
    noCameraView_->setImage(kit::NamedImage::named("meizi"));
    view()->addSubview(noCameraView_);
  }
}

void MainFuctionViewController::viewWillAppear(bool) {
  // The base screen's appearance step is left out on purpose: it would clear the overlay of a
  // request this screen started in viewDidLoad.
  startSession();
  // A shot hides the shutter and leaving the screen hides the shot, so the shutter has to come
  // back with each appearance.
  takePicBtn_->setHidden(false);
  rightBtn()->setEnabled(true);
  moreMovies_.removeFromWindow();
  if (captureManager_ && captureManager_->previewLayer()) {
    const kit::Rect overlay = formBoradImgView_->frame();
    // From here on the preview has the size of the overlay, not the one chosen in setupCamera. The
    // top works out as 64 - 64 = 0 in the view.
    captureManager_->previewLayer()->setFrame({0, 64 - kBarBottom, overlay.width(), overlay.height()});
  }
}

void MainFuctionViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // viewWillDisappear takes the button out of its superview, so it is placed again on return.
  // Before a movie is loaded there is no title to stand beside, and moviesLoaded places it later.
  if (commonMainFuctionModel_) placeMoreButton();
}

void MainFuctionViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (moreButton_) moreButton_->removeFromSuperview();
  removeMoreMovieView();
}

void MainFuctionViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // The image itself is kept, but showsShot now reads false, so a save no longer accepts this
  // shot.
  photoImage_->setHidden(true);
  // Off the navigation stack for good: a photo another camera hands in later is not for it.
  if (!navigationController()) kit::NotificationCenter::defaultCenter().removeObservers(this);
}

// Does nothing until setupCamera has made the manager. It only restarts the camera: a caller that
// is leaving a shot must also hide photoImage_, or the photo stays over the live picture.
void MainFuctionViewController::startSession() {
  if (captureManager_) captureManager_->session()->startRunning();
}

// --- Movies and overlays ---

void MainFuctionViewController::loadFilmData() {
  kit::StatusOverlay::showWithStatus(kLoadingText);
  kit::Value params = kit::Value::object();
  // The key is sent in any case. A missing or null movieId leaves it empty, and any other value is
  // turned into text.
  params["movieid"] = std::string();
  if (pageQueryData()) {
    if (const kit::Value* movieId = kit::findValue(*pageQueryData(), "movieId"); movieId && !movieId->is_null())
      params["movieid"] = kit::describe(*movieId);
  }
  auto weak = weakSelf();
  TemplateScreenParts::request(kMoviesPath, params, [weak](const kit::Value& reply) {
    if (auto screen = weak.lock()) screen->moviesLoaded(reply);
  });
}

// Opens the first movie of the reply with its first overlay. An empty list stops early and leaves
// commonMainFuctionModel_ null, which the later steps check for.
void MainFuctionViewController::moviesLoaded(const kit::Value& reply) {
  kit::StatusOverlay::dismiss();
  commonMainFuctionModelArr_ = JsonRecord::makeArray<CommonMainFuctionModel>(kit::valueForKey(reply, "data"));
  filmInex_ = 0;
  if (commonMainFuctionModelArr_.empty()) return;
  commonMainFuctionModel_ = commonMainFuctionModelArr_.front();
  navTitleLabel()->setText(commonMainFuctionModel_->name());
  formBoardArr_ = commonMainFuctionModel_->qwmb();
  if (!formBoardArr_.empty()) {
    formBoardModel_ = formBoardArr_.front();
    kit::setImageWithURL(formBoradImgView_, formBoardModel_->pic());
  }
  placeMoreButton();
  addformBoard(formBoardArr_);
}

// The place depends on the title, so this has to follow each change of the title text.
void MainFuctionViewController::placeMoreButton() {
  moreButton_->setHidden(false);
  TemplateScreenParts::placeBesideTitle(moreButton_, navTitleLabel(), 10);
}

// Appends one thumbnail per overlay, in list order, and selects the first. It does not clear the
// strip, so showMovie empties it beforehand; otherwise the old movie's thumbnails would stay among
// the new ones.
void MainFuctionViewController::addformBoard(const std::vector<std::shared_ptr<QwmbModel>>& overlays) {
  const float sx = WJUtility::sharedInstance()->autoSizeScaleX();
  const float sy = WJUtility::sharedInstance()->autoSizeScaleY();
  auto weak = weakSelf();
  for (std::size_t i = 0; i < overlays.size(); ++i) {
    auto item = ThumbnailStrip::add(*formBoardScrollView_, i, 10 + sx * 75, sx * 75, sy * 92, overlays[i]->pic(),
                                    kit::NamedImage::named(kThumbnailBackground));
    item.button->addTarget(
        std::weak_ptr<void>(weak.lock()),
        [weak](kit::Control& sender) {
          if (auto screen = weak.lock()) screen->changeFormBoard(static_cast<kit::Button&>(sender));
        },
        kit::ControlEvents::TouchUpInside);
    formBoardInex_ = 0;
    if (i + 1 == overlays.size()) ThumbnailStrip::fitContent(*formBoardScrollView_, item);
  }
  if (!overlays.empty()) formBoardModel_ = overlays.front();
}

// The tag is the position in formBoardArr_, so strip and list must stay in the same order. A new
// overlay also puts away the shot and goes back to the live picture.
void MainFuctionViewController::changeFormBoard(kit::Button& button) {
  const std::int64_t tag = button.tag();
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (tag < 0 || static_cast<std::size_t>(tag) >= formBoardArr_.size()) return;
  formBoardModel_ = formBoardArr_[static_cast<std::size_t>(tag)];
  formBoardInex_ = static_cast<std::size_t>(tag);
  kit::setImageWithURL(formBoradImgView_, formBoardModel_->pic());
  startSession();
  photoImage_->setHidden(true);
}

// Does not touch filmInex_: callers set it first, so that the next swipe counts from the movie
// shown. An index past the end changes nothing.
void MainFuctionViewController::showMovie(std::size_t index) {
  if (index >= commonMainFuctionModelArr_.size()) return;
  commonMainFuctionModel_ = commonMainFuctionModelArr_[index];
  navTitleLabel()->setText(commonMainFuctionModel_->name());
  placeMoreButton();
  formBoardArr_ = commonMainFuctionModel_->qwmb();
  if (!formBoardArr_.empty()) {
    formBoardModel_ = formBoardArr_.front();
    kit::setImageWithURL(formBoradImgView_, formBoardModel_->pic());
  } else {
    // Without the reset, uploadComposition would send the previous movie's overlay id with this
    // movie.
    formBoardModel_.reset();
    // A picture still on its way for the previous movie must not land on this one.
    kit::setImageWithURL(formBoradImgView_, std::string());
    formBoradImgView_->setImage(nullptr);
  }
  MTDLib::removeAllSubviews(*formBoardScrollView_);
  // addformBoard fits the content size only when it reaches a last thumbnail. A movie without
  // overlays would otherwise keep the old scroll range over an empty strip.
  formBoardScrollView_->setContentSize({0, 0});
  addformBoard(formBoardArr_);
}

void MainFuctionViewController::moreButtonAction() {
  kit::Log::line("-----------------------------------");
  if (moreMovies_.isOpen()) {
    removeMoreMovieView();
    return;
  }
  // The save button is away while the strip is open, so closing has to go through
  // removeMoreMovieView, which brings it back.
  rightBtn()->setHidden(true);
  std::vector<std::string> posters;
  // One poster per movie in the same order, since the index handed to movieSelectBtnClick is used
  // directly in commonMainFuctionModelArr_.
  for (const auto& movie : commonMainFuctionModelArr_) posters.push_back(movie->smallpic());
  auto weak = weakSelf();
  moreMovies_.open(posters, std::weak_ptr<void>(weak.lock()),
                   {[weak](std::size_t index) {
                      if (auto screen = weak.lock()) screen->movieSelectBtnClick(index);
                    },
                    [weak] {
                      if (auto screen = weak.lock()) screen->moreBtnClick();
                    },
                    [weak] {
                      if (auto screen = weak.lock()) screen->removeMoreMovieView();
                    }});
}

void MainFuctionViewController::movieSelectBtnClick(std::size_t index) {
  if (index >= commonMainFuctionModelArr_.size()) return;
  // Keeps later swipes going on from the chosen movie instead of the one shown before.
  filmInex_ = index;
  // A movie is chosen: the card that offered more of them has done its work.
  if (moreBtnBgView_) moreBtnBgView_->setHidden(true);
  showMovie(index);
  startSession();
  photoImage_->setHidden(true);
  removeMoreMovieView();
}

// Called without asking whether the strip is open, for example each time the screen disappears.
void MainFuctionViewController::removeMoreMovieView() {
  if (rightBtn()) rightBtn()->setHidden(false);
  moreMovies_.hide();
}

// Serves both the strip and the card in the picture. The strip is closed before the next screen is
// pushed.
void MainFuctionViewController::moreBtnClick() {
  removeMoreMovieView();
  WJUtility::sharedInstance()->pushControllerWithIdentifier("PiankuViewController", kit::Value{{"type", "1"}});
}

// Builds the card on first use and leaves it hidden. The shutter, the save and the movie choice
// read moreBtnBgView_ instead and check for null, so they do not create a card merely to hide it.
const std::shared_ptr<kit::View>& MainFuctionViewController::moreBtnBgView() {
  if (!moreBtnBgView_) {
    const float sx = WJUtility::sharedInstance()->autoSizeScaleX();
    moreBtnBgView_ = std::make_shared<kit::View>(photoEditView_->bounds());
    moreBtnBgView_->setBackgroundColor(MTDLib::colorWithHexString("ffffff", 0.99));
    moreBtnBgView_->setHidden(true);
    auto button = std::make_shared<kit::Button>(kit::Rect(0, 0, sx * 130, 40));
    button->setCenter(moreBtnBgView_->bounds().center());
    button->setTitle(std::string(kMoreMoviesCardTitle));
    button->setTitleColor(kit::Color::white());
    button->setBackgroundImage(kit::NamedImage::named("确定按钮"));
    auto weak = weakSelf();
    button->addTarget(
        std::weak_ptr<void>(weak.lock()),
        [weak](kit::Control&) {
          if (auto screen = weak.lock()) screen->moreBtnClick();
        },
        kit::ControlEvents::TouchUpInside);
    moreBtnBgView_->addSubview(button);
    photoEditView_->addSubview(moreBtnBgView_);
  }
  return moreBtnBgView_;
}

void MainFuctionViewController::handleSwipes(kit::SwipeDirection direction) {
  if (commonMainFuctionModelArr_.empty()) return;
  if (direction == kit::SwipeDirection::Left) {
    // With three movies, a left swipe at index 1 moves to 2. At index 2 the test reads 3 >= 3, so
    // the index stays and the card is offered instead.
    if (filmInex_ + 1 >= commonMainFuctionModelArr_.size()) {
      // From the shutter to the save the picture is the person's shot: the card would hide it,
      // and the save would keep what they no longer see.
      if (!isTakePicing_ && !showsShot()) {
        moreBtnBgView()->setHidden(false);
        photoEditView_->bringSubviewToFront(moreBtnBgView_.get());
      }
    } else {
      ++filmInex_;
      moreBtnBgView()->setHidden(true);
      startSession();
      photoImage_->setHidden(true);
    }
  } else if (direction == kit::SwipeDirection::Right) {
    // At the first movie a right swipe leaves the index at 0.
    if (filmInex_ > 0) {
      --filmInex_;
      moreBtnBgView()->setHidden(true);
      startSession();
      photoImage_->setHidden(true);
    }
  }
  // Also runs at either end of the list, where the index has not moved; the same movie is then
  // laid out again with its first overlay.
  showMovie(filmInex_);
}

void MainFuctionViewController::gotoCommenFuncVc() {
  // Null until a reply with at least one movie has arrived. The next screen is given this movie's
  // id, so there is nothing to open it with.
  if (!commonMainFuctionModel_) {
    const kit::Point c = viewCentre(*this);
    alertView::showAlertNoButtnWithBackgroundColor(*this, kit::Color::gray(), kRetryOnlineText,
                                                   kit::Rect(c.x - 100, c.y - 50, 200, 100));
    return;
  }
  WJUtility::sharedInstance()->pushControllerWithIdentifier(
      "CommenMainFunc2ViewController",
      kit::Value{{"movieId", commonMainFuctionModel_->movieId()}, {"isToRoot", "1"}});
}

void MainFuctionViewController::backAction(kit::Responder*) { TemplateScreenParts::goBack(*this); }

// --- Shooting ---

void MainFuctionViewController::cameraAction(kit::Button& sender) {
  // Whichever button was tapped, the old shot goes first. Clearing the image as well as hiding it
  // makes showsShot false until a new photo arrives.
  photoImage_->setHidden(true);
  photoImage_->setImage(nullptr);
  const std::int64_t tag = sender.tag();
  if (tag == 0) {
    startSession();
    takePicBtn_->setHidden(false);
  }
  // The session is stopped after a shot or a handed-in photo, and both shooting and switching go
  // on from a running one.
  if (captureManager_ && !captureManager_->session()->isRunning()) startSession();
  // A second scale by -1 cancels the one from photoTaken: x becomes -x, then x again. This must
  // come before the switch below changes isFrontCamera_, or going to the back camera would leave
  // the photo view mirrored.
  if (!flag_ && isFrontCamera_) {
    photoImage_->setTransform(photoImage_->transform().concat(kit::AffineTransform::scale(-1, 1)));
    flag_ = true;
  }
  if (tag == 1) {
    if (!hasCamera()) {
      kit::StatusOverlay::showErrorWithStatus(kNoCameraText);
      return;
    }
    // Ignores further taps during the delay and the capture. The flag is cleared in photoTaken, or
    // in takePicture when there is no manager.
    if (isTakePicing_) return;
    // The "more movies" card covers the live picture: the person sees what is shot, for the
    // moment before the shot and the photo after it.
    if (moreBtnBgView_) moreBtnBgView_->setHidden(true);
    isTakePicing_ = true;
    auto weak = weakSelf();
    kit::DispatchQueue::main()->after(std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kShutterDelay)), [weak] {
      if (auto screen = weak.lock()) screen->takePicture();
    });
  } else if (tag == 2) {
    // The selected state carries the next choice. setupCamera asked for true, so the first tap, on
    // an unselected button, asks for false and the second for true. The state is flipped only
    // after both lines have read it.
    if (captureManager_) captureManager_->switchCamera(sender.isSelected());
    isFrontCamera_ = captureManager_ ? captureManager_->isFilmingWithFrontCamera() : sender.isSelected();
    sender.setSelected(!sender.isSelected());
    takePicBtn_->setHidden(false);
  }
}

// Runs once the shutter delay is over. Both outcomes of the capture end in photoTaken on the main
// queue, where the views are changed.
void MainFuctionViewController::takePicture() {
  auto manager = captureManager_;
  if (!manager) {
    isTakePicing_ = false;
    return;
  }
  auto weak = weakSelf();
  manager->takePicture([weak, manager](const kit::ImagePtr& image) {
    if (!image) {
      kit::DispatchQueue::main()->async([weak] {
        if (auto screen = weak.lock()) screen->photoTaken(nullptr);
      });
      return;
    }
    // Stopping is done off the main queue so that the interface does not wait for it. photoTaken
    // is queued only after the stop, so a retake tapped on the finished photo is not undone by a
    // late stop. The captured manager stays alive until then even if the screen is gone.
    kit::DispatchQueue::global()->async([weak, manager, image] {
      manager->session()->stopRunning();
      kit::DispatchQueue::main()->async([weak, image] {
        if (auto screen = weak.lock()) screen->photoTaken(image);
      });
    });
  });
}

void MainFuctionViewController::photoTaken(const kit::ImagePtr& photo) {
  // Cleared before the null check, so that a failed capture does not leave the shutter blocked.
  isTakePicing_ = false;
  if (!photo) {
    // No picture came: back to the live picture with a working shutter.
    kit::Log::line("MainFuctionViewController: the camera gave no picture");
    startSession();
    takePicBtn_->setHidden(false);
    return;
  }
  photoImage_->setHidden(false);
  // The flip is made on the view and not in the image, so it outlives this photo. flag_ tells the
  // next cameraAction to take it back.
  if (isFrontCamera_) {
    photoImage_->setTransform(photoImage_->transform().concat(kit::AffineTransform::scale(-1, 1)));
    flag_ = false;
  }
  photoImage_->setImage(beautiImageWithInputImage(photo));
  // With a shot on show the shutter is away; retake, the camera switch and the next appearance
  // bring it back.
  takePicBtn_->setHidden(true);
  if (moreBtnBgView_) moreBtnBgView_->setHidden(true);
}

// Both tests are needed: swipes and overlay changes hide the photo but keep its image, while
// cameraAction and a finished save clear the image.
bool MainFuctionViewController::showsShot() const {
  return photoImage_ && photoImage_->image() && !photoImage_->isHidden();
}

kit::ImagePtr MainFuctionViewController::beautiImageWithInputImage(const kit::ImagePtr& image) {
  if (!image) return nullptr;
  // The last argument grows with the pixel width, so the effect keeps its proportion to the
  // picture: 7 for 750 pixels, 14 for 1500.
  return kit::Filters::smoothSkin(image, 0.5, 7.0 * image->pixelWidth() / 750.0);
}

// The photo then counts as a shot: showsShot turns true and it can be saved. Unlike a photo taken
// here, it is not passed through the skin smoothing.
void MainFuctionViewController::photoHandedIn(const kit::Notification& notification) {
  if (!navigationController()) return;
  kit::ImagePtr photo = StudioPhoto::photoFromUserInfo(notification);
  if (!photo) return;
  if (captureManager_) captureManager_->session()->stopRunning();
  photoImage_->setImage(photo);
  photoImage_->setHidden(false);
  // Keeps the overlay in front of the photo, as it will be in the saved picture.
  photoEditView_->sendSubviewToBack(photoImage_.get());
}

// --- Saving ---

void MainFuctionViewController::rightAction(kit::Responder*) {
  // A shot a swipe put away for the live picture is not what the person would be saving.
  if (showsShot()) {
    screenShot();
    return;
  }
  const kit::Point c = viewCentre(*this);
  alertView::showAlertNoButtnWithBackgroundColor(*this, kit::Color::gray(), kTakeFirstText,
                                                 kit::Rect(c.x - 100, c.y - 50, 200, 100));
}

// Renders the edit area, has the uploader record the PNG, then writes it to the album. If the
// write fails, the record is dropped again, so the retry list does not keep a picture the user was
// told was not saved.
void MainFuctionViewController::screenShot() {
  kit::StatusOverlay::showWithStatus(kProcessingText);
  // Blocks a second save while this one runs; imageSaved enables the button again on both
  // outcomes.
  rightBtn()->setEnabled(false);
  photoEditView_->sendSubviewToBack(photoImage_.get());
  // The "more movies" card lies over the area but is no part of the composition.
  const bool cardShown = moreBtnBgView_ && !moreBtnBgView_->isHidden();
  if (cardShown) moreBtnBgView_->setHidden(true);
  // The screen scale gives full pixel resolution: an area of 375 by 420 points at scale 2 becomes
  // 750 by 840 pixels. If there is no picture, the PNG bytes below are empty.
  const kit::ImagePtr picture = kit::renderToImage(*photoEditView_, kit::Screen::main().scale());
  if (cardShown) moreBtnBgView_->setHidden(false);
  // Encoded once: the same bytes go to the album, the share screen and the server.
  auto png = std::make_shared<const kit::Bytes>(picture ? picture->encodePNG() : kit::Bytes{});
  auto weak = weakSelf();
  auto& uploader = CompositionUploader::shared();
  // The closure needs the result of the very call it is passed to. The shared flag is filled in
  // when recordThenWrite returns and read when the album write reports back.
  auto recorded = std::make_shared<bool>(false);
  *recorded = uploader.recordThenWrite(png, currentMovieId(), [weak, png, recorded] {
    kit::PhotoAlbum::savePNGData(png, [weak, png, recorded](const auto&, const auto& error) {
      if (error && *recorded) CompositionUploader::shared().drop(png);
      if (auto screen = weak.lock()) screen->imageSaved(png, error.has_value(), *recorded);
    });
  });
}

// Empty when no movie is loaded, as a handed-in photo can be saved before the list arrives.
std::string MainFuctionViewController::currentMovieId() const {
  return commonMainFuctionModel_ ? commonMainFuctionModel_->movieId() : std::string();
}

void MainFuctionViewController::imageSaved(const std::shared_ptr<const kit::Bytes>& png, bool failed, bool recorded) {
  if (failed) {
    // The photo stays, so the user can try again.
    rightBtn()->setEnabled(true);
    kit::StatusOverlay::showErrorWithStatus(kSaveFailedText);
    return;
  }
  kit::StatusOverlay::dismiss();
  // A second save needs a new shot or a new handed-in photo.
  photoImage_->setImage(nullptr);
  // Only a picture the uploader has recorded is sent; otherwise the save ends with the album copy
  // and the share screen.
  if (recorded) uploadComposition(png);
  rightBtn()->setEnabled(true);
  kit::Value query = kit::Value::object();
  query["image"] = kit::dataValue(*png);
  WJUtility::sharedInstance()->pushControllerWithIdentifier("ShareViewController", std::move(query));
}

// The overlay id is empty for a movie without overlays. The callback captures nothing of the
// screen, so an answer may come after the screen is gone and still show its message.
void MainFuctionViewController::uploadComposition(const std::shared_ptr<const kit::Bytes>& png) {
  const std::string overlay = formBoardModel_ ? formBoardModel_->picid() : std::string();
  // Only the server's word shows; a failed upload waits silently in the retry list.
  CompositionUploader::shared().send(png, currentMovieId(), overlay, "1", [](const CompositionUploader::Result& result) {
    if (result.outcome == CompositionUploader::Outcome::Accepted)
      kit::StatusOverlay::showSuccessWithStatus(result.comment);
    else if (result.outcome == CompositionUploader::Outcome::Refused)
      kit::StatusOverlay::showErrorWithStatus(result.comment);
  });
}
