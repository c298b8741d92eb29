#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Touch.h"

namespace kit {

class GestureRecognizer;

// Optional answers a recogniser asks of whoever configured it. Held weakly.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  // Either side answering yes lets both recognise at once.
  virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer& /*other*/) { return false; }
};

// Turns touch sequences into a gesture. Discrete recognisers go Possible → Recognized (or
// Failed); continuous ones Possible → Began → Changed… → Ended (or Cancelled, or Failed before
// beginning). The window decides who may begin: recognisers that are not allowed to act together
// make each other fail, and one that requires another to fail waits for it.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  enum class State { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action);
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;
  virtual ~GestureRecognizer();

  // Actions run on every state the gesture reports: Began, Changed, Ended/Recognized, Cancelled.
  void addTarget(Action action);
  // The action is skipped once `owner` is gone.
  void addTarget(std::weak_ptr<void> owner, Action action);
  void removeAllTargets();

  State state() const { return state_; }
  std::shared_ptr<View> view() const;
  View* viewPtr() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // When recognised, the touches it holds are cancelled for the view they began on (default on).
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  // Recognition waits until `other` fails, and fails when `other` recognises.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
  bool requiresToFail(const GestureRecognizer& other) const;

  // The centroid of the touches (of the last ones, once they have lifted).
  Point locationInView(const View* view) const;
  std::size_t numberOfTouches() const { return touches_.size(); }
  Point locationOfTouch(std::size_t index, const View* view) const;

  // Whether the two may recognise at the same time (asks both delegates).
  static bool canRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b);

 protected:
  virtual void touchesBegan(const TouchList& touches, const Event& event);
  virtual void touchesMoved(const TouchList& touches, const Event& event);
  virtual void touchesEnded(const TouchList& touches, const Event& event);
  virtual void touchesCancelled(const TouchList& touches, const Event& event);
  // Back to Possible after the gesture (also drops timers).
  virtual void reset();
  // Subclasses report progress here; the window arbitrates.
  void setState(State state);
  const TouchList& touches() const { return touches_; }
  // The current touches less those lifting or cancelled in the event being handled.
  TouchList fingersDown() const;
  // The centroid of the current touches in window coordinates.
  Point centroidInWindow() const;
  // A vector measured in window coordinates, expressed in `view`'s coordinates.
  static Point vectorInView(Point vector, Point anchorInWindow, const View* view);
  // A timer on the main run loop that is dropped when the recogniser resets or goes away.
  void startTimer(double seconds, std::function<void(GestureRecognizer&)> fire);
  void stopTimer();

 private:
  friend class View;
  friend class Window;
  struct Target {
    bool owned = false;
    std::weak_ptr<void> owner;
    Action action;
  };
  void sendActions();
  void resetState();
  bool sharesTouchesWith(const GestureRecognizer& other) const;
  bool hasTimer() const { return timer_ != 0; }

  State state_ = State::Possible;
  std::optional<State> pending_;  // recognised, waiting for a required recogniser to fail
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  View* view_ = nullptr;  // the view owns the recogniser
  std::weak_ptr<Window> window_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
  std::vector<Target> targets_;
  TouchList touches_;  // fingers down now
  TouchList seen_;     // every finger since the last reset (who competes with whom)
  Point lastCentroid_;
  RunLoop::TimerId timer_ = 0;
};

// Creates a recogniser of type T with an action that receives it as a T.
template <typename T>
std::shared_ptr<T> makeGesture(std::function<void(T&)> action) {
  auto g = std::make_shared<T>();
  g->addTarget([action = std::move(action)](GestureRecognizer& r) { action(static_cast<T&>(r)); });
  return g;
}

}  // namespace kit
