// What the mall screens look like where colour carries meaning: the struck market price, the
// exchange button's grey when it cannot be used.
#include "ShopTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "mall/GoodsCell2.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/IntegralShopViewController.h"

namespace shoptest {
namespace {

class MallPicturesTest : public ShopTest {
 protected:
  static constexpr double kScale = 2;
  // Pixels of the screenshot inside the view's window rectangle that are within 14 of `rgb`.
  int pixelsNear(const kit::ImagePtr& shot, const kit::View& view, std::uint32_t rgb, double inset = 0) {
    const kit::Rect r = view.convertRect(view.bounds(), nullptr);
    const int R = (rgb >> 16) & 0xff, G = (rgb >> 8) & 0xff, B = rgb & 0xff;
    int n = 0;
    for (int y = int((r.y() + inset) * kScale); y < int((r.maxY() - inset) * kScale); ++y) {
      for (int x = int((r.x() + inset) * kScale); x < int((r.maxX() - inset) * kScale); ++x) {
        const kit::Color p = shot->getPixel(x, y);
        if (std::abs(p.r * 255 - R) < 14 && std::abs(p.g * 255 - G) < 14 && std::abs(p.b * 255 - B) < 14) ++n;
      }
    }
    return n;
  }
  // Rows of the view's rectangle crossed by `rgb` over at least 70% of the text's width.
  int struckRows(const kit::ImagePtr& shot, const kit::Label& label, std::uint32_t rgb) {
    const kit::Rect r = label.convertRect(label.bounds(), nullptr);
    const double width = std::min(r.width(), kit::TextLayout::measure(label.text(), label.font()).width);
    const int R = (rgb >> 16) & 0xff;
    int rows = 0;
    for (int y = int(r.y() * kScale); y < int(r.maxY() * kScale); ++y) {
      int n = 0;
      for (int x = int(r.x() * kScale); x < int((r.x() + width) * kScale); ++x) {
        const kit::Color p = shot->getPixel(x, y);
        if (std::abs(p.r * 255 - R) < 30 && std::abs(p.g - p.r) < 0.05 && std::abs(p.b - p.r) < 0.05) ++n;
      }
      if (n >= 0.7 * width * kScale) ++rows;
    }
    return rows;
  }
};

TEST_F(MallPicturesTest, GridShowsFeaturedCellsWithStruckPrices) {
  auto grid = std::make_shared<IntegralShopViewController>();
  showPushed(grid);
  waitFor([&] { return grid->specialArray().size() == 3; }, "first page");
  app.advance(1);
  auto small = std::dynamic_pointer_cast<GoodsCell2>(grid->collectionView()->cellForItemAtIndexPath(kit::IndexPath::forItem(1, 0)));
  ASSERT_TRUE(small);
  const auto shot = app.screenshot();
  EXPECT_EQ(small->price()->text(), "￥199 ");
  EXPECT_GE(struckRows(shot, *small->price(), 0x999999), 1);
  EXPECT_GT(pixelsNear(shot, *small->point(), 0xf19614), 10);
  // The name is not struck.
  EXPECT_EQ(struckRows(shot, *small->goodsName(), 0x333333), 0);
  // The small cell is white where it shows no picture.
  EXPECT_GT(pixelsNear(shot, *small, 0xffffff), 1000);
}

TEST_F(MallPicturesTest, ExchangeButtonTurnsGreyWhenSoldOutOrTooDear) {
  logIn("13800138000", "123456");
  UserInfoModel info = UserInfoUtil::getUserInfo();
  info.setIntegral("100");
  UserInfoUtil::updateUserInfo(info);
  struct Case {
    const char* uuid;
    std::uint32_t colour;
  };
  for (const auto& c : {Case{"g105", 0xcccccc}, Case{"g106", 0xcccccc}, Case{"g104", 0x84ccc9}}) {
    SCOPED_TRACE(c.uuid);
    auto detail = std::make_shared<IntegralShopDetailViewController>();
    detail->setUuid(c.uuid);
    showPushed(detail);
    waitFor([&] { return detail->shopDetailModel() != nullptr; }, "detail");
    app.advance(1);
    const auto shot = app.screenshot();
    const auto& button = *detail->exchangeButton();
    const kit::Rect r = button.convertRect(button.bounds(), nullptr);
    EXPECT_GT(pixelsNear(shot, button, c.colour), r.width() * r.height() * kScale * kScale / 3);
    // The market price is struck through.
    EXPECT_GE(struckRows(shot, *detail->priceLabel(), 0x999999), 1);
  }
}

}  // namespace
}  // namespace shoptest
