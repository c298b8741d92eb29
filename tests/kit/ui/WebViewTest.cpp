#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "filmframe/server/Server.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/WebPage.h"
#include "kit/ui/WebView.h"
#include "Harness.h"

using namespace std::chrono_literals;
using kit::Rect;
using kit::WebView;
using kit::WebViewNavigationType;

namespace {

bool near(kit::Color a, kit::Color b) {
  return std::abs(a.r - b.r) < 0.04 && std::abs(a.g - b.g) < 0.04 && std::abs(a.b - b.b) < 0.04 && a.a > 0.96;
}

// The bounding box, in points, of the pixels of `color` in a 2x picture.
std::optional<kit::Rect> boxOf(const kit::Image& image, kit::Color color) {
  int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (!near(image.getPixel(x, y), color)) continue;
      minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
  }
  if (maxX < 0) return std::nullopt;
  return kit::Rect(minX / 2.0, minY / 2.0, (maxX - minX + 1) / 2.0, (maxY - minY + 1) / 2.0);
}

// How far down from the top of a 2x picture the column at `x` points stays `color`, in points.
double runDown(const kit::Image& image, double x, kit::Color color) {
  int y = 0;
  while (y < image.pixelHeight() && near(image.getPixel(int(x * 2), y), color)) ++y;
  return y / 2.0;
}

kit::Color hex(unsigned rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1};
}

// The process's one sample server, stopped while the process is whole once the tests are over.
filmframe::server::Server& sampleServer() { return testsupport::sampleServer(); }

struct WebViewRecorder : kit::WebViewDelegate {
  std::vector<std::string> events;
  std::vector<std::pair<std::string, WebViewNavigationType>> asked;
  bool allowLinks = true;
  kit::HttpError error;
  bool webViewShouldStartLoad(WebView&, const std::string& url, WebViewNavigationType type) override {
    asked.emplace_back(url, type);
    return type != WebViewNavigationType::LinkClicked || allowLinks;
  }
  void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(WebView& view) override { events.push_back("finish " + view.title()); }
  void webViewDidFailLoad(WebView&, const kit::HttpError& e) override {
    error = e;
    events.push_back("fail");
  }
};

class WebViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    base = sampleServer().baseUrl();
    web = std::make_shared<WebView>(Rect(0, 0, 375, 600));
    web->setNavigationDelegate(recorder);
    window->addSubview(web);
  }
  bool waitForEvents(std::size_t count) {
    return kit::RunLoop::main().runUntil([&] { return recorder->events.size() >= count; },
                                         testsupport::scaled(5000ms));
  }
  // Where the first link of the page shows: the topmost point of the view over one.
  std::optional<kit::Point> firstLink() {
    web->layoutIfNeeded();
    const kit::Rect b = web->bounds();
    for (double y = b.y() + 1; y < b.maxY(); y += 3) {
      for (double x = 1; x < b.width(); x += 3) {
        if (!web->linkAtPoint({x, y}).empty()) return web->convertPoint({x + 2, y + 2}, nullptr);
      }
    }
    return std::nullopt;
  }
  void tapFirstLink() {
    const auto p = firstLink();
    ASSERT_TRUE(p) << "no link on the page";
    down(1, *p);
    advance(0.05);
    up(1, *p);
  }
  // The view as it shows now, at 2 pixels per point.
  kit::ImagePtr shot() { return kit::renderToImage(*web, 2); }
  // Waits until the view shows something of `color` (pictures arrive after the page).
  std::optional<kit::Rect> waitForColor(kit::Color color) {
    std::optional<kit::Rect> box;
    kit::RunLoop::main().runUntil([&] { return (box = boxOf(*shot(), color)).has_value(); },
                                  testsupport::scaled(5000ms));
    return box;
  }
  std::string base;
  std::shared_ptr<WebView> web;
  std::shared_ptr<WebViewRecorder> recorder = std::make_shared<WebViewRecorder>();
};

}  // namespace

TEST_F(WebViewTest, LoadsAPageAndShowsItsTitleAndText) {
  web->loadRequest(base + "/web/about.html");
  EXPECT_TRUE(web->isLoading());
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish 关于帧趣坊"}));
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(web->url(), base + "/web/about.html");
  EXPECT_NE(web->text().find("把你的照片放进电影的一帧"), std::string::npos);
  EXPECT_EQ(web->text().substr(0, web->text().find('\n')), "帧趣坊") << "the heading comes first, on its own line";
  EXPECT_EQ(recorder->asked.front().second, WebViewNavigationType::Other);
}

TEST_F(WebViewTest, ATappedLinkLoadsOnlyWhenTheDelegateAgrees) {
  web->loadRequest(base + "/web/about.html");
  ASSERT_TRUE(waitForEvents(2));
  recorder->allowLinks = false;
  tapFirstLink();
  ASSERT_EQ(recorder->asked.size(), 2u);
  EXPECT_EQ(recorder->asked.back(), std::make_pair(base + "/web/activity.html", WebViewNavigationType::LinkClicked));
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(web->title(), "关于帧趣坊");

  recorder->allowLinks = true;
  tapFirstLink();
  ASSERT_TRUE(waitForEvents(4));
  EXPECT_EQ(recorder->events.back(), "finish 影迷狂欢季");
  EXPECT_EQ(web->url(), base + "/web/activity.html");
}

TEST_F(WebViewTest, FailuresAreReportedAndKeepThePageShown) {
  web->loadHTMLString("<title>Kept</title><p>still here</p>");
  struct Case {
    std::string url;
    int code;
  };
  const int refused = [] {
    filmframe::server::Server other;
    other.start();
    const int port = other.port();
    other.stop();
    return port;
  }();
  for (const Case& c : {Case{base + "/web/missing.html", kit::HttpError::BadServerResponse},
                        Case{"http://127.0.0.1:" + std::to_string(refused) + "/web/about.html",
                             kit::HttpError::CannotConnectToHost}}) {
    recorder->events.clear();
    web->loadRequest(c.url);
    ASSERT_TRUE(waitForEvents(2)) << c.url;
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "fail"})) << c.url;
    EXPECT_EQ(recorder->error.code, c.code) << c.url;
    EXPECT_EQ(web->title(), "Kept");
    EXPECT_EQ(web->text(), "still here");
  }
}

TEST_F(WebViewTest, ANewLoadReplacesOneInFlight) {
  web->loadRequest(base + "/web/about.html");
  web->loadRequest(base + "/web/activity.html");
  ASSERT_TRUE(waitForEvents(3));
  // Give a reply to the first load time to arrive: it must change nothing.
  kit::RunLoop::main().runUntil([] { return false; }, 100ms);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "start", "finish 影迷狂欢季"}));
  EXPECT_EQ(web->title(), "影迷狂欢季");
}

TEST_F(WebViewTest, ALongPageScrolls) {
  std::string html = "<title>Long</title>";
  for (int i = 0; i < 60; ++i) html += "<p>Paragraph " + std::to_string(i) + "</p>";
  web->loadHTMLString(html);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish Long"}));
  EXPECT_GT(web->contentSize().height, 1200);
  drag({180, 500}, {180, 100}, 20, 0.016, false);
  advance(0.5);
  up(1, {180, 100});
  EXPECT_GT(web->contentOffset().y, 300);
  // What scrolled into view is drawn: text ink inside the body's margins, none outside.
  const auto shot = kit::renderToImage(*web, 1);
  int ink = 0, outside = 0;
  for (int y = 0; y < shot->pixelHeight(); ++y) {
    for (int x = 0; x < shot->pixelWidth(); ++x) {
      if (shot->getPixel(x, y).r > 0.5) continue;
      ++ink;
      if (x < 8 || x >= 375 - 8) ++outside;
    }
  }
  EXPECT_GT(ink, 500);
  EXPECT_EQ(outside, 0);
}

TEST_F(WebViewTest, AViewGoneWhileLoadingHearsNothing) {
  web->loadRequest(base + "/web/update.html");
  web->removeFromSuperview();
  web.reset();
  kit::RunLoop::main().runUntil([] { return false; }, 200ms);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start"}));
}

// The about page at phone width: the style sheet's red title band across the whole width, the
// blue picture in the box the style sheet gives it, the text in the body's column.
TEST_F(WebViewTest, TheAboutPageShowsItsStylesAndPicture) {
  web->loadRequest(base + "/web/about.html");
  ASSERT_TRUE(waitForEvents(2));
  // The band: both edges of the view, from the top down to below the heading's line.
  const auto page = shot();
  const double bandHeight = runDown(*page, 0, hex(0xe8453c));
  EXPECT_NEAR(bandHeight, 22 * 1.5 + 28, 4);
  EXPECT_EQ(runDown(*page, 374.5, hex(0xe8453c)), bandHeight);

  const auto picture = waitForColor(hex(0x1f8a70));
  ASSERT_TRUE(picture) << "the picture never showed";
  EXPECT_EQ(picture->x(), 16);
  EXPECT_EQ(picture->width(), 343);
  EXPECT_EQ(picture->height(), 137);
  EXPECT_GT(picture->y(), bandHeight);

  // Below the band, every bit of ink lies in the body's column, and the long paragraph of Chinese
  // text wraps over several lines of it.
  const auto image = shot();
  int inkRows = 0;
  for (int y = int(picture->maxY() * 2) + 2; y < image->pixelHeight(); ++y) {
    bool ink = false;
    for (int x = 0; x < image->pixelWidth(); ++x) {
      const kit::Color c = image->getPixel(x, y);
      if (c.r > 0.6 && c.g > 0.6 && c.b > 0.6) continue;
      ink = true;
      ASSERT_GE(x, 16 * 2) << "ink left of the column at row " << y;
      ASSERT_LT(x, (375 - 16) * 2) << "ink right of the column at row " << y;
    }
    inkRows += ink;
  }
  EXPECT_GT(inkRows, 3 * 15 * 2 / 2) << "three lines of text or more";
}

// The activity page: three pictures where the style sheet puts them, and narrower when the view
// narrows (laid out again for the new width).
TEST_F(WebViewTest, TheActivityPageShowsItsPicturesAndFollowsTheWidth) {
  web->loadRequest(base + "/web/activity.html");
  ASSERT_TRUE(waitForEvents(2));
  const auto tickets = waitForColor(hex(0xf5a623));
  ASSERT_TRUE(tickets);
  EXPECT_NEAR(tickets->width(), 164, 1);
  EXPECT_NEAR(tickets->height(), 100, 1);
  EXPECT_NEAR(tickets->x(), 16, 1);
  const double tallBefore = web->contentSize().height;

  web->setFrame(Rect(0, 0, 200, 600));
  web->layoutIfNeeded();
  EXPECT_EQ(web->page()->layoutWidth(), 200);
  EXPECT_GT(web->contentSize().height, tallBefore) << "a narrower page is a longer one";
  const auto narrow = shot();
  EXPECT_GT(runDown(*narrow, 199.5, hex(0xe8453c)), 0) << "the band reaches the new right edge";
  EXPECT_EQ(narrow->pixelWidth(), 400);
}

// What the delegate hears, in order, for each kind of load; "finish" only once the page's style
// sheet is in and applied.
TEST_F(WebViewTest, TheDelegateHearsEachLoadInOrder) {
  struct Case {
    const char* name;
    std::function<void(WebView&)> load;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases{
      {"a page with a style sheet", [&](WebView& w) { w.loadRequest(base + "/web/update.html"); },
       {"start", "finish 版本更新"}},
      {"a page with a script", [&](WebView& w) { w.loadRequest(base + "/web/activity.html"); },
       {"start", "finish 影迷狂欢季"}},
      {"plain text", [&](WebView& w) { w.loadRequest(base + "/web/notes.txt"); }, {"start", "finish "}},
      {"markup given in code", [&](WebView& w) { w.loadHTMLString("<title>Here</title><p>x</p>", base + "/"); },
       {"start", "finish Here"}},
      {"a missing page", [&](WebView& w) { w.loadRequest(base + "/web/none.html"); }, {"start", "fail"}},
      {"a script link", [&](WebView& w) { w.activateLink("javascript:alert(1)"); }, {}},
      {"a file link", [&](WebView& w) { w.activateLink("file:///etc/passwd"); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->events.clear();
    sampleServer().clearRequests();
    kit::LogCapture log;
    c.load(*web);
    if (!c.events.empty()) {
      ASSERT_TRUE(waitForEvents(c.events.size()));
    }
    kit::RunLoop::main().runUntil([] { return false; }, 50ms);
    EXPECT_EQ(recorder->events, c.events);
    EXPECT_FALSE(web->isLoading());
    if (c.events.empty()) {
      EXPECT_TRUE(log.contains("not opening")) << "a refused link says so in the log";
    }
  }
  // The style sheet was fetched before the finish: the page showed styled at once.
  recorder->events.clear();
  web->loadRequest(base + "/web/update.html");
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_TRUE(sampleServer().waitForRequest("/web/style.css", 0ms));
  EXPECT_TRUE(boxOf(*shot(), hex(0xe8453c)));
}

TEST_F(WebViewTest, APageWithScriptsSaysOnceThatTheyDoNotRun) {
  kit::LogCapture log;
  web->loadRequest(base + "/web/activity.html");
  ASSERT_TRUE(waitForEvents(2));
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("are not run") != std::string::npos; }),
            1);
  EXPECT_EQ(web->text().find("visits"), std::string::npos) << "the script is not shown as text";
}

TEST_F(WebViewTest, PlainTextShowsAsText) {
  web->loadRequest(base + "/web/notes.txt");
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(web->title(), "");
  EXPECT_NE(web->text().find("<b>不是标记</b>"), std::string::npos) << web->text();
}

// A picture without a size in the page takes its own once it is in: the page grows around it,
// and the finish came before it.
TEST_F(WebViewTest, APictureWithoutASizeMakesRoomOnceItArrives) {
  web->loadHTMLString("<title>Tall</title><p>above</p><img src=\"/pic/tall.png?w=100&amp;h=900&amp;color=3366cc\">"
                      "<p>below</p>",
                      base + "/web/");
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish Tall"}));
  const double before = web->contentSize().height;
  EXPECT_LT(before, 300);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return web->contentSize().height > 900; },
                                            testsupport::scaled(5000ms)));
  EXPECT_NEAR(web->contentSize().height - before, 900, 30);
}

// A picture carried in the page itself (a data: address) shows like a fetched one.
TEST_F(WebViewTest, APictureInADataAddressShows) {
  const auto png = kit::Image::blank({30, 20}, hex(0x8844cc))->encodePNG();
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (std::size_t i = 0; i < png.size(); i += 3) {
    const unsigned n = (png[i] << 16) | ((i + 1 < png.size() ? png[i + 1] : 0) << 8) | (i + 2 < png.size() ? png[i + 2] : 0);
    base64 += kDigits[(n >> 18) & 63];
    base64 += kDigits[(n >> 12) & 63];
    base64 += i + 1 < png.size() ? kDigits[(n >> 6) & 63] : '=';
    base64 += i + 2 < png.size() ? kDigits[n & 63] : '=';
  }
  web->loadHTMLString("<body style=\"margin:0\"><img src=\"data:image/png;base64," + base64 + "\" width=30 height=20>");
  const auto box = waitForColor(hex(0x8844cc));
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, Rect(0, 0, 30, 20));
}
