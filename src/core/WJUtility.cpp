/*
 * Opens screens by identifier and passes them their query data, using whichever navigation
 * controller was seen last. Two hooks support this: one records the navigation controller of a
 * screen about to appear, the other forwards a segue's dictionary to its destination. Until the
 * first has run, or once that controller is gone, pushes and presentations show nothing. The
 * shared instance also fixes the layout scale factors when it is made.
 */
#include "core/WJUtility.h"

#include <mutex>

#include "kit/foundation/KeyedArchive.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/SystemVersion.h"
#include "kit/ui/ClassRegistry.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/StoryboardSegue.h"
#include "kit/ui/ViewController.h"

namespace {

constexpr const char* kStoryboardName = "Main";
// The platform version from which a pushed screen takes over the swipe-back gesture itself.
constexpr const char* kPopGestureVersion = "7.0";

void logNoController(const std::string& identifier) {
  kit::Log::line(std::string("pushControllerWithIdentifier:queryData:") + " - no controller fount with identifier " +
                 identifier);
}

// Shared by push, present and the segue hook. A screen that does not implement the receiver
// interface still opens, without the data; a null controller is ignored, because the cast of a
// null pointer gives null.
void handQueryData(const std::shared_ptr<kit::ViewController>& controller, std::optional<kit::Value> queryData) {
  if (auto* receiver = dynamic_cast<WJQueryDataReceiver*>(controller.get())) {
    receiver->setupQueryData(std::move(queryData));
  }
}

}  // namespace

std::shared_ptr<WJUtility> WJUtility::sharedInstance() {
  static std::shared_ptr<WJUtility> instance;
  static std::once_flag once;
  std::call_once(once, [] {
    auto utility = std::make_shared<WJUtility>();
    // Done before the instance is published, so no caller sees the placeholder factors of 1 from
    // the header.
    utility->fixScaleFactors();
    instance = std::move(utility);
  });
  return instance;
}

void WJUtility::resetShared() {
  auto utility = sharedInstance();
  // The object itself is kept, not replaced, because the appearance hook holds a weak reference to
  // this very instance.
  utility->currentNavigationController_.reset();
  utility->fixScaleFactors();
}

void WJUtility::fixScaleFactors() {
  const auto [x, y] = scaleFactorsForScreenBounds(kit::Screen::main().bounds());
  autoSizeScaleX_ = x;
  autoSizeScaleY_ = y;
}

std::pair<float, float> WJUtility::scaleFactorsForScreenBounds(const kit::Rect& bounds) {
  const double height = bounds.height();
  // Height alone decides: 320 x 667 also gives 1 and 1. A 414 x 736 screen gives 414 / 375 = 1.104
  // and 736 / 667, about 1.103.
  if (height == kDesignHeight) return {1.0f, 1.0f};
  return {static_cast<float>(bounds.width() / kDesignWidth), static_cast<float>(height / kDesignHeight)};
}

kit::Bytes WJUtility::returnDataWithDictionary(const kit::Value& object) {
  return kit::KeyedArchive::archivedData(object);
}

std::optional<kit::Value> WJUtility::returnDictionaryWithDataPath(const std::filesystem::path& path) {
  return kit::KeyedArchive::unarchiveObjectWithFile(path);
}

WJUtility::WJUtility() : mainStoryBoard_(kit::Storyboard::storyboardWithName(kStoryboardName)) {}

std::shared_ptr<kit::ViewController> WJUtility::currentTopViewController() const {
  // Locking the weak reference once keeps the navigation controller alive while its top screen is
  // read.
  auto navigation = currentNavigationController();
  return navigation ? navigation->topViewController() : nullptr;
}

std::shared_ptr<kit::ViewController> WJUtility::instantiateViewControllerWithIdentifier(
    const std::string& identifier) {
  using Failure = kit::Storyboard::Instantiation::Failure;
  auto made = mainStoryBoard_->tryInstantiateViewControllerWithIdentifier(identifier);
  switch (made.failure) {
    case Failure::None:
      return made.controller;
    case Failure::NoScene:
      // The storyboard's own complaint about an identifier it does not hold.
      kit::Log::line("instantiateViewControllerWithIdentifier: catch exception Storyboard (" + mainStoryBoard_->name() +
                     ") doesn't contain a view controller with identifier '" + identifier + "'");
      return nullptr;
    case Failure::Exception:
      kit::Log::line("instantiateViewControllerWithIdentifier: catch exception " + made.error);
      return nullptr;
    case Failure::Unknown:
      return nullptr;
  }
  // Reached if the value matches none of the cases above; it also gives the function a return on
  // every path.
  return nullptr;
}

void WJUtility::pushControllerWithIdentifier(const std::string& identifier, std::optional<kit::Value> queryData) {
  auto controller = instantiateViewControllerWithIdentifier(identifier);
  if (!controller) {
    // Logged before the class fall-back is tried, so a screen found by class leaves one such line
    // and an identifier unknown to both leaves two.
    logNoController(identifier);
    controller = kit::ClassRegistry::createInstance(identifier);
    if (!controller) {
      logNoController(identifier);
      return;
    }
  }
  handQueryData(controller, std::move(queryData));
  auto navigation = currentNavigationController();
  // The new screen, already given its query, is released here without being shown.
  if (!navigation) return;
  navigation->pushViewController(controller, true);
  // Compared as versions, not as text, so that "10.0" ranks above "7.0". An equal version counts
  // too.
  if (kit::SystemVersion::compare(kit::SystemVersion::current(), kPopGestureVersion) >= 0) {
    // The pushed base screen takes the delegate role again when it is about to appear.
    if (auto pop = navigation->interactivePopGestureRecognizer()) pop->setDelegate({});
  }
}

void WJUtility::presentControllerWithIdentifier(const std::string& identifier,
                                                std::optional<kit::Value> queryData) {
  auto controller = instantiateViewControllerWithIdentifier(identifier);
  if (!controller) return;  // every identifier the app presents has a scene
  handQueryData(controller, std::move(queryData));
  if (auto navigation = currentNavigationController()) navigation->presentViewController(controller, true, [] {});
}

void WJUtility::showControllerWithSegueIdentifier(const std::string& identifier, const kit::Value& queryData) {
  // An empty dictionary passes this test and the segue is still performed; null, arrays and plain
  // values stop here.
  if (identifier.empty() || !queryData.is_object()) return;
  if (auto top = currentTopViewController()) top->performSegueWithIdentifier(identifier, kit::SegueSender(queryData));
}

void WJUtility::setupAOPHooks() { hookWhatUNeed(); }

void WJUtility::hookWhatUNeed() {
  auto segueHook = kit::ViewController::addPrepareForSegueHook(
      "WJUtility.prepareForSegue", [](kit::ViewController&, kit::StoryboardSegue& segue, const kit::SegueSender& sender) {
        const kit::Value* query = kit::senderDictionary(sender);
        // Segues whose sender is no dictionary, such as one started by a control, go ahead with
        // nothing handed over.
        if (!query) return;
        handQueryData(segue.destinationViewController(), *query);
      });
  if (!segueHook) kit::Log::line("WJUtility: hook of prepareForSegue:sender: refused: " + segueHook.error);

  // Weak, so that the installed hook does not keep the utility alive. This needs an instance owned
  // by a `shared_ptr`; for any other the lock fails and the hook does nothing.
  std::weak_ptr<WJUtility> weak = weak_from_this();
  auto appearHook = kit::ViewController::addWillAppearHook(
      "WJUtility.viewWillAppear", [weak](kit::ViewController& controller, bool) {
        auto utility = weak.lock();
        if (!utility) return;
        // A screen outside any navigation controller leaves the recorded one in place, so later
        // pushes still go to the previous stack.
        if (auto navigation = controller.navigationController()) utility->currentNavigationController_ = navigation;
      });
  // A refusal is logged and start-up goes on, but then nothing here updates the current navigation
  // controller.
  if (!appearHook) kit::Log::line("WJUtility: hook of viewWillAppear: refused: " + appearHook.error);
}
