/*
 * Lays out one grid row of thumbnails and relays their questions and taps to the row's delegate. A
 * bind() call first matches the number of views to the number of assets, then places and binds
 * each view, so a reused row carries nothing over.
 */
#include "studio/KeshAssetViewCell.h"

KeshAssetViewCell::KeshAssetViewCell(kit::TableViewCellStyle style, std::string reuseIdentifier)
    : kit::TableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

std::vector<std::shared_ptr<KeshAssetView>> KeshAssetViewCell::assetViews() const { return views_; }

void KeshAssetViewCell::bind(const std::vector<kit::PhotoAsset>& assets, const std::vector<bool>& selected,
                             const KeshAssetView::SelectionFilter& selectionFilter, double minimumInteritemSpacing,
                             double minimumLineSpacing, int, double assetViewX) {
  // A row that held four assets and now gets two drops its last two views, so no stale thumbnail
  // remains.
  while (views_.size() > assets.size()) {
    views_.back()->removeFromSuperview();
    views_.pop_back();
  }
  auto self = std::static_pointer_cast<KeshAssetViewCell>(sharedView());
  for (std::size_t k = 0; k < assets.size(); ++k) {
    // With assetViewX 1 and spacing 2 the views start at x = 1, 81, 161 and 241.
    const kit::Rect frame(assetViewX + (minimumInteritemSpacing + KeshAssetView::kSide) * k, minimumLineSpacing - 1,
                          KeshAssetView::kSide, KeshAssetView::kSide);
    if (k >= views_.size()) {
      auto view = KeshAssetView::create(frame);
      view->setDelegate(std::weak_ptr<KeshAssetViewDelegate>(self));
      contentView()->addSubview(view);
      views_.push_back(view);
    }
    views_[k]->setFrame(frame);
    // A `selected` list shorter than `assets` counts the remaining ones as not picked.
    views_[k]->bind(assets[k], selectionFilter, k < selected.size() && selected[k]);
  }
}

bool KeshAssetViewCell::shouldSelectAsset(const kit::PhotoAsset& asset) {
  auto delegate = delegate_.lock();
  return delegate && delegate->shouldSelectAsset(asset);
}

void KeshAssetViewCell::tapSelectHandle(bool, const kit::PhotoAsset& asset) {
  // Every tap picks, whatever the flag says.
  if (auto delegate = delegate_.lock()) delegate->didSelectAsset(asset);
}
