#pragma once

#include <memory>
#include <vector>

#include "kit/ui/CollectionView.h"
#include "mall/IntegralShopHeaderView.h"
#include "ui/base/BaseViewController.h"

class GoodsModel;
class MallBannerModel;
class ShopNetwork;
namespace kit {
class RefreshAutoFooter;
class RefreshNormalHeader;
}  // namespace kit

// The points mall ("积分商城"): a two-column waterfall of goods under a header of banners and the
// member's points. The Featured goods come first (one large cell, two small ones stacked beside
// it); pulling down reloads the first page, reaching the end loads the next, and every appearance
// reloads the first page, whose balance is stored for a logged-in member.
class IntegralShopViewController : public BaseViewController,
                                   public kit::CollectionViewDataSource,
                                   public kit::CollectionViewDelegate,
                                   public IntegralShopHeaderViewDelegate {
 public:
  static constexpr const char* kIdentifier = "IntegralShopViewController";
  static constexpr const char* kTitle = "积分商城";
  static constexpr const char* kPath = "/found/toMall";

  IntegralShopViewController() = default;
  ~IntegralShopViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void requestGoodsData();
  void loadMoreGoodsData();
  void stopHeaderAndFooterRefresh();

  std::int64_t numberOfItemsInSection(kit::CollectionView&, std::int64_t section) override;
  std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView& collectionView,
                                                                  const kit::IndexPath& indexPath) override;
  std::shared_ptr<kit::View> viewForHeaderInSection(kit::CollectionView&, std::int64_t section) override;
  double heightForItemAtIndexPath(kit::CollectionView&, const kit::IndexPath& indexPath, double itemWidth) override;
  void didSelectItemAtIndexPath(kit::CollectionView& collectionView, const kit::IndexPath& indexPath) override;
  void clickImageViewWithData(const std::shared_ptr<MallBannerModel>& banner) override;

  // The goods an item shows, by the item mapping (Featured goods first when there are any).
  std::shared_ptr<GoodsModel> goodsAtItem(std::int64_t item) const;
  // Whether the item is one of the two small Featured cells.
  bool isSmallItem(std::int64_t item) const;

  const std::shared_ptr<kit::CollectionView>& collectionView() const { return collectionView_; }
  const std::vector<std::shared_ptr<GoodsModel>>& goodsArray() const { return goodsArray_; }
  const std::vector<std::shared_ptr<GoodsModel>>& specialArray() const { return specialArray_; }
  const std::vector<std::shared_ptr<MallBannerModel>>& bannerArray() const { return bannerArray_; }
  const std::shared_ptr<ShopNetwork>& shopNetwork();
  const std::shared_ptr<IntegralShopHeaderView>& integralShopHeaderView() const { return header_; }
  const std::shared_ptr<kit::RefreshNormalHeader>& refreshHeader() const { return refreshHeader_; }
  const std::shared_ptr<kit::RefreshAutoFooter>& refreshFooter() const { return refreshFooter_; }

 private:
  // Featured goods show only as a block of exactly three.
  std::size_t featuredCount() const { return specialArray_.size() == 3 ? 3 : 0; }
  void refreshHeaderView();

  std::shared_ptr<kit::CollectionView> collectionView_;
  std::vector<std::shared_ptr<MallBannerModel>> bannerArray_;
  std::vector<std::shared_ptr<GoodsModel>> goodsArray_;
  std::vector<std::shared_ptr<GoodsModel>> specialArray_;
  std::shared_ptr<ShopNetwork> shopNetwork_;
  std::shared_ptr<IntegralShopHeaderView> header_;
  std::shared_ptr<kit::RefreshNormalHeader> refreshHeader_;
  std::shared_ptr<kit::RefreshAutoFooter> refreshFooter_;
};
