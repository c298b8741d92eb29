#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "filmframe/server/Server.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebView.h"

using namespace std::chrono_literals;
using kit::Rect;
using kit::WebView;
using kit::WebViewNavigationType;

namespace {

filmframe::server::Server& sampleServer() {
  static filmframe::server::Server server;
  static const bool started = server.start();
  EXPECT_TRUE(started) << "the sample server did not start";
  return server;
}

struct Recorder : kit::WebViewDelegate {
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
    return kit::RunLoop::main().runUntil([&] { return recorder->events.size() >= count; }, 5000ms);
  }
  // Taps the middle of the first link on the page.
  void tapFirstLink() {
    for (const auto& view : web->blockViews()) {
      if (!view->isUserInteractionEnabled()) continue;
      const kit::Point p = view->convertPoint(view->bounds().center(), nullptr);
      down(1, p);
      advance(0.05);
      up(1, p);
      return;
    }
    ADD_FAILURE() << "no link on the page";
  }

  std::string base;
  std::shared_ptr<WebView> web;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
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
  ASSERT_FALSE(web->blockViews().empty());
  EXPECT_EQ(web->blockViews().front()->text(), "帧趣坊");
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
  // Text blocks sit one under the other within the margins.
  const auto& views = web->blockViews();
  ASSERT_EQ(views.size(), 60u);
  EXPECT_EQ(views[0]->frame().x(), WebView::kMargin);
  EXPECT_GT(views[1]->frame().y(), views[0]->frame().maxY());
}

TEST_F(WebViewTest, AViewGoneWhileLoadingHearsNothing) {
  web->loadRequest(base + "/web/update.html");
  web->removeFromSuperview();
  web.reset();
  kit::RunLoop::main().runUntil([] { return false; }, 200ms);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start"}));
}
