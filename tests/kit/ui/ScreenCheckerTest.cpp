#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/NamedImage.h"
#include "kit/testing/Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/ScreenChecker.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

using kit::Rect;
using kit::ScreenFinding;
using kit::View;
using Kind = kit::ScreenFinding::Kind;

namespace {

// A box of the app's kind: a toast or a question over a screen.
class Toast : public View, public kit::MessageBox {
 public:
  explicit Toast(const Rect& frame) : View(frame) { setBackgroundColor(kit::Color::gray()); }
  bool blocksScreenBehind() const override { return false; }
};

// One wheel of ten place names.
class Places : public kit::PickerViewDataSource {
 public:
  std::int64_t numberOfComponentsInPickerView(kit::PickerView&) override { return 1; }
  std::int64_t numberOfRowsInComponent(kit::PickerView&, std::int64_t) override { return 10; }
  std::string titleForRow(kit::PickerView&, std::int64_t row, std::int64_t) override {
    return "地区" + std::to_string(row);
  }
};

std::shared_ptr<kit::Button> titledButton(const std::string& title, const Rect& frame) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setTitle(title);
  button->setTitleColor(kit::Color::black());
  return button;
}

std::shared_ptr<kit::Label> label(const std::string& text, const Rect& frame) {
  auto l = std::make_shared<kit::Label>(frame);
  l->setText(text);
  return l;
}

// A screen under a 64-point bar, as a navigation controller lays one out: its view begins below
// the bar and ends at the bottom of the window.
class CheckerTest : public kit::testing::ScreenTest {
 public:  // the cases' tables build on it
  void SetUp() override {
    app.setRoot(std::make_shared<kit::ViewController>());
    screen = View::create<View>(Rect(0, 64, 375, 603));
    screen->setBackgroundColor(kit::Color::white());
    app.window()->rootViewController()->view()->addSubview(screen);
  }

  std::vector<ScreenFinding> findings() {
    app.drain();
    return app.check();
  }

  std::shared_ptr<View> screen;
  using ScreenTest::app;
};

// Every kind: the fault built on the screen is found, named by its view's text, and once mended
// nothing at all is found.
TEST_F(CheckerTest, FindsEachFaultAndNothingOnceMended) {
  struct Case {
    const char* name;
    Kind kind;
    std::string named;
    std::function<void(CheckerTest&)> build;
    std::function<void(CheckerTest&)> mend;
  };
  std::shared_ptr<View> keep;  // what a case's mend changes
  std::shared_ptr<View> keepList;  // and the list one moves
  const Case cases[] = {
      {"a button past the right edge", Kind::OffScreen, "保存",
       [&](CheckerTest& t) {
         keep = titledButton("保存", Rect(340, 20, 50, 30));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(320, 20, 50, 30)); }},
      {"a button past the end of what its list scrolls to", Kind::OffScreen, "更多",
       [&](CheckerTest& t) {
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 300));
         list->setContentSize({375, 600});
         list->addSubview(titledButton("更多", Rect(100, 620, 100, 40)));
         keep = list;
         t.screen->addSubview(list);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::ScrollView>(keep)->setContentSize({375, 700}); }},
      {"a button under an empty button", Kind::Covered, "取消",
       [&](CheckerTest& t) {
         t.screen->addSubview(titledButton("取消", Rect(300, 10, 60, 40)));
         keep = std::make_shared<kit::Button>(Rect(290, 0, 85, 60));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(200, 0, 85, 60)); }},
      {"a caption whose first glyph its holder cuts", Kind::ClippedText, "我的电影",
       [&](CheckerTest& t) {
         auto holder = View::create<View>(Rect(50, 100, 200, 40));
         holder->setClipsToBounds(true);
         keep = label("我的电影", Rect(-4, 0, 150, 40));
         holder->addSubview(keep);
         t.screen->addSubview(holder);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(0, 0, 150, 40)); }},
      {"a row of a list that runs past the bottom of the window", Kind::ClippedText, "最后一行",
       [&](CheckerTest& t) {
         keep = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 700));
         keep->setClipsToBounds(true);
         keep->addSubview(label("最后一行", Rect(10, 595, 200, 20)));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(0, 0, 375, 603)); }},
      {"a title whose last glyph runs past the window", Kind::ClippedText, "保存",
       [&](CheckerTest& t) {
         keep = label("保存", Rect(343, 20, 40, 30));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(330, 20, 40, 30)); }},
      {"a row's name cut by the window under a list taller than the window", Kind::ClippedText, "晚风重逢",
       [&](CheckerTest& t) {
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 700));
         list->setClipsToBounds(true);
         list->setContentSize({375, 700});
         list->addSubview(keep = label("晚风重逢", Rect(10, 595, 120, 20)));
         keepList = list;
         t.screen->addSubview(list);
       },
       [&](CheckerTest&) { keepList->setFrame(Rect(0, 0, 375, 603)); }},
      {"a vertical caption whose holder cuts the left of its glyphs", Kind::ClippedText, "我们",
       [&](CheckerTest& t) {
         auto holder = View::create<View>(Rect(100, 100, 60, 120));
         holder->setClipsToBounds(true);
         auto caption = label("我们", Rect(-12, 0, 30, 100));
         caption->setVertical(true);
         caption->setNumberOfLines(0);
         keep = caption;
         holder->addSubview(caption);
         t.screen->addSubview(holder);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(10, 0, 30, 100)); }},
      {"a picture no file provides", Kind::MissingPicture, "no-such-picture",
       [&](CheckerTest& t) {
         keep = std::make_shared<kit::ImageView>(Rect(10, 10, 40, 40));
         std::static_pointer_cast<kit::ImageView>(keep)->setImage(kit::NamedImage::named("no-such-picture"));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::ImageView>(keep)->setImage(kit::NamedImage::named("1")); }},
      {"a toast under a view added after it", Kind::HiddenMessage, "没有相机",
       [&](CheckerTest& t) {
         auto toast = std::make_shared<Toast>(Rect(87.5, 251.5, 200, 100));
         toast->addSubview(label("没有相机", Rect(0, 0, 200, 100)));
         t.screen->addSubview(toast);
         keep = View::create<View>(Rect(0, 0, 375, 603));
         keep->setBackgroundColor(kit::Color::black());
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->removeFromSuperview(); }},
      {"a status text under a view the window took after it", Kind::HiddenMessage, "签到成功",
       [&](CheckerTest& t) {
         kit::StatusOverlay::showInfoWithStatus("签到成功");
         t.app.drain();
         keep = View::create<View>(Rect(0, 0, 375, 667));
         keep->setBackgroundColor(kit::Color::white());
         t.app.window()->addSubview(keep);
       },
       [&](CheckerTest&) { keep->removeFromSuperview(); }},
      {"a toast with no size", Kind::HiddenMessage, "已保存",
       [&](CheckerTest& t) {
         keep = std::make_shared<Toast>(Rect(187.5, 301.5, 0, 0));
         keep->addSubview(label("已保存", Rect(0, 0, 200, 100)));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(87.5, 251.5, 200, 100)); }},
      {"a toast centred on its holder's centre in the holder's superview", Kind::OffCentre, "请先登录",
       [&](CheckerTest& t) {
         keep = std::make_shared<Toast>(Rect(0, 0, 200, 100));
         keep->addSubview(label("请先登录", Rect(0, 0, 200, 100)));
         keep->setCenter(t.screen->center());
         t.screen->addSubview(keep);
       },
       [&](CheckerTest& t) {
         const Rect b = t.screen->bounds();
         keep->setCenter({b.midX(), b.midY()});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& sub : std::vector<std::shared_ptr<View>>(screen->subviews())) sub->removeFromSuperview();
    kit::StatusOverlay::reset();
    ASSERT_EQ(app.checkReport(), "");
    c.build(*this);
    const auto found = findings();
    ASSERT_EQ(found.size(), 1u) << app.checkReport();
    EXPECT_EQ(found[0].kind, c.kind) << found[0].line();
    EXPECT_EQ(found[0].name, c.named) << found[0].line();
    c.mend(*this);
    app.drain();
    EXPECT_EQ(app.checkReport(), "");
  }
}

TEST_F(CheckerTest, AFindingSaysWhereInWindowPoints) {
  screen->addSubview(titledButton("保存", Rect(340, 20, 50, 30)));
  EXPECT_EQ(app.checkReport(), "off screen: Button \"保存\" (340,84 50x30): 15 pt past the right edge of the window\n");
}

// Sound screens that look like faults to a careless checker.
TEST_F(CheckerTest, FindsNothingWhereAPersonSeesAndReachesEverything) {
  struct Case {
    const char* name;
    std::function<void(CheckerTest&)> build;
  };
  const Case cases[] = {
      {"a long title truncated with an ellipsis",
       [](CheckerTest& t) { t.screen->addSubview(label("一个很长很长很长很长很长很长很长的标题", Rect(10, 10, 120, 20))); }},
      {"a button a list scrolls into sight",
       [](CheckerTest& t) {
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 300));
         list->setContentSize({375, 900});
         list->addSubview(titledButton("更多", Rect(100, 800, 100, 40)));
         t.screen->addSubview(list);
       }},
      {"a row's name the list has moved half past the window's bottom",
       [](CheckerTest& t) {
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 603));
         list->setClipsToBounds(true);
         list->setContentSize({375, 1200});
         list->addSubview(label("晚风重逢", Rect(10, 595, 120, 20)));
         t.screen->addSubview(list);
       }},
      {"a label in a button",
       [](CheckerTest& t) { t.screen->addSubview(titledButton("确定", Rect(100, 100, 100, 40))); }},
      {"rows a list has moved partly and wholly past the bottom of the window",
       [](CheckerTest& t) {
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 603));
         list->setClipsToBounds(true);
         list->setContentSize({375, 900});
         list->addSubview(label("半行", Rect(10, 592, 200, 20)));
         list->addSubview(label("下一行", Rect(10, 600, 200, 20)));
         t.screen->addSubview(list);
       }},
      {"the rows a picker's wheel turns in at its edges",
       [](CheckerTest& t) {
         static const auto places = std::make_shared<Places>();
         auto picker = std::make_shared<kit::PickerView>(Rect(0, 352, 375, 251));
         picker->setDataSource(places);
         picker->reloadAllComponents();
         t.screen->addSubview(picker);
       }},
      {"a disabled button under a picture",
       [](CheckerTest& t) {
         auto button = titledButton("发送", Rect(100, 100, 100, 40));
         button->setEnabled(false);
         t.screen->addSubview(button);
         auto cover = std::make_shared<kit::ImageView>(Rect(90, 90, 120, 60));
         cover->setUserInteractionEnabled(true);
         t.screen->addSubview(cover);
       }},
      {"a button under a question that holds the screen",
       [](CheckerTest& t) {
         t.screen->addSubview(titledButton("发送", Rect(100, 100, 100, 40)));
         kit::StatusOverlay::showWithStatus("正在发送", kit::StatusOverlay::MaskType::Clear);
         t.app.drain();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& sub : std::vector<std::shared_ptr<View>>(screen->subviews())) sub->removeFromSuperview();
    kit::StatusOverlay::reset();
    c.build(*this);
    app.drain();
    EXPECT_EQ(app.checkReport(), "");
  }
}

TEST(ScreenFindingKind, NamesReadBackWithSpacesOrHyphens) {
  for (Kind kind : {Kind::OffScreen, Kind::Covered, Kind::ClippedText, Kind::MissingPicture, Kind::HiddenMessage,
                    Kind::OffCentre}) {
    std::string name = ScreenFinding::kindName(kind);
    EXPECT_EQ(ScreenFinding::kindNamed(name), kind) << name;
    std::replace(name.begin(), name.end(), ' ', '-');
    EXPECT_EQ(ScreenFinding::kindNamed(name), kind) << name;
  }
  EXPECT_EQ(ScreenFinding::kindNamed("squashed"), std::nullopt);
}

}  // namespace
