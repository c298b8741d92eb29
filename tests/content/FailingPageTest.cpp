#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "content/DiscoverViewController.h"
#include "content/MovieTrailerController.h"
#include "content/PiankuViewController.h"
#include "kit/foundation/DateFormat.h"
#include "kit/ui/PagedList.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/Window.h"
#include "ContentTestSupport.h"

using namespace std::chrono_literals;
using filmframe::server::Fault;

namespace {

// The three paged lists, each with a page the server refuses for as long as the test says.
class FailingPageTest : public contenttest::ContentTest {
 protected:
  struct Case {
    const char* name;
    std::string path;
    int failingPage;
    std::size_t total;
    contenttest::PagedScreen screen;
  };

  std::shared_ptr<DiscoverViewController> discover;
  std::shared_ptr<MovieTrailerController> trailers;
  std::shared_ptr<PiankuViewController> library;

  std::vector<Case> cases() {
    return {
        {"discover", "/found/foundAdvert", 3, 23,
         pagedScreen(
             discover, [this] { showPushed(discover = std::make_shared<DiscoverViewController>()); },
             &DiscoverViewController::backgroundTableview, &DiscoverViewController::tableDataArr,
             [](const DiscoverTableModel& advert) { return advert.uuid; })},
        {"trailers", MovieTrailerController::kPath, 2, 50,
         pagedScreen(
             trailers, [this] { showPushed(trailers = std::make_shared<MovieTrailerController>()); },
             &MovieTrailerController::movieTrailerTableView, &MovieTrailerController::movieArray,
             [](const MovieTrailerModel& trailer) { return trailer.uuid(); })},
        {"film library", "/movie/getTLibrary", 2, libraryTotal(),
         pagedScreen(
             library,
             [this] {
               library = pushFilmLibrary(kit::Value{{"type", "0"}});
               ASSERT_TRUE(library);
             },
             &PiankuViewController::collectionView, &PiankuViewController::dataSorceArr,
             [](const PianKuModel& movie) { return movie.filmId; })},
    };
  }

  // The default tab's movies, asked of the server in one page.
  std::size_t libraryTotal() {
    httplib::Client client(server().baseUrl());
    auto reply = client.Get("/movie/getTLibrary?type=0&page=1&pagesize=1000");
    return reply ? kit::Value::parse(reply->body)["allRecord"].size() : 0;
  }

  std::size_t timesAsked(const std::string& path, int page) {
    const auto requests = server().requests(path);
    return std::count_if(requests.begin(), requests.end(),
                         [&](const auto& r) { return r.query.count("page") && r.query.at("page") == std::to_string(page); });
  }

  // A slow drag up at the end of the list, the finger resting a moment at every step while
  // whatever that step asked is answered, then let go to glide and bounce.
  void dragAtTheEnd(const contenttest::PagedScreen& screen) {
    auto window = app.window();
    const kit::Rect b = window->bounds();
    kit::Point finger{b.midX(), b.midY() + 100};
    window->sendTouch(1, kit::TouchPhase::Began, finger);
    for (int step = 0; step < 10; ++step) {
      app.advance(0.016);
      finger.y -= 20;
      window->sendTouch(1, kit::TouchPhase::Moved, finger);
      app.drain();
      app.runUntil([&] { return screen.footer()->state() != kit::RefreshState::Refreshing; }, 5s);
    }
    window->sendTouch(1, kit::TouchPhase::Ended, finger);
    app.advance(2);
    app.runUntil([&] { return screen.footer()->state() != kit::RefreshState::Refreshing; }, 5s);
  }
};

}  // namespace

// A page the server keeps refusing is asked again at most once per swipe, at once the first
// times and then after longer and longer pauses; when the server is back, swipes list the rest.
TEST_F(FailingPageTest, AFailingPageIsAskedAtMostOncePerSwipeAndLessOftenWhileItKeepsFailing) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().setFault(c.path + "?page=" + std::to_string(c.failingPage), Fault{.status = 500});
    c.screen.open();
    for (int fling = 0; fling < 20 && timesAsked(c.path, c.failingPage) == 0; ++fling) {
      flingUp();
      app.runUntil([&] { return c.screen.footer()->state() != kit::RefreshState::Refreshing; }, 5s);
    }
    ASSERT_EQ(timesAsked(c.path, c.failingPage), 1u) << "the list reached the failing page";

    std::vector<std::size_t> askedPerSwipe;
    for (int swipe = 0; swipe < 12; ++swipe) {
      const std::size_t before = timesAsked(c.path, c.failingPage);
      dragAtTheEnd(c.screen);
      askedPerSwipe.push_back(timesAsked(c.path, c.failingPage) - before);
    }
    const std::size_t total = std::accumulate(askedPerSwipe.begin(), askedPerSwipe.end(), std::size_t{0});
    EXPECT_LE(*std::max_element(askedPerSwipe.begin(), askedPerSwipe.end()), 1u) << "more than once in a swipe";
    EXPECT_EQ(askedPerSwipe[0], 1u) << "a first failure is asked again by the next swipe";
    // Swipes 2.2 s apart against pauses of 1, 2, 4, 8 and 16 s: five asks in twelve swipes.
    EXPECT_GE(total, 4u) << "still asked while it fails";
    EXPECT_LE(total, 6u) << "the pauses do not grow";

    server().clearFaults();
    app.advance(kit::PagedList<int>::kLongestRetryPause);
    const auto rows = playPaging(c.path, {}, c.screen, c.total);
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), c.total);
  }
}
