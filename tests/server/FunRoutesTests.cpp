/*
 * Checks over HTTP that the template list puts the asked movie first, and that a frame picture has
 * a transparent middle. Both tests use the shared server fixture: one reads parsed JSON, the other
 * decodes the PNG and looks at single pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerTestSupport.h"

namespace {

using filmframe::server::testing::decodePng;
using filmframe::server::testing::ServerTest;
using FunRoutesTest = ServerTest;

TEST_F(FunRoutesTest, TheAskedMovieComesFirstWithItsOverlays) {
  struct Case {
    const char* movieid;
    std::vector<std::string> ids;
  };
  // With no movieid the order is 1001, 1002, 1003. Otherwise the asked movie moves to the front
  // and the others keep their order.
  const std::vector<Case> cases = {
      {"", {"1001", "1002", "1003"}}, {"1002", {"1002", "1001", "1003"}}, {"1003", {"1003", "1001", "1002"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movieid);
    const auto reply = getJson("/movie/getTLibraryTemplateInterest", {{"movieid", c.movieid}});
    ASSERT_TRUE(reply["data"].is_array());
    std::vector<std::string> ids;
    for (const auto& movie : reply["data"]) ids.push_back(movie["id"].get<std::string>());
    EXPECT_EQ(ids, c.ids);
  }
  // Three, one and no overlays.
  const auto reply = getJson("/movie/getTLibraryTemplateInterest", {{"movieid", "1001"}});
  EXPECT_EQ(reply["data"][0]["qwmb"].size(), 3u);
  EXPECT_EQ(reply["data"][1]["qwmb"].size(), 1u);
  EXPECT_EQ(reply["data"][2]["qwmb"].size(), 0u);
}

TEST_F(FunRoutesTest, AFrameIsABandRoundATransparentMiddle) {
  auto result = client().Get("/pic/qwmb.png?w=200&h=100&color=ff0000&pattern=frame");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200);
  auto picture = decodePng(result->body, true);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 200);
  // At 200 by 100, (2, 50) lies in the left band and (100, 50) in the centre. Index 0 is red and 3
  // is alpha.
  EXPECT_EQ(picture->at(2, 50)[0], 255);
  EXPECT_EQ(picture->at(2, 50)[3], 255);
  EXPECT_EQ(picture->at(100, 50)[3], 0);
  // A JPEG has no alpha to cut the middle with.
  auto jpeg = client().Get("/pic/qwmb.jpg?pattern=frame");
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->status, 400);
}

}  // namespace
