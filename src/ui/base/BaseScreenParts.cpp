/*
 * Builds the bar and does the request, keyboard and movement work of the base screens in free
 * functions that keep no state of their own. What must last between calls belongs to the screen
 * and comes in by reference: cancelRequest empties its request slot, while animateUp fills restY
 * and animateDown reads and clears it. buildNavBar hands back the views it made for the screen to
 * keep.
 */
#include "ui/base/BaseScreenParts.h"

#include <cstdio>

#include "core/HttpRequest+WJNetwork.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "ui/categories/NSDictionary+MTDLib.h"
#include "ui/categories/UIView+MTDLib.h"

namespace BaseScreenParts {

namespace {

// "%g" drops trailing zeros and keeps six significant digits: 44.0 gives "44" and 187.5 gives
// "187.5".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::shared_ptr<kit::Button> barButton(const kit::Rect& frame, double fontSize, std::weak_ptr<void> owner,
                                       ButtonAction action) {
  auto button = std::make_shared<kit::Button>(frame, kit::ButtonType::Custom);
  button->setTitleColor(kit::Color::white());
  button->titleLabel()->setFont(kit::Font::systemFont(fontSize));
  // The owner stays weak so that the button, which the screen itself holds, does not keep the
  // screen alive in a cycle.
  button->addTarget(
      std::move(owner), [action = std::move(action)](kit::Control& sender) { action(&sender); },
      kit::ControlEvents::TouchUpInside);
  return button;
}

}  // namespace

NavBarViews buildNavBar(kit::ViewController& screen, const NavBarStyle& style, ButtonAction back, ButtonAction right) {
  if (auto navigation = screen.navigationController()) {
    navigation->navigationBar()->setBackgroundImage(kit::NamedImage::named("home-top"));
    // What the bar draws in its own tint (the back button of a screen without a bar of ours) is
    // white on the teal, as the app's own bar buttons are.
    navigation->navigationBar()->setTintColor(kit::Color::white());
  }
  // Empty unless a shared_ptr already owns the screen, so building the bar in a constructor would
  // leave the buttons without an owner.
  const std::weak_ptr<void> owner = screen.weak_from_this();
  NavBarViews views;

  views.leftBtn = barButton(kit::Rect(0, 0, 50, 44), 12, owner, std::move(back));
  views.leftBtn->setBackgroundColor(kit::Color::clear());
  views.leftBtn->setImage(kit::NamedImage::named("发现-back"));
  views.leftBtn->setImageEdgeInsets({0, style.backImageInsetLeft, 0, 0});
  auto item = screen.navigationItem();
  item->setLeftBarButtonItems(
      {kit::BarButtonItem::fixedSpace(style.fixedSpace), kit::BarButtonItem::withCustomView(views.leftBtn)});

  views.rightBtn = barButton(kit::Rect(style.rightButtonX, 0, 50, 25), 14, owner, std::move(right));
  item->setRightBarButtonItems(
      {kit::BarButtonItem::fixedSpace(style.fixedSpace), kit::BarButtonItem::withCustomView(views.rightBtn)});

  views.navTitleLabel = std::make_shared<kit::Label>(kit::Rect(0, 0, kit::Screen::main().bounds().width(), 40));
  views.navTitleLabel->setTextAlignment(kit::TextAlignment::Center);
  views.navTitleLabel->setBackgroundColor(kit::Color::clear());
  views.navTitleLabel->setTextColor(kit::Color::white());
  views.navTitleLabel->setFont(kit::Font("TrebuchetMS", style.titleFontSize, true));
  item->setTitleView(views.navTitleLabel);

  auto view = screen.view();
  if (style.centreTitleOnView) MTDLib::setCenterX(*views.navTitleLabel, view->center().x);
  view->setBackgroundColor(kit::Color(247.0 / 255, 247.0 / 255, 247.0 / 255, 1));
  return views;
}

std::optional<std::string> titleFromQuery(const std::optional<kit::Value>& queryData) {
  if (!queryData) return std::nullopt;
  return MTDLib::stringValueForKey(*queryData, "title", "");
}

void cancelRequest(std::shared_ptr<kit::HttpRequest>& slot) {
  if (!slot) return;
  // The slot is emptied before cancel runs, so code reached from there finds no request in it; the
  // local keeps the request alive until the end.
  auto request = std::move(slot);
  slot.reset();
  // Detached first, so that cancelling can't report back to a screen that may be on its way out.
  WJNetwork::setUICallback(*request, {});
  request->cancel();
}

std::optional<KeyboardChange> keyboardChange(const kit::Notification& notification) {
  const auto* end = notification.get<kit::Rect>(kit::kKeyboardFrameEndUserInfoKey);
  if (!end) return std::nullopt;
  // On a 667-point screen an end frame at y 409 gives 258 and one at y 667 gives 0, so showing and
  // hiding share this formula.
  return KeyboardChange{static_cast<float>(kit::Screen::main().bounds().height() - end->y()), *end};
}

std::string rectText(const kit::Rect& rect) {
  return "{{" + number(rect.x()) + ", " + number(rect.y()) + "}, {" + number(rect.width()) + ", " +
         number(rect.height()) + "}}";
}

namespace {

// The changes run at once, between begin and commit, which is why callers may capture locals by
// reference.
void inAnimation(const std::function<void()>& changes) {
  kit::View::beginAnimations("anim");
  kit::View::setAnimationDuration(0.3);
  kit::View::setAnimationBeginsFromCurrentState(true);
  changes();
  kit::View::commitAnimations();
}

}  // namespace

void animateUp(kit::View& view, float distance, std::optional<double>& restY) {
  // Only the first move records the rest: from y 64, moves of -100 and -50 lead to -36 and then
  // -86, while restY stays 64.
  if (!restY) restY = view.frame().y();
  inAnimation([&] {
    kit::Rect frame = view.frame();
    frame.origin.y += distance;
    view.setFrame(frame);
  });
}

// The top of the screen is no place to return to: a screen's view starts below the bar, not
// under it, and moving it to y 0 would slide it under the bar and open a strip below it.
void animateDown(kit::View& view, std::optional<double>& restY) {
  // Without an earlier animateUp the view keeps its current y. Clearing restY lets the next
  // animateUp record afresh.
  const double y = restY.value_or(view.frame().y());
  restY.reset();
  inAnimation([&] {
    view.setFrame(kit::Rect(0, y, kit::Screen::main().bounds().width(), view.frame().height()));
  });
}

}  // namespace BaseScreenParts
