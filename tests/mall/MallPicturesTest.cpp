// What the mall screens look like where colour carries meaning: the struck market price, the
// exchange button's grey when it cannot be used.
#include <httplib.h>

#include "ShopTestSupport.h"
#include "filmframe/server/Fault.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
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
  for (const auto& c : {Case{"g105", 0x8c8c8c}, Case{"g106", 0x8c8c8c}, Case{"g104", 0x3a8784}}) {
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

// While the goods' record is on its way there is nothing to exchange, and no white "兑换" on the
// white row either.
TEST_F(MallPicturesTest, NoExchangeButtonIsDrawnBeforeTheGoodsArrive) {
  server().setFault("/found/goodDetail", filmframe::server::Fault{.delay = std::chrono::milliseconds(1500)});
  auto detail = std::make_shared<IntegralShopDetailViewController>();
  detail->setUuid("g104");
  showPushed(detail);
  ASSERT_FALSE(detail->shopDetailModel()) << "the reply is still on its way";
  std::vector<std::string> aboutTheButton;
  for (const auto& finding : app.check()) {
    if (finding.line().find("兑换") != std::string::npos) aboutTheButton.push_back(finding.line());
  }
  EXPECT_EQ(aboutTheButton, std::vector<std::string>{});
  waitFor([&] { return detail->shopDetailModel() != nullptr; }, "the goods, late");
  app.advance(1);
  EXPECT_FALSE(detail->exchangeButton()->isHidden());
}

TEST_F(MallPicturesTest, APictureLargerThanAnyPhotoIsNotReadWholeWhileALargeDataReplyStillShows) {
  httplib::Client client("127.0.0.1", server().port());
  auto drawn = client.Get("/pic/goods.jpg?w=200&h=200&color=e84438");
  ASSERT_TRUE(drawn);
  // A detail reply of a few megabytes (padded, still under the data replies' cap), beside a
  // picture held to a cap of its own.
  auto detail = client.Get("/found/goodDetail?uuid=g102");
  ASSERT_TRUE(detail);
  const std::string padding(std::size_t{3} << 20, 'x');
  struct Case {
    const char* name;
    std::size_t trailing;  // bytes after the picture's end: decoders stop before them
    bool shown;
  };
  const Case cases[] = {{"a photo", 0, true}, {"a photo trailed by 20 MB", std::size_t{20} << 20, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/pic/sent-" + std::to_string(++n) + ".jpg";
    server().setFault(path, filmframe::server::Fault{.status = 200, .body = drawn->body + std::string(c.trailing, '\0')});
    auto reply = kit::Value::parse(detail->body);
    reply["goodPics"] = kit::Value::array({{{"uuid", "g102-1"}, {"pic", server().baseUrl() + path}}});
    reply["detail"]["padding"] = padding;
    server().setReply("/found/goodDetail", reply);
    kit::LogCapture log;
    auto screen = std::make_shared<IntegralShopDetailViewController>();
    screen->setUuid("g102");
    showPushed(screen);
    waitFor([&] { return screen->shopDetailModel() != nullptr; }, "the detail, larger than any picture");
    ASSERT_TRUE(screen->singlePicture());
    const auto& picture = *screen->singlePicture();
    // The placeholder shows meanwhile: the picture's own red, or the download's failure, ends it.
    const auto shown = [&] { return pixelsNear(app.screenshot(), picture, 0xe84438, 4) > 1000; };
    waitFor([&] { return shown() || log.contains("could not download " + server().baseUrl() + path); },
            "the picture, or its failure");
    app.advance(1);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(log.contains("could not download " + server().baseUrl() + path), !c.shown);
  }
}

}  // namespace
}  // namespace shoptest
