#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Path.h"
#include "kit/ui/Animator.h"
#include "kit/ui/Responder.h"

namespace kit {

class Context;
class Window;
class GestureRecognizer;

// How a view shows content whose size differs from its bounds (images, mostly).
enum class ContentMode {
  ScaleToFill,
  AspectFit,
  AspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

// Where content of `contentSize` lands inside `bounds` under `mode`.
Rect rectForContentMode(ContentMode mode, Size contentSize, const Rect& bounds);

// Which margins and sizes follow the superview when its size changes.
enum class AutoresizingMask : unsigned {
  None = 0,
  FlexibleLeftMargin = 1u << 0,
  FlexibleWidth = 1u << 1,
  FlexibleRightMargin = 1u << 2,
  FlexibleTopMargin = 1u << 3,
  FlexibleHeight = 1u << 4,
  FlexibleBottomMargin = 1u << 5,
};
constexpr AutoresizingMask operator|(AutoresizingMask a, AutoresizingMask b) {
  return static_cast<AutoresizingMask>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(AutoresizingMask set, AutoresizingMask flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// A rectangle on screen with its own coordinate system, drawing and subviews. A view is owned by
// its superview (std::shared_ptr); the superview link is not owning. Geometry follows the phone
// convention: `center` is in the superview's coordinates, `bounds` in the view's own, and the
// `transform` turns the view around its centre. Main thread only.
class View : public Responder {
 public:
  View();
  explicit View(const Rect& frame);
  ~View() override;

  template <typename T = View, typename... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }
  std::shared_ptr<View> sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }

  // --- Geometry (model values; what is on screen during an animation: presentation*()) ---
  // The bounding box of the transformed bounds, in the superview's coordinates. Setting it with a
  // transform other than a pure scale keeps the bounds size equal to the frame size.
  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point center() const { return center_; }
  void setCenter(Point center);
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);

  // --- Appearance ---
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  // Clear by default.
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color color);
  // In the view's own (bounds) coordinates: pixels outside are transparent, touches outside miss.
  const std::optional<Path>& maskPath() const { return maskPath_; }
  void setMaskPath(std::optional<Path> path);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  // The colour controls use for their accent (inherited from the superview when unset).
  Color tintColor() const;
  void setTintColor(std::optional<Color> color);

  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

  // --- Hierarchy ---
  std::shared_ptr<View> superview() const;
  View* superviewPtr() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, std::size_t index);
  void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void exchangeSubviews(std::size_t a, std::size_t b);
  bool isDescendantOf(const View* view) const;
  // This view or the first descendant (depth first, in subview order) with the tag.
  std::shared_ptr<View> viewWithTag(std::int64_t tag);
  // The window at the root of this view's tree, if it is one.
  Window* window() const;
  std::shared_ptr<Window> sharedWindow() const;

  // Whoever acts for this view in the responder chain (its screen); weak. When set and alive it is
  // the next responder, else the superview.
  void setOwner(std::weak_ptr<Responder> owner) { owner_ = std::move(owner); }
  std::shared_ptr<Responder> owner() const { return owner_.lock(); }
  std::shared_ptr<Responder> nextResponder() const override;

  // --- Layout ---
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  virtual void layoutSubviews() {}
  void setNeedsLayout();
  void layoutIfNeeded();
  bool needsLayout() const { return needsLayout_; }
  AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(AutoresizingMask mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

  // --- Coordinates: `other` null means the window (the root of this tree) ---
  Point convertPoint(Point point, const View* toView) const;
  Point convertPointFrom(Point point, const View* fromView) const;
  Rect convertRect(const Rect& rect, const View* toView) const;
  Rect convertRectFrom(const Rect& rect, const View* fromView) const;
  // Maps this view's bounds coordinates to its superview's.
  AffineTransform transformToSuperview() const;
  // Maps this view's bounds coordinates to the root's bounds coordinates.
  AffineTransform transformToRoot() const;

  // --- Hit testing (point in this view's coordinates) ---
  virtual std::shared_ptr<View> hitTest(Point point, const Event* event = nullptr);
  virtual bool pointInside(Point point, const Event* event = nullptr) const;

  // --- Drawing ---
  // Draws the view's own content in its bounds coordinates; the background is already filled.
  virtual void draw(Context& context, const Rect& rect);
  // Drawn after the subviews (scroll indicators, overlays).
  virtual void drawOverlay(Context& context, const Rect& rect);
  // Whether draw or drawOverlay paints anything: a plain view does not, a subclass is taken to
  // unless it says otherwise. A translucent view that paints nothing itself (a full-window
  // overlay around a small box) is composed only where its subviews draw.
  virtual bool drawsOwnContent() const;
  void setNeedsDisplay();
  bool needsDisplay() const { return needsDisplay_; }
  void clearNeedsDisplay() { needsDisplay_ = false; }
  // Ends editing in this view's subtree: its first responder resigns (by force when asked).
  bool endEditing(bool force);

  // --- Gestures ---
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
  // Asked before a recogniser attached to this view begins; false makes it fail.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer);
  // Asked before a recogniser attached to an ancestor begins on a touch that started in this
  // view; true makes it fail (controls keep their own taps).
  virtual bool blocksAncestorGesture(const GestureRecognizer& recognizer) const;

  // --- Animation ---
  static void animate(double duration, std::function<void()> changes,
                      std::function<void(bool finished)> completion = {});
  static void animate(double duration, double delay, AnimationOptions options, std::function<void()> changes,
                      std::function<void(bool finished)> completion = {});
  // The older begin/commit form: the setters below apply to the innermost block being built.
  static void beginAnimations(const std::string& name = {});
  static void setAnimationDuration(double seconds);
  static void setAnimationDelay(double seconds);
  static void setAnimationCurve(AnimationCurve curve);
  static void setAnimationRepeatCount(double count);
  static void setAnimationRepeatAutoreverses(bool autoreverses);
  static void setAnimationBeginsFromCurrentState(bool fromCurrent);
  static void setAnimationDidStop(std::function<void(bool finished)> callback);
  static void commitAnimations();
  static void performWithoutAnimation(const std::function<void()>& changes);
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);

  // What is on screen now: the model value, or the in-between value of a running animation.
  Point presentationCenter() const;
  Rect presentationBounds() const;
  AffineTransform presentationTransform() const;
  double presentationAlpha() const;
  Color presentationBackgroundColor() const;
  Rect presentationFrame() const;
  AffineTransform presentationTransformToSuperview() const;
  bool hasAnimations() const { return !animations_.empty(); }
  // Stops every animation of this view; their groups complete with finished = false once nothing
  // else of them runs.
  void removeAllAnimations();
  // Whether a running animation keeps this view from touches (no AllowUserInteraction).
  bool isAnimationBlockingInteraction() const;

 protected:
  // Called after the view joined or left a superview / window.
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  virtual void willRemoveSubview(View*) {}
  virtual void didAddSubview(View*) {}
  // This view's tint colour (own or inherited) changed.
  virtual void tintColorDidChange() {}
  // The bounds size changed (before layout runs).
  virtual void boundsSizeDidChange(Size /*old*/) {}

 private:
  void attach(std::shared_ptr<View> view, std::size_t index);
  void insertRelative(std::shared_ptr<View> view, const View* sibling, bool above);
  void detachFromSuperview();
  void notifyWindowChange();
  void notifyTintChange();
  void autoresize(Size oldSize);
  void resizeWithOldSuperviewSize(Size oldSize, Size newSize);
  void changed(AnimatedProperty property, AnimatedValue oldValue, AnimatedValue newValue);
  const PropertyAnimation* animationFor(AnimatedProperty property) const;
  AnimatedValue presentationValue(AnimatedProperty property, AnimatedValue model) const;
  void dropAnimation(AnimatedProperty property);
  friend class Animator;
  void dropGroup(const AnimationGroup* group);
  void invalidateWindow();

  Point center_;
  Rect bounds_;
  AffineTransform transform_;
  double alpha_ = 1;
  bool hidden_ = false;
  bool clipsToBounds_ = false;
  Color backgroundColor_ = Color::clear();
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  std::optional<Path> maskPath_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  std::optional<Color> tintColor_;
  std::int64_t tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  AutoresizingMask autoresizingMask_ = AutoresizingMask::None;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  bool needsDisplay_ = true;

  View* superview_ = nullptr;  // the superview owns this view; cleared when it lets go
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::weak_ptr<Responder> owner_;
  std::vector<PropertyAnimation> animations_;
};

}  // namespace kit
