// The server's pictures as a person sees them on every phone width: each drawn at the shape its
// link asked for (the server's picture), never stretched to a frame of another shape.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "content/ContentRoutes.h"
#include "content/PiankuViewController.h"
#include "kit/graphics/NamedImage.h"
#include "mall/ConfirmOrderViewController.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/IntegralShopViewController.h"
#include "mall/SureOrderViewController.h"
#include "ContentTestSupport.h"
#include "PictureShapes.h"

namespace {

struct Phone {
  kit::Size screen;
};

void PrintTo(const Phone& phone, std::ostream* os) { *os << phone.screen.width << "x" << phone.screen.height; }

class PictureShapesTest : public contenttest::ContentTest, public ::testing::WithParamInterface<Phone> {
 protected:
  PictureShapesTest() : ContentTest(options(GetParam().screen)) {}

  // Once the pictures asked for so far have come and been set: none drawn out of shape, and at
  // least `atLeast` of the server's pictures in sight; how many were.
  int expectInShape(const char* where, int atLeast = 0) {
    settle();
    // A busy machine can pause longer than the server's quiet spell between a list's reply and the
    // pictures it names.
    app.runUntil([&] { return testsupport::stretchedPictures(app.window(), server()).seen >= atLeast; },
                 std::chrono::seconds(10));
    settle();
    app.advance(0.5);
    const auto found = testsupport::stretchedPictures(app.window(), server());
    std::string lines;
    for (const auto& line : found.stretched) lines += "\n  " + line;
    EXPECT_EQ(lines, "") << where;
    EXPECT_GE(found.seen, atLeast) << where << ": the server's pictures in sight";
    return found.seen;
  }
};

// The goods record and picture the exchange hands on to the confirmations, as the detail gets them.
kit::Value goodsRecord() {
  return {{"uuid", "g102"}, {"name", "电影原声黑胶唱片"}, {"point", "150"}, {"price", "199"}, {"brief", "经典电影原声，限量收藏版"}};
}
std::string goodsPicture() { return testsupport::sampleServer().baseUrl() + "/pic/mall-g102-1.jpg?w=750&h=480"; }

}  // namespace

TEST_P(PictureShapesTest, ContentScreens) {
  int seen = 0;
  walkContentScreens([&](const char* where) { seen += expectInShape(where); });
  // The home page's tiles, library posters, discover's banner, modules and adverts, the trailers.
  EXPECT_GE(seen, 40);
}

TEST_P(PictureShapesTest, MallScreens) {
  logIn("13800138000", "123456");
  showPushed(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateViewControllerWithIdentifier(
      "IntegralShopViewController"));
  auto grid = top<IntegralShopViewController>();
  ASSERT_TRUE(grid);
  waitFor([&] { return grid->specialArray().size() == 3; }, "the grid");
  expectInShape("mall grid", 4);

  auto detail = std::make_shared<IntegralShopDetailViewController>();
  detail->setUuid("g102");
  grid->navigationController()->pushViewController(detail, false);
  waitFor([&] { return detail->shopDetailModel() != nullptr; }, "the goods");
  expectInShape("goods detail");

  // Both confirmations as the exchange opens them, with the detail's first picture.
  WJUtility::sharedInstance()->pushControllerWithIdentifier(
      ConfirmOrderViewController::kIdentifier,
      kit::Value{{"detailModel", goodsRecord()}, {"pic", goodsPicture()}, {"count", "1"}, {"code", "246810"}});
  app.advance(1);
  ASSERT_TRUE(top<ConfirmOrderViewController>());
  expectInShape("code confirmation");
  // The goods panel fills once an address is proposed.
  server().setReply("/found/sureOrder", {{"code", "0"}, {"result", "0"},
                                         {"address", {{"id", "7"}, {"name", "李雷"}, {"mobile", "13800138000"},
                                                      {"province", "北京市"}, {"city", ""}, {"address", "长安街1号"}}}});
  WJUtility::sharedInstance()->pushControllerWithIdentifier(
      SureOrderViewController::kIdentifier, kit::Value{{"model", goodsRecord()}, {"pic", goodsPicture()}, {"count", "1"}});
  app.advance(1);
  auto sure = top<SureOrderViewController>();
  ASSERT_TRUE(sure);
  ASSERT_TRUE(until([&] { return sure->addressModel() != nullptr; }, std::chrono::seconds(10))) << "the proposed address";
  expectInShape("delivery confirmation");
}

// The studio's and a member's screens, each opened by its identifier as the app's pages open them.
TEST_P(PictureShapesTest, StudioAndMemberScreens) {
  logIn("13800138000", "123456");
  ASSERT_TRUE(showPlainHome());
  struct Stop {
    const char* identifier;
    kit::Value query;
    int atLeast;
  };
  const Stop stops[] = {
      {ContentRoutes::kComposer, {{"movieId", "1001"}, {"isToRoot", "0"}}, 2},
      {ContentRoutes::kFunTemplates, {{"movieId", "1001"}, {"isToRoot", "0"}}, 1},
      {"MineViewController", nullptr, 1},
      {"AboutUSViewController", nullptr, 1},
      {"MyOrderViewController", nullptr, 1},
  };
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.identifier);
    WJUtility::sharedInstance()->pushControllerWithIdentifier(
        stop.identifier, stop.query.is_null() ? std::nullopt : std::optional<kit::Value>(stop.query));
    app.advance(1);
    expectInShape(stop.identifier, stop.atLeast);
    app.topViewController()->navigationController()->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
}

// Where the server's pictures do not come, the placeholder stays in their place: drawn at its own
// shape too, in each cell that shows it.
TEST_P(PictureShapesTest, PlaceholdersOfPicturesThatNeverCame) {
  struct Case {
    const char* where;
    const char* placeholder;
    std::vector<std::string> lost;  // the pictures the server fails, all in sight at first
    std::function<std::shared_ptr<kit::ViewController>()> screen;
    int atLeast;  // pictures in sight
  };
  std::vector<std::string> posters;
  for (int id = 1001; id <= 1009; ++id) posters.push_back("/pic/movie-" + std::to_string(id) + ".jpg");
  const Case cases[] = {
      {"film library", "image_holder3", posters,
       [] { return kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateViewControllerWithIdentifier(
                PiankuViewController::kIdentifier); },
       9},
      {"mall grid's narrow cells", "image_holder3", {"/pic/mall-g102.jpg", "/pic/mall-g103.jpg"},
       [] { return kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateViewControllerWithIdentifier(
                "IntegralShopViewController"); },
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    for (const auto& path : c.lost) server().setFault(path, filmframe::server::Fault{.status = 404});
    showPushed(c.screen());
    for (const auto& path : c.lost) {
      ASSERT_TRUE(until([&] { return !server().requests(path).empty(); }, std::chrono::seconds(10))) << path;
    }
    settle();
    app.advance(0.5);
    const auto placeholder = kit::NamedImage::named(c.placeholder);
    const auto found = testsupport::stretchedPictures(app.window(), server(), 0.02, {{placeholder.get(), c.placeholder}});
    std::string lines;
    for (const auto& line : found.stretched) lines += "\n  " + line;
    EXPECT_EQ(lines, "");
    EXPECT_GE(found.seen, c.atLeast);
    server().clearFaults();
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, PictureShapesTest,
                         ::testing::Values(Phone{{320, 568}}, Phone{{375, 667}}, Phone{{414, 736}}));
