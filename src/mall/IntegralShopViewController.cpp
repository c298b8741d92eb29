/*
 * Runs the mall's main screen, a two-column grid of featured items followed by ordinary goods,
 * under a header with banners and points. Each appearance and each pull on the refresh header asks
 * for the first page, and the footer asks for more; a reply replaces the arrays, updates the
 * header and reloads the grid, which then reads those arrays through the data source methods.
 * goodsAtItem turns a grid position into a model for both drawing and taps. Tapped goods open the
 * detail screen, and a tapped banner opens either that screen or a web page.
 */
#include "mall/IntegralShopViewController.h"

#include "core/D3Util.h"
#include "core/UserInfoUtil.h"
#include "core/WJBaseModel.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/StatusOverlay.h"
#include "mall/GoodsCell.h"
#include "mall/GoodsCell2.h"
#include "mall/GoodsModel.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/MallBannerModel.h"
#include "mall/MallText.h"
#include "mall/ShopNetwork.h"
#include "ui/categories/UIColor+Help.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"

IntegralShopViewController::~IntegralShopViewController() = default;

// Made on first use and then kept, so first-page and load-more requests go through the same
// object; neither passes a page number.
const std::shared_ptr<ShopNetwork>& IntegralShopViewController::shopNetwork() {
  if (!shopNetwork_) shopNetwork_ = std::make_shared<ShopNetwork>();
  return shopNetwork_;
}

void IntegralShopViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);
  auto self = std::static_pointer_cast<IntegralShopViewController>(sharedViewController());
  collectionView_ = std::make_shared<kit::CollectionView>(view()->bounds());
  collectionView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  collectionView_->layout().setColumnCount(2);
  collectionView_->layout().setSectionInset({10, 10, 10, 10});
  collectionView_->layout().setColumnSpacing(10);
  collectionView_->layout().setItemSpacing(10);
  collectionView_->setHeaderHeight(IntegralShopHeaderView::kHeight);
  collectionView_->registerCellClass<GoodsCell>(GoodsCell::kIdentifier);
  collectionView_->registerCellClass<GoodsCell2>(GoodsCell2::kIdentifier);
  collectionView_->setBackgroundColor(Help::colorWithHexString("f7f7f7"));
  collectionView_->setDataSource(std::static_pointer_cast<kit::CollectionViewDataSource>(self));
  collectionView_->setDelegate(std::static_pointer_cast<kit::CollectionViewDelegate>(self));
  view()->addSubview(collectionView_);

  // The refresh controls belong to the screen and keep these blocks, so the blocks hold it weakly
  // to avoid an ownership cycle.
  std::weak_ptr<IntegralShopViewController> weakSelf = self;
  auto whenOnline = [weakSelf](bool header) {
    return [weakSelf, header] {
      auto screen = weakSelf.lock();
      if (!screen) return;
      if (D3Util::isConnectNetwork()) {
        header ? screen->requestGoodsData() : screen->loadMoreGoodsData();
        return;
      }
      kit::StatusOverlay::dismiss();
      kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
      // No request goes out when offline, so no reply callback would end the spinner; it is ended
      // here.
      if (header)
        screen->refreshHeader_->endRefreshing();
      else
        screen->refreshFooter_->endRefreshing();
    };
  };
  refreshHeader_ = kit::RefreshComponent::make<kit::RefreshNormalHeader>();
  refreshHeader_->setRefreshingBlock(whenOnline(true));
  collectionView_->addSubview(refreshHeader_);
  refreshFooter_ = kit::RefreshComponent::make<kit::RefreshAutoFooter>();
  refreshFooter_->setRefreshingBlock(whenOnline(false));
  collectionView_->addSubview(refreshFooter_);
}

// Asking again on each appearance also picks up points that changed while another screen was on
// top, such as after an exchange or a login.
void IntegralShopViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  requestGoodsData();
}

void IntegralShopViewController::stopHeaderAndFooterRefresh() {
  if (refreshHeader_) refreshHeader_->endRefreshing();
  // A footer that has reached the end keeps its no-more-data state here; requestGoodsData clears
  // it when a new first page arrives.
  if (refreshFooter_ && refreshFooter_->state() != kit::RefreshState::NoMoreData) refreshFooter_->endRefreshing();
}

void IntegralShopViewController::refreshHeaderView() {
  // The grid creates the header through viewForHeaderInSection, so a reply can come before it
  // exists; that method calls here again once it does.
  if (!header_) return;
  // The vectors compare shared pointers, not banner contents: the same model objects leave the
  // carousel as it is, while newly made ones cause a rebuild even if their data is equal.
  if (header_->bannerMArray() != bannerArray_) header_->setBannerMArray(bannerArray_);
  header_->updateStatusData();
}

void IntegralShopViewController::requestGoodsData() {
  // The callbacks own the screen, so it still exists when a reply comes after it has been popped.
  auto screen = std::static_pointer_cast<IntegralShopViewController>(sharedViewController());
  const kit::Value params{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")}};
  shopNetwork()->requestShopDataWithUrlString(
      kPath, params,
      [screen](const ShopNetwork::MallPage& page) {
        screen->stopHeaderAndFooterRefresh();
        // A new first page lets loading more start again.
        if (screen->refreshFooter_) screen->refreshFooter_->resetNoMoreData();
        screen->goodsArray_ = page.goods;
        screen->bannerArray_ = page.banner;
        screen->specialArray_ = page.special;
        // Only a balance the reply carried is stored: after a server error the stored one stays.
        UserInfoModel info = UserInfoUtil::getUserInfo();
        if (!info.userId().value_or("").empty() && page.integral) {
          info.setIntegral(*page.integral);
          UserInfoUtil::updateUserInfo(info);
        }
        // The header reads the points from the stored profile, so this has to follow the update
        // above.
        screen->refreshHeaderView();
        screen->collectionView_->reloadData();
      },
      [screen](const kit::HttpError*) { screen->stopHeaderAndFooterRefresh(); });
}

void IntegralShopViewController::loadMoreGoodsData() {
  auto screen = std::static_pointer_cast<IntegralShopViewController>(sharedViewController());
  const kit::Value params{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")}};
  shopNetwork()->loadMoreShopDataWithUrlString(
      kPath, params,
      [screen](const ShopNetwork::MallPage& page) {
        screen->stopHeaderAndFooterRefresh();
        // page.goods replaces the whole list, so it has to hold the goods already shown plus the
        // new ones. With 20 shown, a reply of 30 is taken over, while another 20 means nothing was
        // added and the footer stops.
        if (page.goods.size() == screen->goodsArray_.size()) {
          screen->refreshFooter_->endRefreshingWithNoMoreData();
          return;
        }
        screen->goodsArray_ = page.goods;
        screen->bannerArray_ = page.banner;
        screen->specialArray_ = page.special;
        screen->refreshHeaderView();
        screen->collectionView_->reloadData();
      },
      [screen](const kit::HttpError*) { screen->stopHeaderAndFooterRefresh(); });
}

// Featured items come first, then the ordinary goods. With 3 featured, item 2 is specialArray_[2]
// and item 4 is goodsArray_[1]. A negative item or one past both lists gives null.
std::shared_ptr<GoodsModel> IntegralShopViewController::goodsAtItem(std::int64_t item) const {
  if (item < 0) return nullptr;
  const auto index = static_cast<std::size_t>(item);
  const std::size_t featured = featuredCount();
  if (index < featured) return specialArray_[index];
  const std::size_t goods = index - featured;
  return goods < goodsArray_.size() ? goodsArray_[goods] : nullptr;
}

// Cell choice and cell height both ask this method, so the two cannot disagree about which
// positions are small. Item 0 keeps the large cell even when there are featured items.
bool IntegralShopViewController::isSmallItem(std::int64_t item) const {
  return featuredCount() > 0 && (item == 1 || item == 2);
}

std::int64_t IntegralShopViewController::numberOfItemsInSection(kit::CollectionView&, std::int64_t) {
  return static_cast<std::int64_t>(goodsArray_.size() + featuredCount());
}

std::shared_ptr<kit::CollectionViewCell> IntegralShopViewController::cellForItemAtIndexPath(
    kit::CollectionView& collectionView, const kit::IndexPath& indexPath) {
  // This can be null for a position outside the lists, and it is handed to the cell as it is.
  auto model = goodsAtItem(indexPath.row);
  if (isSmallItem(indexPath.row)) {
    auto cell = std::dynamic_pointer_cast<GoodsCell2>(
        collectionView.dequeueReusableCellWithReuseIdentifier(GoodsCell2::kIdentifier, indexPath));
    if (!cell) cell = std::make_shared<GoodsCell2>();
    cell->setBackgroundColor(kit::Color::white());
    cell->setGoodsModel(model);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<GoodsCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(GoodsCell::kIdentifier, indexPath));
  if (!cell) cell = std::make_shared<GoodsCell>();
  cell->setBackgroundColor(kit::Color::white());
  cell->setGoodsModel(model);
  return cell;
}

std::shared_ptr<kit::View> IntegralShopViewController::viewForHeaderInSection(kit::CollectionView& collectionView,
                                                                               std::int64_t) {
  // The header is made once and reused across reloads, so its width stays that of the grid at the
  // first call.
  if (!header_) {
    header_ = IntegralShopHeaderView::make(kit::Rect(0, 0, collectionView.bounds().width(), IntegralShopHeaderView::kHeight));
  }
  header_->setDelegate(std::static_pointer_cast<IntegralShopHeaderViewDelegate>(
      std::static_pointer_cast<IntegralShopViewController>(sharedViewController())));
  refreshHeaderView();
  return header_;
}

// Scales the cell's design height to the real column width, keeping its proportions. A design of
// 150 by 200 in a column 165 wide would give 200 * 165 / 150 = 220.
double IntegralShopViewController::heightForItemAtIndexPath(kit::CollectionView&, const kit::IndexPath& indexPath,
                                                             double itemWidth) {
  const auto utility = WJUtility::sharedInstance();
  const double sx = utility->autoSizeScaleX();
  const double sy = utility->autoSizeScaleY();
  const bool small = isSmallItem(indexPath.row);
  const double width = (small ? GoodsCell2::kWidth : GoodsCell::kWidth) * sx;
  const double height = (small ? GoodsCell2::kHeight : GoodsCell::kHeight) * sy;
  return MallText::floorToPixels(height * MallText::floorToPixels(itemWidth) / width);
}

void IntegralShopViewController::didSelectItemAtIndexPath(kit::CollectionView&, const kit::IndexPath& indexPath) {
  auto model = goodsAtItem(indexPath.row);
  if (!model) return;
  auto detail = std::make_shared<IntegralShopDetailViewController>();
  detail->setGoodsModel(model);
  if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}

void IntegralShopViewController::clickImageViewWithData(const std::shared_ptr<MallBannerModel>& banner) {
  if (!banner) return;
  auto navigation = navigationController();
  if (!navigation) return;
  // A showtype other than 0 marks a banner for a mall item, opened by its uuid alone since no
  // goods model is at hand; 0 leads to the web page below.
  if (MallText::integer(banner->showtype()) != 0) {
    auto detail = std::make_shared<IntegralShopDetailViewController>();
    detail->setUuid(banner->uuid());
    navigation->pushViewController(detail, true);
    return;
  }
  auto model = std::make_shared<D3WebModel>();
  model->setTitleString("");
  model->setUrlString(D3Util::isEmptyString(banner->url()) ? "" : banner->url());
  auto page = std::make_shared<D3WebController>();
  page->setD3WebModel(std::move(model));
  navigation->pushViewController(page, true);
}
