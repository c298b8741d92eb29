// Every content screen looked at as a person would (nothing off screen, covered, cut or off
// centre), on both phone sizes, logged out and logged in, each screen as the app opens it.
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "content/DiscoverHeaderView.h"
#include "content/DiscoverViewController.h"
#include "content/HomePageViewController.h"
#include "content/HomeView.h"
#include "content/MovieTrailerController.h"
#include "content/PiankuViewController.h"
#include "content/SearchViewController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/Window.h"
#include "ContentTestSupport.h"

using namespace std::chrono_literals;

namespace {

struct Look {
  kit::Size screen;
  bool loggedIn;
};

void PrintTo(const Look& look, std::ostream* os) {
  *os << look.screen.width << "x" << look.screen.height << (look.loggedIn ? " logged in" : " logged out");
}

class ContentScreensCheckTest : public contenttest::ContentTest, public ::testing::WithParamInterface<Look> {
 protected:
  ContentScreensCheckTest() : ContentTest(options(GetParam().screen)) {}

  // Glides to the end of a list by flings, as a person reaches its last rows.
  void flingToTheEnd() {
    for (int i = 0; i < 6; ++i) flingUp();
  }
  void expectNothingFound(const char* where) { EXPECT_EQ(app.checkReport(), "") << where; }
};

}  // namespace

TEST_P(ContentScreensCheckTest, EveryContentScreenAsAPersonSeesIt) {
  if (GetParam().loggedIn) logIn("13900139000", "film2015");
  showInitialScene();
  auto home = std::dynamic_pointer_cast<HomePageViewController>(app.topViewController());
  ASSERT_TRUE(home);
  waitFor([&] { return home->homeView()->count() > 0 && home->adview()->superview(); }, "the mosaic and the day's advert");
  app.advance(1.5);
  expectNothingFound("home under the day's advert");
  ASSERT_TRUE(app.tap(*home->adview()->closeButton()));
  app.advance(1);
  expectNothingFound("home");
  flingToTheEnd();
  expectNothingFound("home at its end");

  auto library = open<PiankuViewController>(PiankuViewController::kIdentifier);
  ASSERT_TRUE(library);
  waitFor([&] { return library->dataSorceArr().size() == 15; }, "the library");
  app.advance(1);
  expectNothingFound("film library");
  flingToTheEnd();
  expectNothingFound("film library scrolled");
  home->navigationController()->popToRootViewControllerAnimated(false);
  app.advance(1);

  home->gotoMainFuction(nullptr);
  app.advance(1);
  auto discover = top<DiscoverViewController>();
  ASSERT_TRUE(discover);
  waitFor([&] { return discover->tableDataArr().size() == 10 && discover->headerView()->buttons().size() == 5; }, "the adverts and modules");
  app.advance(1.5);
  expectNothingFound("discover");
  flingToTheEnd();
  waitFor([&] { return discover->refreshFooter()->state() != kit::RefreshState::Refreshing; }, "the last page");
  flingToTheEnd();
  expectNothingFound("discover at its end");

  discover->backgroundTableview()->setContentOffset({0, 0}, false);
  app.advance(0.5);
  ASSERT_EQ(discover->headerView()->buttons().size(), 5u);
  ASSERT_TRUE(app.tap(*discover->headerView()->buttons()[1]));  // 预告电影
  app.advance(1);
  auto trailers = top<MovieTrailerController>();
  ASSERT_TRUE(trailers);
  waitFor([&] { return trailers->movieArray().size() == 20; }, "the trailers");
  app.advance(1);
  expectNothingFound("trailers");
  home->navigationController()->popToRootViewControllerAnimated(false);
  app.advance(1);

  home->rightAction(nullptr);
  app.advance(1);
  auto search = top<SearchViewController>();
  ASSERT_TRUE(search);
  contenttest::allowPaleCaptions(app);
  expectNothingFound("search");
}

INSTANTIATE_TEST_SUITE_P(SizesAndAccounts, ContentScreensCheckTest,
                         ::testing::Values(Look{{375, 667}, false}, Look{{375, 667}, true}, Look{{414, 736}, false},
                                           Look{{414, 736}, true}));
