/*
 * Declares the grid screen, which is at once the table's data source and delegate and the delegate
 * of its rows. An album is set first, loaded on the first appearance, and then read by the table
 * callbacks through a flat asset list and a column count. Picks collect here and are copied to the
 * owning picker.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/media/AssetsLibrary.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "studio/KeshAssetViewCell.h"

class KeshAssetPickerController;

// One album's photos and videos as rows of 78-point thumbnails, with a footer row of counts. A
// tap picks the asset: it joins the picked list, the picker's delegate hears of it and the
// collage tray shows it.
class KeshAssetViewController : public kit::ViewController,
                                public kit::TableViewDataSource,
                                public kit::TableViewDelegate,
                                public KeshAssetViewCellDelegate {
 public:
  static constexpr const char* kFooterIdentifier = "cellFooter";
  // Replaces the thumbnail row height, line spacing plus 78, for the last row.
  static constexpr double kFooterHeight = 44;

  KeshAssetViewController();
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const std::shared_ptr<kit::AssetsGroup>& assetsGroup() const { return assetsGroup_; }
  // Set it before the first appearance: the assets are read then, and a later change by itself
  // reloads nothing.
  void setAssetsGroup(std::shared_ptr<kit::AssetsGroup> group) { assetsGroup_ = std::move(group); }
  const std::vector<kit::PhotoAsset>& indexPathsForSelectedItems() const { return indexPathsForSelectedItems_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::vector<kit::PhotoAsset>& assets() const { return assets_; }
  std::int64_t numberOfPhotos() const { return numberOfPhotos_; }
  std::int64_t numberOfVideos() const { return numberOfVideos_; }
  int columns() const { return columns_; }
  // The footer row's text.
  std::string footerText() const;
  // After the device turned: landscape spacing is 3, portrait 2.
  void willAnimateRotationToInterfaceOrientation(bool landscape, double duration);
  void finishPickingAssets();
  void setTitleWithSelectedIndexPaths(const std::vector<kit::PhotoAsset>& picked);

  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override;

  // Asks the picker's filter and maximum; without a picker the answer is yes.
  bool shouldSelectAsset(const kit::PhotoAsset& asset) override;
  void didSelectAsset(const kit::PhotoAsset& asset) override;
  void didDeselectAsset(const kit::PhotoAsset& asset) override;

 private:
  std::shared_ptr<KeshAssetPickerController> picker() const;
  void setupAssets();
  void setSpacing(bool landscape);
  void workOutColumns();

  std::shared_ptr<kit::AssetsGroup> assetsGroup_;
  // Holds assets in the order they were picked, possibly with repeats, and not index paths as the
  // name suggests.
  std::vector<kit::PhotoAsset> indexPathsForSelectedItems_;
  std::shared_ptr<kit::TableView> tableView_;
  // The album's assets in album order; row r covers the entries from r * columns_ onwards.
  std::vector<kit::PhotoAsset> assets_;
  std::int64_t numberOfPhotos_ = 0;
  std::int64_t numberOfVideos_ = 0;
  // Never below 1, because the row count divides by it. The initial 1 covers a table that asks
  // before the width has been measured.
  int columns_ = 1;
  // Both spacings change together in setSpacing(), and the columns must be worked out again
  // afterwards.
  double minimumInteritemSpacing_ = 2;
  double minimumLineSpacing_ = 2;
  // Set on the first appearance and never cleared, so the album is loaded once per screen.
  bool appeared_ = false;
};
