#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"

namespace kit {

class View;

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// Options of View::animate, combined with `|`.
enum class AnimationOptions : unsigned {
  None = 0,
  AllowUserInteraction = 1u << 1,
  BeginFromCurrentState = 1u << 2,
  Repeat = 1u << 3,  // for ever, until removed
  Autoreverse = 1u << 4,
  CurveEaseInOut = 0,
  CurveEaseIn = 1u << 16,
  CurveEaseOut = 2u << 16,
  CurveLinear = 3u << 16,
};
constexpr AnimationOptions operator|(AnimationOptions a, AnimationOptions b) {
  return static_cast<AnimationOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(AnimationOptions set, AnimationOptions flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}
constexpr AnimationCurve curveOf(AnimationOptions options) {
  return static_cast<AnimationCurve>((static_cast<unsigned>(options) >> 16) & 3u);
}

// The view properties whose changes can be animated.
enum class AnimatedProperty { Center, Bounds, Transform, Alpha, BackgroundColor };
using AnimatedValue = std::variant<Point, Rect, AffineTransform, double, Color>;

// One `animate` call: timing shared by every property it changed, and its completion.
struct AnimationGroup {
  Clock::TimePoint start;
  double delay = 0, duration = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  double repeatCount = 1;  // cycles; infinity repeats for ever
  bool autoreverse = false;
  bool allowUserInteraction = false;
  bool beginFromCurrentState = false;
  std::function<void(bool finished)> completion;
  std::size_t live = 0;       // property animations still attached to views
  bool finished = false;      // completion already scheduled
  std::uint64_t timer = 0;    // the run-loop timer that ends the group
  std::vector<std::weak_ptr<View>> views;

  // Seconds of the whole run after the delay (infinity when it repeats for ever).
  double totalDuration() const;
  // Progress 0..1 of the current cycle at `now` (the curve applied), or nullopt once it is over.
  std::optional<double> progress(Clock::TimePoint now) const;
};

struct PropertyAnimation {
  AnimatedProperty property;
  AnimatedValue from, to;
  std::shared_ptr<AnimationGroup> group;
};

// Runs `View::animate`: records the property changes made inside an animation block, tells the
// renderer what to show in between, and fires completions on the main run loop when the Clock
// reaches the end. Main thread only.
class Animator {
 public:
  static Animator& shared();

  // The group that changes made right now belong to, or null outside an animation block.
  std::shared_ptr<AnimationGroup> currentGroup() const;
  // The innermost block being built, whether or not animations are enabled (begin/commit form).
  AnimationGroup* openGroup() const { return stack_.empty() ? nullptr : stack_.back().get(); }

  void begin(double duration, double delay, AnimationOptions options, double repeatCount,
             std::function<void(bool)> completion);
  // Ends the innermost block and starts its clock.
  void commit();
  bool animationsEnabled() const { return enabled_; }
  void setAnimationsEnabled(bool enabled) { enabled_ = enabled; }

  // Called by views: one animation left its group before the end (replaced, removed, view gone).
  void detach(const std::shared_ptr<AnimationGroup>& group, bool viewGone = false);

  // Something on screen changes by itself (spinners, scrolling): the host keeps redrawing.
  void addContinuousRedraw() { ++continuous_; }
  void removeContinuousRedraw() {
    if (continuous_ > 0) --continuous_;
  }
  // Whether anything on screen is moving now (the host redraws every frame while it is).
  bool isAnimating() const;
  // Whether a view animation that comes to an end is under way: what a person waits out before
  // touching the screen (spinners and repeating animations never end, and are not waited for).
  bool isSettling() const;

  // While set, views present their model values, as they show once every animation has ended:
  // what the screen checker renders, as it reads the model geometry too.
  bool presentsModelValues() const { return modelValues_; }
  void setPresentsModelValues(bool model) { modelValues_ = model; }

  // Interpolation used by presentation values; `p` already eased.
  static AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double p);
  static double ease(AnimationCurve curve, double t);

  // Forgets every group (between tests); no completion runs.
  void reset();

 private:
  Animator() = default;
  void finish(const std::shared_ptr<AnimationGroup>& group, bool finished);

  std::vector<std::shared_ptr<AnimationGroup>> stack_;
  std::vector<std::weak_ptr<AnimationGroup>> running_;
  bool enabled_ = true;
  bool modelValues_ = false;
  int continuous_ = 0;
};

}  // namespace kit
