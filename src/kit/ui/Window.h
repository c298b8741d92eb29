#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/ui/View.h"

namespace kit {

class GestureRecognizer;
class ViewController;

// The root of a view tree that receives input. The host (desktop window, headless runner, tests)
// feeds it touches in window coordinates; the window hit-tests each new touch, hands every touch
// to the recognisers of the touched view and its ancestors, then to the touched view, and settles
// which recognisers may act.
class Window : public View {
 public:
  Window();
  explicit Window(const Rect& frame);
  ~Window() override;

  struct TouchPoint {
    int identifier;
    Point location;
  };
  // One input step for one or several fingers (in window coordinates), at `when` (default: now).
  // A driver that replays a gesture gives its own times, so that a machine too busy to keep up
  // does not slow the finger the app measures.
  void sendTouches(TouchPhase phase, const std::vector<TouchPoint>& touches,
                   std::optional<Clock::TimePoint> when = std::nullopt);
  void sendTouch(int identifier, TouchPhase phase, Point location, std::optional<Clock::TimePoint> when = std::nullopt) {
    sendTouches(phase, {{identifier, location}}, when);
  }
  // Cancels every finger that is down (the host lost focus).
  void cancelAllTouches();
  std::size_t activeTouchCount() const { return touches_.size(); }

  // Convenience for hosts and tests: a whole touch at `point` (down and up, no time passing).
  void tap(Point point);

  // The screen whose view fills the window. Setting another takes the previous one's view (and
  // whatever it presents) out and tells both screens they disappear and appear.
  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);

  void makeKeyAndVisible();
  bool isKeyWindow() const;
  static std::shared_ptr<Window> keyWindow();

  // Something in the tree asked to be redrawn since the last call (or an animation runs).
  bool takeNeedsRedraw();
  void markNeedsRedraw() {
    needsRedraw_ = true;
    ++redrawCount_;
  }
  // How many times something asked for a redraw since the window was made: a watcher that must
  // see every frame tells a changed screen from the same one without taking the host's flag.
  std::uint64_t redrawCount() const { return redrawCount_; }

  // The window hands over its recognisers' arbitration (used by GestureRecognizer).
  void recognizerRequestsState(GestureRecognizer& recognizer, int state);

 private:
  struct TouchRecord {
    std::shared_ptr<Touch> touch;
    std::weak_ptr<View> view;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    bool toView = true;    // still delivered to its view
    bool viewSawBegin = false;
  };
  void deliverToRecognizers(TouchPhase phase, const TouchList& changed, const Event& event);
  void deliverToViews(TouchPhase phase, const TouchList& changed, const Event& event);
  void transition(GestureRecognizer& g, int state);
  void fail(GestureRecognizer& g);
  bool mayBegin(GestureRecognizer& g);
  bool waitsForFailure(const GestureRecognizer& g) const;
  bool inArena(const GestureRecognizer& g) const;
  void cancelTouchesForView(GestureRecognizer& g);
  void cleanupArena();
  Event makeEvent(Clock::TimePoint when) const;

  std::shared_ptr<ViewController> rootViewController_;
  std::map<int, TouchRecord> touches_;
  std::vector<std::shared_ptr<GestureRecognizer>> arena_;
  int depth_ = 0;  // nesting of dispatches and transitions; cleanup runs at the outermost
  bool needsRedraw_ = true;
  std::uint64_t redrawCount_ = 0;
  // For tap counts.
  Clock::TimePoint lastTouchEnd_{};
  Point lastTouchEndLocation_;
  int lastTapCount_ = 0;
};

}  // namespace kit
