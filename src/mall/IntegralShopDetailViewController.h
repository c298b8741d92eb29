#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/base/BaseViewController.h"
#include "ui/share/ShareAppView.h"

class GoodsModel;
class ShopDetailModel;
class ShopNetwork;
class goodsImgModel;
namespace kit {
class Button;
class Carousel;
class ImageView;
class Label;
class ScrollView;
class TextView;
}  // namespace kit

// One mall item: pictures, name, points, market price, stock, and the sections "商品简介",
// "使用范围", "使用有效期", "兑换流程". A logged-in member picks a quantity and exchanges points
// for it: after "确认兑换？" the exchange request goes out, the server texts the exchange code, and
// two seconds later the code confirmation opens. Anyone else gets a login bar at the bottom.
// Made directly (no storyboard scene) with a goods id or a goods model.
class IntegralShopDetailViewController : public BaseViewController, public ShareAppBtnDelegate {
 public:
  static constexpr const char* kIdentifier = "IntegralShopDetailViewController";
  static constexpr const char* kDetailPath = "/found/goodDetail";
  static constexpr const char* kExchangePath = "/found/clickExchange";
  static constexpr const char* kConfirmScene = "ConfirmOrderViewController";

  IntegralShopDetailViewController();
  ~IntegralShopDetailViewController() override;

  void setUuid(std::string uuid) { uuid_ = std::move(uuid); }
  const std::string& uuid() const { return uuid_; }
  void setGoodsModel(std::shared_ptr<GoodsModel> model) { goodsModel_ = std::move(model); }
  const std::shared_ptr<GoodsModel>& goodsModel() const { return goodsModel_; }
  // The query of the home page's banners: {"uuid": goods id}.
  void setupQueryData(std::optional<kit::Value> queryData) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void shareAppBtnAction(int tag) override;

  const std::shared_ptr<ShopDetailModel>& shopDetailModel() const { return shopDetailModel_; }
  const std::vector<std::shared_ptr<goodsImgModel>>& goodsImageArr() const { return goodsImageArr_; }
  const std::shared_ptr<kit::Button>& exchangeButton() const { return exchangeBtn_; }
  const std::shared_ptr<kit::Button>& increaseButton() const { return addBtn_; }
  const std::shared_ptr<kit::Button>& decreaseButton() const { return subBtn_; }
  const std::shared_ptr<kit::Button>& countButton() const { return countBtn_; }
  const std::shared_ptr<kit::Button>& loginBar() const { return loginBar_; }
  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<kit::Carousel>& carousel() const { return carousel_; }
  const std::shared_ptr<kit::ImageView>& singlePicture() const { return singlePicture_; }
  const std::shared_ptr<kit::Label>& validityLabel() const { return validityLabel_; }
  const std::shared_ptr<kit::Label>& priceLabel() const { return priceLabel_; }
  const std::shared_ptr<kit::View>& areaContainer() const { return areaContainer_; }
  // The quantity shown.
  std::string countText() const;
  // The text of the validity section for a validity period.
  static std::string validityText(const std::string& validityperiod);

  enum class Tap { Exchange, Increase, Decrease };
  void clickBtn(Tap tap);

 private:
  std::string goodsId() const;
  void loadDetail();
  void fillPictures();
  void fillFromRecord();
  void fillAreaTags(const std::string& effectivearea);
  void stackSections();
  void applyExchangeRules();
  void sendExchange(const std::string& count);
  bool isLogin() const;
  // The logged-in member's id ("" for a visitor).
  std::string member() const;
  // Whether `balance_` is the logged-in member's (always so for a visitor, who has no points check).
  bool balanceKnown() const;
  // Whether "兑换" takes a tap: with the member's balance known, or once it could not be read, when
  // the server's answer to the exchange says whether the points suffice.
  bool mayExchange() const;
  // Asks the server for the member's balance when the one held is someone else's: a login made
  // from this screen brings another member back to it.
  void refreshBalance();
  std::shared_ptr<kit::View> makeSection(const std::string& title, const std::string& image, double height);
  const std::shared_ptr<ShopNetwork>& shopNetwork();

  std::string uuid_;
  std::shared_ptr<GoodsModel> goodsModel_;
  std::shared_ptr<ShopDetailModel> shopDetailModel_;
  std::vector<std::shared_ptr<goodsImgModel>> goodsImageArr_;
  std::int64_t balance_ = 0;
  // Whose balance `balance_` is.
  std::string balanceOwner_;
  // The member whose balance the server failed to give.
  std::string balanceUnreadableFor_;
  // An exchange went through since the balance was read: the points are about to change.
  bool exchangedSinceBalance_ = false;
  std::shared_ptr<ShopNetwork> shopNetwork_;

  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::View> header_;
  std::shared_ptr<kit::View> pictureArea_;
  std::shared_ptr<kit::Carousel> carousel_;
  std::shared_ptr<kit::ImageView> singlePicture_;
  bool carouselMade_ = false;
  std::shared_ptr<kit::Label> nameLabel_;
  std::shared_ptr<kit::View> infoRow_;
  std::shared_ptr<kit::Label> pointLabel_;
  std::shared_ptr<kit::ImageView> pointIcon_;
  std::shared_ptr<kit::Label> priceLabel_;
  std::shared_ptr<kit::Label> numberLabel_;
  std::shared_ptr<kit::Button> exchangeBtn_;
  std::shared_ptr<kit::Button> addBtn_;
  std::shared_ptr<kit::Button> countBtn_;
  std::shared_ptr<kit::Button> subBtn_;
  std::array<std::shared_ptr<kit::View>, 4> sections_;
  std::shared_ptr<kit::Label> briefLabel_;
  std::shared_ptr<kit::View> areaContainer_;
  std::shared_ptr<kit::Label> validityLabel_;
  std::shared_ptr<kit::TextView> exchangeText_;
  std::shared_ptr<kit::Button> loginBar_;
  std::shared_ptr<kit::View> shareMask_;
  std::shared_ptr<ShareAppView> sharePanel_;
};
