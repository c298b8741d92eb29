#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/SwipeGestureRecognizer.h"
#include "studio/CommonMainFuctionModel.h"
#include "studio/MoreMoviesStrip.h"
#include "ui/base/BaseViewController.h"

class SCCaptureSessionManager;
namespace kit {
struct Notification;
}  // namespace kit

// The fun-template (趣味) screen: the live camera under a movie's overlay picture. It loads the
// movies with their overlays for the query's `movieId`, offers the overlays as a thumbnail strip
// and the movies as a strip that drops from the title, shoots (front camera mirrored, skin
// smoothed) or takes the photo another camera hands in with "saveImage", and on "保存" draws the
// photo under the overlay, writes it to the album, uploads it and opens the share screen.
// `isToRoot` not 0 sends the back button to the root screen.
class MainFuctionViewController : public BaseViewController {
 public:
  static constexpr const char* kIdentifier = "MainFuctionViewController";
  static constexpr const char* kMoviesPath = "/movie/getTLibraryTemplateInterest";
  static constexpr const char* kSaveImageNotification = "saveImage";
  static constexpr const char* kLoadingText = "正在加载电影详情";
  static constexpr const char* kProcessingText = "正在处理";
  static constexpr const char* kRetryOnlineText = "请联网重试！";
  static constexpr const char* kTakeFirstText = "请您先拍照！";
  static constexpr const char* kSaveFailedText = "保存失败";
  static constexpr const char* kNoCameraText = "设备不支持拍照功能T_T";
  static constexpr const char* kNoCameraLoadText = "设备不支持拍照功能，给个妹纸给你喵喵T_T";
  static constexpr const char* kMoreMoviesCardTitle = "查看更多电影";
  static constexpr double kShutterDelay = 0.5;

  MainFuctionViewController() = default;
  ~MainFuctionViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void backAction(kit::Responder* sender) override;
  void rightAction(kit::Responder* sender) override;

  // --- State ---
  const std::vector<std::shared_ptr<CommonMainFuctionModel>>& commonMainFuctionModelArr() const {
    return commonMainFuctionModelArr_;
  }
  const std::shared_ptr<CommonMainFuctionModel>& commonMainFuctionModel() const { return commonMainFuctionModel_; }
  std::size_t filmInex() const { return filmInex_; }
  const std::vector<std::shared_ptr<QwmbModel>>& formBoardArr() const { return formBoardArr_; }
  const std::shared_ptr<QwmbModel>& formBoardModel() const { return formBoardModel_; }
  std::size_t formBoardInex() const { return formBoardInex_; }
  bool isFrontCamera() const { return isFrontCamera_; }
  bool flag() const { return flag_; }
  bool isTakePicing() const { return isTakePicing_; }
  // In screen points, as the camera was configured with it.
  const kit::Rect& previewRect() const { return previewRect_; }

  // --- Views ---
  const std::shared_ptr<kit::View>& photoEditView() const { return photoEditView_; }
  const std::shared_ptr<kit::ImageView>& photoImage() const { return photoImage_; }
  const std::shared_ptr<kit::ImageView>& formBoradImgView() const { return formBoradImgView_; }
  const std::shared_ptr<kit::ScrollView>& formBoardScrollView() const { return formBoardScrollView_; }
  const std::shared_ptr<kit::ImageView>& bottomBar() const { return bottomBar_; }
  const std::shared_ptr<kit::Button>& changguiButton() const { return changguiButton_; }
  const std::shared_ptr<kit::Button>& quweiButton() const { return quweiButton_; }
  const std::shared_ptr<kit::Button>& retakeButton() const { return retakeButton_; }
  const std::shared_ptr<kit::Button>& takePicBtn() const { return takePicBtn_; }
  const std::shared_ptr<kit::Button>& switchButton() const { return switchButton_; }
  const std::shared_ptr<kit::Button>& moreButton() const { return moreButton_; }
  const std::shared_ptr<kit::ScrollView>& moreMovieScrollView() { return moreMovies_.scrollView(); }
  const std::shared_ptr<kit::View>& removeScrollView() { return moreMovies_.backdrop(); }
  const std::shared_ptr<kit::View>& moreBtnBgView();
  const std::shared_ptr<SCCaptureSessionManager>& captureManager() const { return captureManager_; }
  const std::shared_ptr<kit::SwipeGestureRecognizer>& leftSwipeGestureRecognizer() const { return leftSwipe_; }
  const std::shared_ptr<kit::SwipeGestureRecognizer>& rightSwipeGestureRecognizer() const { return rightSwipe_; }

  // --- Steps the screen's controls run ---
  void loadFilmData();
  void addformBoard(const std::vector<std::shared_ptr<QwmbModel>>& overlays);
  void changeFormBoard(kit::Button& button);
  void moreButtonAction();
  void movieSelectBtnClick(std::size_t index);
  void removeMoreMovieView();
  void moreBtnClick();
  void handleSwipes(kit::SwipeDirection direction);
  void gotoCommenFuncVc();
  // 0 retake, 1 shutter, 2 camera switch.
  void cameraAction(kit::Button& sender);
  void screenShot();
  static kit::ImagePtr beautiImageWithInputImage(const kit::ImagePtr& image);

 private:
  // Sends the saved composition (its PNG bytes) through the one uploader, type "1"; it runs on
  // and the share screen does not wait for it.
  void uploadComposition(const std::shared_ptr<const kit::Bytes>& png);

 private:
  std::weak_ptr<MainFuctionViewController> weakSelf();
  void initUI();
  void setupCamera();
  void moviesLoaded(const kit::Value& reply);
  void showMovie(std::size_t index);
  void placeMoreButton();
  void startSession();
  void takePicture();
  void photoTaken(const kit::ImagePtr& photo);
  // A shot or a handed-in photo is on the picture, waiting to be saved.
  bool showsShot() const;
  void photoHandedIn(const kit::Notification& notification);
  // The album's answer; `recorded`: the composition waits in the retry list to be sent.
  void imageSaved(const std::shared_ptr<const kit::Bytes>& png, bool failed, bool recorded);
  std::string currentMovieId() const;
  std::shared_ptr<kit::Button> addButton(const kit::Rect& frame, std::int64_t tag);

  std::vector<std::shared_ptr<CommonMainFuctionModel>> commonMainFuctionModelArr_;
  std::shared_ptr<CommonMainFuctionModel> commonMainFuctionModel_;
  std::size_t filmInex_ = 0;
  std::vector<std::shared_ptr<QwmbModel>> formBoardArr_;
  std::shared_ptr<QwmbModel> formBoardModel_;
  std::size_t formBoardInex_ = 0;
  bool isFrontCamera_ = false;
  bool flag_ = true;
  bool isTakePicing_ = false;
  kit::Rect previewRect_;

  std::shared_ptr<kit::View> photoEditView_;
  std::shared_ptr<kit::ImageView> photoImage_;
  std::shared_ptr<kit::ImageView> formBoradImgView_;
  std::shared_ptr<kit::ImageView> shadowView_;
  std::shared_ptr<kit::ImageView> bottomBar_;
  std::shared_ptr<kit::Button> changguiButton_;
  std::shared_ptr<kit::Button> quweiButton_;
  std::shared_ptr<kit::ScrollView> formBoardScrollView_;
  std::shared_ptr<kit::Button> retakeButton_;
  std::shared_ptr<kit::Button> takePicBtn_;
  std::shared_ptr<kit::Button> switchButton_;
  std::shared_ptr<kit::Button> moreButton_;
  std::shared_ptr<kit::View> moreBtnBgView_;
  std::shared_ptr<kit::ImageView> noCameraView_;
  std::shared_ptr<kit::SwipeGestureRecognizer> leftSwipe_;
  std::shared_ptr<kit::SwipeGestureRecognizer> rightSwipe_;
  MoreMoviesStrip moreMovies_;
  std::shared_ptr<SCCaptureSessionManager> captureManager_;
};
