#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Responder.h"
#include "kit/ui/StoryboardSegue.h"

namespace kit {

class View;
class NavigationController;
class NavigationItem;
class Storyboard;

// One screen: it owns a view tree (made on first use by `loadView`), is told when it comes on and
// goes off screen, carries what the navigation bar shows for it, and presents other screens
// modally. Screens live in std::shared_ptr (make them with `create`); a container (navigation
// controller, window, presenting screen) holds its screens strongly and is known to them weakly.
// Main thread only.
//
// Appearance calls come in pairs driven by whoever shows the screen: viewWillAppear then
// viewDidAppear, viewWillDisappear then viewDidDisappear. A screen that is already on its way in
// (or out) is not told twice. The process-wide hooks run before every viewWillAppear and after
// every prepareForSegue of every screen, whatever the subclass does in its own override.
class ViewController : public Responder {
 public:
  enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };

  ViewController();
  ~ViewController() override;

  template <typename T = ViewController, typename... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }
  std::shared_ptr<ViewController> sharedViewController() {
    return std::static_pointer_cast<ViewController>(shared_from_this());
  }

  // --- The view ---
  // Loads the view on first use (loadView, then viewDidLoad).
  std::shared_ptr<View> view();
  std::shared_ptr<View> viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { (void)view(); }
  // Null releases the view (it is loaded again when next needed).
  void setView(std::shared_ptr<View> view);
  // Makes the view: from the nib named `nibName()` when one is registered, else a plain white view
  // the size of the screen. Overrides set their own with setView.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void didReceiveMemoryWarning() {}
  const std::string& nibName() const { return nibName_; }
  void setNibName(std::string name) { nibName_ = std::move(name); }

  // --- Title and bar ---
  const std::optional<std::string>& title() const { return title_; }
  // Also becomes the navigation item's title.
  virtual void setTitle(std::optional<std::string> title);
  // What the navigation bar shows while this screen is on top (made on first use).
  std::shared_ptr<NavigationItem> navigationItem();

  // --- Containers ---
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  // The nearest navigation controller among the containers of this screen.
  std::shared_ptr<NavigationController> navigationController() const;

  // --- Modal presentation ---
  // Shows `controller` over the whole window, sliding up from the bottom when animated; the
  // completion runs once it is in place (on the Clock when animated). A screen inside a container
  // presents from its outermost container. Ignored (with a log line) while something is already
  // presented there, or when `controller` is already shown somewhere.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this screen presents or, when it presents nothing, the presentation it is part
  // of; screens presented on top of that go with it. The completion runs once it is gone (at once
  // when there is nothing to dismiss).
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const;
  static constexpr double kPresentationDuration = 0.35;

  // --- Storyboard ---
  std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }
  // The scene this screen was made from ("" when it was made in code).
  const std::string& storyboardIdentifier() const { return storyboardIdentifier_; }
  // Runs the storyboard segue of that identifier: makes its destination, calls prepareForSegue
  // (and the hooks), then shows the destination. An unknown identifier is logged and does nothing.
  void performSegueWithIdentifier(const std::string& identifier, SegueSender sender = {});
  virtual bool shouldPerformSegueWithIdentifier(const std::string& /*identifier*/, const SegueSender& /*sender*/) {
    return true;
  }
  virtual void prepareForSegue(StoryboardSegue& /*segue*/, const SegueSender& /*sender*/) {}

  // --- Appearance, driven by containers, windows and presentations ---
  AppearState appearState() const { return appearState_; }
  // A presentation or dismissal this screen runs as the presenter is under way.
  bool isPresentationTransitioning() const { return transition_ != nullptr; }
  bool isVisible() const { return appearState_ == AppearState::Appeared; }
  // Starts coming on (true) or going off (false) screen: viewWillAppear / viewWillDisappear,
  // passed on to the children that are shown.
  void beginAppearanceTransition(bool appearing, bool animated);
  // Finishes the transition begun last: viewDidAppear / viewDidDisappear.
  void endAppearanceTransition();
  // Runs prepareForSegue and then the hooks (what a storyboard calls).
  void callPrepareForSegue(StoryboardSegue& segue, const SegueSender& sender);

  // --- Process-wide hooks ---
  using WillAppearHook = std::function<void(ViewController& controller, bool animated)>;
  using PrepareForSegueHook =
      std::function<void(ViewController& controller, StoryboardSegue& segue, const SegueSender& sender)>;
  using HookId = std::uint64_t;
  struct HookResult {
    HookId id = 0;      // 0 when refused
    std::string error;  // why it was refused
    explicit operator bool() const { return id != 0; }
  };
  // A hook is refused when it is empty or when one of the same name is installed already (a
  // start-up that runs twice does not run its hooks twice).
  static HookResult addWillAppearHook(const std::string& name, WillAppearHook hook);
  static HookResult addPrepareForSegueHook(const std::string& name, PrepareForSegueHook hook);
  static void removeHook(HookId id);
  static std::size_t hookCount();

  std::shared_ptr<Responder> nextResponder() const override;

 protected:
  // The children shown with this screen, which share its appearance calls (a navigation
  // controller's top screen).
  virtual std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const { return {}; }
  // Called by containers.
  void setParentViewController(const std::shared_ptr<ViewController>& parent);
  // Runs a presentation or dismissal still under way to its end at once.
  void finishPresentationTransition();
  // Runs finishPresentationTransition once the slide is over (unless this screen is gone by then);
  // returns the run-loop timer.
  std::uint64_t finishPresentationTransitionLater();

 private:
  friend class Storyboard;
  friend class NavigationController;
  struct Transition;
  std::shared_ptr<ViewController> outermostContainer();
  void runPresentation(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion);
  void runDismissal(bool animated, std::function<void()> completion);

  std::shared_ptr<View> view_;
  std::string nibName_;
  std::optional<std::string> title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::weak_ptr<ViewController> parent_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<Storyboard> storyboard_;
  std::string storyboardIdentifier_;
  AppearState appearState_ = AppearState::Disappeared;
  bool lastAnimated_ = false;
  // A presentation or dismissal this screen runs as the presenter.
  std::shared_ptr<Transition> transition_;
  // Where this screen's view was while something it presented covered the window.
  std::weak_ptr<View> coveredSuperview_;
};

}  // namespace kit
