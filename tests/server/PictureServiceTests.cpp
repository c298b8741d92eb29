// Pictures at the size their links ask for: scaled to cover and cropped, never stretched; drawn
// patterns only in a catalogue that says it draws them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DataFolder.h"
#include "JpegComment.h"
#include "PictureMaker.h"
#include "PictureService.h"
#include "ServerTestSupport.h"
#include "kit/graphics/Image.h"

namespace filmframe::server::testing {
namespace {

// Black and grey squares of 16 pixels, 320 x 160, stored without loss: scaled without stretching,
// its squares stay square whatever shape is asked for.
std::string checks(PictureMaker::Format format, int width = 320, int height = 160) {
  PictureMaker::Spec spec;
  spec.format = format;
  spec.width = width;
  spec.height = height;
  spec.pattern = PictureMaker::Pattern::Checks;
  return PictureMaker::encode(spec);
}

// The mean distance between changes from dark to light along a row (or a column) through the
// middle: the side of a square as it came out.
double squareSide(const DecodedPicture& picture, bool alongRow) {
  const int length = alongRow ? picture.width : picture.height;
  std::vector<int> changes;
  bool lastDark = true;
  for (int i = 0; i < length; ++i) {
    // One past the middle: a middle line may fall on a border between squares, mixing both.
    const int x = alongRow ? i : picture.width / 2 + 1;
    const int y = alongRow ? picture.height / 2 + 1 : i;
    const auto level = static_cast<unsigned char>(picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * picture.channels]);
    const bool dark = level < 64;
    if (i > 0 && dark != lastDark) changes.push_back(i);
    lastDark = dark;
  }
  if (changes.size() < 2) return length;
  return double(changes.back() - changes.front()) / double(changes.size() - 1);
}

class PictureServiceTest : public ServerTest {
 protected:
  void startOn(bool drawn) {
    data_.write("photos/checks.png", checks(PictureMaker::Format::Png));
    data_.write("photos/checks.jpg", checks(PictureMaker::Format::Jpeg));
    data_.write("photos/broken.jpg", "not a picture at all");
    if (drawn) data_.write("config.json", R"({"drawnPictures": true})");
    startWith({.dataDir = data_.path()});
  }
  TempDataDir data_;
};

TEST_F(PictureServiceTest, APhotoComesAtTheAskedSizeCroppedNotStretched) {
  startOn(false);
  struct Case {
    std::string target;
    int width, height;
    double side;  // of a square, in the picture that came out
  };
  const Case cases[] = {
      // Cover 80 x 80: half size (160 x 80), the sides cut off.
      {"/pic/checks.png?w=80&h=80", 80, 80, 8},
      // A tall shape from a wide picture: three quarters (240 x 120), most of the width cut off.
      {"/pic/checks.png?w=40&h=120", 40, 120, 12},
      // One side asked for: the other follows the picture's shape.
      {"/pic/checks.png?w=160", 160, 80, 8},
      {"/pic/checks.png?h=40", 80, 40, 4},
      {"/pic/checks.png", 320, 160, 16},
      // Larger than stored: the asked shape, never more pixels than stored (an upscaled picture
      // shows nothing more, and costs memory any client could ask for).
      {"/pic/checks.png?w=480&h=480", 160, 160, 16},
      {"/pic/checks.png?w=640&h=160", 320, 80, 16},
      {"/pic/checks.png?w=960", 320, 160, 16},
      {"/pic/checks.jpg?w=75&h=50", 75, 50, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto result = client().Get(c.target.c_str());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    const bool png = c.target.find(".png") != std::string::npos;
    EXPECT_EQ(result->get_header_value("Content-Type"), png ? "image/png" : "image/jpeg");
    auto picture = png ? decodePng(result->body) : decodeJpeg(result->body);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_NEAR(squareSide(*picture, true), c.side, 1.0) << "across";
    EXPECT_NEAR(squareSide(*picture, false), c.side, 1.0) << "down";
  }
  EXPECT_EQ(client().Get("/pic/checks.png")->body, checks(PictureMaker::Format::Png)) << "asked at no size: as stored";
}

TEST_F(PictureServiceTest, ADrawingKeepsItsTransparency) {
  PictureMaker::Spec frame;
  frame.format = PictureMaker::Format::Png;
  frame.width = 300;
  frame.height = 200;
  frame.red = 255;
  frame.pattern = PictureMaker::Pattern::Frame;
  data_.write("photos/frame.png", PictureMaker::encode(frame));
  startOn(false);
  auto result = client().Get("/pic/frame.png?w=150&h=150");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200);
  auto picture = decodePng(result->body, true);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 150);
  ASSERT_EQ(picture->height, 150);
  EXPECT_EQ(picture->at(75, 75)[3], 0) << "the middle stays a window";
  EXPECT_GT(picture->at(75, 1)[3], 200) << "the band along the top stays";
}

TEST_F(PictureServiceTest, PatternsAreDrawnOnlyWhereTheCatalogueSaysSo) {
  struct Case {
    const char* target;
    int peopleStatus;  // in a catalogue without "drawnPictures"
    int drawnStatus;
    bool drawnRed;  // the drawing folder's answer has the red colour asked for
  };
  const Case cases[] = {
      {"/pic/none.jpg?w=10&h=10", 404, 200, false},
      {"/pic/none.png?w=10&h=10&color=ff0000&pattern=stripes", 404, 200, true},
      // A photograph there is answers a person whatever colour its link names.
      {"/pic/checks.png?w=10&h=10&color=ff0000", 200, 200, true},
  };
  for (bool drawn : {false, true}) {
    startOn(drawn);
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.target << (drawn ? " drawn" : " people's"));
      auto result = client().Get(c.target);
      ASSERT_TRUE(result);
      ASSERT_EQ(result->status, drawn ? c.drawnStatus : c.peopleStatus);
      if (result->status != 200) {
        EXPECT_EQ(nlohmann::json::parse(result->body, nullptr, false).value("code", ""), "1");
        continue;
      }
      const bool png = std::string(c.target).find(".png") != std::string::npos;
      auto picture = png ? decodePng(result->body) : decodeJpeg(result->body);
      ASSERT_TRUE(picture);
      EXPECT_EQ(picture->width, 10);
      const bool red = static_cast<unsigned char>(picture->pixels[0]) > 200 && static_cast<unsigned char>(picture->pixels[1]) < 60;
      if (!drawn) {
        EXPECT_FALSE(red) << "the photograph";
      }
      if (drawn && c.drawnRed) {
        EXPECT_TRUE(red);
      }
    }
  }
}

TEST_F(PictureServiceTest, ABrokenFileIsAnErrorAndTheServerGoesOn) {
  startOn(false);
  for (const char* target : {"/pic/broken.jpg?w=20&h=20", "/pic/broken.jpg?w=20&h=20"}) {
    auto result = client().Get(target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    EXPECT_EQ(nlohmann::json::parse(result->body, nullptr, false).value("code", ""), "1");
  }
  auto fine = client().Get("/pic/checks.jpg?w=20&h=20");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
}

// 200 x 100: a flat grey left half and a right half of black and white squares, which is where
// any crop toward busy pixels goes; three boxes of drawn words, one in the flat half, one across
// the middle and one among the squares.
// `junk` is appended to the record: boxes nobody could draw, which are left out.
std::string wordsOverHalfChecks(const char* junk = "") {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool light = x < 100 ? true : ((x / 10 + y / 10) % 2 == 0);
      pixels.push_back(x < 100 ? 0xff808080u : light ? 0xffffffffu : 0xff000000u);
    }
  }
  const auto image = kit::Image::fromPixels(200, 100, std::move(pixels), 1);
  const auto jpeg = image->encodeJPEG(0.95);
  return JpegComment::write(std::string(jpeg.begin(), jpeg.end()),
                            "filmframe-text 10,40,60,20;90,40,40,20;150,10,30,20" + std::string(junk));
}

// The boxes as the app reads them from a picture it was sent.
std::string boxesAsTheAppReads(const std::string& bytes) {
  const auto image = kit::Image::fromData(bytes);
  if (!image) return "no picture";
  std::string text;
  for (const auto& box : image->drawnTextBoxes()) {
    text += (text.empty() ? "" : ";") + std::to_string(std::lround(box.x())) + "," + std::to_string(std::lround(box.y())) +
            "," + std::to_string(std::lround(box.width())) + "," + std::to_string(std::lround(box.height()));
  }
  return text;
}

TEST_F(PictureServiceTest, DrawnWordsMoveAndScaleWithTheCropAndCutOnesReachPastTheEdge) {
  data_.write("photos/words.jpg", wordsOverHalfChecks(";nan,1,2,3;1,2,-3,4;1,2,inf,4;x;;1,2"));
  startOn(false);
  const struct {
    const char* target;
    int width, height;
    const char* boxes;
  } cases[] = {
      // The crop keeps the squares: the flat half's words are gone whole, the middle's cut.
      {"/pic/words.jpg?w=100&h=100", 100, 100, "-90,40,60,20;-10,40,40,20;50,10,30,20"},
      {"/pic/words.jpg?w=50&h=50", 50, 50, "-45,20,30,10;-5,20,20,10;25,5,15,10"},
      // No crop: only scaled.
      {"/pic/words.jpg?w=100", 100, 50, "5,20,30,10;45,20,20,10;75,5,15,10"},
      {"/pic/words.jpg?w=160&h=80", 160, 80, "8,32,48,16;72,32,32,16;120,8,24,16"},
      // Never larger than stored: the words stay where the stored picture has them.
      {"/pic/words.jpg?w=400&h=200", 200, 100, "10,40,60,20;90,40,40,20;150,10,30,20"},
      {"/pic/words.jpg", 200, 100, "10,40,60,20;90,40,40,20;150,10,30,20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto result = client().Get(c.target);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    auto picture = decodeJpeg(result->body);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(boxesAsTheAppReads(result->body), c.boxes);
  }
}

TEST_F(PictureServiceTest, APictureDrawnForTheAskedSizeGoesOutAsDrawn) {
  const std::string drawn = wordsOverHalfChecks();
  data_.write("photos/words.jpg", checks(PictureMaker::Format::Jpeg));
  data_.write("photos/words@200x100.jpg", drawn);
  startOn(false);
  EXPECT_EQ(client().Get("/pic/words.jpg?w=200&h=100")->body, drawn);
  // Any other size is the stored picture's.
  auto other = decodeJpeg(client().Get("/pic/words.jpg?w=100&h=100")->body);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->width, 100);
  EXPECT_NEAR(squareSide(*other, true), 10, 1.0);
}

// A picture served before is answered from memory, without a worker; it is still a request like
// any other: recorded, spoiled by a fault, replaced by a fixed reply.
TEST_F(PictureServiceTest, APictureServedBeforeIsRecordedAndSpoiledLikeAnyRequest) {
  startOn(false);
  const std::string target = "/pic/checks.png?w=80&h=80";
  const std::string picture = client().Get(target)->body;
  ASSERT_FALSE(picture.empty());
  server().clearRequests();
  auto again = client().Get(target);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, picture);
  const auto recorded = server().requests("/pic/checks.png");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].query.at("w"), "80");

  struct Case {
    const char* name;
    std::function<void()> spoil, mend;
    int status;
  };
  const Case cases[] = {
      {"a fault on its path", [&] { server().setFault("/pic/checks.png", Fault{.status = 503}); },
       [&] { server().clearFaults(); }, 503},
      {"a fault on every path", [&] { server().setFault("*", Fault{.status = 502}); }, [&] { server().clearFaults(); },
       502},
      {"a fixed reply", [&] { server().setReply("/pic/checks.png", {{"code", "7"}}); },
       [&] { server().clearReplies(); }, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    auto spoiled = client().Get(target);
    ASSERT_TRUE(spoiled);
    EXPECT_EQ(spoiled->status, c.status);
    EXPECT_TRUE(spoiled->body != picture) << "the kept picture went out";
    c.mend();
    EXPECT_TRUE(client().Get(target)->body == picture) << "the kept picture came back";
  }
}

// The service alone: what it keeps stays within its bound, and a size asked again is the same
// picture.
TEST(PictureServiceCache, KeepsRecentPicturesWithinItsBound) {
  TempDataDir folder;
  folder.write("photos/checks.png", checks(PictureMaker::Format::Png, 640, 480));
  const DataFolder data(folder.path());
  const std::size_t one = PictureService(data).reply("checks.png", {{"w", "200"}, {"h", "200"}}).body.size();
  ASSERT_GT(one, 100u);
  PictureService service(data, one * 5 / 2);
  const auto first = service.reply("checks.png", {{"w", "200"}, {"h", "200"}});
  EXPECT_EQ(service.cachedBytes(), first.body.size());
  EXPECT_EQ(service.reply("checks.png", {{"w", "200"}, {"h", "200"}}).body, first.body);
  EXPECT_EQ(service.cachedBytes(), first.body.size()) << "asked again, kept once";
  for (int side = 201; side < 210; ++side) {
    const std::string text = std::to_string(side);
    EXPECT_EQ(service.reply("checks.png", {{"w", text}, {"h", text}}).status, 200);
    EXPECT_LE(service.cachedBytes(), one * 5 / 2);
  }
  EXPECT_GT(service.cachedBytes(), one);
}

TEST(PictureServiceLinks, ASizedLinkAsksForTheNewSizeAndKeepsTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h:1/pic/a.jpg?w=346&h=273", "http://h:1/pic/a.jpg?w=160&h=200"},
      {"http://h:1/pic/a.jpg", "http://h:1/pic/a.jpg?w=160&h=200"},
      {"{{base}}/pic/a.png?h=9&r=2&w=8", "{{base}}/pic/a.png?w=160&h=200&r=2"},
      {"http://h:1/web/a.html?w=3", "http://h:1/web/a.html?w=3"},
      {"", ""},
  };
  for (const auto& [link, sized] : cases) EXPECT_EQ(PictureService::sized(link, 160, 200), sized) << link;
}

}  // namespace
}  // namespace filmframe::server::testing
