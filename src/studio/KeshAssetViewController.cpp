/*
 * Shows one album as a grid and keeps the list of picked assets. The first appearance works out
 * the columns, loads the album and scrolls to the footer; the table then asks for rows, which are
 * slices of the asset list. A tap travels from the tap layer through thumbnail and row to
 * didSelectAsset(), which updates the own list, then the picker's copy, then the delegate and the
 * collage tray. The row arithmetic depends on the column count, so a width or spacing change needs
 * workOutColumns() before a reload.
 */
#include "studio/KeshAssetViewController.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Font.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "studio/CollageTrayHost.h"
#include "studio/ImageAddPreView.h"
#include "studio/KeshAssetPickerController.h"

namespace {

// Both numbers are passed whatever the pattern; one with a single %ld ignores the second, which
// printf permits. The result is cut at 127 bytes.
std::string format(const char* pattern, std::int64_t a, std::int64_t b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, static_cast<long>(a), static_cast<long>(b));
  return text;
}

}  // namespace

KeshAssetViewController::KeshAssetViewController() = default;

std::shared_ptr<KeshAssetPickerController> KeshAssetViewController::picker() const {
  // Null when the screen stands outside a navigation stack or in one of another type, so callers
  // have to test it.
  return std::dynamic_pointer_cast<KeshAssetPickerController>(navigationController());
}

void KeshAssetViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  const kit::Rect b = view()->bounds();
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, 0, b.width(), b.height() - 241), kit::TableViewStyle::Plain);
  tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
  tableView_->setBackgroundColor(kit::Color::white());
  tableView_->registerCellClass<KeshAssetViewCell>(KeshAssetViewCell::kIdentifier);
  auto self = std::static_pointer_cast<KeshAssetViewController>(sharedViewController());
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  // The button belongs to this screen's navigation item, so a strong capture would keep the screen
  // alive through its own button.
  std::weak_ptr<KeshAssetViewController> weak = self;
  // The key itself is the title here, as the original screen shows it.
  navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle("card_riziv_cancel", [weak] {
    if (auto screen = weak.lock()) screen->finishPickingAssets();
  }));
}

void KeshAssetViewController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  // Loading and scrolling happen on the first appearance alone; coming back to the screen keeps
  // the assets and the scroll position.
  if (appeared_) return;
  appeared_ = true;
  // Has to come before setupAssets(), whose footer index is computed from the column count.
  workOutColumns();
  setupAssets();
}

void KeshAssetViewController::setSpacing(bool landscape) {
  minimumInteritemSpacing_ = minimumLineSpacing_ = landscape ? 3 : 2;
}

void KeshAssetViewController::workOutColumns() {
  // A view narrower than one item would give no column and a division by zero later.
  columns_ = std::max(1, static_cast<int>(std::floor(view()->bounds().width() / (minimumInteritemSpacing_ + KeshAssetView::kSide))));
}

void KeshAssetViewController::willAnimateRotationToInterfaceOrientation(bool landscape, double) {
  tableView_->setContentInset({9, 0, 0, 0});
  // Spacing feeds the column count and the column count feeds the rows, so the reload comes last.
  setSpacing(landscape);
  workOutColumns();
  tableView_->reloadData();
}

void KeshAssetViewController::setupAssets() {
  setTitle(assetsGroup_ ? assetsGroup_->name() : std::string());
  // Counts and list start afresh, so a second call does not add the album twice.
  numberOfPhotos_ = numberOfVideos_ = 0;
  assets_.clear();
  if (assetsGroup_) {
    for (const auto& asset : assetsGroup_->assets()) {
      assets_.push_back(asset);
      (asset.isVideo ? numberOfVideos_ : numberOfPhotos_) += 1;
    }
  }
  // An empty album ends here, with neither a reload nor a scroll.
  if (assets_.empty()) return;
  tableView_->reloadData();
  // The footer is the last row: 10 assets in 4 columns give 4 rows, so its index is 3.
  const kit::IndexPath footer{0, numberOfRowsInSection(*tableView_, 0) - 1};
  tableView_->scrollToRowAtIndexPath(footer, kit::TableViewScrollPosition::Top, true);
}

std::string KeshAssetViewController::footerText() const {
  if (numberOfVideos_ > 0 && numberOfPhotos_ > 0) return format("%ld 张照片, %ld 部视频", numberOfPhotos_, numberOfVideos_);
  if (numberOfVideos_ > 0) return format("%ld 部视频", numberOfVideos_);
  return format("%ld 张照片", numberOfPhotos_);
}

std::int64_t KeshAssetViewController::numberOfRowsInSection(kit::TableView&, std::int64_t) {
  const auto count = static_cast<std::int64_t>(assets_.size());
  // Rounds up so a partly filled row still counts, then adds the footer: 8 assets in 4 columns
  // give 2 + 1 rows, 9 give 3 + 1. With no assets the footer alone remains.
  return (count + columns_ - 1) / columns_ + 1;
}

std::optional<double> KeshAssetViewController::heightForRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) {
  // Uses the same last-row test as cellForRowAtIndexPath(); the two must agree, or the footer
  // would get a thumbnail row's height.
  if (indexPath.row == numberOfRowsInSection(table, 0) - 1) return kFooterHeight;
  return minimumLineSpacing_ + KeshAssetView::kSide;
}

std::shared_ptr<kit::TableViewCell> KeshAssetViewController::cellForRowAtIndexPath(kit::TableView& table,
                                                                                  const kit::IndexPath& indexPath) {
  if (indexPath.row == numberOfRowsInSection(table, 0) - 1) {
    auto cell = table.dequeueReusableCellWithIdentifier(kFooterIdentifier);
    if (!cell) {
      cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, kFooterIdentifier);
      cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
      cell->setBackgroundColor(kit::Color::clear());
      cell->textLabel()->setFont(kit::Font::systemFont(18));
      cell->textLabel()->setTextColor(kit::Color::black());
      cell->textLabel()->setTextAlignment(kit::TextAlignment::Center);
    }
    // Set outside the creation block because a reused footer may still carry the text of earlier
    // counts.
    cell->textLabel()->setText(footerText());
    return cell;
  }
  auto cell = table.dequeueReusableCell<KeshAssetViewCell>(KeshAssetViewCell::kIdentifier);
  if (!cell) cell = std::make_shared<KeshAssetViewCell>(kit::TableViewCellStyle::Default, KeshAssetViewCell::kIdentifier);
  // Set on reused and new cells alike, since a new cell has no delegate and its taps would go
  // nowhere.
  cell->setDelegate(std::weak_ptr<KeshAssetViewCellDelegate>(std::static_pointer_cast<KeshAssetViewController>(sharedViewController())));
  std::vector<kit::PhotoAsset> row;
  std::vector<bool> picked;
  const std::size_t first = static_cast<std::size_t>(indexPath.row) * columns_;
  // The second test stops the last row at the end of the list: with 10 assets and 4 columns, row 2
  // starts at 8 and takes just 8 and 9.
  for (std::size_t i = first; i < first + static_cast<std::size_t>(columns_) && i < assets_.size(); ++i) {
    row.push_back(assets_[i]);
    picked.push_back(std::find(indexPathsForSelectedItems_.begin(), indexPathsForSelectedItems_.end(), assets_[i]) !=
                     indexPathsForSelectedItems_.end());
  }
  const double n = static_cast<double>(row.size());
  // Centres the row by its real number of items. At width 320 and spacing 2, four items give (320
  // - 312 - 6) / 2 = 1, while a last row of two gives (320 - 156 - 2) / 2 = 81.
  const double x = (table.bounds().width() - n * KeshAssetView::kSide - minimumInteritemSpacing_ * (n - 1)) / 2;
  auto owner = picker();
  // Without a picker an empty filter is passed, which disables no thumbnail.
  cell->bind(row, picked, owner ? owner->selectionFilter() : KeshAssetView::SelectionFilter(), minimumInteritemSpacing_,
             minimumLineSpacing_, columns_, x);
  return cell;
}

bool KeshAssetViewController::shouldSelectAsset(const kit::PhotoAsset& asset) {
  auto owner = picker();
  // A missing picker or an empty filter passes the asset; the emptiness test comes first because
  // calling an empty std::function throws.
  const bool passes = !owner || !owner->selectionFilter() || owner->selectionFilter()(asset);
  const auto count = static_cast<std::int64_t>(indexPathsForSelectedItems_.size());
  if (owner && count > owner->maximumNumberOfSelection()) {
    if (auto delegate = owner->delegate()) delegate->assetPickerControllerDidMaximum(*owner);
  }
  return passes && (!owner || count < owner->maximumNumberOfSelection());
}

void KeshAssetViewController::didSelectAsset(const kit::PhotoAsset& asset) {
  // Nothing checks for an earlier pick, so an asset tapped twice stands in the list twice.
  indexPathsForSelectedItems_.push_back(asset);
  auto owner = picker();
  if (owner) {
    // The picker's copy is updated before the delegate is called, so a delegate that reads it sees
    // the new asset.
    owner->setIndexPathsForSelectedItems(indexPathsForSelectedItems_);
    if (auto delegate = owner->delegate()) delegate->assetPickerControllerDidSelectAsset(*owner, asset);
  }
  if (auto host = CollageTrayHost::current())
    if (auto tray = host->preview()) tray->addImageWith(asset);
}

void KeshAssetViewController::didDeselectAsset(const kit::PhotoAsset& asset) {
  // Removes the first match alone, so an asset picked twice stays picked once. An asset not in the
  // list leaves it unchanged, yet the delegate and the tray are still told.
  auto found = std::find(indexPathsForSelectedItems_.begin(), indexPathsForSelectedItems_.end(), asset);
  if (found != indexPathsForSelectedItems_.end()) indexPathsForSelectedItems_.erase(found);
  auto owner = picker();
  if (owner) {
    owner->setIndexPathsForSelectedItems(indexPathsForSelectedItems_);
    if (auto delegate = owner->delegate()) delegate->assetPickerControllerDidDeselectAsset(*owner, asset);
  }
  if (auto host = CollageTrayHost::current())
    if (auto tray = host->preview()) tray->deletePintuAction(asset);
}

void KeshAssetViewController::setTitleWithSelectedIndexPaths(const std::vector<kit::PhotoAsset>& picked) {
  // With nothing picked the title goes back to the album's name, or to empty text without an
  // album.
  if (picked.empty()) {
    setTitle(assetsGroup_ ? assetsGroup_->name() : std::string());
    return;
  }
  const bool videos = std::any_of(picked.begin(), picked.end(), [](const auto& a) { return a.isVideo; });
  const bool photos = std::any_of(picked.begin(), picked.end(), [](const auto& a) { return !a.isVideo; });
  const auto n = static_cast<std::int64_t>(picked.size());
  // A mixed list is counted as items; otherwise the title names photos or videos. Two photos and
  // one video give a count of 3 items.
  if (videos && photos)
    setTitle(format("已选择 %ld 个项目", n));
  else if (photos)
    setTitle(format(n > 1 ? "已选择 %ld 张照片" : "已选择 %ld 张照片 ", n));
  else
    setTitle(format(n > 1 ? "已选择 %ld 部视频" : "已选择 %ld 部视频 ", n));
}

void KeshAssetViewController::finishPickingAssets() {
  // Dismisses the whole picker, not just this screen, and does nothing outside a picker.
  if (auto owner = picker()) owner->dismissViewControllerAnimated(true);
}
