#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kit/foundation/Value.h"
#include "kit/graphics/Geometry.h"

namespace kit {
class NavigationController;
class Storyboard;
class ViewController;
}  // namespace kit

// A screen that takes the query dictionary it is opened with (the base screens). The navigation
// utility hands it over before the screen is pushed or presented, so before its view loads;
// nullopt when the caller gave none.
class WJQueryDataReceiver {
 public:
  virtual ~WJQueryDataReceiver() = default;
  virtual void setupQueryData(std::optional<kit::Value> queryData) = 0;
};

// The process-wide navigation utility. Screens open other screens by their storyboard identifier
// (which is their class name) through it:
//
//   WJUtility::sharedInstance()->pushControllerWithIdentifier("MovieDetailViewController",
//                                                             kit::Value{{"movieId", "12"}});
//
// It pushes on, or presents from, the navigation controller of the screen that last appeared,
// which it learns through the navigation hooks installed at start-up (setupAOPHooks). It also
// holds the layout scale factors of the 375 x 667 design, and the keyed-archive functions of the
// template and page data caches. Navigation, the hooks and the scale factors: main thread only;
// the archive functions anywhere.
class WJUtility : public std::enable_shared_from_this<WJUtility> {
 public:
  static constexpr double kDesignWidth = 375;
  static constexpr double kDesignHeight = 667;

  // Made on the first call (thread-safe), which also fixes the scale factors for the run.
  static std::shared_ptr<WJUtility> sharedInstance();
  // Tests, between app lives in one process: the shared utility forgets its navigation
  // controller and fixes its scale factors again from the main screen as it is now, as a new
  // run's first call would. The hooks installed on it stay.
  static void resetShared();

  // The scale factors for a screen of those bounds: exactly 1 for a 667-point-high screen, else
  // width / 375 and height / 667 (worked out in double precision, kept as float).
  static std::pair<float, float> scaleFactorsForScreenBounds(const kit::Rect& bounds);

  // The keyed archive of `object` under "talkData".
  static kit::Bytes returnDataWithDictionary(const kit::Value& object);
  // The object archived under "talkData" in the file; nullopt for a missing, unreadable or
  // damaged file.
  static std::optional<kit::Value> returnDictionaryWithDataPath(const std::filesystem::path& path);

  WJUtility();

  const std::shared_ptr<kit::Storyboard>& mainStoryBoard() const { return mainStoryBoard_; }
  std::shared_ptr<kit::NavigationController> currentNavigationController() const {
    return currentNavigationController_.lock();
  }
  // Only the navigation hooks move it (and tests that stand in for them).
  void setCurrentNavigationController(const std::shared_ptr<kit::NavigationController>& controller) {
    currentNavigationController_ = controller;
  }
  // The top screen of the current navigation controller, or nullptr when that is gone.
  std::shared_ptr<kit::ViewController> currentTopViewController() const;
  float autoSizeScaleX() const { return autoSizeScaleX_; }
  float autoSizeScaleY() const { return autoSizeScaleY_; }

  // A new screen of that scene of "Main", or nullptr. A storyboard that fails is logged as
  // "<selector> catch exception <what>"; a failure that is no exception gives nullptr silently.
  std::shared_ptr<kit::ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier);

  // Makes the screen (falling back to the class of that name when "Main" has no such scene),
  // hands a base screen the query and pushes it, animated, on the current navigation controller.
  void pushControllerWithIdentifier(const std::string& identifier, std::optional<kit::Value> queryData);
  // As the push, without the class fall-back, presented modally from the current navigation
  // controller.
  void presentControllerWithIdentifier(const std::string& identifier, std::optional<kit::Value> queryData);
  // The top screen performs the segue with the query as its sender (the prepare-for-segue hook
  // hands it on); nothing unless the query is a dictionary.
  void showControllerWithSegueIdentifier(const std::string& identifier, const kit::Value& queryData);

  // Installs the navigation hooks on every screen. Called once at start-up.
  void setupAOPHooks();

 private:
  void hookWhatUNeed();
  void fixScaleFactors();

  std::shared_ptr<kit::Storyboard> mainStoryBoard_;
  std::weak_ptr<kit::NavigationController> currentNavigationController_;
  float autoSizeScaleX_ = 1;
  float autoSizeScaleY_ = 1;
};
