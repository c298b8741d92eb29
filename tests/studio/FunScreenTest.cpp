#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FunScreenTestSupport.h"
#include "InkContrast.h"
#include "camera/SCCaptureSessionManager.h"
#include "filmframe/server/Fault.h"
#include "studio/CompositionUploader.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/Filters.h"
#include "kit/media/CaptureSession.h"
#include "kit/media/CaptureVideoPreviewView.h"
#include "kit/ui/Application.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Window.h"
#include "ui/alert/KNVAlertView.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/share/ShareViewController.h"

namespace studiotest {
namespace {

void expectRect(const kit::Rect& actual, const kit::Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

bool inWindow(const std::shared_ptr<kit::View>& view) { return view && view->window() != nullptr; }

TEST_F(FunScreenTest, LaysItsViewsOutAndAsksForTheQueriedMovie) {
  auto screen = open(kit::Value{{"movieId", "1002"}});
  ASSERT_TRUE(screen);
  auto request = server().waitForRequest(MainFuctionViewController::kMoviesPath, std::chrono::seconds(5));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("movieid"), "1002");

  struct Row {
    const char* what;
    std::shared_ptr<kit::View> view;
    kit::Rect frame;
  };
  const std::vector<Row> rows = {
      {"composition area", screen->photoEditView(), {0, 64, 375, 420}},
      {"bottom bar", screen->bottomBar(), {0, 612, 375, 55}},
      {"regular button", screen->changguiButton(), {22, 507, 44, 44}},
      {"fun button", screen->quweiButton(), {22, 553, 44, 44}},
      {"thumbnail strip", screen->formBoardScrollView(), {84, 507, 291, 92}},
  };
  for (const auto& row : rows) expectRect(onScreen(*row.view), row.frame, row.what);
  for (const auto& button : {screen->retakeButton(), screen->takePicBtn(), screen->switchButton()})
    EXPECT_NEAR(onScreen(*button).midY(), 642.5, 0.01);
  EXPECT_NEAR(onScreen(*screen->takePicBtn()).midX(), 187.5, 0.01);

  expectRect(screen->previewRect(), {0, 64, 375, 375 * 1.0660229921340942}, "preview rectangle");
  // From the first appearance the live picture lies exactly behind the overlay.
  expectRect(onScreen(*screen->captureManager()->previewLayer()), {0, 64, 375, 420}, "preview layer");

  ASSERT_TRUE(app.runUntil([&] { return screen->commonMainFuctionModel() != nullptr; }, std::chrono::seconds(15)));
  EXPECT_EQ(screen->navTitleLabel()->text(), "北方的河");
  EXPECT_FALSE(screen->moreButton()->isHidden());
}

// The bar picture is ours and the title on it is white: the bar must be dark enough to read it.
TEST_F(FunScreenTest, TheRetakeTitleReadsOnTheBottomBar) {
  auto screen = openLoaded();
  ASSERT_TRUE(screen);
  EXPECT_GE(inkContrast(*screen->view(), *screen->retakeButton()->titleLabel()), 3.0);
}

class SmallFunScreenTest : public FunScreenTest {
 protected:
  SmallFunScreenTest() : FunScreenTest({320, 480}) {}
};

TEST_F(SmallFunScreenTest, ThePreviewFitsTheShortScreen) {
  auto screen = open(std::nullopt);
  expectRect(screen->previewRect(), {0, 64, 320, 261}, "preview rectangle");
  const double sy = 480.0 / 667;
  expectRect(onScreen(*screen->captureManager()->previewLayer()), {0, 64, 320, sy * 420}, "preview layer");
  // No query: an empty movie id goes out.
  auto request = server().waitForRequest(MainFuctionViewController::kMoviesPath, std::chrono::seconds(5));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("movieid"), "");
}

TEST_F(FunScreenTest, OverlayStripAndMovieStrip) {
  auto screen = openLoaded("1001");
  ASSERT_EQ(screen->formBoardArr().size(), 3u);
  EXPECT_EQ(screen->formBoardModel(), screen->formBoardArr()[0]);
  std::vector<double> xs;
  for (const auto& sub : screen->formBoardScrollView()->subviews())
    if (dynamic_cast<kit::Button*>(sub.get())) xs.push_back(sub->frame().x());
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_DOUBLE_EQ(xs[1], 75 + 10);
  EXPECT_DOUBLE_EQ(xs[2], 2 * (75 + 10));
  EXPECT_DOUBLE_EQ(screen->formBoardScrollView()->contentSize().width, 2 * 85 + 75 + 5);

  // Thumbnail 2 (third) puts its overlay on.
  ASSERT_TRUE(app.tap(kit::Point{200 + 85, 550}));
  EXPECT_EQ(screen->formBoardModel(), screen->formBoardArr()[2]);
  EXPECT_EQ(screen->formBoardInex(), 2u);

  ASSERT_TRUE(app.tap(*screen->moreButton()));
  auto strip = screen->moreMovieScrollView();
  ASSERT_TRUE(inWindow(strip));
  EXPECT_FALSE(strip->isHidden());
  EXPECT_TRUE(screen->rightBtn()->isHidden());
  std::vector<double> posters;
  for (const auto& sub : strip->subviews()) posters.push_back(sub->frame().x());
  EXPECT_EQ(posters, (std::vector<double>{0, 140, 280, 420}));
  EXPECT_DOUBLE_EQ(strip->contentSize().width, 560);
  // The arrow again closes it.
  ASSERT_TRUE(app.tap(*screen->moreButton()));
  EXPECT_TRUE(strip->isHidden());
  EXPECT_FALSE(screen->rightBtn()->isHidden());

  // Picking the third movie (no overlays) empties the overlay and the strip.
  screen->moreButtonAction();
  ASSERT_TRUE(app.tap(*screen->moreMovieScrollView()->subviews()[2]));
  EXPECT_EQ(screen->navTitleLabel()->text(), "纸飞机");
  EXPECT_EQ(screen->formBoardModel(), nullptr);
  EXPECT_EQ(screen->formBoradImgView()->image(), nullptr);
  EXPECT_TRUE(screen->formBoardScrollView()->subviews().empty());
  EXPECT_TRUE(screen->moreMovieScrollView()->isHidden());
  // After the third, a right swipe shows the second.
  screen->handleSwipes(kit::SwipeDirection::Right);
  EXPECT_EQ(screen->navTitleLabel()->text(), "北方的河");

  // Gone from the key window once the screen has left.
  screen->moreButtonAction();
  auto backdrop = screen->removeScrollView();
  ASSERT_TRUE(inWindow(backdrop));
  navigation->popViewControllerAnimated(false);
  app.advance(0.5);
  EXPECT_TRUE(!inWindow(backdrop) || backdrop->isHidden());
  EXPECT_TRUE(!inWindow(screen->moreMovieScrollView()) || screen->moreMovieScrollView()->isHidden());
}

TEST_F(FunScreenTest, SwipesWalkTheMoviesAndEndOnTheMoreCard) {
  struct Step {
    kit::SwipeDirection direction;
    std::size_t index;
    bool card;
  };
  // Three movies: right on the first only re-applies it; left past the last shows the card.
  const std::vector<Step> steps = {
      {kit::SwipeDirection::Right, 0, false}, {kit::SwipeDirection::Left, 1, false},
      {kit::SwipeDirection::Left, 2, false},  {kit::SwipeDirection::Left, 2, true},
      {kit::SwipeDirection::Right, 1, false},
  };
  auto screen = openLoaded("1001");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    screen->handleSwipes(steps[i].direction);
    EXPECT_EQ(screen->filmInex(), steps[i].index) << "step " << i;
    EXPECT_EQ(screen->commonMainFuctionModel(), screen->commonMainFuctionModelArr()[steps[i].index]) << "step " << i;
    EXPECT_EQ(!screen->moreBtnBgView()->isHidden(), steps[i].card) << "step " << i;
  }
}

TEST_F(FunScreenTest, BackGoesToTheRootOnlyWhenIsToRootReadsNotZero) {
  struct Case {
    std::optional<kit::Value> query;
    bool toRoot;
  };
  const std::vector<Case> cases = {
      {kit::Value{{"isToRoot", "1"}}, true}, {kit::Value{{"isToRoot", "0"}}, false},
      {kit::Value{{"isToRoot", "abc"}}, false}, {std::nullopt, false},
  };
  for (const auto& c : cases) {
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    auto screen = open(c.query);
    screen->backAction(nullptr);
    app.advance(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), c.toRoot ? 1u : 2u) << (c.query ? c.query->dump() : "none");
    navigation->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
}

TEST_F(FunScreenTest, WithoutMoviesTheRegularButtonAsksToGoOnline) {
  server().setReply(MainFuctionViewController::kMoviesPath, {{"code", "0"}, {"comment", ""}, {"data", nlohmann::json::array()}});
  auto screen = open(std::nullopt);
  ASSERT_TRUE(server().waitForRequest(MainFuctionViewController::kMoviesPath, std::chrono::seconds(5)));
  app.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(screen->commonMainFuctionModel(), nullptr);
  ASSERT_TRUE(app.tap(*screen->changguiButton()));
  ASSERT_TRUE(alertView::isShowingAlert());
  EXPECT_EQ(alertView::sharedAlert()->title(), "请联网重试！");
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(FunScreenTest, OfflineSendsNothing) {
  setNetwork(false);
  auto screen = open(std::nullopt);
  app.runUntil([] { return false; }, std::chrono::milliseconds(500));
  app.advance(1.5);
  EXPECT_TRUE(server().requests(MainFuctionViewController::kMoviesPath).empty());
  EXPECT_TRUE(screen->commonMainFuctionModelArr().empty());
}

TEST_F(FunScreenTest, TheRegularButtonOpensTheComposerForTheMovie) {
  auto screen = openLoaded("1001");
  ASSERT_TRUE(app.tap(*screen->changguiButton()));
  app.advance(0.5);
  auto top = std::dynamic_pointer_cast<BaseViewController>(navigation->topViewController());
  ASSERT_TRUE(top && top != screen);
  EXPECT_EQ(top->pageQueryData(), (kit::Value{{"movieId", "1001"}, {"isToRoot", "1"}}));
}

// --- Shooting ---

// Whether the photo view shows its picture flipped left to right.
bool mirrored(const MainFuctionViewController& screen) { return screen.photoImage()->transform().a < 0; }

TEST_F(FunScreenTest, ShotsMirrorOnlyTheFrontCameraAndNeverTwice) {
  auto screen = openLoaded();
  struct Step {
    const char* what;
    std::function<bool()> act;
    bool mirror;
  };
  const std::vector<Step> steps = {
      {"front shot", [&] { return shoot(*screen); }, true},
      {"retake", [&] { return app.tap(*screen->retakeButton()); }, false},
      {"front shot again", [&] { return shoot(*screen); }, true},
      {"switch to back", [&] { return app.tap(*screen->switchButton()); }, false},
      {"back shot", [&] { return shoot(*screen); }, false},
      {"switch to front", [&] { return app.tap(*screen->switchButton()); }, false},
      {"third front shot", [&] { return shoot(*screen); }, true},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(step.act()) << step.what;
    EXPECT_EQ(mirrored(*screen), step.mirror) << step.what;
    EXPECT_NEAR(std::abs(screen->photoImage()->transform().a), 1, 1e-9) << step.what;
  }
  EXPECT_TRUE(screen->takePicBtn()->isHidden());
  EXPECT_FALSE(screen->captureManager()->session()->isRunning());
}

TEST_F(FunScreenTest, TwoShutterTapsWithinTheDelayTakeOnePicture) {
  auto screen = openLoaded();
  ASSERT_TRUE(app.tap(*screen->takePicBtn()));
  app.advance(0.2);
  ASSERT_TRUE(app.tap(*screen->takePicBtn()));
  ASSERT_TRUE(settle([&] { return screen->photoImage()->image() != nullptr; }));
  app.advance(1);
  EXPECT_EQ(front->stillCount(), 1);
}

TEST_F(FunScreenTest, AFailedCaptureGoesBackToTheLivePicture) {
  auto screen = openLoaded();
  front->setCaptureFails(true);
  ASSERT_TRUE(app.tap(*screen->takePicBtn()));
  ASSERT_TRUE(settle([&] { return front->stillCount() == 1 && !screen->isTakePicing(); }));
  EXPECT_FALSE(screen->takePicBtn()->isHidden());
  EXPECT_TRUE(screen->photoImage()->isHidden());
  front->setCaptureFails(false);
  EXPECT_TRUE(shoot(*screen));
}

TEST_F(FunScreenTest, APhotoPostedOffTheMainThreadShowsOnTheMainQueue) {
  auto screen = openLoaded();
  auto photo = kit::SyntheticCaptureDevice::scene(kit::CaptureDevicePosition::Back, 300, 400, 0);
  std::thread poster([photo] {
    kit::NotificationCenter::defaultCenter().post(MainFuctionViewController::kSaveImageNotification, nullptr,
                                                  {{"Key", photo}});
  });
  poster.join();
  EXPECT_EQ(screen->photoImage()->image(), nullptr);  // not before the main queue runs
  app.advance(0.1);
  EXPECT_EQ(screen->photoImage()->image(), photo);
  EXPECT_FALSE(screen->photoImage()->isHidden());
  EXPECT_FALSE(screen->captureManager()->session()->isRunning());

  // Once the screen has left the stack, photos are no longer its.
  navigation->popViewControllerAnimated(false);
  app.advance(0.5);
  screen->photoImage()->setImage(nullptr);
  kit::NotificationCenter::defaultCenter().post(MainFuctionViewController::kSaveImageNotification, nullptr, {{"Key", photo}});
  app.advance(0.1);
  EXPECT_EQ(screen->photoImage()->image(), nullptr);
}

TEST(FunSmoothing, TheRadiusFollowsThePictureWidth) {
  auto still = kit::SyntheticCaptureDevice::scene(kit::CaptureDevicePosition::Front, 1500, 1000, 0);
  auto ours = MainFuctionViewController::beautiImageWithInputImage(still);
  auto reference = kit::Filters::smoothSkin(still, 0.5, 14);
  ASSERT_TRUE(ours && reference);
  ASSERT_EQ(ours->pixelWidth(), reference->pixelWidth());
  for (int y = 0; y < ours->pixelHeight(); y += 97)
    for (int x = 0; x < ours->pixelWidth(); x += 101)
      ASSERT_EQ(ours->getPixel(x, y), reference->getPixel(x, y)) << x << "," << y;
}

// --- Saving ---

TEST_F(FunScreenTest, SaveWithoutAPhotoAsksForOne) {
  auto screen = openLoaded();
  ASSERT_TRUE(app.tapButton("保存"));
  ASSERT_TRUE(alertView::isShowingAlert());
  EXPECT_EQ(alertView::sharedAlert()->title(), "请您先拍照！");
}

TEST_F(FunScreenTest, TheSavedPictureIsTheMirroredShotUnderTheFrame) {
  auto screen = openLoaded();
  ASSERT_TRUE(app.runUntil([&] { return screen->formBoradImgView()->image() != nullptr; }, std::chrono::seconds(20)));
  ASSERT_TRUE(shoot(*screen));
  ASSERT_TRUE(app.tapButton("保存"));
  ASSERT_TRUE(settle([&] { return std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController()) != nullptr; }));
  auto album = kit::PhotoAlbum::savedPhotos();
  ASSERT_EQ(album.size(), 1u);
  auto saved = album.front().image();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pixelWidth(), 750);
  EXPECT_EQ(saved->pixelHeight(), 840);
  // The frame's band (the first overlay's red) is on top at the edges.
  const kit::Color edge = saved->getPixel(10, 420);
  EXPECT_GT(edge.red8(), 180);
  EXPECT_LT(edge.green8(), 120);
  // The front shot's red mark sits near its top-left corner; mirrored, it shows on the right.
  double left = 0, right = 0;
  for (int y = 84; y < 420; y += 3)
    for (int x = 84; x < 666; x += 3) {
      const kit::Color c = saved->getPixel(x, y);
      if (c.red8() > 200 && c.green8() < 60 && c.blue8() < 60) (x < 375 ? left : right) += 1;
    }
  EXPECT_GT(right, 20);
  EXPECT_EQ(left, 0);
  // The share screen has the same picture.
  auto share = std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController());
  ASSERT_TRUE(share->image());
  EXPECT_EQ(share->image()->pixelWidth(), 750);
  EXPECT_EQ(screen->photoImage()->image(), nullptr);
}

// Under the picture, the kind buttons' and the bar's white titles read on their pictures, before
// and after a shot.
TEST_F(FunScreenTest, TheTitlesUnderThePictureStandOutFromTheirPictures) {
  auto screen = openLoaded();
  ASSERT_TRUE(screen);
  const double below = onScreen(*screen->photoEditView()).maxY();
  for (int shot = 0; shot < 2; ++shot) {
    SCOPED_TRACE(shot ? "after a shot" : "before a shot");
    if (shot) {
      ASSERT_TRUE(shoot(*screen));
    }
    std::vector<std::string> faint;
    for (const auto& finding : app.check()) {
      if (finding.kind == kit::ScreenFinding::Kind::LowContrast && finding.frame.y() >= below) {
        faint.push_back(finding.line());
      }
    }
    EXPECT_EQ(faint, std::vector<std::string>{});
  }
}

// The "查看更多电影" card over the picture is no part of it: the shutter takes it away, so the
// person sees the shot on the screen, the saved file shows the shot, and a movie chosen from the
// strip takes the card away too.
TEST_F(FunScreenTest, TheMoreMoviesCardNeverHidesTheShotNorReachesTheSavedPicture) {
  struct Case {
    const char* name;
    bool chooseMovie;  // from the title's strip, after the card came up
  };
  const std::vector<Case> cases = {{"shot with the card up", false}, {"a movie chosen after the card", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = kit::PhotoAlbum::savedPhotos().size();
    auto screen = openLoaded();
    const kit::Rect area = onScreen(*screen->photoEditView());
    // Past the last of the three movies: the card comes up.
    for (int i = 0; i < 3; ++i) swipeLeftAcross(area);
    auto whiteAt = [&](const kit::ImagePtr& picture, kit::Point p) {
      const kit::Color colour = picture->getPixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
      return colour.red8() > 235 && colour.green8() > 235 && colour.blue8() > 235;
    };
    // A point of the picture the camera's target and the frame's band leave to its background.
    const kit::Point background{area.width() * 0.3, area.height() * 0.75};
    ASSERT_TRUE(whiteAt(app.screenshot(), {area.x() + background.x, area.y() + background.y})) << "the card is up";
    if (c.chooseMovie) {
      ASSERT_TRUE(app.tap(*screen->moreButton()));
      app.advance(0.5);
      ASSERT_TRUE(settle([&] { return screen->moreMovieScrollView() && !screen->moreMovieScrollView()->subviews().empty(); }));
      ASSERT_TRUE(app.tap(*screen->moreMovieScrollView()->subviews().front()));
      app.advance(0.5);
      EXPECT_FALSE(whiteAt(app.screenshot(), {area.x() + background.x, area.y() + background.y})) << "the card went";
    }
    ASSERT_TRUE(shoot(*screen));
    EXPECT_FALSE(whiteAt(app.screenshot(), {area.x() + background.x, area.y() + background.y}))
        << "the shot shows on the screen, not the card";
    EXPECT_EQ(app.checkReport(), "");
    ASSERT_TRUE(app.tapButton("保存"));
    ASSERT_TRUE(settle([&] { return std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController()) != nullptr; }));
    auto album = kit::PhotoAlbum::savedPhotos();
    ASSERT_EQ(album.size(), before + 1);
    auto saved = album.back().image();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(whiteAt(saved, background)) << "the shot, not the card";
    navigation->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
}

// From the shutter to the save the card stays away: a swipe past the last movie while the shot is
// being taken, or once it shows, leaves the shot on the screen, and "保存" keeps what the screen
// shows.
TEST_F(FunScreenTest, ASwipeAtTheShutterNeverBringsTheCardOverTheShot) {
  struct Case {
    const char* name;
    bool beforeTheShotShows;
  };
  const std::vector<Case> cases = {{"between the shutter and the shot", true}, {"once the shot shows", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = kit::PhotoAlbum::savedPhotos().size();
    auto screen = openLoaded();
    const kit::Rect area = onScreen(*screen->photoEditView());
    auto swipeLeft = [&] { swipeLeftAcross(area); };
    // To the last of the three movies, where one more swipe calls up the card.
    swipeLeft();
    swipeLeft();
    ASSERT_EQ(screen->filmInex(), screen->commonMainFuctionModelArr().size() - 1);
    ASSERT_TRUE(app.tap(*screen->takePicBtn()));
    if (c.beforeTheShotShows) {
      ASSERT_TRUE(screen->isTakePicing());
      swipeLeft();
    }
    ASSERT_TRUE(settle([&] { return !screen->isTakePicing() && screen->photoImage()->image() != nullptr; }));
    if (!c.beforeTheShotShows) swipeLeft();
    app.advance(0.5);
    // A point the camera's target and the frame's band leave to the picture's background: white
    // under the card, the shot's colour without it.
    const kit::Point background{area.width() * 0.3, area.height() * 0.75};
    auto colourAt = [](const kit::ImagePtr& picture, kit::Point p) {
      return picture->getPixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
    };
    const kit::Color shown = colourAt(app.screenshot(), {area.x() + background.x, area.y() + background.y});
    EXPECT_FALSE(shown.red8() > 235 && shown.green8() > 235 && shown.blue8() > 235) << "the shot, not the card";
    ASSERT_TRUE(app.tapButton("保存"));
    ASSERT_TRUE(settle([&] { return std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController()) != nullptr; }));
    auto album = kit::PhotoAlbum::savedPhotos();
    ASSERT_EQ(album.size(), before + 1);
    auto saved = album.back().image();
    ASSERT_TRUE(saved);
    const kit::Color kept = colourAt(saved, background);
    EXPECT_NEAR(kept.red8(), shown.red8(), 24);
    EXPECT_NEAR(kept.green8(), shown.green8(), 24);
    EXPECT_NEAR(kept.blue8(), shown.blue8(), 24);
    navigation->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
}

// A picture the album refused was never saved: nothing of it is kept to be uploaded either.
TEST_F(FunScreenTest, AnAlbumFailureKeepsThePhotoAndOpensNothing) {
  auto& defaults = kit::UserDefaults::standard();
  defaults.setString("userid", "42");
  defaults.setBool("isLogin", true);
  auto screen = openLoaded();
  ASSERT_TRUE(shoot(*screen));
  kit::PhotoAlbum::setAuthorizationStatus(kit::PhotoAlbum::AuthorizationStatus::Denied);
  ASSERT_TRUE(app.tapButton("保存"));
  ASSERT_TRUE(settle([&] { return kit::StatusOverlay::statusText() == "保存失败"; }));
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_NE(screen->photoImage()->image(), nullptr);
  EXPECT_TRUE(screen->rightBtn()->isEnabled());
  EXPECT_EQ(defaults.arrayForKey(CompositionUploader::kRetryListKey), std::nullopt);
  // Allowed again, the same photo saves and goes out once.
  kit::PhotoAlbum::reset();
  ASSERT_TRUE(app.tapButton("保存"));
  EXPECT_TRUE(settle([&] { return std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController()) != nullptr; }));
  auto upload = server().waitForRequest("/movie/uploadTemplatePic", std::chrono::seconds(10));
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->files.size(), 1u);
}

}  // namespace
}  // namespace studiotest

namespace studiotest {
namespace {

// A photo handed in by another camera, then "保存", until the share screen is on top.
bool handInAndSave(testsupport::App& app, MainFuctionViewController& screen) {
  // Each save a different picture (the scene's bar moves with the frame index).
  static int frame = 0;
  auto photo = kit::SyntheticCaptureDevice::scene(kit::CaptureDevicePosition::Back, 300, 400, ++frame);
  kit::NotificationCenter::defaultCenter().post(MainFuctionViewController::kSaveImageNotification, nullptr,
                                                {{"Key", photo}});
  app.advance(0.1);
  if (!screen.photoImage()->image() || !app.tapButton("保存")) return false;
  return app.runUntil(
      [&] { return dynamic_cast<ShareViewController*>(screen.navigationController()->topViewController().get()); },
      std::chrono::seconds(10));
}

using FunUploadTest = FunScreenTest;

TEST_F(FunUploadTest, TheUploadSwitchAndTheLoginDecideAndTheShareScreenOpensAnyway) {
  struct Case {
    std::optional<std::string> connectOpen;
    bool login;
    bool uploads;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true, true}, {"YES", true, true}, {"NO", true, false},
      {std::nullopt, false, false}, {"NO", false, false},
  };
  auto& defaults = kit::UserDefaults::standard();
  defaults.setString("userid", "42");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connectOpen.value_or("absent") + (c.login ? " logged in" : " logged out"));
    server().clearRequests();
    if (c.connectOpen)
      defaults.setString("isConnectOpen", *c.connectOpen);
    else
      defaults.removeObjectForKey("isConnectOpen");
    defaults.setBool("isLogin", c.login);
    auto screen = openLoaded("1002");
    ASSERT_TRUE(handInAndSave(app, *screen));
    if (c.uploads) {
      auto upload = server().waitForRequest("/movie/uploadTemplatePic", std::chrono::seconds(10));
      ASSERT_TRUE(upload);
      EXPECT_EQ(upload->param("type"), "1");
      EXPECT_EQ(upload->param("movieid"), "1002");
      EXPECT_EQ(upload->param("id"), "42");
      ASSERT_EQ(upload->files.size(), 1u);
      EXPECT_EQ(upload->files[0].filename, "0.jpg");
      // The server's word shows once it comes.
      EXPECT_TRUE(app.runUntil([] { return kit::StatusOverlay::statusText() == "上传成功"; }, std::chrono::seconds(5)));
    } else {
      app.runUntil([] { return false; }, std::chrono::milliseconds(300));
      EXPECT_TRUE(server().requests("/movie/uploadTemplatePic").empty());
    }
    navigation->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
}

TEST_F(FunUploadTest, AFailedUploadWaitsInTheRetryListAndGoesOutFirstNextTime) {
  auto& defaults = kit::UserDefaults::standard();
  defaults.setBool("isLogin", true);
  defaults.removeObjectForKey("uploadError");
  filmframe::server::Fault fault;
  fault.action = filmframe::server::Fault::Action::Reply;
  fault.status = 500;
  server().setFault("/movie/uploadTemplatePic", fault);
  auto screen = openLoaded("1001");
  ASSERT_TRUE(handInAndSave(app, *screen));
  ASSERT_TRUE(server().waitForRequest("/movie/uploadTemplatePic", std::chrono::seconds(10)));
  ASSERT_TRUE(app.runUntil([] { return !CompositionUploader::shared().isBusy(); }, std::chrono::seconds(10)));
  auto stored = defaults.arrayForKey("uploadError");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 1u);

  server().clearFaults();
  server().clearRequests();
  navigation->popViewControllerAnimated(false);
  app.advance(0.5);
  ASSERT_TRUE(handInAndSave(app, *screen));
  auto upload = server().waitForRequest("/movie/uploadTemplatePic", std::chrono::seconds(10));
  ASSERT_TRUE(upload);
  ASSERT_EQ(upload->files.size(), 2u);
  EXPECT_EQ(upload->files[0].filename, "0.jpg");
  EXPECT_EQ(upload->files[1].filename, "1.jpg");
  ASSERT_TRUE(app.runUntil([] { return !CompositionUploader::shared().isBusy(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(defaults.arrayForKey("uploadError") && !defaults.arrayForKey("uploadError")->empty());
}

}  // namespace
}  // namespace studiotest

namespace studiotest {
namespace {

// The app killed once the composition is in the album, before anything else of the save has run
// on the main thread: the picture in the album is in the retry list on disk too, so the next
// upload sends it. The save runs in a child process that kills itself at that moment.
TEST_F(FunUploadTest, AKillOnceThePictureIsInTheAlbumLeavesItToBeSent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again up to the statement; it keeps the folder this process chose.
  setenv("FILMFRAME_KILLED_SAVE_HOME", (app.home() / "killed").c_str(), 0);
  const std::filesystem::path killedHome = std::getenv("FILMFRAME_KILLED_SAVE_HOME");
  const std::filesystem::path album = killedHome / "Pictures" / kit::PhotoAlbum::kSavedPhotosName;
  EXPECT_EXIT(
      {
        // The child's own home goes at once: the process never ends to remove it.
        const std::filesystem::path ownHome = app.home();
        setenv("FILMFRAME_HOME", killedHome.c_str(), 1);
        kit::UserDefaults::resetStandard();
        std::filesystem::remove_all(ownHome);
        setNetwork(true);
        auto& defaults = kit::UserDefaults::standard();
        defaults.setString("userid", "42");
        defaults.setBool("isLogin", true);
        auto screen = openLoaded();
        if (!screen || !shoot(*screen) || !app.tapButton("保存")) std::_Exit(2);
        // The main loop stands still from here: nothing the album's answer would start runs.
        const auto deadline = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::seconds(10));
        auto saved = [&] {
          std::error_code ec;
          for (const auto& entry : std::filesystem::directory_iterator(album, ec)) {
            if (entry.path().extension() == ".png") return true;
          }
          return false;
        };
        while (!saved()) {
          if (std::chrono::steady_clock::now() > deadline) std::_Exit(3);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(getpid(), SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  unsetenv("FILMFRAME_KILLED_SAVE_HOME");

  std::vector<std::filesystem::path> pictures;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(album, ec)) pictures.push_back(entry.path());
  ASSERT_EQ(pictures.size(), 1u);
  kit::UserDefaults store(killedHome / "Library" / "Preferences" / "filmframe.defaults");
  const auto list = store.arrayForKey(CompositionUploader::kRetryListKey);
  ASSERT_TRUE(list) << "the saved composition is not in the retry list";
  ASSERT_EQ(list->size(), 1u);
  const auto picture = kit::Paths::readFile(pictures.front());
  ASSERT_TRUE(picture);
  EXPECT_TRUE((*list)[0] == kit::dataValue(*picture)) << "the retry list holds another picture";
}

}  // namespace
}  // namespace studiotest
