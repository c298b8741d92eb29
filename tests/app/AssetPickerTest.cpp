#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/media/AssetsLibrary.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Renderer.h"
#include "studio/ImageAddPreView.h"
#include "studio/KeshAssetGroupViewCell.h"
#include "studio/KeshAssetGroupViewController.h"
#include "studio/KeshAssetPickerController.h"
#include "studio/KeshAssetViewCell.h"
#include "studio/KeshAssetViewController.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// A movie file with just enough of MP4 to tell its length: "ftyp", then "moov" holding a version 0
// "mvhd" with a time scale of 600 and 75 s.
void writeVideo(const fs::path& file) {
  auto be32 = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
  };
  std::string mvhd;
  be32(mvhd, 8 + 100);
  mvhd += "mvhd";
  std::string body(100, '\0');
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
  };
  put(12, 600);
  put(16, 600 * 75);
  mvhd += body;
  std::string data;
  be32(data, 16);
  data += "ftypisom";
  be32(data, 0);
  be32(data, 8 + static_cast<std::uint32_t>(mvhd.size()));
  data += "moov";
  data += mvhd;
  std::ofstream(file, std::ios::binary) << data;
}

void writePhoto(const fs::path& file, kit::Color color) {
  auto picture = kit::Image::blank({120, 90}, color);
  const auto bytes = picture->encodeJPEG(0.9);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  // Stable order: each a second newer than the one before.
  static auto time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  time += std::chrono::seconds(1);
  fs::last_write_time(file, time);
}

// The app launched with its delegate hosting the tray, and a fixture album: the saved photos,
// "旅行" with two photos and a video, an empty album.
class AssetPickerTest : public StartUpTest {
 protected:
  explicit AssetPickerTest(kit::Size screen = {320, 480}) : StartUpTest(screen) {}

  void SetUp() override {
    StartUpTest::SetUp();
    storeSameBuild();
    kit::PhotoAlbum::reset();
    const fs::path pictures = kit::PhotoAlbum::picturesDirectory();
    fs::create_directories(pictures / "filmframe");
    fs::create_directories(pictures / "旅行");
    fs::create_directories(pictures / "空相册");
    writePhoto(pictures / "旅行" / "a.jpg", kit::Color(1, 0, 0, 1));
    writePhoto(pictures / "旅行" / "b.jpg", kit::Color(0, 1, 0, 1));
    writeVideo(pictures / "旅行" / "c.mp4");
    fs::create_directories(pictures / "影片");
    writeVideo(pictures / "影片" / "d.mp4");
    launch();
    app.advance(0.5);
  }

  void TearDown() override {
    kit::PhotoAlbum::reset();
    StartUpTest::TearDown();
  }

  void addSavedPhotos(int count) {
    for (int i = 0; i < count; ++i)
      writePhoto(kit::PhotoAlbum::savedPhotosDirectory() / ("IMG_" + std::to_string(100 + i) + ".jpg"),
                 kit::Color(0, 0, 1, 1));
  }

  // The picker presented over the app, with its album list in.
  std::shared_ptr<KeshAssetGroupViewController> present() {
    picker = KeshAssetPickerController::create();
    root()->presentViewController(picker, false);
    app.advance(0.5);
    auto list = std::dynamic_pointer_cast<KeshAssetGroupViewController>(picker->topViewController());
    // Two passes over the album, each ending in a reload.
    app.runUntil([&] { return list && (list->backgroundMessageView() != nullptr || !list->groups().empty()); });
    app.runUntil([] { return false; }, std::chrono::milliseconds(200));
    app.advance(0.1);
    return list;
  }

  std::shared_ptr<KeshAssetViewController> openRow(KeshAssetGroupViewController& list, std::int64_t row) {
    list.didSelectRowAtIndexPath(*list.tableView(), kit::IndexPath{0, row});
    app.advance(1);
    return std::dynamic_pointer_cast<KeshAssetViewController>(picker->topViewController());
  }

  // A row of the grid as the table shows it, scrolled into view.
  std::shared_ptr<KeshAssetViewCell> visibleRow(KeshAssetViewController& grid, std::int64_t row) {
    grid.tableView()->scrollToRowAtIndexPath({0, row}, kit::TableViewScrollPosition::Top, false);
    app.advance(0.1);
    return std::dynamic_pointer_cast<KeshAssetViewCell>(grid.tableView()->cellForRowAtIndexPath({0, row}));
  }

  void tapItem(KeshAssetViewController& grid, std::int64_t row, std::size_t k) {
    auto cell = visibleRow(grid, row);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(app.tap(*cell->assetViews()[k]));
  }

  std::shared_ptr<KeshAssetPickerController> picker;
};

TEST_F(AssetPickerTest, ListsAlbumsWithAssetsAndKeepsTheEmptyMessageBehindThem) {
  auto list = present();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->title(), "相册");
  // Empty saved photos and the empty album are left out.
  ASSERT_EQ(list->groups().size(), 2u);
  EXPECT_EQ(list->groups()[0]->name(), "影片");
  EXPECT_EQ(list->groups()[1]->name(), "旅行");
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  // Set after the first pass (no saved photos), it stays behind the rows.
  EXPECT_EQ(list->backgroundMessageTexts(), (std::vector<std::string>{"没有照片或视频。", "您可以使用 iTunes 将照片和视频\n同步到 iPhone。"}));
  auto row = std::dynamic_pointer_cast<KeshAssetGroupViewCell>(list->tableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->detailTextLabel()->text(), "3");
  EXPECT_EQ(row->accessibilityLabel(), "旅行，3 张照片或视频");
}

TEST_F(AssetPickerTest, RefusedAccessShowsThePadlockMessage) {
  kit::PhotoAlbum::setAuthorizationStatus(kit::PhotoAlbum::AuthorizationStatus::Denied);
  auto list = present();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->groups().empty());
  EXPECT_EQ(list->title(), "");
  EXPECT_EQ(list->backgroundMessageTexts(), (std::vector<std::string>{"此应用无法使用您的照片或视频。", "你可以在「隐私设置」中启用存取。"}));
}

TEST_F(AssetPickerTest, GridRowsColumnsAndFooters) {
  addSavedPhotos(10);
  auto list = present();
  ASSERT_EQ(list->groups().size(), 3u);
  EXPECT_EQ(list->groups()[0]->name(), "相机胶卷");
  auto grid = openRow(*list, 0);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->title(), "相机胶卷");
  EXPECT_EQ(grid->columns(), 4);
  ASSERT_EQ(grid->tableView()->numberOfRowsInSection(0), 4);  // three rows of photos and the footer
  auto last = std::dynamic_pointer_cast<KeshAssetViewCell>(grid->cellForRowAtIndexPath(*grid->tableView(), {0, 2}));
  ASSERT_TRUE(last);
  ASSERT_EQ(last->assetViews().size(), 2u);
  EXPECT_DOUBLE_EQ(last->assetViews()[0]->frame().x(), 81);
  EXPECT_DOUBLE_EQ(last->assetViews()[1]->frame().x(), 81 + 80);
  EXPECT_EQ(grid->footerText(), "10 张照片");

  struct Footer {
    std::int64_t row;
    const char* text;
  };
  for (const Footer& f : {Footer{1, "1 部视频"}, Footer{2, "2 张照片, 1 部视频"}}) {
    picker->popViewControllerAnimated(false);
    app.advance(0.5);
    EXPECT_EQ(openRow(*list, f.row)->footerText(), f.text);
  }
  auto trip = std::dynamic_pointer_cast<KeshAssetViewController>(picker->topViewController());
  auto row = std::dynamic_pointer_cast<KeshAssetViewCell>(trip->cellForRowAtIndexPath(*trip->tableView(), {0, 0}));
  ASSERT_TRUE(row);
  ASSERT_EQ(row->assetViews().size(), 3u);
  EXPECT_TRUE(row->assetViews()[0]->videoTitle()->isHidden());
  EXPECT_FALSE(row->assetViews()[2]->videoTitle()->isHidden());
  EXPECT_EQ(row->assetViews()[2]->videoTitle()->text(), "1:15");
}


TEST_F(AssetPickerTest, PicksFillTheTrayUpToFiveAndClosingHidesIt) {
  addSavedPhotos(6);
  delegate->showPreView();
  app.advance(0.5);
  auto tray = delegate->preview();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->frame(), kit::Rect(0, 480 - 135, 320, 135));
  EXPECT_FALSE(tray->isHidden());
  EXPECT_DOUBLE_EQ(tray->alpha(), 1);

  auto list = present();
  auto grid = openRow(*list, 0);
  // The same photo twice, then three more: five in the tray.
  tapItem(*grid, 0, 0);
  tapItem(*grid, 0, 0);
  EXPECT_EQ(picker->indexPathsForSelectedItems().size(), 2u);
  EXPECT_EQ(tray->imageassets().size(), 2u);
  EXPECT_EQ(tray->selectNumLab()->text(), "2");
  tapItem(*grid, 0, 1);
  tapItem(*grid, 0, 2);
  tapItem(*grid, 0, 3);
  ASSERT_EQ(tray->imageassets().size(), 5u);
  // The sixth: the limit alert, nothing added; the picker keeps counting.
  tapItem(*grid, 1, 0);
  auto alert = app.visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "card_riziv_max_image_prompt");
  EXPECT_EQ(tray->imageassets().size(), 5u);
  EXPECT_EQ(picker->indexPathsForSelectedItems().size(), 6u);
  alert->dismissWithClickedButtonIndex(0, false);
  app.advance(0.5);

  // Removing the second re-indexes the rest and slides them along.
  const kit::PhotoAsset third = tray->imageassets()[2];
  tray->deletePintuAction(tray->imageassets()[1]);
  app.advance(0.5);
  ASSERT_EQ(tray->imageEditViewArray().size(), 4u);
  EXPECT_EQ(tray->imageassets()[1], third);
  EXPECT_EQ(tray->imageEditViewArray()[1]->index(), 1);
  EXPECT_EQ(tray->imageEditViewArray()[1]->frame().x(), 95);
  EXPECT_EQ(tray->selectNumLab()->text(), "4");
  EXPECT_DOUBLE_EQ(tray->contentView()->contentSize().width, 4 * 90 + 5);
  // A photo that is not in the tray removes nothing.
  kit::PhotoAsset stranger;
  stranger.path = "/nowhere.jpg";
  tray->deletePintuAction(stranger);
  EXPECT_EQ(tray->imageEditViewArray().size(), 4u);

  // What the tray shows: the counter's number in red on the dark bar, the thumbnails decoded.
  app.runUntil([&] { return tray->imageEditViewArray()[3]->imageView()->image() != nullptr; });
  auto shot = kit::renderToImage(*tray, 2);
  const kit::Rect number = tray->selectNumLab()->frame();
  bool red = false;
  for (int x = static_cast<int>(number.x() * 2); x < static_cast<int>(number.maxX() * 2); ++x)
    for (int y = static_cast<int>(number.y() * 2); y < static_cast<int>(number.maxY() * 2); ++y)
      red = red || (shot->getPixel(x, y).red8() > 200 && shot->getPixel(x, y).green8() < 120);
  EXPECT_TRUE(red);
  EXPECT_LT(shot->getPixel(2, 2).red8(), 40);
  EXPECT_TRUE(shot->encodePNG().size() > 0);

  // The bar button closes the picker; its going hides the tray.
  grid->finishPickingAssets();
  app.advance(1);
  EXPECT_TRUE(tray->isHidden());
  EXPECT_DOUBLE_EQ(tray->alpha(), 0);
}

TEST_F(AssetPickerTest, WithoutATrayPicksStillReachThePicker) {
  addSavedPhotos(1);
  auto list = present();
  auto grid = openRow(*list, 0);
  tapItem(*grid, 0, 0);
  EXPECT_EQ(delegate->preview(), nullptr);
  EXPECT_EQ(picker->indexPathsForSelectedItems().size(), 1u);
  // Cancel from the album list dismisses.
  picker->popViewControllerAnimated(false);
  app.advance(0.5);
  list->dismiss();
  app.advance(1);
  EXPECT_EQ(root()->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace apptest
