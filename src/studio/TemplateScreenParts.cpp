/*
 * Builds the controls the template screens share and carries out their common back step and server
 * call. The functions keep no state of their own: the views and recognizers they make go into the
 * caller's view and come back as pointers. Handlers given to addSwipes() and request() are stored
 * and run later, so what they capture lives as long as they do.
 */
#include "studio/TemplateScreenParts.h"

#include <algorithm>

#include "core/LSUserModel.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SwipeGestureRecognizer.h"
#include "studio/TemplateSpace.h"
#include "ui/base/BaseViewController.h"
#include "ui/categories/UILabel+StringSize.h"

namespace TemplateScreenParts {

namespace {

std::shared_ptr<kit::Button> addKindButton(kit::View& parent, const kit::Rect& frame, const char* background,
                                           const char* title) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setBackgroundImage(kit::NamedImage::named(background));
  button->setTitle(std::string(title));
  button->setTitleColor(kit::Color::white());
  button->titleLabel()->setFont(kit::Font::systemFont(8));
  // The top inset of 22 against 6 below pushes the small title into the lower part of the
  // background picture.
  button->setTitleEdgeInsets({22, 0, 6, 0});
  parent.addSubview(button);
  return button;
}

}  // namespace

KindRow addKindRow(kit::View& parent, const kit::Rect& first, float sx, float sy) {
  KindRow row;
  row.changgui = addKindButton(parent, first, "主功能-常规模板", "常规");
  row.quwei = addKindButton(parent, kit::Rect(first.x(), first.maxY() + 2, first.width(), first.height()),
                            "主功能-趣味模板-选择", "趣味");
  // With a 375 point screen, `first` ending at 50 and sx = 1, the strip starts at 68 and is 307
  // wide. The width stops at 0 if the buttons leave no room. This takes `parent` to begin at the
  // screen's left edge.
  const double W = kit::Screen::main().bounds().width();
  // The strip runs to the screen's right edge: its gap is scaled with the screen, so a width that
  // left the gap unscaled would push its end past the edge of a wider screen.
  const double x = first.maxX() + 18 * sx;
  row.strip = std::make_shared<kit::ScrollView>(kit::Rect(x, first.y(), std::max(0.0, W - x), 92 * sy));
  row.strip->setShowsHorizontalScrollIndicator(false);
  row.strip->setShowsVerticalScrollIndicator(false);
  parent.addSubview(row.strip);
  return row;
}

Swipes addSwipes(kit::View& view, const std::weak_ptr<void>& owner, std::function<void(kit::SwipeDirection)> onSwipe) {
  Swipes swipes{std::make_shared<kit::SwipeGestureRecognizer>(), std::make_shared<kit::SwipeGestureRecognizer>()};
  swipes.left->setDirection(kit::SwipeDirection::Left);
  swipes.right->setDirection(kit::SwipeDirection::Right);
  // Each recognizer gets its own copy of onSwipe. The cast in the handler holds because only these
  // two swipe recognizers are given it.
  for (const auto& swipe : {swipes.left, swipes.right}) {
    swipe->addTarget(owner, [onSwipe](kit::GestureRecognizer& recognizer) {
      onSwipe(static_cast<kit::SwipeGestureRecognizer&>(recognizer).direction());
    });
    view.addGestureRecognizer(swipe);
  }
  return swipes;
}

void placeBesideTitle(const std::shared_ptr<kit::Button>& arrow, const std::shared_ptr<kit::Label>& title, double extra) {
  const kit::Size text = StringSize::boundingRectWithSize(*title, title->bounds().size);
  // Assumes centred text: the text's right end lies half its width past the label's middle. A
  // label of 200 x 44 with text 80 wide and `extra` 10 gives (150, 22) in the label's own
  // coordinates.
  kit::Point centre{text.width / 2 + title->bounds().width() / 2 + extra, title->bounds().height() / 2};
  // Inside a bar the point is shifted by the label's origin, so a label at x = 60 turns 150 into
  // 210. Before that the arrow is put in the label itself; calling again once the label has a
  // superview moves it over. The centre is set last because it counts in the coordinates of
  // whichever parent was chosen.
  if (auto bar = title->superview()) {
    if (arrow->superview() != bar) bar->addSubview(arrow);
    centre = {title->frame().x() + centre.x, title->frame().y() + centre.y};
  } else if (arrow->superviewPtr() != title.get()) {
    title->addSubview(arrow);
  }
  arrow->setCenter(centre);
}

void goBack(BaseViewController& screen) {
  auto navigation = screen.navigationController();
  if (!navigation) return;
  // Without query data this stays empty, which reads as 0 and goes back one screen.
  std::string isToRoot;
  if (screen.pageQueryData()) isToRoot = kit::describe(kit::valueForKey(*screen.pageQueryData(), "isToRoot"));
  if (TemplateReading::leadingInteger(isToRoot) != 0)
    navigation->popToRootViewControllerAnimated(true);
  else
    navigation->popViewControllerAnimated(true);
}

void request(const std::string& path, const kit::Value& params, std::function<void(const kit::Value& reply)> onReply) {
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      path, params,
      [onReply = std::move(onReply)](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                     kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        // On failure onReply is not called, so a caller cannot count on it to undo a waiting
        // state. It must hold a function, as calling an empty std::function throws.
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        onReply(reply);
      });
}

}  // namespace TemplateScreenParts
