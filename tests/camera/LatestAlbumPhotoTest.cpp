// The newest photo of the saved photos, as the filter camera's album button shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "kit/foundation/DispatchQueue.h"
#include "kit/media/PhotoAlbum.h"
#include "Harness.h"
#include "ui/categories/ALAssetsLibrary+lastAsset.h"

namespace {

namespace fs = std::filesystem;

// Each test fills a pictures folder with files of chosen ages, then calls ask() and checks the
// recorded callbacks. Ages are set before asking, because the answer depends on modification times
// rather than on the order of writing.
class LatestAlbumPhotoTest : public testsupport::ScreenTest {
 protected:
  // A file in `folder` (under Pictures) whose modification time is `age` seconds before a fixed moment.
  fs::path put(const std::string& folder, const std::string& name, int age, kit::Color color = kit::Color::red()) {
    const fs::path dir = kit::PhotoAlbum::picturesDirectory() / folder;
    fs::create_directories(dir);
    const fs::path file = dir / name;
    if (name.ends_with(".mp4")) {
      std::ofstream(file) << "not really a video";
    } else {
      EXPECT_TRUE(kit::Image::blank({8, 6}, color)->writeJPEG(file.string()));
    }
    // Set after the file is written, since writing would stamp it with the current time. A larger
    // age is older: 10 beats 20 and 30.
    fs::last_write_time(file, kMoment - std::chrono::seconds(age));
    return file;
  }
  // One record per callback, so a test can tell no call at all from a call that brings no asset.
  struct Call {
    std::optional<kit::PhotoAsset> asset;
    bool thumbnail;
    std::optional<std::string> error;
  };
  std::vector<Call> ask() {
    std::vector<Call> calls;
    lastAsset::latestAsset([&](const auto& asset, const kit::ImagePtr& thumbnail, const auto& error) {
      calls.push_back({asset, thumbnail != nullptr, error});
    });
    // The callback holds a reference to the local `calls`, so everything pending has to run before
    // this returns. Background work ends first, so that drain also runs what it queued for the
    // app.
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
    return calls;
  }
  // Read once per test, so files put with the same age get exactly equal times.
  const fs::file_time_type kMoment = fs::file_time_type::clock::now();
};

TEST_F(LatestAlbumPhotoTest, TheNewestPhotoOfTheSavedPhotosAndNothingElse) {
  put("filmframe", "a.jpg", 30);
  // Written second of the three photos, so neither the first nor the last one written would pass.
  const auto newest = put("filmframe", "b.jpg", 10);
  put("filmframe", "c.jpg", 20);
  put("filmframe", "clip.mp4", 1);  // newer, but a video
  put("trips", "d.jpg", 0);         // newer, but another album
  const auto calls = ask();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls[0].asset);
  EXPECT_EQ(calls[0].asset->path, newest);
  EXPECT_TRUE(calls[0].thumbnail);
  EXPECT_FALSE(calls[0].error);
}

TEST_F(LatestAlbumPhotoTest, EqualTimesAreSettledByTheName) {
  put("filmframe", "IMG_2.jpg", 5);
  // Put between the other two, so only the greatest name picks it, not the writing order.
  const auto later = put("filmframe", "IMG_3.jpg", 5);
  put("filmframe", "IMG_1.jpg", 5);
  const auto calls = ask();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].asset->path, later);
}

TEST_F(LatestAlbumPhotoTest, WithoutSavedPhotosNothingIsCalled) {
  EXPECT_TRUE(ask().empty());  // no album at all
  put("trips", "d.jpg", 0);
  put("filmframe", "clip.mp4", 0);
  // The album folder now exists but holds only a video, and still there is no callback, not even
  // one with an error.
  EXPECT_TRUE(ask().empty());
}

TEST_F(LatestAlbumPhotoTest, RefusedAccessReportsTheErrorOnce) {
  // With a photo present, the missing asset below can only come from the refusal.
  put("filmframe", "a.jpg", 30);
  kit::PhotoAlbum::setAuthorizationStatus(kit::PhotoAlbum::AuthorizationStatus::Denied);
  const auto calls = ask();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].asset);
  EXPECT_TRUE(calls[0].error);
}

TEST_F(LatestAlbumPhotoTest, TheAlbumSavesUnderTheAppsNamesAndReadsPicturesAtScaleOne) {
  const auto first = kit::PhotoAlbum::writeImage(kit::Image::blank({10, 20}, kit::Color::blue(), 2));
  const auto second = kit::PhotoAlbum::writeImage(kit::Image::blank({10, 20}, kit::Color::blue(), 2));
  ASSERT_TRUE(first && second);
  // Two saves in quick succession must not overwrite each other.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->parent_path(), kit::PhotoAlbum::savedPhotosDirectory());
  EXPECT_TRUE(std::regex_match(first->filename().string(), std::regex("IMG_[0-9]{8}_[0-9]{6}_[0-9]{4}\\.jpg")));
  // A name that says "@2x" is still read at scale 1: a photo is its pixels.
  const auto retina = put("filmframe", "x@2x.jpg", 100);
  const auto assets = kit::PhotoAlbum::savedPhotos();
  ASSERT_EQ(assets.size(), 3u);
  // The list runs oldest first: this file is set 100 seconds back, while the other two were just
  // written.
  EXPECT_EQ(assets.front().path, retina);
  ASSERT_TRUE(assets.front().image());
  EXPECT_EQ(assets.front().image()->scale(), 1);
  // put() writes 8 by 6 pixels; read at scale 2 the width would be 4.
  EXPECT_EQ(assets.front().image()->size().width, 8);
  // Refused access saves nothing.
  kit::PhotoAlbum::setAuthorizationStatus(kit::PhotoAlbum::AuthorizationStatus::Denied);
  std::string error;
  EXPECT_FALSE(kit::PhotoAlbum::writeImage(kit::Image::blank({4, 4}, kit::Color::blue()), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
