// The caption, review, place and date over a composition: how the caption box is sized, what may
// be typed, and that every layout pass puts them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ComposerTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "studio/AddressSearchViewController.h"
#include "ui/alert/KNVAlertView.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/NSDate+MTDLib.h"

namespace {

using studiotest::ComposerTest;

// The findings about where things lie (off screen, covered, hidden, off centre), one a line; the
// colours of the sample templates' texts are another matter.
std::string placeFindings(const std::vector<kit::ScreenFinding>& findings) {
  std::string lines;
  for (const auto& finding : findings) {
    using Kind = kit::ScreenFinding::Kind;
    if (finding.kind == Kind::LowContrast || finding.kind == Kind::TextOverText) continue;
    lines += finding.line() + "\n";
  }
  return lines;
}

// The findings of one kind, one a line.
std::string findingsOf(kit::ScreenFinding::Kind kind, const std::vector<kit::ScreenFinding>& findings) {
  std::string lines;
  for (const auto& finding : findings) {
    if (finding.kind == kind) lines += finding.line() + "\n";
  }
  return lines;
}

std::string repeat(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

nlohmann::json sampleTemplates() {
  std::ifstream in(filmframe::server::Server::fixtureDataDir() / "routes/set/templateGeneral.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// A composer on a screen of the given size whose server answers with one movie whose first still
// carries `line`, and the sample templates with the first one's caption fields replaced.
class TextsTest : public ComposerTest {
 public:
  explicit TextsTest(kit::Size screen = {375, 667}) : ComposerTest(screen) {}

  std::shared_ptr<CommenMainFunc2ViewController> openWith(const std::string& line, const nlohmann::json& caption) {
    nlohmann::json templates = sampleTemplates();
    for (const auto& [key, value] : caption.items()) templates["allRecord"][0][key] = value;
    server().setReply(CommenMainFunc2ViewController::kTemplatePath, templates);
    server().setReply(CommenMainFunc2ViewController::kMoviePath,
                      {{"code", "0"},
                       {"data", {{{"id", "1001"}, {"name", "长夜将尽"}, {"jz", {{{"picid", "1"}, {"pic", ""}, {"linesword", line}}}}}}}});
    auto composer = openMovie("1001");
    EXPECT_TRUE(waitForTemplates(*composer));
    return composer;
  }
  std::string toastText() {
    return alertView::isShowingAlert() && alertView::sharedAlert() ? alertView::sharedAlert()->title() : std::string();
  }
  using ComposerTest::app;
  using ComposerTest::navigation;
};

struct SizingCase {
  const char* name;
  const char* x;
  const char* y;
  const char* direction;
  int length;
  // The expected box in cells: width in (ow + 4) columns or (ow + 1) characters, height in
  // (oh + 1) rows or characters; `room` marks a side cut by the area's edge.
  enum Side { Columns, FullColumn, Rows, FullRow, RoomLeft, RoomBelow, Zero } widthIs, heightIs;
  int count;  // columns or rows
};

void checkSizing(TextsTest& test, const std::vector<SizingCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto composer = test.openWith(repeat("影", c.length), {{"linesx", c.x}, {"linesy", c.y}, {"linesdirection", c.direction}});
    auto box = composer->taiciTextView();
    ASSERT_TRUE(box);
    const double ow = composer->oneWordSize().width, oh = composer->oneWordSize().height;
    ASSERT_GT(ow, 5);
    ASSERT_GT(oh, 5);
    const TemplateSpace space = composer->templateSpace();
    const double x = space.mapX(std::stod(c.x)), y = space.mapY(std::stof(c.y));
    const double W = space.screenWidth(), areaHeight = composer->contentView()->bounds().height();
    auto expected = [&](SizingCase::Side side) {
      switch (side) {
        case SizingCase::Columns: return c.count * (ow + 4);
        case SizingCase::FullColumn: return (oh + 1) * 15;
        case SizingCase::Rows: return c.count * (oh + 1);
        case SizingCase::FullRow: return (ow + 1) * 15;
        case SizingCase::RoomLeft: return std::max(0.0, W - x - 4);
        case SizingCase::RoomBelow: return std::max(0.0, areaHeight - y);
        case SizingCase::Zero: return 0.0;
      }
      return -1.0;
    };
    EXPECT_NEAR(box->frame().x(), x, 1e-6);
    EXPECT_NEAR(box->frame().y(), y, 1e-6);
    EXPECT_NEAR(box->frame().width(), expected(c.widthIs), 1e-6);
    EXPECT_NEAR(box->frame().height(), expected(c.heightIs), 1e-6);
    EXPECT_GE(box->frame().width(), 0);
    EXPECT_GE(box->frame().height(), 0);
    EXPECT_EQ(box->isVertical(), std::string(c.direction) == "1");
    // The edit icon sits to the left of the box, level with its top.
    const kit::Rect icon = composer->taiciEditImgView()->frame();
    EXPECT_LE(icon.maxX(), x);
    EXPECT_GE(icon.maxX(), x - 14);
    EXPECT_NEAR(icon.y(), y, 1e-4);
    EXPECT_EQ(icon.size, kit::Size(20, 20));
    test.navigation->popToRootViewControllerAnimated(false);
    test.app.advance(0.5);
  }
}

const std::vector<SizingCase>& sizingCases() {
  using S = SizingCase;
  static const std::vector<SizingCase> cases = {
      {"vertical, 10 characters", "80", "80", "1", 10, S::Columns, S::FullColumn, 1},
      {"vertical, 40 characters", "80", "80", "1", 40, S::Columns, S::FullColumn, 3},
      {"horizontal, 16 characters", "80", "80", "0", 16, S::FullRow, S::Rows, 2},
      // Near the bottom: no room for one character, still one column, as high as what is left.
      {"vertical at the bottom edge", "80", "1488", "1", 12, S::Columns, S::RoomBelow, 1},
      // Below the area: no negative height.
      {"vertical below the area", "80", "1600", "1", 12, S::Columns, S::Zero, 1},
      // Beyond the right edge: no negative width.
      {"horizontal beyond the right edge", "1300", "80", "0", 12, S::RoomLeft, S::Rows, 1},
  };
  return cases;
}

using CompositionTextsTest = TextsTest;

TEST_F(CompositionTextsTest, CaptionBoxesOnTheSmallScreen) { checkSizing(*this, sizingCases()); }

class CompositionTextsTallTest : public TextsTest {
 protected:
  CompositionTextsTallTest() : TextsTest({414, 736}) {}
};

TEST_F(CompositionTextsTallTest, CaptionBoxesOnTheTallScreen) {
  checkSizing(*this, sizingCases());
  // Cut short by the right edge: as many rows as 16 characters need at floor(width / (ow + 1)).
  auto composer = openWith(repeat("影", 16), {{"linesx", "1000"}, {"linesy", "80"}, {"linesdirection", "0"}});
  const double ow = composer->oneWordSize().width, oh = composer->oneWordSize().height;
  const double width = composer->taiciTextView()->frame().width();
  const auto perRow = static_cast<int>(std::floor(width / (ow + 1)));
  ASSERT_GT(perRow, 0);
  EXPECT_NEAR(composer->taiciTextView()->frame().height(), (16 / perRow + 1) * (oh + 1), 1e-6);
}

TEST_F(CompositionTextsTest, AtMostThirtyCharactersAndDoneEndsEditing) {
  auto composer = openWith(repeat("影", 30), {{"linesdirection", "1"}});
  auto caption = composer->taiciTextView();
  ASSERT_TRUE(app.tap(*composer->taiciEditImgView()));
  ASSERT_TRUE(caption->isFirstResponder());
  EXPECT_EQ(caption->selectedRange().location, 30u) << "the caret at the end";

  app.type("多");
  EXPECT_EQ(toastText(), CommenMainFunc2ViewController::kTooLongText);
  EXPECT_EQ(caption->text(), repeat("影", 30));
  alertView::hideAlert(*composer);

  caption->deleteBackward();
  app.type("光");
  EXPECT_EQ(caption->text(), repeat("影", 29) + "光");

  caption->returnKeyPressed();
  EXPECT_FALSE(caption->isFirstResponder()) << "Done ends editing";
  EXPECT_EQ(caption->text(), repeat("影", 29) + "光") << "and inserts nothing";

  // A paste takes the characters that still fit: no template has room for more than 30.
  caption->becomeFirstResponder();
  caption->deleteBackward();
  caption->insertText("一二三四五");
  EXPECT_EQ(caption->text(), repeat("影", 29) + "一");
  EXPECT_EQ(toastText(), CommenMainFunc2ViewController::kTooLongText);
  alertView::hideAlert(*composer);
  for (int i = 0; i < 3; ++i) caption->deleteBackward();
  caption->insertText("二🥰三");
  EXPECT_EQ(caption->text(), repeat("影", 27) + "二🥰") << "an emoji is taken whole or not at all";
  caption->returnKeyPressed();

  // The review follows the same rules.
  auto review = composer->ypTextView();
  ASSERT_TRUE(review);
  review->becomeFirstResponder();
  app.type(repeat("评", 30));
  EXPECT_EQ(kit::text::utf16Length(review->text()), 30u);
  app.type("多");
  EXPECT_EQ(review->text(), repeat("评", 30));
  review->returnKeyPressed();
  EXPECT_FALSE(review->isFirstResponder());
}

TEST_F(CompositionTextsTest, NumbersBeyondAnyCompositionLeaveEveryTextOnTheArea) {
  struct Case {
    const char* name;
    nlohmann::json fields;
  };
  const std::vector<Case> cases = {
      {"overflowing", {{"timex", "1e999"}, {"timey", "1e38"}, {"timefontsize", "1e38"}, {"sitex", "-1e38"},
                       {"linesfontsize", "1e38"}, {"stillswidth", "1e999"}, {"photographx", "1e38"}}},
      {"far outside", {{"timex", "99999999"}, {"timey", "-99999999"}, {"sitefontsize", "99999999"},
                       {"linesx", "99999999"}, {"stillsheight", "-99999999"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::LogCapture log;
    auto composer = openWith("我们终将重逢", c.fields);
    const kit::Rect area = composer->contentView()->bounds();
    for (const auto& view : {std::static_pointer_cast<kit::View>(composer->shijianBtn()),
                             std::static_pointer_cast<kit::View>(composer->addressBtn()),
                             std::static_pointer_cast<kit::View>(composer->taiciTextView()),
                             std::static_pointer_cast<kit::View>(composer->imageJzEditView()),
                             std::static_pointer_cast<kit::View>(composer->imagePhotoView())}) {
      const kit::Rect frame = view->frame();
      for (const double v : {frame.x(), frame.y(), frame.width(), frame.height()}) EXPECT_TRUE(std::isfinite(v));
      EXPECT_TRUE(frame.intersects(area));
    }
    EXPECT_TRUE(app.findButton(MTDLib::locationDateYMD())) << "the date can be seen";
    EXPECT_TRUE(log.contains("is beyond any composition, read as 0"));
    navigation->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
}

TEST_F(CompositionTextsTest, EveryLayoutPassPutsTheTextsBack) {
  auto composer = openWith("我们终将重逢", {});
  const std::string today = MTDLib::locationDateYMD();
  ASSERT_TRUE(composer->addressBtn() && composer->shijianBtn());
  EXPECT_EQ(composer->addressBtn()->currentTitle(), CommenMainFunc2ViewController::kDefaultPlace);
  EXPECT_EQ(composer->shijianBtn()->currentTitle(), today);

  composer->addressBtn()->setTitle(std::string("三里屯影城"));
  composer->shijianBtn()->setTitle(std::string("2001-01-01"));
  composer->ypTextView()->becomeFirstResponder();
  app.type("好看");
  composer->taiciTextView()->becomeFirstResponder();
  app.type("！");
  composer->view()->endEditing(true);

  composer->editImageAreaWithPhoto(composer->selectPhotoImg());
  EXPECT_EQ(composer->addressBtn()->currentTitle(), CommenMainFunc2ViewController::kDefaultPlace);
  EXPECT_EQ(composer->shijianBtn()->currentTitle(), today);
  EXPECT_EQ(composer->ypTextView()->text(), "");
  EXPECT_EQ(composer->taiciTextView()->text(), "我们终将重逢");
  int captions = 0;
  for (const auto& view : composer->contentView()->subviews()) captions += view->tag() == 100 ? 1 : 0;
  EXPECT_EQ(captions, 1) << "the old caption box is gone";
}

// Another template for the same composition keeps what the person typed, the caption and the
// review, whether the keyboard was still up on either or put away.
TEST_F(CompositionTextsTest, SwitchingTheTemplateKeepsTheTypedCaptionAndReview) {
  struct Case {
    const char* name;
    bool reviewLast;  // typed after the caption, so the keyboard is on the review at the tap
    bool done;        // the keyboard put away before the thumbnail is tapped
  };
  const std::vector<Case> cases = {
      {"keyboard up on the caption", false, false}, {"keyboard up on the review", true, false}, {"typing done", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto composer = openWith("我们终将重逢", {});
    auto typeInto = [&](kit::View& target, const std::vector<std::string>& characters) {
      ASSERT_TRUE(app.tap(target));
      for (const auto& character : characters) app.type(character);
    };
    if (c.reviewLast) {
      typeInto(*composer->taiciEditImgView(), {"，", "夜", "长"});
      typeInto(*composer->ypTextView(), {"好", "看"});
    } else {
      typeInto(*composer->ypTextView(), {"好", "看"});
      typeInto(*composer->taiciEditImgView(), {"，", "夜", "长"});
    }
    if (c.done) kit::Keyboard::shared().pressReturn();
    std::vector<std::shared_ptr<kit::Button>> thumbnails;
    for (const auto& view : composer->formBoardScroll()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) thumbnails.push_back(button);
    }
    ASSERT_GE(thumbnails.size(), 3u);
    for (std::size_t index : {2u, 0u}) {
      ASSERT_TRUE(app.tap(*thumbnails[index]));
      app.advance(0.5);
      ASSERT_EQ(composer->formBoardModel(), composer->formBoardArr()[index]);
      ASSERT_TRUE(composer->taiciTextView() && composer->ypTextView());
      EXPECT_EQ(composer->taiciTextView()->text(), "我们终将重逢，夜长");
      EXPECT_EQ(composer->ypTextView()->text(), "好看");
    }
    navigation->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
}

// A place button is far wider than its title: where a template lays it over the caption, a tap on
// the caption still edits the caption, and the place's title still opens the place search.
TEST_F(CompositionTextsTest, ACaptionUnderThePlaceButtonsMarginTakesItsTaps) {
  auto composer = openWith("我们终将重逢",
                           {{"linesx", "1010"}, {"linesy", "320"}, {"linesdirection", "1"}, {"sitex", "440"}, {"sitey", "660"}});
  const auto caption = composer->taiciTextView();
  const kit::Rect shown = caption->convertRect(caption->bounds(), nullptr);
  ASSERT_TRUE(shown.intersects(composer->addressBtn()->convertRect(composer->addressBtn()->bounds(), nullptr)));
  ASSERT_TRUE(app.tap(kit::Point{shown.midX(), composer->addressBtn()->convertPoint({0, 25}, nullptr).y}));
  app.advance(0.5);
  EXPECT_EQ(navigation->topViewController(), composer);
  EXPECT_TRUE(caption->isFirstResponder());
  composer->view()->endEditing(true);
  ASSERT_TRUE(app.tapButton(CommenMainFunc2ViewController::kDefaultPlace));
  app.advance(0.5);
  EXPECT_TRUE(std::dynamic_pointer_cast<AddressSearchViewController>(navigation->topViewController()));
}

TEST_F(CompositionTextsTest, TheKeyboardMovesTheScreenOnlyWhenItWouldCoverTheBoxBeingTyped) {
  struct Case {
    const char* name;
    const char* y;
    bool moves;
  };
  const std::vector<Case> cases = {{"caption at the top", "80", false}, {"caption at the bottom", "1450", true}};
  const double keyboardTop = kit::Screen::main().bounds().height() - kit::Keyboard::kHeight;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto composer = openWith("我们终将重逢", {{"linesy", c.y}, {"linesdirection", "0"}});
    const double resting = composer->view()->frame().y();
    const double strip = composer->formBoardScroll()->frame().height();
    const double captionRise = c.moves ? resting + strip - kit::Keyboard::kHeight + 20 : resting;
    composer->taiciTextView()->becomeFirstResponder();
    app.advance(0.5);
    EXPECT_NEAR(composer->view()->frame().y(), captionRise, 1e-6);
    composer->view()->endEditing(true);
    app.advance(0.5);
    EXPECT_NEAR(composer->view()->frame().y(), resting, 1e-6);
    // The review lies lower than the caption: the screen rises at least as for the caption, and
    // further when the review would still be under the keyboard.
    const auto& review = composer->ypTextView();
    review->becomeFirstResponder();
    app.advance(0.5);
    EXPECT_LE(composer->view()->frame().y(), captionRise + 1e-6);
    EXPECT_LE(review->convertRect(review->bounds(), nullptr).maxY(), keyboardTop);
    composer->view()->endEditing(true);
    app.advance(0.5);
    EXPECT_NEAR(composer->view()->frame().y(), resting, 1e-6);
    navigation->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
}

TEST_F(CompositionTextsTest, APlaceChosenInThePlaceSearchShowsOnTheButton) {
  kit::UserDefaults::standard().setString(AddressSearchViewController::kCityKey, "北京市");
  auto composer = openWith("我们终将重逢", {});
  const std::string before = composer->addressBtn()->currentTitle();

  auto pick = [&](bool choose) -> std::string {
    // The sample template's review box overlaps the button's left half.
    EXPECT_TRUE(app.tap(composer->addressBtn()->convertPoint({170, 10}, nullptr)));
    app.advance(0.5);
    auto search = std::dynamic_pointer_cast<AddressSearchViewController>(navigation->topViewController());
    if (!search) {
      ADD_FAILURE() << "no place search";
      return {};
    }
    EXPECT_EQ(search->navTitleLabel()->text(), AddressSearchViewController::kTitle);
    EXPECT_TRUE(app.tap(*search->keyCity()));
    for (const char* character : {"北", "京", "市"}) app.type(character);
    app.drain();
    EXPECT_GE(search->dataArr().size(), 2u);
    EXPECT_LE(search->dataArr().size(), 10u);
    std::string chosen;
    if (choose) {
      chosen = search->dataArr().at(1).name;
      auto cell = search->cityTableView()->cellForRowAtIndexPath(kit::IndexPath::forRow(1, 0));
      EXPECT_TRUE(cell && app.tap(*cell));
    } else {
      navigation->popViewControllerAnimated(true);
    }
    app.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), composer);
    return chosen;
  };
  const std::string chosen = pick(true);
  ASSERT_FALSE(chosen.empty());
  EXPECT_NE(chosen, before);
  EXPECT_EQ(composer->addressBtn()->currentTitle(), chosen);
  pick(false);
  EXPECT_EQ(composer->addressBtn()->currentTitle(), chosen) << "going back keeps the place";
}

}  // namespace

namespace {

// The edit marks beside the caption and the review show: a white pencil across a dark badge.
TEST_F(CompositionTextsTest, TheEditMarksShowBesideTheCaptionAndTheReview) {
  auto composer = openWith("我们终将重逢", nlohmann::json::object());
  app.advance(1);
  const kit::ImagePtr screen = app.screenshot();
  for (const auto& mark : {composer->taiciEditImgView(), composer->ypImgView()}) {
    ASSERT_TRUE(mark);
    const kit::Rect shown = mark->convertRect(mark->bounds(), nullptr);
    auto at = [&](double u, double v) {
      return screen->getPixel(static_cast<int>((shown.x() + u * shown.width()) * 2),
                              static_cast<int>((shown.y() + v * shown.height()) * 2));
    };
    const kit::Color pencil = at(0.6, 0.4), badge = at(0.65, 0.65);
    EXPECT_GT(std::min({pencil.red8(), pencil.green8(), pencil.blue8()}), 225) << "the pencil";
    EXPECT_LT(std::max({badge.red8(), badge.green8(), badge.blue8()}), 120) << "the badge";
  }
}

// The review once typed and left: every line of it shows whole, on screen and in the saved
// picture. Its box was sized by the caption's character cells and kept its own top inset, which
// left the top half of a line showing.
TEST_F(CompositionTextsTest, AReviewLeftAfterTypingShowsWholeOnScreenAndInTheSavedPicture) {
  auto composer = openWith("我们终将重逢", nlohmann::json::object());
  auto review = composer->ypTextView();
  ASSERT_TRUE(review);
  ASSERT_TRUE(app.tap(*review));
  app.type("好看");
  review->returnKeyPressed();
  app.advance(0.5);
  ASSERT_FALSE(review->isFirstResponder());
  // The rows of dark ink (the review is black) inside the review's box, in points.
  auto inkHeight = [&](const kit::ImagePtr& picture, const kit::Rect& box, double scale) {
    int rows = 0;
    for (int y = static_cast<int>(box.y() * scale); y < static_cast<int>(box.maxY() * scale); ++y) {
      for (int x = static_cast<int>(box.x() * scale); x < static_cast<int>(box.maxX() * scale); ++x) {
        const kit::Color c = picture->getPixel(x, y);
        if (std::max({c.red8(), c.green8(), c.blue8()}) < 90) {
          ++rows;
          break;
        }
      }
    }
    return rows / scale;
  };
  const double glyphs = review->font().pointSize() * 0.8;
  const kit::Rect box = review->frame();
  const kit::Rect shown = review->convertRect(review->bounds(), nullptr);
  EXPECT_GE(inkHeight(app.screenshot(), shown, 2), glyphs) << "on screen, the box " << box.height() << " high";
  const kit::ImagePtr saved = composer->captureComposition();
  ASSERT_TRUE(saved);
  const double scale = saved->pixelWidth() / composer->contentView()->bounds().width();
  EXPECT_GE(inkHeight(saved, box, scale), glyphs) << "in the saved picture at scale " << scale;
}

// The date sheet over the composer lies in the window, its buttons where a person taps them.
TEST_F(CompositionTextsTest, TheDateSheetLiesInTheWindowAndItsCancelCloses) {
  auto composer = openWith("我们终将重逢", nlohmann::json::object());
  ASSERT_TRUE(app.tapButton(MTDLib::locationDateYMD()));
  app.advance(1);
  EXPECT_EQ(placeFindings(app.check()), "");
  ASSERT_TRUE(app.tapButton("取消"));
  app.advance(1);
  EXPECT_TRUE(app.tapButton(MTDLib::locationDateYMD())) << "the sheet went and the date takes taps again";
}

// The short phone: a place and a date the template puts near the composition's foot stay on it,
// where the area ends, instead of running past what a person can reach.
class CompositionTextsSmallTest : public TextsTest {
 protected:
  CompositionTextsSmallTest() : TextsTest({320, 568}) {}
};

TEST_F(CompositionTextsSmallTest, PlaceAndDateNearTheFootStayOnTheArea) {
  auto composer = openWith("我们终将重逢", {{"sitey", "1400"}, {"timey", "1470"}, {"sitedirection", "0"}, {"timedirection", "0"}});
  app.advance(1);
  EXPECT_EQ(placeFindings(app.check()), "");
  EXPECT_TRUE(app.tapButton(CommenMainFunc2ViewController::kDefaultPlace));
}

// The caption shows every glyph whole, across or in columns, in the template's small and large
// type. A column is wider than the template's character cell: set from the box's right edge less
// its padding, it began left of the box, which cut off the left of every character.
TEST_F(CompositionTextsTest, TheCaptionShowsEveryGlyphWhole) {
  struct Case {
    const char* direction;
    const char* fontSize;
    int length;
  };
  const Case cases[] = {{"0", "40", 6}, {"1", "40", 6}, {"1", "40", 20}, {"1", "80", 6}, {"1", "80", 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "linesdirection " << c.direction << ", linesfontsize " << c.fontSize << ", "
                                    << c.length << " characters");
    auto composer = openWith(repeat("叫", c.length),
                             {{"linesdirection", c.direction}, {"linesfontsize", c.fontSize}, {"linesx", "400"}, {"linesy", "120"}});
    app.advance(1);
    EXPECT_EQ(findingsOf(kit::ScreenFinding::Kind::ClippedText, app.check()), "");
    navigation->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
}

// The pencil badges stand beside the caption, vertical or across, never over its first glyph.
TEST_F(CompositionTextsTest, TheEditBadgeStandsBesideTheCaptionsFirstGlyph) {
  for (const char* direction : {"0", "1"}) {
    SCOPED_TRACE(std::string("linesdirection ") + direction);
    auto composer = openWith("我们终将重逢", {{"linesdirection", direction}, {"linesx", "200"}, {"linesy", "120"}});
    app.advance(1);
    EXPECT_EQ(findingsOf(kit::ScreenFinding::Kind::TextOverText, app.check()), "");
    navigation->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
}

}  // namespace
