#include "kit/ui/NavigationController.h"

#include <algorithm>
#include <chrono>

#include "kit/foundation/Log.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScreenEdgePanGestureRecognizer.h"
#include "kit/ui/View.h"

namespace kit {
namespace {

// How far the screen underneath sits to the left while the top one slides over it.
constexpr double kParallax = 0.3;
// A swipe released faster than this (points per second) goes through whatever its distance.
constexpr double kFlickVelocity = 300;

void setX(View& view, double x) {
  const Rect f = view.frame();
  view.setFrame(Rect(x, f.y(), f.width(), f.height()));
}

}  // namespace

// The navigation controller's own view: lays the bar and the top screen out, and keeps the edge
// pan to the moments a swipe back makes sense, whoever its delegate is.
class NavigationController::ContainerView : public View {
 public:
  explicit ContainerView(const Rect& frame) : View(frame) {}
  NavigationController* owner = nullptr;

  void layoutSubviews() override {
    if (owner) owner->layoutContent();
  }
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
    if (owner && owner->edgePan_.get() == &recognizer) return owner->canSwipeBack();
    return View::gestureRecognizerShouldBegin(recognizer);
  }
};

struct NavigationController::Slide {
  std::shared_ptr<ViewController> from, to;
  Direction direction = Direction::Forward;
  bool appearance = false;   // the two screens get appearance calls
  bool interactive = false;  // a swipe: the finger moves the screens
  bool tracking = false;     // the finger is still down
  std::vector<std::shared_ptr<ViewController>> removed;  // let go once the slide is over
  RunLoop::TimerId timer = 0;
};

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> rootViewController) {
  if (rootViewController) stack_.push_back(std::move(rootViewController));
}

NavigationController::~NavigationController() {
  if (slide_ && slide_->timer) RunLoop::main().cancel(slide_->timer);
  if (auto* container = dynamic_cast<ContainerView*>(viewIfLoaded().get())) container->owner = nullptr;
  if (bar_) bar_->setBackAction(nullptr);
}

// --- View -------------------------------------------------------------------------------------

void NavigationController::loadView() {
  // The stack was given before there was a shared owner to be the screens' parent.
  for (const auto& controller : stack_) adopt(controller);

  auto container = std::make_shared<ContainerView>(Screen::main().bounds());
  container->owner = this;
  container->setBackgroundColor(Color::white());
  container->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
  container->setClipsToBounds(true);
  content_ = std::make_shared<View>(container->bounds());
  content_->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
  container->addSubview(content_);
  bar_ = std::make_shared<NavigationBar>(Rect(0, kStatusBarHeight, container->bounds().width(), NavigationBar::kHeight));
  bar_->setBackgroundExtension(kStatusBarHeight);
  bar_->setHidden(barHidden_);
  std::weak_ptr<Responder> weak = weak_from_this();
  bar_->setBackAction([weak] {
    if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->popViewControllerAnimated(true);
  });
  container->addSubview(bar_);

  edgePan_ = std::make_shared<ScreenEdgePanGestureRecognizer>();
  edgePan_->setMaximumNumberOfTouches(1);
  edgePan_->addTarget(weak, [this](GestureRecognizer& g) { handleEdgePan(static_cast<PanGestureRecognizer&>(g)); });
  if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
    edgePan_->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
  }
  container->addGestureRecognizer(edgePan_);
  setView(container);

  if (auto top = topViewController()) {
    auto topView = top->view();
    topView->setFrame(contentFrame());
    content_->addSubview(topView);
  }
  updateBar();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
  loadViewIfNeeded();
  return bar_;
}

std::shared_ptr<GestureRecognizer> NavigationController::interactivePopGestureRecognizer() {
  loadViewIfNeeded();
  return edgePan_;
}

Rect NavigationController::contentFrame() {
  const Rect b = view()->bounds();
  const double top = barHidden_ ? 0 : kStatusBarHeight + NavigationBar::kHeight;
  return Rect(0, top, b.width(), std::max(0.0, b.height() - top));
}

void NavigationController::layoutContent() {
  if (!bar_) return;
  const Rect b = view()->bounds();
  bar_->setFrame(Rect(0, barHidden_ ? -NavigationBar::kHeight : kStatusBarHeight, b.width(), NavigationBar::kHeight));
  const Rect content = contentFrame();
  for (const auto& child : content_->subviews()) {
    // Keep where a slide has put a screen across; only the height follows the bar.
    child->setFrame(Rect(child->frame().x(), content.y(), content.width(), content.height()));
  }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (hidden == barHidden_) return;
  barHidden_ = hidden;
  if (!bar_) return;
  if (!animated) {
    bar_->setHidden(hidden);
    layoutContent();
    return;
  }
  bar_->setHidden(false);
  std::weak_ptr<Responder> weak = weak_from_this();
  View::animate(kBarAnimationDuration, [this] { layoutContent(); },
                [weak](bool) {
                  auto self = std::static_pointer_cast<NavigationController>(weak.lock());
                  if (self && self->bar_ && self->barHidden_) self->bar_->setHidden(true);
                });
}

void NavigationController::updateBar() {
  if (!bar_) return;
  const auto n = stack_.size();
  bar_->setItems(n > 0 ? stack_[n - 1]->navigationItem() : nullptr, n > 1 ? stack_[n - 2]->navigationItem() : nullptr);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childViewControllersForAppearance() const {
  if (auto top = topViewController()) return {top};
  return {};
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

bool NavigationController::isTransitioning() const { return slide_ != nullptr; }

// --- Stack ------------------------------------------------------------------------------------

void NavigationController::adopt(const std::shared_ptr<ViewController>& controller) {
  if (auto self = std::static_pointer_cast<ViewController>(weak_from_this().lock())) {
    controller->setParentViewController(self);
  }
}

void NavigationController::release(const std::vector<std::shared_ptr<ViewController>>& controllers) {
  for (const auto& controller : controllers) {
    if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) continue;
    if (controller->parentViewController().get() == this) controller->setParentViewController(nullptr);
    if (auto view = controller->viewIfLoaded(); view && view->superviewPtr() == content_.get()) {
      view->removeFromSuperview();
    }
  }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) {
    Log::line("pushViewController: nothing to push");
    return;
  }
  finishSlide();
  if (controller->parentViewController() || controller->presentingViewController() || controller.get() == this) {
    Log::line("pushViewController: the screen is already shown elsewhere; not pushed");
    return;
  }
  auto from = topViewController();
  adopt(controller);
  stack_.push_back(controller);
  show(from, controller, Direction::Forward, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  finishSlide();
  if (stack_.size() < 2) return nullptr;
  auto from = stack_.back();
  stack_.pop_back();
  show(from, stack_.back(), Direction::Back, animated, {from});
  return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  finishSlide();
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  if (it == stack_.end()) {
    Log::line("popToViewController: the screen is not in the stack");
    return {};
  }
  std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
  if (removed.empty()) return {};
  auto from = stack_.back();
  stack_.erase(it + 1, stack_.end());
  show(from, controller, Direction::Back, animated, removed);
  return removed;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  finishSlide();
  std::vector<std::shared_ptr<ViewController>> next;
  for (auto& controller : controllers) {
    if (!controller || std::find(next.begin(), next.end(), controller) != next.end()) continue;
    auto parent = controller->parentViewController();
    if ((parent && parent.get() != this) || controller->presentingViewController()) {
      Log::line("setViewControllers: a screen is already shown elsewhere; left out");
      continue;
    }
    next.push_back(controller);
  }
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> removed;
  for (const auto& old : stack_) {
    if (std::find(next.begin(), next.end(), old) == next.end()) removed.push_back(old);
  }
  const bool toWasThere = !next.empty() && std::find(stack_.begin(), stack_.end(), next.back()) != stack_.end();
  stack_ = std::move(next);
  for (const auto& controller : stack_) adopt(controller);
  auto to = topViewController();
  if (from == to) {
    release(removed);
    updateBar();
    return;
  }
  show(from, to, toWasThere ? Direction::Back : Direction::Forward, animated, removed);
}

// --- Slides -----------------------------------------------------------------------------------

void NavigationController::show(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                Direction direction, bool animated,
                                std::vector<std::shared_ptr<ViewController>> removed) {
  if (!isViewLoaded()) {
    // Nothing is on screen yet; the top screen's view is placed when this view loads.
    release(removed);
    return;
  }
  const auto state = appearState();
  auto fromView = from ? from->viewIfLoaded() : nullptr;
  if (fromView && fromView->superviewPtr() != content_.get()) fromView = nullptr;

  std::shared_ptr<View> toView;
  if (to) {
    toView = to->view();  // loads it: viewDidLoad comes before the appearance calls
    toView->setFrame(contentFrame());
    if (direction == Direction::Back && fromView) {
      content_->insertSubviewBelow(toView, fromView.get());
    } else {
      content_->addSubview(toView);
    }
  }
  // Screens that never made it to the top leave quietly.
  for (const auto& controller : removed) {
    if (controller == from) continue;
    if (auto view = controller->viewIfLoaded(); view && view->superviewPtr() == content_.get()) {
      view->removeFromSuperview();
    }
  }
  updateBar();

  slide_ = std::make_unique<Slide>();
  slide_->from = from;
  slide_->to = to;
  slide_->direction = direction;
  slide_->removed = std::move(removed);
  slide_->appearance = state == AppearState::Appeared;

  if (slide_->appearance) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  } else if (state == AppearState::Appearing) {
    // This controller is itself coming on screen: the new top joins that, the old one leaves now.
    if (from) {
      from->beginAppearanceTransition(false, false);
      from->endAppearanceTransition();
    }
    if (to) to->beginAppearanceTransition(true, false);
  }

  std::weak_ptr<Responder> weak = weak_from_this();
  if (animated && slide_->appearance && fromView && toView && !weak.expired()) {
    const double width = content_->bounds().width();
    setX(*toView, direction == Direction::Forward ? width : -width * kParallax);
    View::animate(kTransitionDuration, [&] {
      setX(*toView, 0);
      setX(*fromView, direction == Direction::Forward ? -width * kParallax : width);
    });
    slide_->timer = RunLoop::main().scheduleAfter(Clock::seconds(kTransitionDuration), [weak] {
      if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
        if (self->slide_) self->slide_->timer = 0;
        self->finishSlide();
      }
    });
  } else {
    finishSlide();
  }
}

void NavigationController::finishSlide() {
  if (slide_ && slide_->interactive && slide_->tracking) {
    // Something else needs the stack while a finger is still swiping: the swipe gives up.
    endInteractivePop(false, 0);
  }
  if (!slide_) return;
  auto slide = std::move(slide_);
  if (slide->timer) RunLoop::main().cancel(slide->timer);
  if (auto toView = slide->to ? slide->to->viewIfLoaded() : nullptr) {
    toView->removeAllAnimations();
    setX(*toView, 0);
  }
  if (slide->from && slide->from != slide->to) {
    if (auto fromView = slide->from->viewIfLoaded()) {
      fromView->removeAllAnimations();
      if (fromView->superviewPtr() == content_.get()) fromView->removeFromSuperview();
      setX(*fromView, 0);
    }
  }
  if (slide->appearance) {
    if (slide->from) slide->from->endAppearanceTransition();
    if (slide->to) slide->to->endAppearanceTransition();
  }
  release(slide->removed);
}

// --- Swipe back -------------------------------------------------------------------------------

bool NavigationController::canSwipeBack() const { return stack_.size() > 1 && !slide_ && content_ != nullptr; }

bool NavigationController::gestureRecognizerShouldBegin(GestureRecognizer&) { return canSwipeBack(); }

void NavigationController::handleEdgePan(PanGestureRecognizer& pan) {
  using State = GestureRecognizer::State;
  const double width = content_ ? content_->bounds().width() : 0;
  switch (pan.state()) {
    case State::Began: {
      if (!canSwipeBack() || width <= 0) return;
      auto from = stack_.back();
      auto to = stack_[stack_.size() - 2];
      auto fromView = from->view();
      auto toView = to->view();
      toView->setFrame(contentFrame());
      setX(*toView, -width * kParallax);
      if (fromView->superviewPtr() == content_.get()) {
        content_->insertSubviewBelow(toView, fromView.get());
      } else {
        content_->addSubview(toView);
      }
      slide_ = std::make_unique<Slide>();
      slide_->from = from;
      slide_->to = to;
      slide_->direction = Direction::Back;
      slide_->interactive = true;
      slide_->tracking = true;
      slide_->appearance = appearState() == AppearState::Appeared;
      if (slide_->appearance) {
        from->beginAppearanceTransition(false, true);
        to->beginAppearanceTransition(true, true);
      }
      [[fallthrough]];
    }
    case State::Changed: {
      if (!slide_ || !slide_->tracking) return;
      const double t = std::clamp(pan.translationInView(content_.get()).x, 0.0, width);
      if (auto v = slide_->from->viewIfLoaded()) setX(*v, t);
      if (auto v = slide_->to->viewIfLoaded()) setX(*v, -width * kParallax * (1 - t / width));
      return;
    }
    case State::Ended: {
      if (!slide_ || !slide_->tracking) return;
      const double t = slide_->from->viewIfLoaded() ? slide_->from->viewIfLoaded()->frame().x() : 0;
      const double velocity = pan.velocityInView(content_.get()).x;
      const bool complete = velocity > kFlickVelocity || (velocity > -kFlickVelocity && t > width / 2);
      endInteractivePop(complete, velocity);
      return;
    }
    case State::Cancelled:
    case State::Failed:
      if (slide_ && slide_->tracking) endInteractivePop(false, 0);
      return;
    case State::Possible:
      return;
  }
}

void NavigationController::endInteractivePop(bool complete, double) {
  auto& slide = *slide_;
  slide.tracking = false;
  auto fromView = slide.from->viewIfLoaded();
  auto toView = slide.to->viewIfLoaded();
  const double width = content_->bounds().width();
  const double t = fromView ? fromView->frame().x() : 0;

  if (complete) {
    stack_.pop_back();
    slide.removed = {slide.from};
    updateBar();
  } else {
    // The swipe goes back where it came from: the screens trade places in the calls as well.
    std::swap(slide.from, slide.to);
    if (slide.appearance) {
      slide.from->beginAppearanceTransition(false, true);
      slide.to->beginAppearanceTransition(true, true);
    }
  }

  const double remaining = complete ? (width - t) / width : t / width;
  std::weak_ptr<Responder> weak = weak_from_this();
  if (remaining <= 0 || weak.expired() || !fromView || !toView) {
    finishSlide();
    return;
  }
  View::animate(kTransitionDuration * remaining, [&] {
    if (complete) {
      setX(*fromView, width);
      setX(*toView, 0);
    } else {
      setX(*fromView, 0);
      setX(*toView, -width * kParallax);
    }
  });
  slide.timer = RunLoop::main().scheduleAfter(Clock::seconds(kTransitionDuration * remaining), [weak] {
    if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
      if (self->slide_) self->slide_->timer = 0;
      self->finishSlide();
    }
  });
}

}  // namespace kit
