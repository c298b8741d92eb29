#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

// The look a control takes; Highlighted and Selected combine.
enum class ControlState : unsigned { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };
constexpr ControlState operator|(ControlState a, ControlState b) {
  return static_cast<ControlState>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasState(ControlState set, ControlState s) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(s)) != 0;
}

enum class ControlEvents : std::uint32_t {
  None = 0,
  TouchDown = 1u << 0,
  TouchDownRepeat = 1u << 1,
  TouchDragInside = 1u << 2,
  TouchDragOutside = 1u << 3,
  TouchDragEnter = 1u << 4,
  TouchDragExit = 1u << 5,
  TouchUpInside = 1u << 6,
  TouchUpOutside = 1u << 7,
  TouchCancel = 1u << 8,
  ValueChanged = 1u << 12,
  EditingDidBegin = 1u << 16,
  EditingChanged = 1u << 17,
  EditingDidEnd = 1u << 18,
  EditingDidEndOnExit = 1u << 19,
  AllTouchEvents = 0x00000FFFu,
  AllEditingEvents = 0x000F0000u,
  AllEvents = 0xFFFFFFFFu,
};
constexpr ControlEvents operator|(ControlEvents a, ControlEvents b) {
  return static_cast<ControlEvents>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool hasEvent(ControlEvents set, ControlEvents e) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(e)) != 0;
}

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A view that turns touches into events (touch down, touch up inside, value changed, editing…)
// and sends them to its targets. Disabled controls send nothing and pass touches on.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  using ActionId = std::uint64_t;

  using View::View;

  ActionId addTarget(Action action, ControlEvents events);
  // The action is skipped once `owner` is gone (a screen that owns the control's tree).
  ActionId addTarget(std::weak_ptr<void> owner, Action action, ControlEvents events);
  void removeTarget(ActionId id);
  void removeAllTargets();
  bool hasTargets(ControlEvents events) const;
  // Runs the actions of every target registered for any of `events`.
  void sendActionsForControlEvents(ControlEvents events);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  ControlState state() const;
  bool isTracking() const { return tracking_; }
  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    horizontalAlignment_ = a;
    setNeedsLayout();
  }
  ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) {
    verticalAlignment_ = a;
    setNeedsLayout();
  }
  bool isTouchInside() const { return touchInside_; }

  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;

  // A single tap on a control belongs to the control, not to a tap recogniser further up.
  bool blocksAncestorGesture(const GestureRecognizer& recognizer) const override;

 protected:
  // Tracking hooks for controls with their own touch handling (switch, slider).
  virtual bool beginTracking(const Touch& touch, const Event& event);
  virtual bool continueTracking(const Touch& touch, const Event& event);
  virtual void endTracking(const Touch* touch, const Event& event);
  virtual void cancelTracking(const Event& event);
  // The look changed (enabled, selected, highlighted).
  virtual void stateDidChange() { setNeedsDisplay(); }

 private:
  struct Target {
    ActionId id;
    ControlEvents events;
    bool owned;
    std::weak_ptr<void> owner;
    Action action;
  };
  std::vector<Target> targets_;
  ActionId nextId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  std::weak_ptr<Touch> trackingTouch_;
  ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::Center;
};

}  // namespace kit
