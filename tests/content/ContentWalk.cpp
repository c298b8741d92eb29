// The walk through the content screens that the screen tests share.
#include "content/DiscoverHeaderView.h"
#include "content/DiscoverViewController.h"
#include "content/HomePageViewController.h"
#include "content/HomeView.h"
#include "content/MovieTrailerController.h"
#include "content/PiankuViewController.h"
#include "content/SearchViewController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "ui/views/ADView.h"
#include "ContentTestSupport.h"

namespace contenttest {

// Takes one running app from its initial scene through home, the film library, discover, trailers
// and search, calling look with a label at each stop. The stops depend on each other: home is kept
// from the start, and its navigation controller and actions lead to the later screens. A failed
// ASSERT returns from this function only, so the remaining looks are skipped while the caller
// carries on.
void ContentTest::walkContentScreens(const std::function<void(const char* where)>& look) {
  // Glides to the end of a list by flings, as a person reaches its last rows.
  auto flingToTheEnd = [this] {
    // The count is fixed and nothing here checks that the end was reached.
    for (int i = 0; i < 6; ++i) flingUp();
  };
  showInitialScene();
  auto home = std::dynamic_pointer_cast<HomePageViewController>(app.topViewController());
  ASSERT_TRUE(home);
  waitFor([&] { return home->homeView()->count() > 0 && home->adview()->superview(); }, "the mosaic and the day's advert");
  app.advance(1.5);
  look("home under the day's advert");
  ASSERT_TRUE(app.tap(*home->adview()->closeButton()));
  app.advance(1);
  look("home");
  flingToTheEnd();
  look("home at its end");

  auto library = open<PiankuViewController>(PiankuViewController::kIdentifier);
  ASSERT_TRUE(library);
  waitFor([&] { return library->dataSorceArr().size() == 15; }, "the library");
  app.advance(1);
  look("film library");
  flingToTheEnd();
  look("film library scrolled");
  home->navigationController()->popToRootViewControllerAnimated(false);
  app.advance(1);

  home->gotoMainFuction(nullptr);
  app.advance(1);
  auto discover = top<DiscoverViewController>();
  ASSERT_TRUE(discover);
  // Ten rows are advert pages 1 and 2, five each.
  waitFor([&] { return discover->tableDataArr().size() == 10 && discover->headerView()->buttons().size() == 5; }, "the adverts and modules");
  app.advance(1.5);
  look("discover");
  flingToTheEnd();
  // A page still loading would add rows below the current end, hence the second round of flings.
  waitFor([&] { return discover->refreshFooter()->state() != kit::RefreshState::Refreshing; }, "the last page");
  flingToTheEnd();
  look("discover at its end");

  // The flings left the header's buttons scrolled away, and the tap below needs them on screen.
  discover->backgroundTableview()->setContentOffset({0, 0}, false);
  app.advance(0.5);
  ASSERT_EQ(discover->headerView()->buttons().size(), 5u);
  ASSERT_TRUE(app.tap(*discover->headerView()->buttons()[1]));  // 预告电影
  app.advance(1);
  auto trailers = top<MovieTrailerController>();
  ASSERT_TRUE(trailers);
  waitFor([&] { return trailers->movieArray().size() == 20; }, "the trailers");
  app.advance(1);
  look("trailers");
  // Going to the root drops trailers and discover in one step.
  home->navigationController()->popToRootViewControllerAnimated(false);
  app.advance(1);

  home->rightAction(nullptr);
  app.advance(1);
  auto search = top<SearchViewController>();
  ASSERT_TRUE(search);
  allowPaleCaptions(app);
  look("search");
}

}  // namespace contenttest
