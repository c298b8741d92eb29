/*
 * Turns touches given in window coordinates into calls on gesture recognisers and views, and
 * settles which recogniser may act. A new touch is hit-tested once and gets a record in touches_
 * with its view and the recognisers found on the way up; later phases find that record by
 * identifier. Each step reaches recognisers before views, so a recogniser that begins can take the
 * touch from its view within the same step. Recognisers ask for states through transition, which
 * may fail or release others in arena_. The shared depth_ counts nested calls, and the arena is
 * cleaned when the outermost one finishes.
 */
#include "kit/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/Log.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Screen.h"

namespace kit {
namespace {

using State = GestureRecognizer::State;

// The slot is weak, so being key does not keep a window alive; once the window is gone, lock()
// gives null and there is no key window.
std::weak_ptr<Window>& keyWindowSlot() {
  static std::weak_ptr<Window> key;
  return key;
}

bool isTerminal(State s) { return s == State::Ended || s == State::Cancelled || s == State::Failed; }
bool isActive(State s) { return s == State::Began || s == State::Changed; }

// Seconds from the end of the last touch to the start of the next, and the distance between the
// two points, within which tap counts go on rising.
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 45;

}  // namespace

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() = default;

void Window::makeKeyAndVisible() {
  // A window that no shared_ptr owns locks to null here, which leaves the slot empty.
  keyWindowSlot() = std::static_pointer_cast<Window>(weak_from_this().lock());
  setHidden(false);
}

bool Window::isKeyWindow() const { return keyWindowSlot().lock().get() == this; }

std::shared_ptr<Window> Window::keyWindow() { return keyWindowSlot().lock(); }

bool Window::takeNeedsRedraw() {
  // A request is reported once, since the flag is cleared below, while a running animation makes
  // each call return true.
  const bool redraw = needsRedraw_ || Animator::shared().isAnimating();
  needsRedraw_ = false;
  return redraw;
}

Event Window::makeEvent(Clock::TimePoint when) const {
  Event event;
  event.timestamp = when;
  // Touches come in identifier order. Those ending in this step are still included, because their
  // records are erased after delivery.
  for (const auto& [id, record] : touches_) event.allTouches.push_back(record.touch);
  return event;
}

void Window::tap(Point point) {
  // A high identifier keeps clear of ordinary finger numbers. If it matched a finger already down,
  // Began would be ignored and Ended would lift that finger.
  constexpr int kTapIdentifier = 1 << 30;
  sendTouch(kTapIdentifier, TouchPhase::Began, point);
  sendTouch(kTapIdentifier, TouchPhase::Ended, point);
}

void Window::cancelAllTouches() {
  // The points are copied first because sendTouches erases from touches_. Each finger is cancelled
  // where it was last seen.
  std::vector<TouchPoint> points;
  for (const auto& [id, record] : touches_) points.push_back({id, record.touch->locationInWindow()});
  if (!points.empty()) sendTouches(TouchPhase::Cancelled, points);
}

void Window::sendTouches(TouchPhase phase, const std::vector<TouchPoint>& points, std::optional<Clock::TimePoint> when) {
  // Handlers may drop the last outside reference to the window, so self keeps it alive to the end
  // of the step. A window without a shared owner ignores touches.
  auto self = std::static_pointer_cast<Window>(weak_from_this().lock());
  if (!self || phase == TouchPhase::Stationary) return;
  ++depth_;
  const auto now = when.value_or(Clock::current()->now());
  // The hit test below reads frames, so pending layout has to be done first.
  if (phase == TouchPhase::Began) layoutIfNeeded();

  TouchList changed;
  for (const auto& tp : points) {
    if (phase == TouchPhase::Began) {
      if (touches_.count(tp.identifier)) {
        Log::line("Window: touch " + std::to_string(tp.identifier) + " began twice; ignored");
        continue;
      }
      auto hit = hitTest(tp.location, nullptr);
      if (!hit) continue;  // outside every view: nobody gets it
      int tapCount = 1;
      const double sinceLast = std::chrono::duration<double>(now - lastTouchEnd_).count();
      // If a first tap ended at 10.00 s at (100, 100), a touch at 10.20 s at (120, 110) is 0.20 s
      // and about 22.4 away, so its count is 2. After a cancelled touch lastTapCount_ is 0 and
      // counting restarts at 1.
      if (lastTapCount_ > 0 && sinceLast <= kMultiTapInterval &&
          std::hypot(tp.location.x - lastTouchEndLocation_.x, tp.location.y - lastTouchEndLocation_.y) <=
              kMultiTapDistance) {
        tapCount = lastTapCount_ + 1;
      }
      auto touch = std::make_shared<Touch>(tp.identifier, tp.location, now, tapCount);
      touch->view_ = hit;
      touch->window_ = self;
      TouchRecord record;
      record.touch = touch;
      record.view = hit;
      // The walk goes from the touched view upwards, so recognisers of deeper views come first in
      // the record.
      for (View* v = hit.get(); v; v = v->superviewPtr()) {
        for (const auto& g : v->gestureRecognizers()) {
          // A recogniser that has finished takes no new finger until cleanupArena has reset it.
          if (!g->isEnabled() || isTerminal(g->state_)) continue;
          if (auto d = g->delegate(); d && !d->shouldReceiveTouch(*g, *touch)) continue;
          g->window_ = self;
          record.recognizers.push_back(g);
          touch->recognizers_.push_back(g);
          // Several fingers may reach the same recogniser, but the arena holds it once.
          if (std::find(arena_.begin(), arena_.end(), g) == arena_.end()) arena_.push_back(g);
        }
      }
      touches_.emplace(tp.identifier, std::move(record));
      changed.push_back(touch);
    } else {
      auto it = touches_.find(tp.identifier);
      // The touch began outside every view or is already over, so its later phases go nowhere.
      if (it == touches_.end()) continue;
      Touch& t = *it->second.touch;
      t.previous_ = t.location_;
      t.location_ = tp.location;
      t.timestamp_ = now;
      t.phase_ = phase;
      changed.push_back(it->second.touch);
    }
  }

  // Delivery waits until all points are updated, so that handlers see a step of several fingers as
  // a whole.
  if (!changed.empty()) {
    const Event event = makeEvent(now);
    deliverToRecognizers(phase, changed, event);
    deliverToViews(phase, changed, event);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
      for (const auto& t : changed) {
        auto it = touches_.find(t->identifier());
        // A handler may have sent touches itself, so the record is looked up again and must still
        // hold this very Touch.
        if (it == touches_.end() || it->second.touch != t) continue;
        // cleanupArena passes over a recogniser while its touches_ is not empty, so the lifted
        // finger has to go from there.
        for (const auto& g : it->second.recognizers) std::erase(g->touches_, t);
        touches_.erase(it);
        lastTouchEnd_ = now;
        lastTouchEndLocation_ = t->locationInWindow();
        lastTapCount_ = phase == TouchPhase::Ended ? t->tapCount() : 0;
      }
    }
  }
  --depth_;
  if (depth_ == 0) cleanupArena();
}

void Window::deliverToRecognizers(TouchPhase phase, const TouchList& changed, const Event& event) {
  // Handlers can change arena_ during the loop; the copy keeps the iteration valid and the
  // recognisers alive.
  const auto arena = arena_;
  for (const auto& g : arena) {
    TouchList mine;
    for (const auto& t : changed) {
      auto it = touches_.find(t->identifier());
      if (it == touches_.end()) continue;
      const auto& recs = it->second.recognizers;
      if (std::find(recs.begin(), recs.end(), g) != recs.end()) mine.push_back(t);
    }
    if (mine.empty()) continue;
    if (phase == TouchPhase::Began) {
      // Fingers are registered before the state check below, so even a recogniser that is skipped
      // stays in the arena until they lift. Lifting removes a touch from touches_ but not from
      // seen_, which mayBegin reads.
      for (const auto& t : mine) {
        g->touches_.push_back(t);
        g->seen_.push_back(t);
      }
    }
    // Checked for each recogniser in turn, since an earlier one in this loop may have made this
    // one fail.
    if (!g->enabled_ || !g->view_ || isTerminal(g->state_)) continue;
    switch (phase) {
      case TouchPhase::Began: g->touchesBegan(mine, event); break;
      case TouchPhase::Moved: g->touchesMoved(mine, event); break;
      case TouchPhase::Ended: g->touchesEnded(mine, event); break;
      case TouchPhase::Cancelled: g->touchesCancelled(mine, event); break;
      case TouchPhase::Stationary: break;
    }
    // Stored after the handler, so that this loop does not replace the earlier centroid while the
    // handler may need it.
    g->lastCentroid_ = g->centroidInWindow();
  }
}

// Groups the touches by view, so that a view gets one call per step: two fingers on one view and
// one on another make two calls.
void Window::deliverToViews(TouchPhase phase, const TouchList& changed, const Event& event) {
  std::vector<std::pair<std::shared_ptr<View>, TouchList>> groups;
  for (const auto& t : changed) {
    auto it = touches_.find(t->identifier());
    if (it == touches_.end() || it->second.touch != t) continue;
    TouchRecord& record = it->second;
    if (!record.toView) continue;
    auto view = record.view.lock();
    if (!view) continue;
    if (phase == TouchPhase::Began) {
      record.viewSawBegin = true;
    } else if (!record.viewSawBegin) {
      continue;
    }
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == view; });
    if (group == groups.end()) {
      groups.push_back({view, {t}});
    } else {
      group->second.push_back(t);
    }
  }
  for (auto& [view, list] : groups) {
    // A recogniser may have taken a touch over while earlier views handled theirs.
    std::erase_if(list, [&](const auto& t) {
      auto it = touches_.find(t->identifier());
      return it == touches_.end() || !it->second.toView;
    });
    if (list.empty()) continue;
    switch (phase) {
      case TouchPhase::Began: view->touchesBegan(list, event); break;
      case TouchPhase::Moved: view->touchesMoved(list, event); break;
      case TouchPhase::Ended: view->touchesEnded(list, event); break;
      case TouchPhase::Cancelled: view->touchesCancelled(list, event); break;
      case TouchPhase::Stationary: break;
    }
  }
}

// Window.h only forward-declares GestureRecognizer, so the nested State cannot be named there and
// travels as an int.
void Window::recognizerRequestsState(GestureRecognizer& recognizer, int state) { transition(recognizer, state); }

bool Window::inArena(const GestureRecognizer& g) const {
  return std::any_of(arena_.begin(), arena_.end(), [&](const auto& a) { return a.get() == &g; });
}

bool Window::waitsForFailure(const GestureRecognizer& g) const {
  for (const auto& weak : g.requiredToFail_) {
    auto r = weak.lock();
    // Only a recogniser that is undecided and in the arena is worth waiting for; one that follows
    // no touch would never fail and so never release g.
    if (r && r->enabled_ && r->view_ && r->state_ == State::Possible && inArena(*r)) return true;
  }
  return false;
}

bool Window::mayBegin(GestureRecognizer& g) {
  if (auto d = g.delegate(); d && !d->gestureRecognizerShouldBegin(g)) return false;
  if (g.view_ && !g.view_->gestureRecognizerShouldBegin(g)) return false;
  // A control under the finger keeps the gestures it handles itself.
  for (const auto& t : g.seen_) {
    auto hit = t->view();
    // Asks the views from the touched one up to, but not including, g's own view. With a button in
    // a cell in a list, a gesture of the list asks the button and the cell; a gesture of the
    // button itself asks nobody.
    for (View* v = hit.get(); v && v != g.view_; v = v->superviewPtr()) {
      if (v->blocksAncestorGesture(g)) return false;
    }
  }
  return true;
}

// Leaving Possible for Began or Ended must pass mayBegin, then the recognisers it waits for, then
// the active ones that share its touches. Later states need an active recogniser, and requests
// that do not fit the current state are dropped.
void Window::transition(GestureRecognizer& g, int requested) {
  // An action may release the recogniser, so it is held until the transition is over.
  auto keep = g.weak_from_this().lock();
  const auto s = static_cast<State>(requested);
  ++depth_;
  const State from = g.state_;
  if (from == State::Possible && (s == State::Began || s == State::Ended)) {
    if (!g.enabled_ || !g.view_) {
      // detached meanwhile: nothing to recognise
    } else if (!mayBegin(g)) {
      fail(g);
    } else if (waitsForFailure(g)) {
      // The state stays Possible; fail() submits the stored request again when the awaited
      // recogniser fails.
      g.pending_ = s;
    } else {
      const auto arena = arena_;
      // Only recognisers in Began or Changed block; one that has already ended does not.
      const bool blocked = std::any_of(arena.begin(), arena.end(), [&](const auto& other) {
        return other.get() != &g && isActive(other->state_) && g.sharesTouchesWith(*other) &&
               !GestureRecognizer::canRecognizeSimultaneously(g, *other);
      });
      if (blocked) {
        fail(g);
      } else {
        // Set before the others fail, because fail() can restart waiting recognisers, whose own
        // checks must see this new state.
        g.state_ = s;
        g.pending_.reset();
        for (const auto& other : arena) {
          if (other.get() == &g || other->state_ != State::Possible) continue;
          if (other->requiresToFail(g)) {
            fail(*other);
          } else if (g.sharesTouchesWith(*other) && !GestureRecognizer::canRecognizeSimultaneously(g, *other)) {
            fail(*other);
          }
        }
        // The view loses the touches before the action runs, so the two do not act on them at
        // once.
        if (g.cancelsTouchesInView_) cancelTouchesForView(g);
        g.sendActions();
      }
    }
  } else if (s == State::Changed) {
    if (isActive(from)) {
      g.state_ = State::Changed;
      g.sendActions();
    }
  } else if (s == State::Ended) {
    if (isActive(from)) {
      g.state_ = State::Ended;
      g.sendActions();
    }
  } else if (s == State::Cancelled) {
    if (isActive(from)) {
      g.state_ = State::Cancelled;
      g.sendActions();
    } else if (from == State::Possible) {
      // Cancelling an undecided recogniser counts as failing: no action is sent, and those waiting
      // for it are released.
      fail(g);
    }
  } else if (s == State::Failed) {
    if (from == State::Possible) fail(g);
  }
  --depth_;
  if (depth_ == 0) cleanupArena();
}

void Window::fail(GestureRecognizer& g) {
  // Only an undecided recogniser can fail, so a repeated call does nothing and the recursion
  // through transition ends.
  if (g.state_ != State::Possible) return;
  g.state_ = State::Failed;
  g.pending_.reset();
  g.stopTimer();
  // Recognisers that waited for this one may go ahead now.
  const auto arena = arena_;
  for (const auto& other : arena) {
    if (other->pending_ && other->requiresToFail(g)) {
      const auto pending = *other->pending_;
      // Cleared before the retry because transition may store it again when another requirement is
      // still open. For example, a single tap waiting with Ended goes ahead once the double tap
      // fails, after passing all checks anew.
      other->pending_.reset();
      transition(*other, static_cast<int>(pending));
    }
  }
}

void Window::cancelTouchesForView(GestureRecognizer& g) {
  const Event event = makeEvent(Clock::current()->now());
  for (const auto& t : TouchList(g.touches_)) {
    auto it = touches_.find(t->identifier());
    if (it == touches_.end() || it->second.touch != t || !it->second.toView) continue;
    // Set before the view is told, so that deliverToViews skips the touch even later in this step.
    // When the recogniser begins on touch-down, the view has not seen the touch and hears nothing
    // at all.
    it->second.toView = false;
    if (!it->second.viewSawBegin) continue;
    if (auto view = it->second.view.lock()) view->touchesCancelled({t}, event);
  }
}

void Window::cleanupArena() {
  // Raised so that a transition started by fail() below does not start a second cleanup inside
  // this one.
  ++depth_;
  // Removing one recogniser can release or finish another, so the rounds go on until one removes
  // nothing.
  for (bool again = true; again;) {
    again = false;
    const auto arena = arena_;
    for (const auto& g : arena) {
      if (!g->touches_.empty()) continue;  // fingers still down
      const bool detached = !g->view_ || !g->enabled_;
      const bool done = isTerminal(g->state_);
      // A recogniser with no fingers, no timer and nothing pending can never move on.
      const bool stuck = g->state_ == State::Possible && !g->pending_ && !g->hasTimer();
      // What stays without fingers is undecided with a timer or a pending state, or still active.
      if (!(detached || done || stuck)) continue;
      // Leaving undecided counts as failing for whoever waits on it.
      if (g->state_ == State::Possible) fail(*g);
      g->resetState();
      // From here the recogniser comes back into the arena only through a new touch.
      std::erase(arena_, g);
      again = true;
    }
  }
  --depth_;
}

}  // namespace kit
