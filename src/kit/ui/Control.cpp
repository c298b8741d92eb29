/*
 * Turns the touches of one finger at a time into control events and runs the actions registered
 * for them. touchesBegan picks the touch to follow, and the moved, ended and cancelled handlers
 * send events only when that same touch is in their list. The highlight and the tracking hooks are
 * updated before the events go out, so an action reads the control's current state.
 */
#include "kit/ui/Control.h"

#include <algorithm>

#include "kit/ui/TapGestureRecognizer.h"

namespace kit {

// Ids start at 1, so a return of 0 tells the caller that the empty action was not registered.
Control::ActionId Control::addTarget(Action action, ControlEvents events) {
  if (!action) return 0;
  targets_.push_back({nextId_, events, false, {}, std::move(action)});
  return nextId_++;
}

// The owned flag is stored apart from the weak pointer because an empty weak_ptr also counts as
// expired; without the flag, targets added with no owner would be skipped.
Control::ActionId Control::addTarget(std::weak_ptr<void> owner, Action action, ControlEvents events) {
  if (!action) return 0;
  targets_.push_back({nextId_, events, true, std::move(owner), std::move(action)});
  return nextId_++;
}

void Control::removeTarget(ActionId id) {
  std::erase_if(targets_, [&](const Target& t) { return t.id == id; });
}

void Control::removeAllTargets() { targets_.clear(); }

bool Control::hasTargets(ControlEvents events) const {
  return std::any_of(targets_.begin(), targets_.end(), [&](const Target& t) {
    return (static_cast<std::uint32_t>(t.events) & static_cast<std::uint32_t>(events)) != 0 &&
           !(t.owned && t.owner.expired());
  });
}

// The mask is tested once per target, so one registered for both TouchDown and TouchDownRepeat
// runs once when both are sent together.
void Control::sendActionsForControlEvents(ControlEvents events) {
  // Holds the control while actions run, since one of them may drop the last outside reference to
  // it.
  auto keep = weak_from_this().lock();
  const auto targets = targets_;  // an action may add or remove targets
  // Walking the copy means a target removed by an earlier action still runs in this round, and one
  // added waits for the next send.
  for (const auto& t : targets) {
    if ((static_cast<std::uint32_t>(t.events) & static_cast<std::uint32_t>(events)) == 0) continue;
    if (t.owned && t.owner.expired()) continue;
    t.action(*this);
  }
}

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) {
    // Written directly rather than through setHighlighted, so the whole change ends in one
    // stateDidChange.
    highlighted_ = false;
    tracking_ = false;
  }
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  stateDidChange();
}

ControlState Control::state() const {
  // Disabled hides the highlight but not the selection: disabled and selected gives 2 | 4 = 6,
  // while highlighted and selected gives 1 | 4 = 5.
  if (!enabled_) return selected_ ? ControlState::Disabled | ControlState::Selected : ControlState::Disabled;
  auto s = ControlState::Normal;
  if (highlighted_) s = s | ControlState::Highlighted;
  if (selected_) s = s | ControlState::Selected;
  return s;
}

bool Control::blocksAncestorGesture(const GestureRecognizer& recognizer) const {
  if (!enabled_) return false;
  auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
  return tap && tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1;
}

bool Control::beginTracking(const Touch&, const Event&) { return true; }
bool Control::continueTracking(const Touch&, const Event&) { return true; }
void Control::endTracking(const Touch*, const Event&) {}
void Control::cancelTracking(const Event&) {}

void Control::touchesBegan(const TouchList& touches, const Event& event) {
  if (!enabled_ || tracking_ || touches.empty()) {
    if (!enabled_) View::touchesBegan(touches, event);
    return;
  }
  const auto& touch = touches.front();
  auto keep = weak_from_this().lock();
  trackingTouch_ = touch;
  touchInside_ = true;
  // A false result only switches the tracking hooks off; the touch is still followed, so drag and
  // up events go out.
  tracking_ = beginTracking(*touch, event);
  setHighlighted(true);
  sendActionsForControlEvents(touch->tapCount() > 1 ? ControlEvents::TouchDown | ControlEvents::TouchDownRepeat
                                                    : ControlEvents::TouchDown);
}

void Control::touchesMoved(const TouchList& touches, const Event& event) {
  auto touch = trackingTouch_.lock();
  if (!enabled_ || !touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) {
    if (!enabled_) View::touchesMoved(touches, event);
    return;
  }
  auto keep = weak_from_this().lock();
  const bool wasInside = touchInside_;
  touchInside_ = pointInside(touch->locationInView(this), &event);
  setHighlighted(touchInside_);
  if (tracking_) tracking_ = continueTracking(*touch, event);
  // Leaving the bounds sends TouchDragOutside with TouchDragExit once; further moves outside send
  // TouchDragOutside alone.
  if (touchInside_) {
    sendActionsForControlEvents(wasInside ? ControlEvents::TouchDragInside
                                          : ControlEvents::TouchDragInside | ControlEvents::TouchDragEnter);
  } else {
    sendActionsForControlEvents(wasInside ? ControlEvents::TouchDragOutside | ControlEvents::TouchDragExit
                                          : ControlEvents::TouchDragOutside);
  }
}

void Control::touchesEnded(const TouchList& touches, const Event& event) {
  auto touch = trackingTouch_.lock();
  if (!enabled_ || !touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) {
    if (!enabled_) View::touchesEnded(touches, event);
    return;
  }
  auto keep = weak_from_this().lock();
  touchInside_ = pointInside(touch->locationInView(this), &event);
  trackingTouch_.reset();
  if (tracking_) endTracking(touch.get(), event);
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(touchInside_ ? ControlEvents::TouchUpInside : ControlEvents::TouchUpOutside);
  // Cleared after the send, so actions can still ask isTouchInside where the touch ended.
  touchInside_ = false;
}

void Control::touchesCancelled(const TouchList& touches, const Event& event) {
  auto touch = trackingTouch_.lock();
  if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) {
    if (!enabled_) View::touchesCancelled(touches, event);
    return;
  }
  auto keep = weak_from_this().lock();
  trackingTouch_.reset();
  if (tracking_) cancelTracking(event);
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEvents::TouchCancel);
}

}  // namespace kit
