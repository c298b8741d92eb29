/*
 * Keeps a row of poster buttons and a backdrop behind it in the application's key window. The
 * getters build the two views on first use and keep them in members, where null means not built
 * yet. Opening discards the old pair, builds a new one, fills the row and ties the caller's
 * actions to the owner's lifetime. Hiding only changes visibility; leaving the window is a
 * separate step, which the destructor also takes.
 */
#include "studio/MoreMoviesStrip.h"

#include <utility>

#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebImage.h"
#include "kit/ui/Window.h"

namespace {
}

// The window refers to both views too, and the backdrop's tap captures this strip by raw pointer,
// so they must leave the window before the strip dies.
MoreMoviesStrip::~MoreMoviesStrip() { removeFromWindow(); }

const std::shared_ptr<kit::View>& MoreMoviesStrip::backdrop() {
  if (!backdrop_) {
    const double W = kit::Screen::main().bounds().width();
    const double H = kit::Screen::main().bounds().height();
    backdrop_ = std::make_shared<kit::View>(kit::Rect(0, kBarBottom, W, H));
    backdrop_->setBackgroundColor(kit::Color(1, 1, 1, 0.9));
    backdrop_->setHidden(true);
    auto shadow = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, 10));
    shadow->setImage(kit::NamedImage::named(kShadowImage));
    backdrop_->addSubview(shadow);
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget([this](kit::GestureRecognizer&) {
      // close_ is read when the tap comes, so a backdrop built before the first opening ignores
      // taps.
      if (close_) close_();
    });
    backdrop_->addGestureRecognizer(tap);
    if (auto window = kit::Application::sharedApplication().keyWindow()) window->addSubview(backdrop_);
  }
  return backdrop_;
}

const std::shared_ptr<kit::ScrollView>& MoreMoviesStrip::scrollView() {
  if (!scrollView_) {
    const double W = kit::Screen::main().bounds().width();
    scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, kBarBottom, W, kHeight));
    scrollView_->setHidden(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    if (auto window = kit::Application::sharedApplication().keyWindow()) window->addSubview(scrollView_);
  }
  return scrollView_;
}

// Looks at the row alone: after an opening with no posters the backdrop shows, yet this is false.
bool MoreMoviesStrip::isOpen() const { return scrollView_ && !scrollView_->isHidden(); }

void MoreMoviesStrip::hide() {
  scrollView()->setHidden(true);
  backdrop()->setHidden(true);
}

// Tests the members directly, because the getters would build missing views just to hide them.
void MoreMoviesStrip::close() {
  if (scrollView_) scrollView_->setHidden(true);
  if (backdrop_) backdrop_->setHidden(true);
}

void MoreMoviesStrip::removeFromWindow() {
  if (scrollView_) scrollView_->removeFromSuperview();
  if (backdrop_) backdrop_->removeFromSuperview();
}

void MoreMoviesStrip::open(const std::vector<std::string>& posterUrls, std::weak_ptr<void> owner, Actions actions) {
  // Detach before the resets: once the pointers are gone, nothing here can reach the old views.
  removeFromWindow();
  scrollView_.reset();
  backdrop_.reset();
  // The closing tap may come while the screen is gone; the actions then do nothing.
  close_ = [owner, close = actions.close] {
    if (!owner.expired() && close) close();
  };
  // The backdrop first, so it lies under the strip.
  backdrop()->setHidden(false);
  const auto& strip = scrollView();
  const std::size_t count = posterUrls.size();
  for (std::size_t i = 0; i < count; ++i) {
    strip->setHidden(false);
    auto button = std::make_shared<kit::Button>(kit::Rect(kPosterWidth * i, 0, kPosterWidth, kHeight));
    button->setTag(static_cast<std::int64_t>(i));
    kit::setBackgroundImageWithURL(button, posterUrls[i], kit::ControlState::Normal,
                                   kit::NamedImage::named("image_holder4"));
    button->addTarget(
        owner,
        [pick = actions.pick, i](kit::Control&) {
          if (pick) pick(i);
        },
        kit::ControlEvents::TouchUpInside);
    strip->addSubview(button);
  }
  // Also keeps count - 1 below from wrapping round, since count is unsigned.
  if (count == 0) return;
  auto more = std::make_shared<kit::Button>(kit::Rect(kPosterWidth * count, 0, kPosterWidth, kHeight));
  // Shares the last poster's tag (2 for three posters); the handlers tell the taps apart, not the
  // tags.
  more->setTag(static_cast<std::int64_t>(count - 1));
  more->setTitle(std::string(kMoreTitle));
  more->setTitleColor(kit::Color::darkGray());
  more->titleLabel()->setFont(kit::Font::systemFont(10));
  more->setBackgroundColor(kit::Color::fromHex("eeeeee"));
  more->addTarget(
      owner,
      [more = actions.more](kit::Control&) {
        if (more) more();
      },
      kit::ControlEvents::TouchUpInside);
  strip->addSubview(more);
  // Three posters end at 420 and the card at 560, which becomes the scrollable width; height 0
  // leaves nothing to scroll vertically.
  strip->setContentSize({more->frame().maxX(), 0});
}
