/*
 * Plants small layouts on a test screen and compares what the app's screen check reports with what
 * a person would see and reach. One table builds a single fault per case, expects exactly one
 * finding with a given kind and name, then mends the view and expects an empty report. A second
 * table builds sound screens close to those faults and expects an empty report from the start.
 * Cases in a table share one fixture and one screen view, so the loops clear typing focus,
 * subviews and the status overlay before a case builds. Smaller tests pin the wording and window
 * coordinates of a report line and the reading of kind names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kit/graphics/NamedImage.h"
#include "Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Responder.h"
#include "kit/ui/ScreenChecker.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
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
  // Grey by default, so the toast is seen against the white screen; cases that need a pale or
  // clear one set the colour again after construction.
  explicit Toast(const Rect& frame) : View(frame) { setBackgroundColor(kit::Color::gray()); }
  // Answers that the screen under the message stays in use. The sound cases with a passing toast
  // still expect no finding for what it covers.
  bool blocksScreenBehind() const override { return false; }
};

// One wheel of ten place names.
class Places : public kit::PickerViewDataSource {
 public:
  // Rows count from 0, so the ten titles run from "地区0" to "地区9".
  std::int64_t numberOfComponentsInPickerView(kit::PickerView&) override { return 1; }
  std::int64_t numberOfRowsInComponent(kit::PickerView&, std::int64_t) override { return 10; }
  std::string titleForRow(kit::PickerView&, std::int64_t row, std::int64_t) override {
    return "地区" + std::to_string(row);
  }
};

// The title is black to stand out on the fixture's white screen. Cases expect exactly one finding,
// so a faint title would add a second one and break those about position or covering.
std::shared_ptr<kit::Button> titledButton(const std::string& title, const Rect& frame) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setTitle(title);
  button->setTitleColor(kit::Color::black());
  return button;
}

// Sets the text alone. Colour, line count, line breaking and direction stay at the label's
// defaults, and a case that depends on one of them sets it itself.
std::shared_ptr<kit::Label> label(const std::string& text, const Rect& frame) {
  auto l = std::make_shared<kit::Label>(frame);
  l->setText(text);
  return l;
}

// A picture of one colour with no alpha channel, as a photo or a drawn bar is.
std::shared_ptr<kit::ImageView> picture(kit::Color color, const Rect& frame) {
  auto view = std::make_shared<kit::ImageView>(frame);
  // The image is made at the frame's own size, so the colour fills the view without stretching.
  // The cleared alpha flag marks it as opaque, which the cases that hide a title behind a picture
  // build on.
  view->setImage(kit::Image::blank(frame.size, color, 2)->withAlphaFlag(false));
  return view;
}

// A light still of 200 x 100 points with words drawn into it, saying where as the catalogue's
// pictures do: "filmframe-text x,y,w,h;..." in a comment segment of the JPEG file. A crop that cut
// the words records their box as it was, running past the picture's edge.
kit::ImagePtr stillWithWords(const std::string& boxes) {
  // Encoding comes first because the words are recorded in the file's bytes, not in the pixels:
  // the image itself stays one flat colour.
  const auto bytes = kit::Image::blank({200, 100}, kit::Color::fromRGB(0xeeeeee))->encodeJPEG();
  const std::string comment = "filmframe-text " + boxes;
  std::vector<std::uint8_t> marked(bytes.begin(), bytes.begin() + 2);  // the start-of-image marker
  // A JPEG segment's length counts its own two bytes but not the marker before it. For
  // "filmframe-text 20,60,160,30" the text is 27 bytes, so the length is 29, written as 0x00 0x1d.
  // Sixteen bits hold it as long as the comment stays within 65533 bytes.
  const auto length = static_cast<std::uint16_t>(comment.size() + 2);
  // 0xff 0xfe is the JPEG comment marker, and the length follows with its high byte first.
  marked.insert(marked.end(), {0xff, 0xfe, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  marked.insert(marked.end(), comment.begin(), comment.end());
  // The rest of the encoded file follows unchanged, which puts the comment directly after the
  // start-of-image marker and ahead of the other segments.
  marked.insert(marked.end(), bytes.begin() + 2, bytes.end());
  return kit::Image::fromData(std::span<const std::uint8_t>(marked));
}

// The default box runs from (20,60) to (180,90), wholly inside the 200 x 100 still. In a frame of
// that size at (20,100) the words therefore lie at (40,160) to (200,190) on the screen, which is
// where the overlap cases put their titles.
std::shared_ptr<kit::ImageView> stillWithSubtitle(const Rect& frame, const std::string& boxes = "20,60,160,30") {
  auto view = std::make_shared<kit::ImageView>(frame);
  view->setImage(stillWithWords(boxes));
  return view;
}

// A view laid over the whole window that clips what it holds, as the navigation container does,
// holding a bar that a form moved `y` points down (up when negative).
std::shared_ptr<View> barMovedTo(View& screen, double y, const std::shared_ptr<View>& content) {
  // The screen starts 64 points down the window, so -64 brings the container back to the window's
  // top, and y inside it is a window coordinate. At y = -80 the 44-point bar ends at -36, wholly
  // out of sight.
  auto container = View::create<View>(Rect(0, -64, 375, 667));
  container->setClipsToBounds(true);
  auto bar = View::create<View>(Rect(0, y, 375, 44));
  bar->addSubview(content);
  container->addSubview(bar);
  screen.addSubview(container);
  // Hands back the bar rather than the container, so that a mend moves the bar and what it holds
  // while the clipping container stays put.
  return bar;
}

// A screen under a 64-point bar, as a navigation controller lays one out: its view begins below
// the bar and ends at the bottom of the window.
class CheckerTest : public testsupport::ScreenTest {
 public:  // the cases' tables build on it
  // The root controller has to be set before its view is fetched from the window. The screen's 64
  // + 603 points reach 667, the window's bottom, so y on the screen is 64 less than y in the
  // window. The white background is what text set straight on the screen is judged against.
  void SetUp() override {
    app.setRoot(std::make_shared<kit::ViewController>());
    screen = View::create<View>(Rect(0, 64, 375, 603));
    screen->setBackgroundColor(kit::Color::white());
    app.window()->rootViewController()->view()->addSubview(screen);
  }

  // Drains the app's pending work before checking, so that the check looks at the settled screen
  // and not at one still waiting for its updates.
  std::vector<ScreenFinding> findings() {
    app.drain();
    return app.check();
  }

  // A field at the top of the screen being typed into, the keyboard up below it.
  void typeAtTop() {
    // The field takes y 20 to 60, well above the keyboard, so it adds no finding of its own. It
    // joins the screen before it takes focus, and the clock then runs a little past the animation
    // so that the keyboard stands in its final place when the check is made.
    auto field = std::make_shared<kit::TextField>(Rect(20, 20, 300, 40));
    field->setPlaceholder("请输入新密码");
    screen->addSubview(field);
    field->becomeFirstResponder();
    app.advance(kit::Keyboard::kAnimationDuration + 0.05);
  }

  // Parent of what the cases build. The table loops empty it between cases instead of making a new
  // one.
  std::shared_ptr<View> screen;
  using ScreenTest::app;
};

// Every kind: the fault built on the screen is found, named by its view's text, and once mended
// nothing at all is found.
TEST_F(CheckerTest, FindsEachFaultAndNothingOnceMended) {
  // `named` is what the finding should call the view: its text where it has some, the picture's
  // name for a missing picture, "#7" for a picture known by its tag, or the class name, as with
  // "ScrollView". A build must plant one fault and no other, and its mend must not bring in a new
  // one.
  struct Case {
    const char* name;
    Kind kind;
    std::string named;
    std::function<void(CheckerTest&)> build;
    std::function<void(CheckerTest&)> mend;
  };
  // The lambdas capture these by reference: a build stores the view and the mend run later in the
  // same pass picks it up. They are declared ahead of the table and overwritten as the loop goes
  // on, so a mend is valid only straight after its own build.
  std::shared_ptr<View> keep;  // what a case's mend changes
  std::shared_ptr<View> keepList;  // and the list one moves
  const Case cases[] = {
      {"a button past the right edge", Kind::OffScreen, "保存",
       [&](CheckerTest& t) {
         // The button ends at 340 + 50 = 390, 15 points past the 375-point window; the mend ends
         // it at 370.
         keep = titledButton("保存", Rect(340, 20, 50, 30));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(320, 20, 50, 30)); }},
      {"a button past the end of what its list scrolls to", Kind::OffScreen, "更多",
       [&](CheckerTest& t) {
         // The content ends at 600 and the button starts at 620, so no scrolling brings it into
         // sight. With a content height of 700 the button, ending at 660, can be reached without
         // being moved.
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 300));
         list->setContentSize({375, 600});
         list->addSubview(titledButton("更多", Rect(100, 620, 100, 40)));
         keep = list;
         t.screen->addSubview(list);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::ScrollView>(keep)->setContentSize({375, 700}); }},
      {"a button under an empty button", Kind::Covered, "取消",
       [&](CheckerTest& t) {
         // The empty button spans x 290 to 375 and y 0 to 60, all of the titled one, and lies on
         // top because it is added later. Moved to x 200 it ends at 285, short of the title
         // button's 300.
         t.screen->addSubview(titledButton("取消", Rect(300, 10, 60, 40)));
         keep = std::make_shared<kit::Button>(Rect(290, 0, 85, 60));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(200, 0, 85, 60)); }},
      {"a caption whose first glyph its holder cuts", Kind::ClippedText, "我的电影",
       [&](CheckerTest& t) {
         // The holder starts 50 points in from the window's edge, so its clipping alone cuts the 4
         // points off the caption's left.
         auto holder = View::create<View>(Rect(50, 100, 200, 40));
         holder->setClipsToBounds(true);
         keep = label("我的电影", Rect(-4, 0, 150, 40));
         holder->addSubview(keep);
         t.screen->addSubview(holder);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(0, 0, 150, 40)); }},
      {"a row of a list that runs past the bottom of the window", Kind::ClippedText, "最后一行",
       [&](CheckerTest& t) {
         // The list is 700 tall on a 603-point screen, so the window cuts the row at 595 to 615
         // after 8 points. The mend leaves the row where it is and ends the list at the window's
         // bottom: the list's own edge now cuts it, which is not a fault.
         keep = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 700));
         keep->setClipsToBounds(true);
         keep->addSubview(label("最后一行", Rect(10, 595, 200, 20)));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(0, 0, 375, 603)); }},
      {"a title whose last glyph runs past the window", Kind::ClippedText, "保存",
       [&](CheckerTest& t) {
         // The label ends at 383, 8 points past the window, and at 370 once mended.
         keep = label("保存", Rect(343, 20, 40, 30));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(330, 20, 40, 30)); }},
      {"a row's name cut by the window under a list taller than the window", Kind::ClippedText, "晚风重逢",
       [&](CheckerTest& t) {
         // Content and frame are both 700 tall, so there is nothing to scroll and the row stays
         // cut. Shortened to 603, the list gains 97 points of scroll and can bring the row up, so
         // the mend changes the list and not the label.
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
         // With vertical text, the cut at the left goes through the glyphs' sides and not through
         // the first glyph of a line: 12 of the label's 30 points lie outside the holder. The mend
         // puts it at 10 to 40 inside a width of 60.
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
         // The finding is expected to carry the name that was asked for even though no picture
         // came of it. The mend relies on a picture called "1" being available.
         keep = std::make_shared<kit::ImageView>(Rect(10, 10, 40, 40));
         std::static_pointer_cast<kit::ImageView>(keep)->setImage(kit::NamedImage::named("no-such-picture"));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::ImageView>(keep)->setImage(kit::NamedImage::named("1")); }},
      {"a toast under a view added after it", Kind::HiddenMessage, "没有相机",
       [&](CheckerTest& t) {
         // The toast is centred on the screen, (375 - 200) / 2 = 87.5 and (603 - 100) / 2 = 251.5,
         // so that being hidden is its one fault. The black view covers it by being added later.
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
         // The app is drained before the cover is added, so that the overlay is up first and the
         // cover ends up above it. The cover hangs on the window, which the loop's clearing of the
         // screen does not touch, so the mend is what takes it away.
         kit::StatusOverlay::showInfoWithStatus("签到成功");
         t.app.drain();
         keep = View::create<View>(Rect(0, 0, 375, 667));
         keep->setBackgroundColor(kit::Color::white());
         t.app.window()->addSubview(keep);
       },
       [&](CheckerTest&) { keep->removeFromSuperview(); }},
      {"a toast with no size", Kind::HiddenMessage, "已保存",
       [&](CheckerTest& t) {
         // The size is zero but the centre is already right: (187.5,301.5) is also the middle of
         // the mended 200 x 100 frame. The label inside keeps its full size throughout.
         keep = std::make_shared<Toast>(Rect(187.5, 301.5, 0, 0));
         keep->addSubview(label("已保存", Rect(0, 0, 200, 100)));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(87.5, 251.5, 200, 100)); }},
      {"a toast centred on its holder's centre in the holder's superview", Kind::OffCentre, "请先登录",
       [&](CheckerTest& t) {
         // A view's centre is given in its superview's coordinates, so the screen's own is 64 +
         // 301.5 = 365.5 down. Used inside the screen, that puts the toast 64 points too low.
         keep = std::make_shared<Toast>(Rect(0, 0, 200, 100));
         keep->addSubview(label("请先登录", Rect(0, 0, 200, 100)));
         keep->setCenter(t.screen->center());
         t.screen->addSubview(keep);
       },
       [&](CheckerTest& t) {
         // The middle of the bounds is in the coordinates the toast is placed in, which gives
         // (187.5,301.5).
         const Rect b = t.screen->bounds();
         keep->setCenter({b.midX(), b.midY()});
       }},
      {"a review box too short for its first line below its top inset", Kind::ClippedText, "很好看的电影",
       [&](CheckerTest& t) {
         // Text that is not editable still has to show its first line: 15 points leave no room for
         // it under the top inset, while 40 do.
         auto review = std::make_shared<kit::TextView>(Rect(20, 100, 200, 15));
         review->setText("很好看的电影");
         review->setEditable(false);
         keep = review;
         t.screen->addSubview(review);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 100, 200, 40)); }},
      // A help text that takes no touches cannot be scrolled: its last lines are cut, not waiting.
      {"a text view that takes no touches with its last line past its bottom", Kind::ClippedText,
       "第一行\n第二行\n第三行\n第四行",
       [&](CheckerTest& t) {
         // Turning touches off is what makes this a fault. A text view left scrollable with five
         // lines in 50 points is among the sound screens below.
         auto help = std::make_shared<kit::TextView>(Rect(20, 100, 200, 60));
         help->setText("第一行\n第二行\n第三行\n第四行");
         help->setEditable(false);
         help->setUserInteractionEnabled(false);
         keep = help;
         t.screen->addSubview(help);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 100, 200, 120)); }},
      {"a text field lower than its text", Kind::ClippedText, "北京市",
       [&](CheckerTest& t) {
         // At 12 points high the field cuts its glyphs at top and bottom. The next case does the
         // same with a placeholder, which has to be checked where there is no text.
         auto field = std::make_shared<kit::TextField>(Rect(20, 100, 200, 12));
         field->setText("北京市");
         keep = field;
         t.screen->addSubview(field);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 100, 200, 30)); }},
      {"a placeholder in a field lower than its text", Kind::ClippedText, "请输入手机号",
       [&](CheckerTest& t) {
         auto field = std::make_shared<kit::TextField>(Rect(20, 100, 200, 12));
         field->setPlaceholder("请输入手机号");
         keep = field;
         t.screen->addSubview(field);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 100, 200, 30)); }},
      {"a wrapped label whose last lines are dropped with no ellipsis", Kind::ClippedText, "这部电影讲的是一个很长很长的故事",
       [&](CheckerTest& t) {
         // The text needs more lines than 45 points hold, and word wrapping drops the rest without
         // a sign. The mend keeps the size and only has the last visible line end in an ellipsis,
         // which tells the reader that text is left out.
         auto text = label("这部电影讲的是一个很长很长的故事", Rect(20, 100, 100, 45));
         text->setNumberOfLines(0);
         text->setLineBreakMode(kit::LineBreakMode::WordWrap);
         keep = text;
         t.screen->addSubview(text);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::Label>(keep)->setLineBreakMode(kit::LineBreakMode::TruncateTail); }},
      {"a back button a form moved wholly above the window", Kind::OffScreen, "返回",
       [&](CheckerTest& t) { keep = barMovedTo(*t.screen, -80, titledButton("返回", Rect(0, 0, 60, 44))); },
       [&](CheckerTest&) { keep->setFrame(Rect(0, 20, 375, 44)); }},
      {"a title a form moved wholly above the window", Kind::ClippedText, "登录",
       [&](CheckerTest& t) { keep = barMovedTo(*t.screen, -80, label("登录", Rect(150, 0, 75, 44))); },
       [&](CheckerTest&) { keep->setFrame(Rect(0, 20, 375, 44)); }},
      {"a button under an opaque picture that takes no touches", Kind::Covered, "发送",
       [&](CheckerTest& t) {
         // The picture spans (90,90) to (210,150) and so hides all of the button at (100,100) to
         // (200,140). Touches would pass through it, so the fault is that the title cannot be
         // seen.
         t.screen->addSubview(titledButton("发送", Rect(100, 100, 100, 40)));
         keep = picture(kit::Color::fromRGB(0x204060), Rect(90, 90, 120, 60));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(90, 200, 120, 60)); }},
      {"the last row under a bottom bar its list cannot scroll past", Kind::Covered, "最后一行",
       [&](CheckerTest& t) {
         // Frame and content are both 603 tall, so the row at 563 to 603 stays under the bar that
         // starts at 553. A bottom inset of 50 lets the list scroll that much further, and the row
         // then ends at 553, just clear of the bar.
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 603));
         list->setContentSize({375, 603});
         list->addSubview(titledButton("最后一行", Rect(0, 563, 375, 40)));
         keep = list;
         t.screen->addSubview(list);
         auto bar = View::create<View>(Rect(0, 553, 375, 50));
         bar->setBackgroundColor(kit::Color::white());
         t.screen->addSubview(bar);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::ScrollView>(keep)->setContentInset({0, 0, 50, 0}); }},
      {"white text on a near-white picture", Kind::LowContrast, "重拍",
       [&](CheckerTest& t) {
         // The picture lies behind the whole label, so the text is to be judged against its 247
         // grey and not against the screen's white. The mend darkens the text and leaves the
         // picture.
         t.screen->addSubview(picture(kit::Color::fromRGBA8(247, 247, 247), Rect(20, 100, 120, 40)));
         auto title = label("重拍", Rect(40, 100, 80, 40));
         title->setTextColor(kit::Color::white());
         keep = title;
         t.screen->addSubview(title);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::Label>(keep)->setTextColor(kit::Color::fromRGB(0x333333)); }},
      {"a caption drawn over another", Kind::TextOverText, "我们",
       [&](CheckerTest& t) {
         // The second label starts at y 104 while the first runs to 130, and both begin near the
         // same x, so their glyphs cross. At y 140 they are apart.
         t.screen->addSubview(label("北京市", Rect(20, 100, 100, 30)));
         keep = label("我们", Rect(30, 104, 100, 30));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 140, 100, 30)); }},
      {"a pencil badge over a caption's first glyph", Kind::TextOverText, "我们",
       [&](CheckerTest& t) {
         // The badge spans x 18 to 34 and the caption begins at 20. Moved to x 2, the badge ends
         // at 18 and stands beside the text.
         t.screen->addSubview(label("我们", Rect(20, 100, 100, 30)));
         keep = picture(kit::Color::fromRGB(0x204060), Rect(18, 106, 16, 16));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(2, 106, 16, 16)); }},
      {"a title over the subtitle drawn into a still", Kind::TextOverText, "预告片",
       [&](CheckerTest& t) {
         // The still is shown at its own size, so its words lie at y 160 to 190, exactly the
         // title's height. The mended title ends at 140, above them but still on the picture.
         t.screen->addSubview(stillWithSubtitle(Rect(20, 100, 200, 100)));
         keep = label("预告片", Rect(40, 160, 100, 30));
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(40, 110, 100, 30)); }},
      {"a button on a strip laid over its own backdrop, past the window's edge", Kind::OffScreen, "更多影片",
       [&](CheckerTest& t) {
         // The backdrop spans the window from top to bottom, but the strip is added after it and
         // stays in use, so a button on the strip is still checked: it ends at 420, 45 points past
         // the edge. Faults beneath such a backdrop are expected to go unreported, as the last
         // sound case shows.
         auto backdrop = View::create<View>(Rect(0, -64, 375, 667));
         backdrop->setBackgroundColor(kit::Color(0, 0, 0, 0.4));
         t.screen->addSubview(backdrop);
         auto strip = View::create<View>(Rect(0, 400, 375, 150));
         strip->setBackgroundColor(kit::Color::white());
         keep = titledButton("更多影片", Rect(340, 10, 80, 40));
         strip->addSubview(keep);
         t.screen->addSubview(strip);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(280, 10, 80, 40)); }},
      // While a person types, the keyboard must not cover the field they type into, nor a
      // message or a note they are to read.
      {"the field being typed into under the keyboard", Kind::Covered, "手机号",
       [&](CheckerTest& t) {
         // The field's place on the screen, 480 to 520, falls under the raised keyboard. It keeps
         // its focus through the mend, so the second check is made with the keyboard still up.
         auto field = std::make_shared<kit::TextField>(Rect(20, 480, 300, 40));
         field->setPlaceholder("手机号");
         keep = field;
         t.screen->addSubview(field);
         field->becomeFirstResponder();
         t.app.advance(kit::Keyboard::kAnimationDuration + 0.05);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 300, 300, 40)); }},
      {"the text view being typed into under the keyboard", Kind::Covered, "好看",
       [&](CheckerTest& t) {
         auto review = std::make_shared<kit::TextView>(Rect(20, 480, 200, 50));
         review->setText("好看");
         keep = review;
         t.screen->addSubview(review);
         review->becomeFirstResponder();
         t.app.advance(kit::Keyboard::kAnimationDuration + 0.05);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 300, 200, 50)); }},
      {"a note under the keyboard", Kind::Covered, "两次密码输入不一致",
       [&](CheckerTest& t) {
         // White on the panel's dark grey reads well, which leaves the keyboard as the one fault.
         // The mended panel at 200 to 260 is also clear of the field that typeAtTop puts at 20 to
         // 60.
         auto panel = View::create<View>(Rect(50, 480, 260, 60));
         panel->setBackgroundColor(kit::Color::fromRGB(0x666666));
         auto note = label("两次密码输入不一致", Rect(10, 10, 240, 40));
         note->setTextColor(kit::Color::white());
         panel->addSubview(note);
         keep = panel;
         t.screen->addSubview(panel);
         t.typeAtTop();
       },
       [&](CheckerTest&) { keep->setFrame(Rect(50, 200, 260, 60)); }},
      {"a toast under the keyboard", Kind::Covered, "已发送",
       [&](CheckerTest& t) {
         // The toast is centred in the holder, (183 - 100) / 2 = 41.5, so it is not off centre.
         // Moving the holder keeps it so while lifting the toast from 461.5 to 141.5 on the
         // screen.
         auto holder = View::create<View>(Rect(0, 420, 375, 183));
         auto toast = std::make_shared<Toast>(Rect(87.5, 41.5, 200, 100));
         toast->addSubview(label("已发送", Rect(0, 0, 200, 100)));
         holder->addSubview(toast);
         keep = holder;
         t.screen->addSubview(holder);
         t.typeAtTop();
       },
       [&](CheckerTest&) { keep->setFrame(Rect(0, 100, 375, 183)); }},
      {"a button whose title is half under an opaque bar, its middle free", Kind::Covered, "确认修改",
       [&](CheckerTest& t) {
         // The button's middle is at x 160 and the picture starts at 162, so a look at the middle
         // point alone would find nothing. The mended button ends at 140.
         keep = titledButton("确认修改", Rect(100, 100, 120, 40));
         t.screen->addSubview(keep);
         t.screen->addSubview(picture(kit::Color::fromRGB(0x204060), Rect(162, 90, 100, 60)));
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 100, 120, 40)); }},
      {"white text whose first glyphs lie on white and the rest on navy", Kind::LowContrast, "我们看电影吧",
       [&](CheckerTest& t) {
         // The navy begins at x 58 and the label at 20, so the first 38 points of white text lie
         // on the white screen. An average over the label would hide that. The mended picture
         // spans 10 to 178, behind the whole label.
         keep = picture(kit::Color::fromRGB(0x1a2a5a), Rect(58, 90, 120, 50));
         t.screen->addSubview(keep);
         auto title = label("我们看电影吧", Rect(20, 100, 150, 30));
         title->setTextColor(kit::Color::white());
         t.screen->addSubview(title);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(10, 90, 168, 50)); }},
      {"words a crop cut at the picture's left edge", Kind::CutWords, "#7",
       [&](CheckerTest& t) {
         // The box starts 12 points left of the picture, so the words were cut when the file was
         // made and no change of layout restores them: the mend needs another picture. The tag
         // gives a view without text a name to report, "#7".
         keep = stillWithSubtitle(Rect(20, 100, 200, 100), "-12,60,160,30");
         keep->setTag(7);
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::ImageView>(keep)->setImage(stillWithWords("0,60,160,30")); }},
      {"words past the bottom of a picture", Kind::CutWords, "#7",
       [&](CheckerTest& t) {
         // The box ends at 80 + 30 = 110, 10 points below the 100-point still.
         keep = stillWithSubtitle(Rect(20, 100, 200, 100), "20,80,160,30");
         keep->setTag(7);
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::ImageView>(keep)->setImage(stillWithWords("20,60,160,30")); }},
      {"words a square view's fill cuts off a wide still", Kind::CutWords, "#7",
       [&](CheckerTest& t) {
         // Filling a 100 x 100 view keeps the 200 x 100 still at full scale and shows its x 50 to
         // 150, so words at 20 to 180 lose 30 points on both sides. Fitting halves the still, and
         // the words land at 10 to 90, whole.
         auto still = stillWithSubtitle(Rect(20, 100, 100, 100));
         still->setContentMode(kit::ContentMode::AspectFill);
         still->setClipsToBounds(true);
         still->setTag(7);
         keep = still;
         t.screen->addSubview(still);
       },
       [&](CheckerTest&) { std::static_pointer_cast<kit::ImageView>(keep)->setContentMode(kit::ContentMode::AspectFit); }},
      {"a title over the words drawn in a button's picture", Kind::TextOverText, "预告片",
       [&](CheckerTest& t) {
         // The words come from a background image here, so they have to be looked for in buttons
         // as well as in image views.
         auto tile = std::make_shared<kit::Button>(Rect(20, 100, 200, 100));
         tile->setBackgroundImage(stillWithWords("20,60,160,30"), kit::ControlState::Normal);
         t.screen->addSubview(tile);
         keep = label("预告片", Rect(40, 160, 100, 30));
         // The title lies over the button, so it is made to let touches through. Otherwise it
         // could also count as covering the tile, and the case expects one finding.
         keep->setUserInteractionEnabled(false);
         t.screen->addSubview(keep);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(40, 110, 100, 30)); }},
      // A form moved up for the keyboard may leave the window at the top, but only with what
      // still shows of it.
      {"a button moved past the window's top with the form while a person types", Kind::OffScreen, "ScrollView",
       [&](CheckerTest& t) {
         // The area sits at -104 on the screen, which is -40 in the window, so the button at 10 to
         // 40 inside it shows at -30 to 0: wholly past the top. The review, at 316 + 24 = 340 in
         // the window, is what the form was moved for. The finding is expected to name the scroll
         // view, yet moving the button mends it, since the form itself may stay where it is.
         auto area = std::make_shared<kit::ScrollView>(Rect(0, -104, 375, 450));
         keep = titledButton("换模板", Rect(20, 10, 80, 30));
         area->addSubview(keep);
         auto review = std::make_shared<kit::TextView>(Rect(20, 380, 200, 50));
         area->addSubview(review);
         t.screen->addSubview(area);
         review->becomeFirstResponder();
         t.app.advance(kit::Keyboard::kAnimationDuration + 0.05);
       },
       [&](CheckerTest&) { keep->setFrame(Rect(20, 300, 80, 30)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Focus is given up first, while the field typed into by an earlier case is still on the
    // screen, so that its keyboard does not reach into this case.
    if (auto first = kit::Responder::firstResponder()) first->resignFirstResponder();
    // Loops over a copy, because removing a view changes the list of subviews being walked.
    for (const auto& sub : std::vector<std::shared_ptr<View>>(screen->subviews())) sub->removeFromSuperview();
    kit::StatusOverlay::reset();
    // An empty screen must give an empty report. If an earlier case left something behind, the
    // test stops here and does not blame the next build for it.
    ASSERT_EQ(app.checkReport(), "");
    c.build(*this);
    const auto found = findings();
    // Exactly one finding, so a fault may not be reported twice or under two kinds. This has to be
    // an ASSERT because found[0] is read next; a failure ends the test and prints the whole
    // report.
    ASSERT_EQ(found.size(), 1u) << app.checkReport();
    EXPECT_EQ(found[0].kind, c.kind) << found[0].line();
    EXPECT_EQ(found[0].name, c.named) << found[0].line();
    c.mend(*this);
    app.drain();
    // The whole report must be empty, not merely free of the first finding, so a mend that trades
    // one fault for another fails.
    EXPECT_EQ(app.checkReport(), "");
  }
}

TEST_F(CheckerTest, AFindingSaysWhereInWindowPoints) {
  // The button's y of 20 on the screen is 84 in the window, and 340 + 50 - 375 gives the 15
  // points.
  screen->addSubview(titledButton("保存", Rect(340, 20, 50, 30)));
  EXPECT_EQ(app.checkReport(), "off screen: Button \"保存\" (340,84 50x30): 15 pt past the right edge of the window\n");
}

// Sound screens that look like faults to a careless checker.
TEST_F(CheckerTest, FindsNothingWhereAPersonSeesAndReachesEverything) {
  // No kind or mend is needed, since the expected report is empty for all of them. The lambdas
  // capture nothing and build from the fixture they are given.
  struct Case {
    const char* name;
    std::function<void(CheckerTest&)> build;
  };
  const Case cases[] = {
      {"a long title truncated with an ellipsis",
       [](CheckerTest& t) { t.screen->addSubview(label("一个很长很长很长很长很长很长很长的标题", Rect(10, 10, 120, 20))); }},
      {"a button a list scrolls into sight",
       [](CheckerTest& t) {
         // The button at 800 lies far below the 300-point list but within its 900 points of
         // content, so scrolling reaches it.
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 300));
         list->setContentSize({375, 900});
         list->addSubview(titledButton("更多", Rect(100, 800, 100, 40)));
         t.screen->addSubview(list);
       }},
      {"a row's name the list has moved half past the window's bottom",
       [](CheckerTest& t) {
         // The row is cut by the window at 603 as in the fault table, but here the content is 1200
         // tall and the list can scroll it up.
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 603));
         list->setClipsToBounds(true);
         list->setContentSize({375, 1200});
         list->addSubview(label("晚风重逢", Rect(10, 595, 120, 20)));
         t.screen->addSubview(list);
       }},
      {"a label in a button",
       [](CheckerTest& t) { t.screen->addSubview(titledButton("确定", Rect(100, 100, 100, 40))); }},
      // The composer's more-movies strip: its pale backdrop covers the screen below the bar, whose
      // button closes the strip again, and holds what lies under it until then.
      {"controls under a strip's backdrop that leaves the bar free",
       [](CheckerTest& t) {
         // The backdrop starts at the screen's top and not at -64, so the 64-point bar above stays
         // free. The button beneath it is still expected to raise no finding.
         t.screen->addSubview(titledButton("北京市", Rect(100, 300, 100, 40)));
         auto backdrop = View::create<View>(Rect(0, 0, 375, 603));
         backdrop->setBackgroundColor(kit::Color(1, 1, 1, 0.9));
         t.screen->addSubview(backdrop);
         auto strip = View::create<View>(Rect(0, 0, 375, 150));
         strip->setBackgroundColor(kit::Color::white());
         strip->addSubview(titledButton("更多影片", Rect(280, 10, 80, 40)));
         t.screen->addSubview(strip);
       }},
      {"rows a list has moved partly and wholly past the bottom of the window",
       [](CheckerTest& t) {
         // The first row shows 11 of its 20 points above the window's bottom and the second only
         // 3. Both lie within the 900 points of content, so both can be scrolled up.
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 603));
         list->setClipsToBounds(true);
         list->setContentSize({375, 900});
         list->addSubview(label("半行", Rect(10, 592, 200, 20)));
         list->addSubview(label("下一行", Rect(10, 600, 200, 20)));
         t.screen->addSubview(list);
       }},
      {"the rows a picker's wheel turns in at its edges",
       [](CheckerTest& t) {
         // Static, so that the data source outlives this lambda: the picker may still ask for rows
         // while the app is drained and checked after the build returns.
         static const auto places = std::make_shared<Places>();
         auto picker = std::make_shared<kit::PickerView>(Rect(0, 352, 375, 251));
         picker->setDataSource(places);
         picker->reloadAllComponents();
         t.screen->addSubview(picker);
       }},
      {"a disabled button under a picture",
       [](CheckerTest& t) {
         // The image view covers the button and takes its touches, but a disabled button has
         // nothing to be reached for.
         auto button = titledButton("发送", Rect(100, 100, 100, 40));
         button->setEnabled(false);
         t.screen->addSubview(button);
         auto cover = std::make_shared<kit::ImageView>(Rect(90, 90, 120, 60));
         cover->setUserInteractionEnabled(true);
         t.screen->addSubview(cover);
       }},
      {"a button under a question that holds the screen",
       [](CheckerTest& t) {
         // The overlay holds the whole screen while it works, so the button under it is not meant
         // to be pressed. Draining puts the overlay up before the check.
         t.screen->addSubview(titledButton("发送", Rect(100, 100, 100, 40)));
         kit::StatusOverlay::showWithStatus("正在发送", kit::StatusOverlay::MaskType::Clear);
         t.app.drain();
       }},
      {"a placeholder's faint grey",
       [](CheckerTest& t) {
         auto field = std::make_shared<kit::TextField>(Rect(20, 100, 200, 30));
         field->setPlaceholder("请输入手机号");
         t.screen->addSubview(field);
       }},
      {"a form moved up for the keyboard, its top past the window, the review typed into in sight",
       [](CheckerTest& t) {
         // The area is placed as in the fault above, but what it holds starts at 300, which is 260
         // in the window. Only an empty part of the form is past the top, and that is no fault.
         auto area = std::make_shared<kit::ScrollView>(Rect(0, -104, 375, 450));
         area->setBackgroundColor(kit::Color::white());
         area->addSubview(titledButton("北京市", Rect(20, 300, 80, 30)));
         auto review = std::make_shared<kit::TextView>(Rect(20, 380, 200, 50));
         review->setText("好看");
         area->addSubview(review);
         t.screen->addSubview(area);
         review->becomeFirstResponder();
         t.app.advance(kit::Keyboard::kAnimationDuration + 0.05);
       }},
      {"a form's lower button and caption under the keyboard while a field at the top is typed into",
       [](CheckerTest& t) {
         // These lie where the keyboard comes up, but neither is being typed into, and the caption
         // sits straight on the screen, unlike the note in its own coloured panel that the fault
         // table reports.
         t.screen->addSubview(label("使用第三方账号登录", Rect(20, 460, 300, 20)));
         t.screen->addSubview(titledButton("注册", Rect(20, 500, 120, 40)));
         t.typeAtTop();
       }},
      // A toast is drawn over the screen for its moment: what it covers is neither out of reach
      // nor faint.
      {"a passing toast drawn over a button",
       [](CheckerTest& t) {
         // The toast starts at 251.5 and so lies over nearly all of the button's height, from 250
         // to 299.
         t.screen->addSubview(titledButton("我的订单", Rect(0, 250, 375, 49)));
         auto toast = std::make_shared<Toast>(Rect(87.5, 251.5, 200, 100));
         toast->addSubview(label("签到成功", Rect(50, 0, 100, 100)));
         t.screen->addSubview(toast);
       }},
      {"a caption seen through a passing pale toast",
       [](CheckerTest& t) {
         // The caption at y 280 to 300 is washed out by a toast that is 85% white. The toast's own
         // label starts at 251.5 + 60 = 311.5, so the two texts do not cross.
         t.screen->addSubview(label("体育西路1号", Rect(100, 280, 200, 20)));
         auto toast = std::make_shared<Toast>(Rect(87.5, 251.5, 200, 100));
         toast->setBackgroundColor(kit::Color(1, 1, 1, 0.85));
         toast->addSubview(label("已保存", Rect(50, 60, 100, 30)));
         t.screen->addSubview(toast);
       }},
      {"a sheet's panel above the keyboard, its clear backdrop running on under it",
       [](CheckerTest& t) {
         // The sheet's frame runs down to 603, under the keyboard, but its background is fully
         // clear. What a person reads is the label at 100 to 130, so that and not the frame
         // decides.
         t.typeAtTop();
         auto sheet = std::make_shared<Toast>(Rect(0, 0, 375, 603));
         sheet->setBackgroundColor(kit::Color(0, 0, 0, 0));
         sheet->addSubview(label("登录QQ", Rect(20, 100, 200, 30)));
         t.screen->addSubview(sheet);
       }},
      {"a typed line longer than its field, scrolled to the caret",
       [](CheckerTest& t) {
         // The field must have focus before the text is typed, as typing goes to the first
         // responder. The line is wider than 150 points, so its beginning is out of sight while
         // the caret shows.
         auto field = std::make_shared<kit::TextField>(Rect(20, 100, 150, 30));
         t.screen->addSubview(field);
         field->becomeFirstResponder();
         t.app.advance(kit::Keyboard::kAnimationDuration + 0.05);
         t.app.type("北京市朝阳区建国路八十八号院十号楼");
       }},
      {"a text view's later lines scrolled past its bottom",
       [](CheckerTest& t) {
         // Touches are left on, so the later lines can be scrolled to.
         auto review = std::make_shared<kit::TextView>(Rect(20, 100, 200, 50));
         review->setText("第一行\n第二行\n第三行\n第四行\n第五行");
         t.screen->addSubview(review);
       }},
      {"the last row under a bottom bar its list scrolls out from under",
       [](CheckerTest& t) {
         // The row and bar are placed as in the fault table, but 900 points of content in 603
         // leave 297 to scroll, enough to lift the row clear.
         auto list = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 603));
         list->setContentSize({375, 900});
         list->addSubview(titledButton("最后一行", Rect(0, 563, 375, 40)));
         t.screen->addSubview(list);
         auto bar = View::create<View>(Rect(0, 553, 375, 50));
         bar->setBackgroundColor(kit::Color::white());
         t.screen->addSubview(bar);
       }},
      {"a closed drawer's button inside the window",
       [](CheckerTest& t) {
         // The drawer is zero points high and clips, so none of the button shows. A closed holder
         // like this is not a button cut off or lost.
         auto drawer = View::create<View>(Rect(0, 100, 375, 0));
         drawer->setClipsToBounds(true);
         drawer->addSubview(titledButton("筛选", Rect(10, 10, 80, 40)));
         t.screen->addSubview(drawer);
       }},
      {"white text on a dark picture, a caption beside its badge",
       [](CheckerTest& t) {
         // White on navy is the readable counterpart of white on near-white, and the badge ends at
         // x 18, just short of the caption at 20.
         t.screen->addSubview(picture(kit::Color::fromRGB(0x204060), Rect(20, 100, 120, 40)));
         auto title = label("重拍", Rect(40, 100, 80, 40));
         title->setTextColor(kit::Color::white());
         t.screen->addSubview(title);
         t.screen->addSubview(label("我们", Rect(20, 200, 100, 30)));
         t.screen->addSubview(picture(kit::Color::fromRGB(0x204060), Rect(2, 206, 16, 16)));
       }},
      {"a screen's faults under a dimming backdrop that holds it",
       [](CheckerTest& t) {
         // Both the button past the edge and the near-white text would be faults on an open
         // screen. The backdrop covers the window including the bar, so the screen beneath is out
         // of use and is not reported.
         t.screen->addSubview(titledButton("保存", Rect(340, 20, 50, 30)));
         auto faint = label("灰字", Rect(20, 100, 80, 30));
         faint->setTextColor(kit::Color::fromRGBA8(250, 250, 250));
         t.screen->addSubview(faint);
         auto backdrop = View::create<View>(Rect(0, -64, 375, 667));
         backdrop->setBackgroundColor(kit::Color(0, 0, 0, 0.4));
         t.screen->addSubview(backdrop);
       }},
  };
  // Clearing happens at the start of a pass, so a case sees nothing of the one before. The check
  // is an EXPECT, so one failing case does not keep the later ones from running.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (auto first = kit::Responder::firstResponder()) first->resignFirstResponder();
    for (const auto& sub : std::vector<std::shared_ptr<View>>(screen->subviews())) sub->removeFromSuperview();
    kit::StatusOverlay::reset();
    c.build(*this);
    app.drain();
    EXPECT_EQ(app.checkReport(), "");
  }
}

TEST(ScreenFindingKind, NamesReadBackWithSpacesOrHyphens) {
  // Goes through the list of kinds the type itself gives, so a kind added there is tested without
  // a change here.
  for (Kind kind : ScreenFinding::kinds()) {
    std::string name = ScreenFinding::kindName(kind);
    EXPECT_EQ(ScreenFinding::kindNamed(name), kind) << name;
    // Turns a name such as "off screen" into "off-screen", a form without spaces, which must read
    // back to the same kind.
    std::replace(name.begin(), name.end(), ' ', '-');
    EXPECT_EQ(ScreenFinding::kindNamed(name), kind) << name;
  }
  // An unknown name gives no value rather than falling back to some kind.
  EXPECT_EQ(ScreenFinding::kindNamed("squashed"), std::nullopt);
}

}  // namespace
