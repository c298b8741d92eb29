/*
 * Drives the picture strip with simulated touches and a clock that the tests move. The strip puts
 * a copy of the last picture in front and one of the first behind, so three pictures take five
 * pages. When a timer turn or a swipe ends on a copy, the strip moves to the real page with the
 * same picture. The tests read the position from the scroll offset, one page being 300 points
 * wide, and look up the picture there in the strip's own array.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/ImageView.h"
#include "ui/views/Moskreel.h"

using kit::Rect;

namespace {

struct ClickLog : MoskreelDelegate {
  std::vector<std::uint64_t> indexes;
  void MoskreelDidClicked(std::uint64_t index) override { indexes.push_back(index); }
};

constexpr double kWidth = 300;
constexpr double kHeight = 150;

class MoskreelTest : public uitest::UiTest {
 protected:
  // Three bundled pictures: A ("1"), B ("2") and C ("3").
  std::shared_ptr<Moskreel> makeStrip(std::vector<std::string> images = {"1", "2", "3"},
                                      std::vector<std::string> titles = {"a", "b", "c"}) {
    auto strip = Moskreel::create(Rect(0, 100, kWidth, kHeight), images, titles, nullptr, kit::Value::array(), 0);
    window->addSubview(strip);
    return strip;
  }
  static double offset(const Moskreel& strip) { return strip.scrollView()->contentOffset().x; }
  // The picture text shown now.
  static std::string shown(const Moskreel& strip) {
    // The cast cuts off the fraction, so a turn still under way reads as the left of the two
    // pages. An offset of 600 gives entry 2, and an offset past the last page makes at() throw.
    return strip.imageArray().at(static_cast<std::size_t>(offset(strip) / kWidth));
  }
  // Points are in the window, where the strip covers y from 100 to 250.
  void tap(kit::Point p) {
    down(1, p);
    advance(0.05);
    up(1, p);
  }
};

TEST_F(MoskreelTest, TheStripHoldsCopiesAtBothEndsAndStartsOnTheFirstPicture) {
  auto strip = makeStrip();
  EXPECT_EQ(strip->imageArray(), (std::vector<std::string>{"3", "1", "2", "3", "1"}));
  EXPECT_EQ(strip->scrollView()->contentSize(), kit::Size(5 * kWidth, kHeight));
  EXPECT_TRUE(strip->scrollView()->isPagingEnabled());
  // Page 0 holds the copy of C, so the first real picture is on page 1.
  EXPECT_EQ(offset(*strip), kWidth);
  const auto& pictures = strip->scrollView()->subviews();
  ASSERT_EQ(pictures.size(), 5u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pictures[i]->frame(), Rect(static_cast<double>(i) * kWidth, 0, kWidth, kHeight));
    // Tags count from the leading copy, so the real A has tag 1 and not 0.
    EXPECT_EQ(pictures[i]->tag(), static_cast<std::int64_t>(i));
    EXPECT_NE(std::static_pointer_cast<kit::ImageView>(pictures[i])->image(), nullptr);
  }
  EXPECT_EQ(strip->systemPageControl()->numberOfPages(), 3);
  EXPECT_EQ(strip->pageControl()->pageNumbers(), 3);
  // The caption is made but never shown.
  EXPECT_EQ(strip->noteTitle()->text(), "a");
  EXPECT_EQ(strip->noteTitle()->superviewPtr(), nullptr);
}

TEST_F(MoskreelTest, TheTimerTurnsAPageEveryFiveSecondsAndWraps) {
  auto strip = makeStrip();
  const std::vector<std::string> expected = {"2", "3", "1", "2"};
  for (std::size_t tick = 0; tick < expected.size(); ++tick) {
    SCOPED_TRACE(tick);
    // The first pass takes 4.9 + 0.1 + 1 = 6 seconds and the later ones 5. Each first check
    // therefore falls 0.1 seconds before a tick at 5, 10, 15 or 20.
    advance(tick == 0 ? 4.9 : 3.9);  // just before the tick
    EXPECT_EQ(shown(*strip), tick == 0 ? "1" : expected[tick - 1]);
    advance(0.1);  // the tick
    advance(1);    // the animated turn
    EXPECT_EQ(shown(*strip), expected[tick]);
  }
  // After the wrap the strip is back on the real A, then B: never stuck on a copy.
  EXPECT_EQ(offset(*strip), 2 * kWidth);
}

TEST_F(MoskreelTest, TheWrapCountsPicturesWhateverTheTitles) {
  // Lists shorter and longer than the three pictures would move the wrap if it were counted from
  // the titles.
  const std::vector<std::vector<std::string>> titleLists = {{"a", "b", "c"}, {}, {"a"}, {"a", "b", "c", "d", "e"}};
  for (const auto& titles : titleLists) {
    SCOPED_TRACE(titles.size());
    auto strip = makeStrip({"1", "2", "3"}, titles);
    std::string seen;
    for (int tick = 0; tick < 7; ++tick) {
      advance(tick == 0 ? 6 : 5);  // a second past each tick: the animated turn is over
      seen += shown(*strip);
      EXPECT_GE(offset(*strip), kWidth) << "never left on a copy";
      EXPECT_LE(offset(*strip), 3 * kWidth) << "never left on a copy";
    }
    // Seven turns starting from A: B, C, A, B, C, A, B.
    EXPECT_EQ(seen, "2312312");
    strip->removeFromSuperview();
  }
}

TEST_F(MoskreelTest, SwipesPastEitherEndJumpToTheRealPicture) {
  auto strip = makeStrip();
  // Back from A onto the copy of C: the strip lands on the real C.
  drag({60, 170}, {280, 170});
  advance(2);
  EXPECT_EQ(offset(*strip), 3 * kWidth);
  EXPECT_EQ(shown(*strip), "3");

  // On from C onto the copy of A: the strip lands on the real A.
  drag({280, 170}, {60, 170});
  advance(2);
  EXPECT_EQ(offset(*strip), kWidth);
  EXPECT_EQ(shown(*strip), "1");
}

TEST_F(MoskreelTest, ATapReportsThePicturesPositionInTheStrip) {
  auto strip = makeStrip();
  auto log = std::make_shared<ClickLog>();
  strip->setDelegate(log);
  strip->scrollView()->setContentOffset({2 * kWidth, 0});  // B
  tap({150, 170});
  // An offset set by code stays on the copy, so the tap reports page 0 and not 3, the page of the
  // real C.
  strip->scrollView()->setContentOffset({0, 0});  // the copy of C
  tap({150, 170});
  EXPECT_EQ(log->indexes, (std::vector<std::uint64_t>{2, 0}));

  strip->setDelegate({});
  tap({150, 170});
  EXPECT_EQ(log->indexes.size(), 2u);
}

TEST_F(MoskreelTest, WebPicturesComeThroughTheImageCacheWithAPlaceholder) {
  const std::string cached = "http://127.0.0.1:9/banner-cached.png";
  const std::string missing = "http://127.0.0.1:9/banner-missing.png";
  auto picture = kit::Image::blank({30, 20}, kit::Color::green());
  // Stored before the strip is made, so that the strip can show it without a download.
  kit::ImageCache::shared().storeImage(cached, picture);

  auto strip = makeStrip({cached, missing, "2"}, {"x", "y", "z"});
  const auto& views = strip->scrollView()->subviews();
  auto imageAt = [&](std::size_t i) { return std::static_pointer_cast<kit::ImageView>(views.at(i))->image(); };
  // Position 0 is the copy of the last picture, so the cached one comes at 1 and the missing one
  // at 2.
  EXPECT_EQ(imageAt(1), picture);
  ASSERT_NE(imageAt(2), nullptr);
  // "image_holder8" until the download ends.
  EXPECT_EQ(imageAt(2)->pixelWidth(), 64);
  EXPECT_EQ(imageAt(2)->pixelHeight(), 32);
  // A bundled picture by name ("2" is 60 x 96).
  ASSERT_NE(imageAt(3), nullptr);
  EXPECT_EQ(imageAt(3)->pixelWidth(), 60);
  // The cache is shared, so the entry is taken out again for later tests.
  kit::ImageCache::shared().removeImage(cached);
}

TEST_F(MoskreelTest, WithoutPicturesTheViewStaysBare) {
  auto strip = makeStrip({}, {});
  EXPECT_TRUE(strip->subviews().empty());
  EXPECT_EQ(strip->scrollView(), nullptr);
  EXPECT_EQ(strip->updateTimer(), nullptr);
  // Long enough for two ticks, had there been a timer.
  advance(11);
}

TEST_F(MoskreelTest, MissingTitlesLeaveTheCaptionEmpty) {
  auto strip = makeStrip({"1", "2"}, {});
  EXPECT_EQ(strip->noteTitle()->text(), "");
  advance(5.5);
  EXPECT_EQ(shown(*strip), "2");
}

TEST_F(MoskreelTest, AFreedStripStopsItsTimer) {
  auto strip = makeStrip();
  std::weak_ptr<Moskreel> weak = strip;
  // This pointer keeps the timer readable after the strip is gone.
  auto timer = strip->updateTimer();
  ASSERT_NE(timer, nullptr);
  strip->removeFromSuperview();
  strip.reset();
  // The timer must not own the strip: if it did, dropping the last outside pointer would not free
  // it.
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(timer->isValid());
  // Runs past two further tick times, when nothing may reach the freed strip.
  advance(11);
}

}  // namespace
