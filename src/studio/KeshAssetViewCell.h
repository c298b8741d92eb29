#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/TableViewCell.h"
#include "studio/KeshAssetView.h"

class KeshAssetViewCellDelegate {
 public:
  virtual ~KeshAssetViewCellDelegate() = default;
  virtual bool shouldSelectAsset(const kit::PhotoAsset& asset) = 0;
  virtual void didSelectAsset(const kit::PhotoAsset& asset) = 0;
  virtual void didDeselectAsset(const kit::PhotoAsset& asset) = 0;
};

// One row of the album picker's grid: up to `columns` thumbnails side by side. A reused row
// keeps its thumbnail views and binds them again.
class KeshAssetViewCell : public kit::TableViewCell, public KeshAssetViewDelegate {
 public:
  static constexpr const char* kIdentifier = "AssetViewCellIdentifier";
  KeshAssetViewCell(kit::TableViewCellStyle style, std::string reuseIdentifier);

  void setDelegate(std::weak_ptr<KeshAssetViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
  // `selected` tells which of the row's assets are picked.
  void bind(const std::vector<kit::PhotoAsset>& assets, const std::vector<bool>& selected,
            const KeshAssetView::SelectionFilter& selectionFilter, double minimumInteritemSpacing,
            double minimumLineSpacing, int columns, double assetViewX);
  std::vector<std::shared_ptr<KeshAssetView>> assetViews() const;

  bool shouldSelectAsset(const kit::PhotoAsset& asset) override;
  void tapSelectHandle(bool select, const kit::PhotoAsset& asset) override;

 private:
  std::weak_ptr<KeshAssetViewCellDelegate> delegate_;
  std::vector<std::shared_ptr<KeshAssetView>> views_;
};
