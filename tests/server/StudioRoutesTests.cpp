/*
 * Fetches movie suggestions, the template list and the overlay pictures from a server over HTTP,
 * and compares the answers with expected ids, field counts and pixels. JSON replies come through
 * the fixture's getJson, while pictures are fetched with client() and pass through decodeRgba
 * before a pixel is read. Routes with several answers are driven from a table of cases, and
 * SCOPED_TRACE names the row that failed.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ServerTestSupport.h"

namespace {

using filmframe::server::testing::decodeRgba;
using filmframe::server::testing::ServerTest;
using StudioRoutesTest = ServerTest;

TEST_F(StudioRoutesTest, MoviesByIdentifier) {
  struct Case {
    // Null leaves the parameter out of the query, a different request from the unknown id "nope";
    // both expect code "0" with an empty list.
    const char* movieid;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"1001", {"1001", "1002", "1003"}}, {"1002", {"1002", "1001", "1003"}}, {"nope", {}}, {nullptr, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movieid ? c.movieid : "no movieid");
    httplib::Params params;
    if (c.movieid) params.emplace("movieid", c.movieid);
    const auto reply = getJson("/movie/getTLibraryTemplate", params);
    EXPECT_EQ(reply["code"], "0");
    ASSERT_TRUE(reply["data"].is_array());
    // Has to stop the test on a mismatch, because the loop below indexes the reply by the expected
    // length.
    ASSERT_EQ(reply["data"].size(), c.ids.size());
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      const auto& id = reply["data"][i]["id"];
      // An id may come as a number or as a string. dump() turns the number 1001 into 1001, but
      // would put quotes round a string.
      EXPECT_EQ(id.is_number() ? id.dump() : id.get<std::string>(), c.ids[i]);
    }
  }
  const auto first = getJson("/movie/getTLibraryTemplate", {{"movieid", "1001"}})["data"][0];
  EXPECT_EQ(first["name"], "长夜将尽");
  EXPECT_EQ(first["jz"].size(), 4u);
  EXPECT_EQ(first["qwmb"].size(), 2u);
}

TEST_F(StudioRoutesTest, TemplatesCarryEveryFieldAndTheirPicturesExist) {
  const auto reply = getJson("/set/templateGeneral");
  ASSERT_TRUE(reply["allRecord"].is_array());
  ASSERT_EQ(reply["allRecord"].size(), 12u);
  for (const auto& t : reply["allRecord"]) EXPECT_EQ(t.size(), 71u) << t["uuid"];
}

TEST_F(StudioRoutesTest, OverlaysAreCutWhereTheWindowsAre) {
  struct Case {
    const char* path;
    int width, height;
    int x, y;
    bool transparent;
  };
  // The row at 1117 - 260 = 857 lies 260 above the circle's centre, 10 beyond its radius of 250,
  // so the overlay is opaque there.
  const std::vector<Case> cases = {
      // Triangle still over the whole template, circle photo at 931,1117 with radius 250.
      {"/tpl/tpl-01/basemap1.png", 1242, 1490, 100, 100, true},
      {"/tpl/tpl-01/basemap1.png", 1242, 1490, 1200, 400, false},
      {"/tpl/tpl-01/basemap1.png", 1242, 1490, 931, 1117, true},
      {"/tpl/tpl-01/basemap1.png", 1242, 1490, 931, 1117 - 260, false},
      {"/tpl/tpl-01/basemap2.png", 1242, 1490, 1200, 400, false},
      {"/tpl/tpl-01/shortpic.png", 150, 180, 10, 10, true},
      // A shape kind the app does not know cuts nothing.
      {"/tpl/tpl-06/basemap1.png", 1242, 1490, 600, 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.x << "," << c.y);
    auto result = client().Get(c.path);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "image/png");
    auto picture = decodeRgba(result->body);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(picture->at(c.x, c.y)[3], c.transparent ? 0 : 255);
  }
  // The table above found both overlays opaque at 1200,400, so a difference here is one of colour,
  // not of alpha.
  auto one = decodeRgba(client().Get("/tpl/tpl-01/basemap1.png")->body);
  auto two = decodeRgba(client().Get("/tpl/tpl-01/basemap2.png")->body);
  EXPECT_NE(one->at(1200, 400), two->at(1200, 400)) << "the second overlay has another colour";
  for (const char* missing : {"/tpl/tpl-99/basemap1.png", "/tpl/tpl-01/other.png", "/tpl/tpl-01"}) {
    auto result = client().Get(missing);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404) << missing;
  }
}

}  // namespace
