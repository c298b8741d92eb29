#pragma once

#include <memory>
#include <vector>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ViewController.h"

namespace kit {

class NavigationBar;
class PanGestureRecognizer;
class ScreenEdgePanGestureRecognizer;

// A stack of screens with a bar on top: the top screen fills the area under the bar, a push
// slides the new screen in from the right, a pop slides the top one out. Each screen is told it
// appears or disappears in the phone's order: the leaving one's viewWillDisappear, the coming
// one's viewWillAppear, then (once the slide is over on the Clock) the leaving one's
// viewDidDisappear and the coming one's viewDidAppear. Those calls are made only while the
// navigation controller itself is on screen.
//
// A pan from the left edge pops the top screen interactively (never the root). The pan's delegate
// may veto it; by default the navigation controller is its delegate.
//
// Stack changes take effect at once (topViewController is the new top while the slide runs); a
// change requested while a slide runs first brings that slide to its end.
class NavigationController : public ViewController, public GestureRecognizerDelegate {
 public:
  static constexpr double kTransitionDuration = 0.35;
  static constexpr double kBarAnimationDuration = 0.2;
  // The status bar's height: the bar sits under it and its background reaches up behind it.
  static constexpr double kStatusBarHeight = 20;

  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> rootViewController);
  ~NavigationController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The top screen, or what it (or this controller) presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  // Ignored (with a log line) for null or for a screen that already has a container.
  virtual void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The screen taken off, or null when only the root is left.
  virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The screens taken off, in stack order (empty when `controller` is not in the stack or is on top).
  std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                   bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

  std::shared_ptr<NavigationBar> navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  // Slides the bar out of (or into) the top of the screen when animated.
  void setNavigationBarHidden(bool hidden, bool animated);

  // The edge pan that pops interactively.
  std::shared_ptr<GestureRecognizer> interactivePopGestureRecognizer();
  // A push, pop or swipe is under way.
  bool isTransitioning() const;

  // The default delegate's answer: only with a screen to go back to and nothing moving.
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

  // The area the top screen fills, in this controller's view.
  Rect contentFrame();

 protected:
  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const override;

 private:
  class ContainerView;
  struct Slide;
  enum class Direction { Forward, Back };

  bool canSwipeBack() const;
  void adopt(const std::shared_ptr<ViewController>& controller);
  void release(const std::vector<std::shared_ptr<ViewController>>& controllers);
  void show(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, Direction direction,
            bool animated, std::vector<std::shared_ptr<ViewController>> removed);
  void finishSlide();
  void updateBar();
  void layoutContent();
  void handleEdgePan(PanGestureRecognizer& pan);
  void endInteractivePop(bool complete, double velocity);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<View> content_;
  std::shared_ptr<ScreenEdgePanGestureRecognizer> edgePan_;
  bool barHidden_ = false;
  std::unique_ptr<Slide> slide_;
};

}  // namespace kit
