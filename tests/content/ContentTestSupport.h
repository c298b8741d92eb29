#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <typeinfo>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "app/MainStoryboard.h"
#include "content/PiankuViewController.h"
#include "ui/base/BaseViewController.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/foundation/DateFormat.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "Harness.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Touch.h"
#include "kit/ui/Window.h"

#include "WholeAppTest.h"

namespace contenttest {

// One step of what happens to a paged list: a fault put on one page's requests before it is
// asked (it lifts itself after spoiling `fault.times` of them), the screen opened, a thumb's fling
// up the list until its footer loads, a pull-down from its top, or a wait until its controls rest.
// The search screen's grey caption row and the white "取消" over the search bar are drawn as the
// screen is designed; they read under 3:1 and stay so.
inline void allowPaleCaptions(testsupport::App& app) {
  for (const char* caption : {"搜索记录", "搜索结果"}) {
    app.allow("low contrast", caption, "SearchViewController",
              "the caption row is #999999 on the list's white rows as the page is designed");
  }
  app.allow("low contrast", "取消", "SearchViewController",
            "the search bar keeps its default light style and its cancel title is white as the page is designed");
}

struct PageStep {
  enum class Kind { Fault, Open, Fling, Pull, Rest };
  Kind kind;
  int page = 0;
  filmframe::server::Fault fault{};
};
// A table of such steps, named for the failure message.
struct PagingCase {
  const char* name;
  std::vector<PageStep> steps;
};

// What a paging test needs of a list screen.
struct PagedScreen {
  std::function<void()> open;
  std::function<std::shared_ptr<kit::ScrollView>()> list;
  std::function<std::shared_ptr<kit::RefreshHeader>()> header;
  std::function<std::shared_ptr<kit::RefreshAutoFooter>()> footer;
  // The ids of the rows the list shows, top to bottom.
  std::function<std::vector<std::string>()> rows;
};

// The app's scenes on the sample server, online unless the test says otherwise; the server's
// faults, fixed replies and request log are cleared first.
class ContentTest : public testsupport::WholeAppTest {
 protected:
  using testsupport::WholeAppTest::WholeAppTest;
  // The storyboard's first screen stack in the window.
  void showInitialScene() {
    app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  }
  // The film library pushed over the first screens as the app pushes it, today's advert already
  // seen so that it covers nothing; its first page may still be on its way.
  std::shared_ptr<PiankuViewController> pushFilmLibrary(std::optional<kit::Value> query) {
    kit::UserDefaults::standard().setBool(kit::DateFormat::formatNow("yyyy-MM-dd"), true);
    showInitialScene();
    WJUtility::sharedInstance()->pushControllerWithIdentifier(PiankuViewController::kIdentifier, std::move(query));
    app.advance(1);
    return std::dynamic_pointer_cast<PiankuViewController>(app.topViewController());
  }
  // Replies that must leave a page's stored copy as it was: a refusal, a body that is not JSON,
  // a good code without its records. Each puts its reply on the path it is given.
  struct ReplySpoiler {
    const char* name;
    std::function<void(const std::string& path)> apply;
  };
  static std::vector<ReplySpoiler> replySpoilers() {
    using filmframe::server::Fault;
    return {{"refused", [](const std::string& path) { server().setReply(path, {{"code", "1"}, {"comment", "服务器繁忙"}}); }},
            {"not JSON", [](const std::string& path) { server().setFault(path, Fault{.action = Fault::Action::NotJson}); }},
            {"no records", [](const std::string& path) { server().setReply(path, {{"code", "0"}, {"comment", ""}}); }}};
  }
  // A screen pushed on a navigation stack in the window.
  void showPushed(const std::shared_ptr<kit::ViewController>& screen) {
    app.setRoot(std::make_shared<kit::NavigationController>(screen));
  }
  // The top screen when it is of the class named `identifier`.
  std::shared_ptr<BaseViewController> topScreenNamed(const std::string& identifier) {
    auto screen = std::dynamic_pointer_cast<BaseViewController>(app.topViewController());
    if (!screen) return nullptr;
    const BaseViewController& object = *screen;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name && identifier == name.get() ? screen : nullptr;
  }
  // A cap on replies and decodes, not a time the screen should take: generous (and the harness
  // makes it longer still under the sanitizers).
  void waitFor(const std::function<bool()>& done, const char* what) {
    ASSERT_TRUE(app.runUntil(done, std::chrono::seconds(15))) << what;
  }
  // A finger put down at `from` and moved to `to` in `steps` moves `seconds` apart, then lifted;
  // the list then glides and bounces as it will, for two seconds.
  void stroke(kit::Point from, kit::Point to, int steps, double seconds) {
    auto window = app.window();
    window->sendTouch(1, kit::TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) {
      app.advance(seconds);
      const double f = static_cast<double>(i) / steps;
      window->sendTouch(1, kit::TouchPhase::Moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    window->sendTouch(1, kit::TouchPhase::Ended, to);
    app.advance(2);
  }

  // The steps of a paging case.
  static PageStep spoil(int page, filmframe::server::Fault fault) {
    if (fault.times == 0) fault.times = 1;
    return {PageStep::Kind::Fault, page, std::move(fault)};
  }
  // Page `page` of the list the server gives at `pathAndQuery` (its parameters but the page) as it
  // reads when a record was added at the top while the list was read: it begins with the last
  // record of the page before, which is listed already.
  static filmframe::server::Fault pageRepeatingTheRowBefore(const std::string& pathAndQuery, int page) {
    httplib::Client client(server().baseUrl());
    auto get = [&](int n) {
      auto reply = client.Get(pathAndQuery + "&page=" + std::to_string(n));
      return reply ? kit::Value::parse(reply->body) : kit::Value::object();
    };
    const kit::Value before = get(page - 1);
    kit::Value shifted = get(page);
    EXPECT_FALSE(before["allRecord"].empty());
    if (!before["allRecord"].empty()) shifted["allRecord"].insert(shifted["allRecord"].begin(), before["allRecord"].back());
    return {.status = 200, .body = shifted.dump()};
  }

  static inline const PageStep kOpen{PageStep::Kind::Open};
  static inline const PageStep kFling{PageStep::Kind::Fling};
  static inline const PageStep kPull{PageStep::Kind::Pull};
  static inline const PageStep kRest{PageStep::Kind::Rest};

  // A list screen held in `screen` (opened by `open`) for a paging case: its refresh controls,
  // the scroll view `list` returns, and the id `id` gives each row that `rows` returns.
  template <typename Screen, typename List, typename Rows, typename Id>
  static PagedScreen pagedScreen(std::shared_ptr<Screen>& screen, std::function<void()> open, List list, Rows rows,
                                 Id id) {
    return {std::move(open), [&screen, list] { return ((*screen).*list)(); },
            [&screen] { return screen->refreshHeader(); }, [&screen] { return screen->refreshFooter(); },
            [&screen, rows, id] {
              std::vector<std::string> ids;
              for (const auto& row : ((*screen).*rows)()) ids.push_back(id(*row));
              return ids;
            }};
  }

  // A thumb's fling up the screen's list, over two fifths of the screen.
  void flingUp() {
    const kit::Rect b = app.window()->bounds();
    stroke({b.midX(), b.midY()}, {b.midX(), b.midY() - 0.4 * b.height()}, 8, 0.016);
  }
  // Back at the top of the list, a slow pull down far enough to refresh, then let go.
  void pullDown(kit::ScrollView& list) {
    list.setContentOffset({0, -list.contentInset().top}, false);
    app.advance(0.3);
    const kit::Rect area = windowFrame(list);
    stroke({area.midX(), area.minY() + 40}, {area.midX(), area.minY() + 340}, 15, 0.05);
  }

  // Plays `steps` on the list of `screen`, whose pages are asked on `path`, then flings until its
  // footer says that everything is listed; it may say so only when it is true (`total` rows).
  // Then the end of the list is in view with that footer. The rows listed, top to bottom.
  std::vector<std::string> playPaging(const std::string& path, const std::vector<PageStep>& steps,
                                      const PagedScreen& screen, std::size_t total) {
    auto resting = [&] {
      const auto footer = screen.footer();
      return footer && footer->state() != kit::RefreshState::Refreshing && !screen.header()->isRefreshing();
    };
    for (const auto& step : steps) {
      switch (step.kind) {
        case PageStep::Kind::Fault: server().setFault(path + "?page=" + std::to_string(step.page), step.fault); break;
        case PageStep::Kind::Open: screen.open(); break;
        case PageStep::Kind::Fling:
          // As many flings as bring the end of the list into view, so that the footer loads.
          for (int fling = 0; fling < 8; ++fling) {
            flingUp();
            if (screen.footer()->state() != kit::RefreshState::Idle) break;
          }
          break;
        case PageStep::Kind::Pull: pullDown(*screen.list()); break;
        case PageStep::Kind::Rest: app.runUntil(resting, std::chrono::seconds(5)); break;
      }
    }
    for (int fling = 0; fling < 40; ++fling) {
      app.runUntil(resting, std::chrono::seconds(5));
      if (screen.footer()->state() == kit::RefreshState::NoMoreData) break;
      flingUp();
    }
    const auto footer = screen.footer();
    EXPECT_EQ(footer->state(), kit::RefreshState::NoMoreData) << "the list never reached its end";
    std::vector<std::string> rows = screen.rows();
    EXPECT_EQ(rows.size(), total) << "every row, once, when the footer says all is loaded";
    flingUp();
    auto text = footer->stateViews().stateLabel();
    EXPECT_EQ(text->text(), "已经全部加载完毕");
    EXPECT_TRUE(app.window()->bounds().contains(windowFrame(*text).center())) << "the footer is in view at the end";
    return rows;
  }

  // Every content screen as the app opens them, each looked at by `look` once its pictures and
  // lists have come: the home page under the day's advert, without it and at its end; the film
  // library and the same scrolled; discover and at its end; the trailers; search.
  void walkContentScreens(const std::function<void(const char* where)>& look);

  // Whether a label showing `text` can be seen: it and everything it lies in are shown, and it is
  // inside the window.
  bool showsText(const std::string& text) {
    const kit::Rect screen = app.window()->bounds();
    std::function<bool(const kit::View&)> walk = [&](const kit::View& view) {
      if (view.isHidden() || view.alpha() == 0) return false;
      if (auto* label = dynamic_cast<const kit::Label*>(&view);
          label && label->text() == text && windowFrame(*label).intersects(screen)) {
        return true;
      }
      for (const auto& sub : view.subviews())
        if (walk(*sub)) return true;
      return false;
    };
    return walk(*app.window());
  }

  // Where a view is in the window, in points.
  static kit::Rect windowFrame(const kit::View& view) { return view.convertRect(view.bounds(), nullptr); }

  // How many pixels of a window picture inside `rect` (window points) `match` their colour.
  static int countPixels(const kit::Image& shot, const kit::Rect& rect, const std::function<bool(const kit::Color&)>& match) {
    const double scale = shot.scale();
    int count = 0;
    for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y) {
      for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x) {
        if (x < 0 || y < 0 || x >= shot.pixelWidth() || y >= shot.pixelHeight()) continue;
        if (match(kit::Color::fromPremultipliedARGB(shot.pixel(x, y)))) ++count;
      }
    }
    return count;
  }

  static bool isRed(const kit::Color& c) { return c.r > 0.8 && c.g < 0.25 && c.b < 0.25; }
  static bool isWhite(const kit::Color& c) { return c.r > 0.97 && c.g > 0.97 && c.b > 0.97; }
};


}  // namespace contenttest
