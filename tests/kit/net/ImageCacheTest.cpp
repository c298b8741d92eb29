// The image cache against the sample server: one download per address, failures keep the
// placeholder and are tried again, the memory bound, the disk cache across instances, prefetch.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Image.h"
#include "kit/net/ImageCache.h"
#include "Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/WebImage.h"

namespace {

using filmframe::server::Fault;

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server().clearFaults();
    server().clearRequests();
  }
  void TearDown() override { server().clearFaults(); }

  filmframe::server::Server& server() { return testsupport::sampleServer(); }
  // A 64 x 64 JPEG of its own colour per name.
  std::string url(const std::string& name) { return server().baseUrl() + "/pic/" + name + ".jpg?w=64&h=64"; }
  std::size_t requestsFor(const std::string& name) { return server().requests("/pic/" + name + ".jpg").size(); }
  std::filesystem::path folder() { return app.home() / "Library" / "Caches" / "ImageCache"; }

  // Loads and waits for the answer.
  kit::ImageLoadResult load(kit::ImageCache& cache, const std::string& address) {
    std::optional<kit::ImageLoadResult> got;
    cache.load(address, [&](const kit::ImageLoadResult& r) { got = r; });
    EXPECT_TRUE(app.runUntil([&] { return got.has_value(); }));
    return got.value_or(kit::ImageLoadResult{});
  }

  testsupport::App app{testsupport::App::Options{.manualClock = false}};
};

TEST_F(ImageCacheTest, RequestsForOneAddressShareOneDownload) {
  kit::ImageCache cache(folder());
  const auto address = url("shared");
  std::vector<kit::ImageLoadResult> results;
  bool onMain = true;
  for (int i = 0; i < 5; ++i) {
    cache.load(address, [&](const kit::ImageLoadResult& r) {
      onMain = onMain && kit::RunLoop::main().isCurrentThread();
      results.push_back(r);
    });
  }
  ASSERT_TRUE(app.runUntil([&] { return results.size() == 5; }));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(cache.downloadCount(), 1u);
  EXPECT_EQ(requestsFor("shared"), 1u);
  for (const auto& r : results) {
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.image, results.front().image);
    EXPECT_EQ(r.source, kit::ImageSource::Network);
    EXPECT_EQ(r.image->pixelWidth(), 64);
  }
  // Then memory answers.
  EXPECT_EQ(load(cache, address).source, kit::ImageSource::Memory);
  EXPECT_EQ(requestsFor("shared"), 1u);
  EXPECT_TRUE(std::filesystem::exists(cache.diskPathForUrl(address)));
}

TEST_F(ImageCacheTest, AFailedDownloadKeepsThePlaceholderAndIsTriedAgain) {
  struct Case {
    const char* name;
    Fault fault;
    std::optional<int> code;  // the error's code when it is a fixed one
  };
  const std::vector<Case> cases{
      {"status", Fault{.status = 500}, std::nullopt},
      {"closed", Fault{.action = Fault::Action::Close}, std::nullopt},
      {"garbage", Fault{.action = Fault::Action::NotJson}, int(kit::HttpError::CannotDecodeContentData)},
  };
  kit::ImageCache cache(folder());
  auto placeholder = kit::Image::blank(kit::Size{8, 8}, kit::Color::fromRGB(0x808080));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("fail-") + c.name;
    server().setFault("/pic/" + name + ".jpg", c.fault);
    auto view = std::make_shared<kit::ImageView>();
    std::optional<kit::ImageLoadResult> got;
    kit::setImageWithURL(view, url(name), placeholder, [&](const kit::ImageLoadResult& r) { got = r; }, cache);
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(app.runUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->image);
    ASSERT_TRUE(got->error);
    if (c.code) {
      EXPECT_EQ(got->error->code, *c.code);
    }
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_FALSE(std::filesystem::exists(cache.diskPathForUrl(url(name))));

    // Once the server is well again, the next request downloads again and shows the picture.
    server().clearFault("/pic/" + name + ".jpg");
    const auto downloads = cache.downloadCount();
    got.reset();
    kit::setImageWithURL(view, url(name), placeholder, [&](const kit::ImageLoadResult& r) { got = r; }, cache);
    ASSERT_TRUE(app.runUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->image);
    EXPECT_EQ(view->image(), got->image);
    EXPECT_EQ(got->source, kit::ImageSource::Network);
    EXPECT_EQ(cache.downloadCount(), downloads + 1);
  }
}

TEST_F(ImageCacheTest, ALaterRequestForTheSameViewWins) {
  kit::ImageCache cache(folder());
  server().setFault("/pic/slow.jpg", Fault{.delay = std::chrono::milliseconds(200)});
  auto button = std::make_shared<kit::Button>();
  int answers = 0;
  kit::setImageWithURL(button, url("slow"), kit::ControlState::Normal, nullptr,
                       [&](const kit::ImageLoadResult&) { ++answers; }, cache);
  std::optional<kit::ImageLoadResult> fast;
  kit::setImageWithURL(button, url("fast"), kit::ControlState::Normal, nullptr,
                       [&](const kit::ImageLoadResult& r) { fast = r; }, cache);
  ASSERT_TRUE(app.runUntil([&] { return fast.has_value(); }));
  // Let the slow one arrive too: it changes nothing.
  ASSERT_TRUE(app.runUntil([&] { return cache.imageFromMemory(url("slow")) != nullptr; }));
  app.drain();
  EXPECT_EQ(answers, 0);
  EXPECT_EQ(button->imageForState(kit::ControlState::Normal), fast->image);
}

// A look at a screen waits for the pictures its views asked for, and only for those.
TEST_F(ImageCacheTest, AViewTreeKnowsWhileItsPicturesAreOnTheirWay) {
  kit::ImageCache cache(folder());
  server().setFault("/pic/late.jpg", Fault{.delay = std::chrono::milliseconds(200)});
  server().setFault("/pic/broken.jpg", Fault{.status = 500});
  auto screen = kit::View::create<kit::View>(kit::Rect(0, 0, 100, 100));
  auto other = kit::View::create<kit::View>(kit::Rect(0, 0, 100, 100));
  auto poster = std::make_shared<kit::ImageView>();
  auto tile = std::make_shared<kit::Button>();
  screen->addSubview(poster);
  screen->addSubview(tile);
  EXPECT_FALSE(kit::imageLoadsPendingIn(*screen));
  int answers = 0;
  kit::setImageWithURL(poster, url("late"), nullptr, [&](const kit::ImageLoadResult&) { ++answers; }, cache);
  kit::setBackgroundImageWithURL(tile, url("broken"), kit::ControlState::Normal, nullptr,
                                 [&](const kit::ImageLoadResult&) { ++answers; }, cache);
  EXPECT_TRUE(kit::imageLoadsPendingIn(*screen));
  EXPECT_TRUE(kit::imageLoadsPendingIn(*poster));
  EXPECT_FALSE(kit::imageLoadsPendingIn(*other));
  // A failed load is over too: nothing more is on its way.
  ASSERT_TRUE(app.runUntil([&] { return answers == 2; }));
  EXPECT_FALSE(kit::imageLoadsPendingIn(*screen));
}

TEST_F(ImageCacheTest, MemoryStaysWithinItsBoundLeastRecentlyUsedFirst) {
  const std::size_t one = 64 * 64 * 4;
  kit::ImageCache cache(folder(), 3 * one);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(load(cache, url("bound-" + std::to_string(i))).image);
    EXPECT_LE(cache.memoryCost(), cache.memoryLimit());
    if (i == 2) {
      EXPECT_TRUE(cache.imageFromMemory(url("bound-0")));  // used again: kept longer
    }
  }
  EXPECT_EQ(cache.memoryCount(), 3u);
  EXPECT_EQ(cache.evictionCount(), 2u);
  EXPECT_TRUE(cache.imageFromMemory(url("bound-0")));
  EXPECT_FALSE(cache.imageFromMemory(url("bound-1")));
  EXPECT_FALSE(cache.imageFromMemory(url("bound-2")));

  // An evicted picture comes back from disk, not the network.
  EXPECT_EQ(load(cache, url("bound-1")).source, kit::ImageSource::Disk);
  EXPECT_EQ(requestsFor("bound-1"), 1u);

  cache.setMemoryLimit(one);
  EXPECT_EQ(cache.memoryCount(), 1u);
  // A picture larger than the whole bound is handed out but not kept.
  cache.setMemoryLimit(one / 2);
  EXPECT_TRUE(load(cache, url("bound-4")).image);
  EXPECT_EQ(cache.memoryCost(), 0u);
}

TEST_F(ImageCacheTest, TheDiskCacheOutlivesTheCacheObject) {
  const auto address = url("survivor");
  {
    kit::ImageCache first(folder());
    EXPECT_EQ(load(first, address).source, kit::ImageSource::Network);
  }
  kit::ImageCache second(folder());
  const auto again = load(second, address);
  EXPECT_EQ(again.source, kit::ImageSource::Disk);
  ASSERT_TRUE(again.image);
  EXPECT_EQ(again.image->pixelWidth(), 64);
  EXPECT_EQ(requestsFor("survivor"), 1u);

  // A damaged file is dropped and the picture downloaded afresh.
  std::ofstream(second.diskPathForUrl(address), std::ios::trunc) << "not a picture";
  second.clearMemory();
  EXPECT_EQ(load(second, address).source, kit::ImageSource::Network);
  EXPECT_EQ(requestsFor("survivor"), 2u);
}

// A picture asked for off the main thread is set on the main queue later; the cache named in the
// call may be gone by then, and the picture still arrives.
TEST_F(ImageCacheTest, ACallOffTheMainThreadOutlivesTheCacheItNamed) {
  auto view = std::make_shared<kit::ImageView>();
  std::thread([&] {
    auto cache = std::make_unique<kit::ImageCache>(folder());
    kit::setImageWithURL(view, url("from-a-thread"), nullptr, {}, *cache);
  }).join();
  ASSERT_TRUE(app.runUntil([&] { return view->image() != nullptr; }));
  EXPECT_EQ(view->image()->pixelWidth(), 64);
}

TEST_F(ImageCacheTest, PrefetchFillsTheCachesAhead) {
  kit::ImageCache cache(folder());
  std::vector<std::string> addresses;
  for (int i = 0; i < 4; ++i) addresses.push_back(url("ahead-" + std::to_string(i)));
  cache.prefetch(addresses);
  cache.prefetch(addresses);  // joins what is under way
  ASSERT_TRUE(app.runUntil([&] {
    for (const auto& a : addresses)
      if (!cache.imageFromMemory(a)) return false;
    return true;
  }));
  EXPECT_EQ(cache.downloadCount(), 4u);
  // The shared cache lives under the app home's Caches folder.
  EXPECT_EQ(kit::ImageCache::shared().folder(), folder());
}

}  // namespace
