/*
 * Runs a carousel on pictures fetched from a local sample server and follows its page, scroll
 * offset and delegate reports. Two kinds of waiting are in play: pictures arrive while the main
 * run loop runs, whereas turning and swiping move with the test clock through advance. With
 * several pictures, a copy of a neighbour sits at either end, so picture i rests at offset 375 *
 * (i + 1). Tests that judge movement wait for the pictures first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "filmframe/server/Server.h"
#include "Harness.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"

using namespace std::chrono_literals;
using kit::Carousel;
using kit::Rect;

namespace {

// The process's one sample server, stopped while the process is whole once the tests are over.
filmframe::server::Server& pictureServer() { return testsupport::sampleServer(); }

// Keeps arrivals and taps in separate lists, so that a tap taken for a scroll, or the reverse,
// shows up.
struct CarouselRecorder : kit::CarouselDelegate {
  std::vector<int> shown, selected;
  void carouselDidScrollToItem(Carousel&, int index) override { shown.push_back(index); }
  void carouselDidSelectItem(Carousel&, int index) override { selected.push_back(index); }
};

// A 375 x 200 carousel of three generated pictures of different widths, with its own cache.
class CarouselTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The seed and the test's name keep each test's cache folder apart, so a picture cached by one
    // test is not found by another.
    folder = std::filesystem::temp_directory_path() /
             ("carousel-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    cache = std::make_shared<kit::ImageCache>(folder);
    const std::string base = pictureServer().baseUrl();
    // Each picture has its own width, 100, 120 or 140, which later tells which one has arrived in
    // which view.
    for (int w : {100, 120, 140}) urls.push_back(base + "/pic/banner" + std::to_string(w) + ".png?w=" + std::to_string(w) + "&h=40");
    carousel = std::make_shared<Carousel>(Rect(0, 0, 375, 200));
    carousel->setImageCache(cache);
    carousel->setDelegate(recorder);
    carousel->setAutoScrollInterval(2);
    window->addSubview(carousel);
  }
  void TearDown() override {
    // The carousel goes before the base fixture is torn down, and the cache folder is deleted
    // last, after its user is gone.
    carousel.reset();
    UiTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  double offsetX() const { return carousel->scrollView()->contentOffset().x; }
  // The finger's path is centred on x = 187: a dx of 200 goes from 87 to 287, to the right, and a
  // negative dx goes to the left.
  void swipe(double dx) { drag({187 - dx / 2, 100}, {187 + dx / 2, 100}, 10, 0.01); }
  // Runs the main loop until no view shows the placeholder, and returns false if that takes more
  // than five seconds. It looks at indexes 0 to 2, so it is meant for the full set of three
  // pictures.
  bool waitForPictures() {
    return kit::RunLoop::main().runUntil(
        [&] {
          for (int i = 0; i < 3; ++i) {
            if (carousel->imageViewAt(i)->image() == placeholder) return false;
          }
          return true;
        },
        5000ms);
  }

  std::filesystem::path folder;
  std::shared_ptr<kit::ImageCache> cache;
  std::vector<std::string> urls;
  kit::ImagePtr placeholder = kit::Image::blank({10, 10}, kit::Color::gray());
  std::shared_ptr<Carousel> carousel;
  std::shared_ptr<CarouselRecorder> recorder = std::make_shared<CarouselRecorder>();
};

}  // namespace

TEST_F(CarouselTest, ShowsThePlaceholderUntilEachPictureArrives) {
  carousel->setImageURLs(urls, placeholder);
  // Checked before the loop has had a chance to run, so the placeholders must be there from the
  // start.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(carousel->imageViewAt(i)->image(), placeholder);
  EXPECT_EQ(carousel->pageControl()->numberOfPages(), 3);
  EXPECT_FALSE(carousel->pageControl()->isHidden());
  ASSERT_TRUE(waitForPictures());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(carousel->imageViewAt(i)->image()->size().width, 100 + 20 * i);
  EXPECT_EQ(carousel->imageViewAt(0)->frame(), Rect(375, 0, 375, 200));  // after the copy of the last
  EXPECT_EQ(offsetX(), 375);

  // A picture that cannot be had keeps the placeholder.
  pictureServer().clearRequests();
  carousel->setImageURLs({urls[0], pictureServer().baseUrl() + "/pic/missing.gif"}, placeholder);
  // Waiting for the request proves that the picture was really asked for. The loop then runs for
  // 200 ms, with a condition that is never met, to give the failed answer time to come back.
  ASSERT_TRUE(pictureServer().waitForRequest("/pic/missing.gif", testsupport::scaled(5000ms)));
  kit::RunLoop::main().runUntil([] { return false; }, 200ms);
  EXPECT_EQ(carousel->imageViewAt(1)->image(), placeholder);
}

TEST_F(CarouselTest, TurnsOnItsOwnAndWrapsAroundToTheFirst) {
  carousel->setImageURLs(urls, placeholder);
  ASSERT_TRUE(waitForPictures());
  EXPECT_TRUE(carousel->isAutoScrolling());
  // Just short of the 2 s interval. The next step brings the total to 3.9 s, past the first turn
  // and with time for the slide to come to rest.
  advance(1.9);
  EXPECT_EQ(carousel->currentIndex(), 0);
  for (int expected : {1, 2, 0, 1}) {
    advance(2);
    EXPECT_EQ(carousel->currentIndex(), expected);
    EXPECT_EQ(carousel->pageControl()->currentPage(), expected);
    // At rest on the real page, never on a copy at either end.
    EXPECT_EQ(offsetX(), 375.0 * (expected + 1)) << expected;
  }
  // The wrap from the last picture to the first is reported once, as 0; the jump from the copy to
  // the real page adds no entry of its own.
  EXPECT_EQ(recorder->shown, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(CarouselTest, SwipesWrapBothWaysAndATapReportsThePictureShown) {
  // Turns automatic scrolling off, so that the positions and reports below come from the swipes
  // alone.
  carousel->setAutoScrollInterval(0);
  carousel->setImageURLs(urls, placeholder);
  ASSERT_TRUE(waitForPictures());
  swipe(200);  // right: back from the first to the last
  advance(1);
  EXPECT_EQ(carousel->currentIndex(), 2);
  EXPECT_EQ(offsetX(), 375.0 * 3);
  swipe(-200);  // left: on from the last to the first
  advance(1);
  EXPECT_EQ(carousel->currentIndex(), 0);
  EXPECT_EQ(offsetX(), 375.0);
  swipe(-200);
  advance(1);
  EXPECT_EQ(recorder->shown, (std::vector<int>{2, 0, 1}));

  down(1, {100, 100});
  advance(0.05);
  up(1, {100, 100});
  EXPECT_EQ(recorder->selected, (std::vector<int>{1}));
}

TEST_F(CarouselTest, AFingerOnItOrLeavingTheWindowHoldsTheTurning) {
  carousel->setImageURLs(urls, placeholder);
  ASSERT_TRUE(waitForPictures());
  // The last argument leaves the finger down. The 5 s that follow would be enough for two turns if
  // the touch did not hold them back.
  drag({300, 100}, {250, 100}, 10, 0.016, false);  // held, not lifted
  EXPECT_FALSE(carousel->isAutoScrolling());
  advance(5);
  // The drag covered only 50 of 375 points, so on release the carousel settles back on the first
  // picture and starts turning again.
  up(1, {250, 100});
  advance(1);
  EXPECT_EQ(carousel->currentIndex(), 0);
  EXPECT_TRUE(carousel->isAutoScrolling());
  advance(2.5);
  EXPECT_EQ(carousel->currentIndex(), 1);

  // Out of the window, 10 s pass without a turn. Adding the carousel back starts the turning again
  // from the picture it had reached.
  carousel->removeFromSuperview();
  EXPECT_FALSE(carousel->isAutoScrolling());
  advance(10);
  EXPECT_EQ(carousel->currentIndex(), 1);
  window->addSubview(carousel);
  EXPECT_TRUE(carousel->isAutoScrolling());
  advance(2.5);  // the turn itself takes a moment
  EXPECT_EQ(carousel->currentIndex(), 2);
}

TEST_F(CarouselTest, OnePictureNeitherTurnsNorWraps) {
  carousel->setImageURLs({urls[0]}, placeholder);
  // Waits for the one view that exists here; waitForPictures would also look at indexes 1 and 2.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return carousel->imageViewAt(0)->image() != placeholder; },
                                            testsupport::scaled(5000ms)));
  EXPECT_FALSE(carousel->isAutoScrolling());
  EXPECT_EQ(carousel->pageControl()->numberOfPages(), 1);
  EXPECT_TRUE(carousel->pageControl()->hidesForSinglePage());
  // A single picture gets no copies at the ends: the content is one page wide and the picture
  // rests at offset 0, not 375.
  EXPECT_EQ(carousel->scrollView()->contentSize().width, 375);
  swipe(-200);
  advance(1);
  EXPECT_EQ(carousel->currentIndex(), 0);
  EXPECT_EQ(offsetX(), 0);
  // With no pictures at all, a tap has no item to report and must leave the list empty.
  carousel->setImageURLs({}, placeholder);
  down(1, {100, 100});
  up(1, {100, 100});
  EXPECT_TRUE(recorder->selected.empty());
}
