/*
 * Drives a screen through its life: loading its view on first use, appearance callbacks, segues,
 * and showing one screen over another. Presentation links and transitions are kept on the
 * outermost container, so a request from a nested screen climbs there first. A presentation or
 * dismissal begins the appearance changes on both screens, starts an optional slide, and is closed
 * by finishPresentationTransition, run by a timer, at once, or early when another transition
 * starts. Appearance calls pass from a container to its children. The hook lists are shared by the
 * whole process and guarded by a mutex.
 */
#include "kit/ui/ViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

#include "kit/foundation/Log.h"
#include "kit/foundation/MainThread.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Names the object's dynamic type, so a subclass is logged under its own name:
// "N3kit14ViewControllerE" becomes "kit::ViewController". If demangling fails, the raw name is
// used. The demangled buffer comes from malloc, hence free, which accepts null.
std::string nameOf(const ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}

// The process-wide hooks. Kept apart from any one screen so that every screen, the kit's own
// containers included, runs them.
struct Hooks {
  struct WillAppear {
    ViewController::HookId id;
    std::string name;
    ViewController::WillAppearHook hook;
  };
  struct PrepareForSegue {
    ViewController::HookId id;
    std::string name;
    ViewController::PrepareForSegueHook hook;
  };
  // Guards both lists and the id counter.
  std::mutex mutex;
  std::vector<WillAppear> willAppear;
  std::vector<PrepareForSegue> prepareForSegue;
  // Starts at 1 because addHook returns id 0 for a refusal.
  ViewController::HookId next = 1;

  // Names are unique across both kinds of hook, not within one list. It takes no lock itself, so
  // the caller must hold the mutex.
  bool named(const std::string& name) const {
    return std::any_of(willAppear.begin(), willAppear.end(), [&](const auto& h) { return h.name == name; }) ||
           std::any_of(prepareForSegue.begin(), prepareForSegue.end(), [&](const auto& h) { return h.name == name; });
  }
};

// The instance is created on first use and not deleted, so code that runs during program exit can
// still reach the hooks.
Hooks& hooks() {
  static auto* instance = new Hooks;
  return *instance;
}

// Shared by both kinds of hook. The list is passed by reference but touched only once the lock is
// held. A refusal returns id 0 with a reason and uses up no id.
template <typename List, typename Hook>
ViewController::HookResult addHook(List& list, const std::string& name, Hook hook) {
  auto& h = hooks();
  std::lock_guard lock(h.mutex);
  if (!hook) return {0, "the hook is empty"};
  if (h.named(name)) return {0, "a hook named \"" + name + "\" is installed already"};
  const auto id = h.next++;
  list.push_back({id, name, std::move(hook)});
  return {id, {}};
}

// Asks viewIfLoaded rather than view(), so looking for a window does not load the view. The result
// can be null when there is no key window either, and runPresentation handles that.
std::shared_ptr<Window> hostWindow(const ViewController& controller) {
  if (auto view = controller.viewIfLoaded()) {
    if (auto window = view->sharedWindow()) return window;
  }
  return Window::keyWindow();
}

}  // namespace

// A presentation or a dismissal under way, run by the presenting screen.
struct ViewController::Transition {
  bool presenting = true;
  std::shared_ptr<ViewController> controller;  // the presented screen
  bool controllerShown = false;                // it gets appearance calls
  bool presenterShown = false;                 // the presenter gets appearance calls
  // Run last, once the links and appearance states are settled.
  std::function<void()> completion;
  // 0 means no timer is pending, so there is nothing to cancel.
  RunLoop::TimerId timer = 0;
};

ViewController::ViewController() = default;

// Drops a pending timer with the screen. A transition still under way ends here without its
// completion being run.
ViewController::~ViewController() {
  if (transition_ && transition_->timer) RunLoop::main().cancel(transition_->timer);
}

// --- View -------------------------------------------------------------------------------------

std::shared_ptr<View> ViewController::view() {
  KIT_ASSERT_MAIN_THREAD();
  // The view is loaded on first request. An override of loadView must not call view() before
  // setView, since view_ is still null and loading would start again. By viewDidLoad view_ is set,
  // so view() is fine there.
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // The old view stops routing events to this screen. Setting the same view again skips this and
  // just renews the owner.
  if (view_ && view_ != view) view_->setOwner({});
  view_ = std::move(view);
  if (view_) view_->setOwner(weak_from_this());
}

void ViewController::loadView() {
  std::shared_ptr<View> view;
  // A nib name that is empty, unknown or yields no view falls through to a plain white view of
  // screen size.
  if (!nibName_.empty() && Nib::hasNib(nibName_)) view = Nib::instantiate(nibName_);
  if (!view) {
    view = std::make_shared<View>(Screen::main().bounds());
    view->setBackgroundColor(Color::white());
  }
  view->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
  setView(std::move(view));
}

// A view's next responder is its owner, this screen, so the chain must go on from the view's
// superview. Returning the view itself would loop.
std::shared_ptr<Responder> ViewController::nextResponder() const {
  if (view_) return view_->superview();
  return nullptr;
}

// --- Title and bar ----------------------------------------------------------------------------

void ViewController::setTitle(std::optional<std::string> title) {
  // Copied before the argument is moved from on the next line. It also has to come first because
  // navigationItem() fills a newly made item from title_.
  title_ = title;
  navigationItem()->setTitle(std::move(title));
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<NavigationItem>();
    navigationItem_->setTitle(title_);
  }
  return navigationItem_;
}

// --- Containers -------------------------------------------------------------------------------

void ViewController::setParentViewController(const std::shared_ptr<ViewController>& parent) { parent_ = parent; }

// The search starts at the parent, so a navigation controller gets the one around it, not itself.
// With several nested, the nearest wins.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(parent)) return nav;
  }
  return nullptr;
}

// Returns this screen itself when it has no parent.
std::shared_ptr<ViewController> ViewController::outermostContainer() {
  auto self = sharedViewController();
  while (auto parent = self->parent_.lock()) self = parent;
  return self;
}

// --- Appearance -------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // endAppearanceTransition takes no flag and reports this one. It is stored even if the call is
  // then ignored as a repeat.
  lastAnimated_ = animated;
  if (appearing) {
    // Repeats are ignored, for the children too. A reversal is let through: from Disappearing the
    // state goes to Appearing, and the matching end reports only viewDidAppear, with no
    // viewDidDisappear in between.
    if (appearState_ == AppearState::Appearing || appearState_ == AppearState::Appeared) return;
    appearState_ = AppearState::Appearing;
    std::vector<Hooks::WillAppear> list;
    {
      // The list is copied under the lock and called after its release, so a hook may add or
      // remove hooks without deadlocking. Such changes count from the next copy on.
      std::lock_guard lock(hooks().mutex);
      list = hooks().willAppear;
    }
    for (const auto& h : list) h.hook(*this, animated);
    viewWillAppear(animated);
  } else {
    if (appearState_ == AppearState::Disappearing || appearState_ == AppearState::Disappeared) return;
    appearState_ = AppearState::Disappearing;
    viewWillDisappear(animated);
  }
  // Children follow their container, both here and in endAppearanceTransition.
  for (const auto& child : childViewControllersForAppearance()) {
    if (child) child->beginAppearanceTransition(appearing, animated);
  }
}

void ViewController::endAppearanceTransition() {
  // Only a transition that has begun can end. In a settled state the call does nothing and does
  // not reach the children.
  if (appearState_ == AppearState::Appearing) {
    appearState_ = AppearState::Appeared;
    viewDidAppear(lastAnimated_);
  } else if (appearState_ == AppearState::Disappearing) {
    appearState_ = AppearState::Disappeared;
    viewDidDisappear(lastAnimated_);
  } else {
    return;
  }
  for (const auto& child : childViewControllersForAppearance()) {
    if (child) child->endAppearanceTransition();
  }
}

// --- Hooks ------------------------------------------------------------------------------------

ViewController::HookResult ViewController::addWillAppearHook(const std::string& name, WillAppearHook hook) {
  return addHook(hooks().willAppear, name, std::move(hook));
}

ViewController::HookResult ViewController::addPrepareForSegueHook(const std::string& name, PrepareForSegueHook hook) {
  return addHook(hooks().prepareForSegue, name, std::move(hook));
}

// Both lists draw ids from one counter, so an id matches at most one entry and an unknown id
// changes nothing. A call already working on its copy of the list still runs the removed hook.
void ViewController::removeHook(HookId id) {
  auto& h = hooks();
  std::lock_guard lock(h.mutex);
  std::erase_if(h.willAppear, [id](const auto& e) { return e.id == id; });
  std::erase_if(h.prepareForSegue, [id](const auto& e) { return e.id == id; });
}

std::size_t ViewController::hookCount() {
  auto& h = hooks();
  std::lock_guard lock(h.mutex);
  return h.willAppear.size() + h.prepareForSegue.size();
}

void ViewController::callPrepareForSegue(StoryboardSegue& segue, const SegueSender& sender) {
  // The screen's own override runs before the hooks, so they see the segue as the screen has
  // prepared it.
  prepareForSegue(segue, sender);
  std::vector<Hooks::PrepareForSegue> list;
  {
    std::lock_guard lock(hooks().mutex);
    list = hooks().prepareForSegue;
  }
  for (const auto& h : list) h.hook(*this, segue, sender);
}

// --- Storyboard -------------------------------------------------------------------------------

void ViewController::performSegueWithIdentifier(const std::string& identifier, SegueSender sender) {
  if (!storyboard_) {
    Log::line("Receiver (" + nameOf(*this) + ") has no storyboard to find segue '" + identifier + "' in");
    return;
  }
  storyboard_->performSegue(*this, identifier, std::move(sender));
}

// --- Presentation -----------------------------------------------------------------------------

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  // The links live on the outermost container. For a screen inside a navigation controller inside
  // another container, that outer container's link is the answer. It stays null for a screen
  // without a parent, which then uses its own.
  std::shared_ptr<ViewController> outermost;
  for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) outermost = parent;
  return outermost ? outermost->presented_ : presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  std::shared_ptr<ViewController> outermost;
  for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) outermost = parent;
  return outermost ? outermost->presenting_.lock() : presenting_.lock();
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
  // Nothing is presented for null, and the completion is not run.
  if (!controller) return;
  outermostContainer()->runPresentation(std::move(controller), animated, std::move(completion));
}

void ViewController::runPresentation(std::shared_ptr<ViewController> controller, bool animated,
                                     std::function<void()> completion) {
  // Settles an unfinished transition before presented_ is tested. A dismissal still sliding away
  // clears presented_ here, so a new screen can be presented straight after it.
  finishPresentationTransition();
  if (presented_) {
    Log::line("Attempt to present " + nameOf(*controller) + " on " + nameOf(*this) +
              " which is already presenting " + nameOf(*presented_));
    return;
  }
  // Refuses the presenter itself, a screen inside a container and one already presented. Like the
  // refusal above, it logs and returns without running the completion.
  if (controller.get() == this || controller->parent_.lock() || controller->presenting_.lock()) {
    Log::line("Attempt to present " + nameOf(*controller) + " which is already shown elsewhere");
    return;
  }
  // The presenter owns the presented screen, while the link back is weak, so the two do not keep
  // each other alive. Both are set before view() below, so viewDidLoad can already ask who is
  // presenting.
  presented_ = controller;
  controller->presenting_ = std::static_pointer_cast<ViewController>(shared_from_this());

  auto window = hostWindow(*this);
  auto t = std::make_shared<Transition>();
  t->presenting = true;
  t->controller = controller;
  t->completion = std::move(completion);
  // Without a window the screen is still recorded as presented, but its view is placed nowhere and
  // it gets no appearance calls.
  t->controllerShown = window != nullptr;
  t->presenterShown = appearState_ == AppearState::Appeared || appearState_ == AppearState::Appearing;
  transition_ = t;

  auto view = controller->view();
  if (window) {
    const Rect bounds = window->bounds();
    view->setFrame(bounds);
    window->addSubview(view);
    // Starts one window height down at full size: in a 320 by 480 window the top edge slides from
    // 480 to 0.
    if (animated) view->setFrame(Rect(0, bounds.height(), bounds.width(), bounds.height()));
  }
  if (t->presenterShown) beginAppearanceTransition(false, animated);
  if (t->controllerShown) controller->beginAppearanceTransition(true, animated);

  auto weak = std::weak_ptr<Responder>(weak_from_this());
  if (animated && window && !weak.expired()) {
    const Rect bounds = window->bounds();
    View::animate(kPresentationDuration, [&] { view->setFrame(bounds); });
    // The timer runs for the same duration as the slide. Its id is kept so that an early finish
    // can cancel it.
    t->timer = finishPresentationTransitionLater();
  } else {
    finishPresentationTransition();
  }
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  auto host = outermostContainer();
  // A screen that presents something dismisses that, otherwise it is dismissed by its own
  // presenter. If A presents B and B presents C, the call on B or C removes C, and on A it removes
  // B and C.
  std::shared_ptr<ViewController> presenter = host->presented_ ? host : host->presenting_.lock();
  if (!presenter) {
    if (completion) completion();
    return;
  }
  presenter->runDismissal(animated, std::move(completion));
}

void ViewController::runDismissal(bool animated, std::function<void()> completion) {
  // Must come before presented_ is read. If a dismissal was already running, this completes it,
  // and the new request finds nothing left and just runs its completion.
  finishPresentationTransition();
  auto controller = presented_;
  if (!controller) {
    if (completion) completion();
    return;
  }
  // Whatever the presented screen presents in turn goes first, without a slide of its own.
  if (controller->presented_) controller->runDismissal(false, {});

  auto view = controller->viewIfLoaded();
  // Put this screen back where it was before the presented one covered it.
  if (auto superview = coveredSuperview_.lock(); superview && view_ && !view_->superviewPtr()) {
    // Goes back underneath, so that the slide uncovers it. If the presented view has left that
    // superview, this view is simply added on top.
    if (view && view->superviewPtr() == superview.get()) {
      superview->insertSubviewBelow(view_, view.get());
    } else {
      superview->addSubview(view_);
    }
  }
  coveredSuperview_.reset();

  auto t = std::make_shared<Transition>();
  t->presenting = false;
  t->controller = controller;
  t->completion = std::move(completion);
  t->controllerShown = controller->appearState_ != AppearState::Disappeared;
  // Read after the view has been put back above. Any earlier, a covered presenter would have no
  // window and would miss its appearance calls.
  t->presenterShown = view_ && view_->window() != nullptr;
  transition_ = t;

  if (t->controllerShown) controller->beginAppearanceTransition(false, animated);
  if (t->presenterShown) beginAppearanceTransition(true, animated);

  auto weak = std::weak_ptr<Responder>(weak_from_this());
  // The timer reaches this screen through a weak pointer, so without a living shared owner it
  // could not finish the transition, which then ends at once instead.
  if (animated && view && view->window() && !weak.expired()) {
    const Rect frame = view->frame();
    // The view moves down until its top edge is at the superview's height, just out of sight: from
    // 0 to 480 in a superview 480 high.
    const double height = view->superviewPtr() ? view->superviewPtr()->bounds().height() : frame.height();
    View::animate(kPresentationDuration, [&] { view->setFrame(Rect(frame.x(), height, frame.width(), frame.height())); });
    t->timer = finishPresentationTransitionLater();
  } else {
    finishPresentationTransition();
  }
}

std::uint64_t ViewController::finishPresentationTransitionLater() {
  // Held weakly so that a pending timer does not keep the screen alive.
  auto weak = std::weak_ptr<Responder>(weak_from_this());
  return RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(kPresentationDuration)), [weak] {
        if (auto self = std::static_pointer_cast<ViewController>(weak.lock())) {
          // This timer has already fired, so its id is cleared to keep
          // finishPresentationTransition from cancelling it.
          if (self->transition_) self->transition_->timer = 0;
          self->finishPresentationTransition();
        }
      });
}

void ViewController::finishPresentationTransition() {
  // Taken out of the member first, so a repeated call returns at once and callbacks made below may
  // start a new transition without this one being finished twice.
  auto t = std::move(transition_);
  if (!t) return;
  if (t->timer) RunLoop::main().cancel(t->timer);
  auto& controller = t->controller;
  auto view = controller->viewIfLoaded();
  if (t->presenting) {
    if (view) {
      // The finish may come before the slide is over, so the animation is stopped and the view is
      // put at its final place.
      view->removeAllAnimations();
      if (auto superview = view->superviewPtr()) view->setFrame(superview->bounds());
    }
    // The presented screen covers the window: this screen's view leaves it until the dismissal.
    if (view_ && view && view_->superviewPtr() && view->superviewPtr() == view_->superviewPtr()) {
      // Remembered before the removal clears the link. runDismissal uses it to put the view back.
      coveredSuperview_ = view_->superview();
      view_->removeFromSuperview();
    }
    // The appearance calls end in the order they began: presenter first here, presented screen
    // first in a dismissal.
    if (t->presenterShown) endAppearanceTransition();
    if (t->controllerShown) controller->endAppearanceTransition();
  } else {
    if (view) {
      view->removeAllAnimations();
      view->removeFromSuperview();
    }
    // The local transition still holds the controller, so it outlives this reset and can get its
    // last appearance call.
    if (presented_ == controller) presented_.reset();
    controller->presenting_.reset();
    if (t->controllerShown) controller->endAppearanceTransition();
    if (t->presenterShown) endAppearanceTransition();
  }
  // By now presented_ is clear after a dismissal, so the completion can present another screen
  // directly.
  if (t->completion) t->completion();
}

}  // namespace kit
