/*
 * Maintains a tree of views: their geometry, appearance, layout, hit testing, gestures and
 * animations. A parent owns its subviews through shared pointers, while superview links are raw
 * and must be cleared on both removal and destruction. Setters of animatable properties store the
 * final value at once and pass the old and new ones to changed(), which records an animation in
 * the animator's current group or drops a running one; the presentation getters interpolate from
 * that record. Layout is deferred: setNeedsLayout sets a flag, and layoutIfNeeded later walks the
 * tree downwards.
 */
#include "kit/ui/View.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "kit/foundation/Log.h"
#include "kit/foundation/MainThread.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Window.h"

namespace kit {

// The first switch settles the modes that scale. The others keep the content's size, start centred
// on both axes and then move just the axes the mode names, so content larger than the bounds
// spills over them.
Rect rectForContentMode(ContentMode mode, Size content, const Rect& bounds) {
  const double bw = bounds.width(), bh = bounds.height();
  const double cw = content.width, ch = content.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return bounds;
    case ContentMode::AspectFit:
    case ContentMode::AspectFill: {
      // Content without area has no proportions and would divide by zero below.
      if (cw <= 0 || ch <= 0) return bounds;
      const double sx = bw / cw, sy = bh / ch;
      // Content of 100 x 50 in bounds of 200 x 200 gives sx = 2 and sy = 4. AspectFit takes 2, for
      // 200 x 100 with 50 free above and below; AspectFill takes 4, for 400 x 200 with 100 cut off
      // at either side.
      const double s = mode == ContentMode::AspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const double w = cw * s, h = ch * s;
      return {bounds.x() + (bw - w) / 2, bounds.y() + (bh - h) / 2, w, h};
    }
    default:
      break;
  }
  double x = bounds.x() + (bw - cw) / 2;
  double y = bounds.y() + (bh - ch) / 2;
  switch (mode) {
    case ContentMode::Top: y = bounds.y(); break;
    case ContentMode::Bottom: y = bounds.maxY() - ch; break;
    case ContentMode::Left: x = bounds.x(); break;
    case ContentMode::Right: x = bounds.maxX() - cw; break;
    case ContentMode::TopLeft: x = bounds.x(); y = bounds.y(); break;
    case ContentMode::TopRight: x = bounds.maxX() - cw; y = bounds.y(); break;
    case ContentMode::BottomLeft: x = bounds.x(); y = bounds.maxY() - ch; break;
    case ContentMode::BottomRight: x = bounds.maxX() - cw; y = bounds.maxY() - ch; break;
    default: break;
  }
  return {x, y, cw, ch};
}

View::View() = default;

// Splits the frame into a centre in the superview's coordinates and bounds in the view's own,
// which start at zero.
View::View(const Rect& frame)
    : center_{(frame.minX() + frame.maxX()) / 2, (frame.minY() + frame.maxY()) / 2},
      bounds_(0, 0, frame.maxX() - frame.minX(), frame.maxY() - frame.minY()) {}

View::~View() {
  // Groups that lose their last animation here complete with finished = false.
  auto animations = std::move(animations_);
  // The list is emptied before any detach, so whatever a detach sets off finds no animations on
  // this view.
  animations_.clear();
  for (auto& a : animations) Animator::shared().detach(a.group, true);
  // Others may hold a subview or recogniser longer than this view lives, so their raw links back
  // to it are cleared.
  for (auto& sub : subviews_) sub->superview_ = nullptr;
  for (auto& g : recognizers_) {
    if (g->view_ == this) g->view_ = nullptr;
  }
}

// --- Geometry -----------------------------------------------------------------------------------

AffineTransform View::transformToSuperview() const {
  // Moves the centre of the bounds to zero, applies the transform there and moves the result to
  // center_, so scaling and rotation turn about the centre. A bounds origin other than zero
  // scrolls the content: with bounds (0, 100, 50, 50) the point (25, 125) lands on center_.
  const double bcx = bounds_.x() + bounds_.width() / 2, bcy = bounds_.y() + bounds_.height() / 2;
  return AffineTransform::translation(-bcx, -bcy).concat(transform_).concat(
      AffineTransform::translation(center_.x, center_.y));
}

// The same steps as transformToSuperview, but with the values an animation shows at this moment.
AffineTransform View::presentationTransformToSuperview() const {
  const Rect b = presentationBounds();
  const Point c = presentationCenter();
  const double bcx = b.x() + b.width() / 2, bcy = b.y() + b.height() / 2;
  return AffineTransform::translation(-bcx, -bcy).concat(presentationTransform()).concat(
      AffineTransform::translation(c.x, c.y));
}

// Stops at the view without a superview and leaves out that view's own centre and transform, so
// results are in the root's own coordinates. For the root itself this is the identity.
AffineTransform View::transformToRoot() const {
  AffineTransform m;
  for (const View* v = this; v->superview_; v = v->superview_) m = m.concat(v->transformToSuperview());
  return m;
}

// The frame is not stored but worked out from bounds, centre and transform at each call.
Rect View::frame() const { return transformToSuperview().apply(bounds_); }

Rect View::presentationFrame() const { return presentationTransformToSuperview().apply(presentationBounds()); }

void View::setFrame(const Rect& frame) {
  KIT_ASSERT_MAIN_THREAD();
  Size size{frame.maxX() - frame.minX(), frame.maxY() - frame.minY()};
  const auto& t = transform_;
  // With a transform that just scales, the requested size is divided by the scale so that frame()
  // gives it back: a width of 100 under a scale of 2 needs bounds 50 wide. A zero scale is
  // excluded because it cannot be divided by; with rotation or skew the size goes to the bounds
  // unchanged.
  if (!t.isIdentity() && t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
    size = {size.width / std::abs(t.a), size.height / std::abs(t.d)};
  }
  setCenter({(frame.minX() + frame.maxX()) / 2, (frame.minY() + frame.maxY()) / 2});
  // The bounds origin is kept, so setting the frame does not undo scrolling.
  setBounds(Rect(bounds_.origin, size));
}

void View::setBounds(const Rect& bounds) {
  // Returning here also leaves a running animation of the bounds in place; setCenter,
  // setTransform, setAlpha and setBackgroundColor do likewise for an unchanged value.
  if (bounds == bounds_) return;
  const Rect old = bounds_;
  bounds_ = bounds;
  changed(AnimatedProperty::Bounds, old, bounds);
  // A change of origin alone, as in scrolling, moves the subviews without layout or autoresizing.
  if (old.size != bounds.size) {
    setNeedsLayout();
    // bounds_ must already hold the new size, because autoresize reads it from there. Subviews are
    // resized before boundsSizeDidChange runs, so an override sees them in their new frames.
    autoresize(old.size);
    boundsSizeDidChange(old.size);
    if (contentMode_ == ContentMode::Redraw) setNeedsDisplay();
  }
  invalidateWindow();
}

void View::setCenter(Point center) {
  if (center == center_) return;
  const Point old = center_;
  center_ = center;
  changed(AnimatedProperty::Center, old, center);
  invalidateWindow();
}

void View::setTransform(const AffineTransform& transform) {
  if (transform == transform_) return;
  const AffineTransform old = transform_;
  transform_ = transform;
  changed(AnimatedProperty::Transform, old, transform);
  invalidateWindow();
}

// --- Appearance ---------------------------------------------------------------------------------

void View::setAlpha(double alpha) {
  // Clamping comes before the comparison, so 1.5 on an opaque view counts as no change.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == alpha_) return;
  const double old = alpha_;
  alpha_ = alpha;
  changed(AnimatedProperty::Alpha, old, alpha);
  invalidateWindow();
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  invalidateWindow();
}

void View::setClipsToBounds(bool clips) {
  clipsToBounds_ = clips;
  invalidateWindow();
}

void View::setBackgroundColor(Color color) {
  if (color == backgroundColor_) return;
  const Color old = backgroundColor_;
  backgroundColor_ = color;
  changed(AnimatedProperty::BackgroundColor, old, color);
  invalidateWindow();
}

void View::setCornerRadius(double radius) {
  cornerRadius_ = std::max(radius, 0.0);
  invalidateWindow();
}

void View::setBorderWidth(double width) {
  borderWidth_ = std::max(width, 0.0);
  invalidateWindow();
}

void View::setBorderColor(Color color) {
  borderColor_ = color;
  invalidateWindow();
}

void View::setMaskPath(std::optional<Path> path) {
  maskPath_ = std::move(path);
  invalidateWindow();
}

void View::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  setNeedsDisplay();
}

// The nearest colour set on this view or an ancestor wins, with a blue as the fallback at the
// root.
Color View::tintColor() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->tintColor_) return *v->tintColor_;
  }
  return Color::fromRGBA8(0, 122, 255);
}

void View::setTintColor(std::optional<Color> color) {
  tintColor_ = color;
  notifyTintChange();
}

void View::notifyTintChange() {
  tintColorDidChange();
  setNeedsDisplay();
  // A subview with its own tint is skipped together with its subtree, whose inherited colour comes
  // from that subview or below. The copy of the list lets a tintColorDidChange override add or
  // remove subviews during the walk.
  for (auto sub : std::vector<std::shared_ptr<View>>(subviews_)) {
    if (!sub->tintColor_) sub->notifyTintChange();
  }
}

// --- Hierarchy ----------------------------------------------------------------------------------

std::shared_ptr<View> View::superview() const {
  if (!superview_) return nullptr;
  // Gives null if no shared pointer owns the superview, or if it is already being destroyed.
  return std::static_pointer_cast<View>(superview_->weak_from_this().lock());
}

Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  // Only the root can be the window here, so a tree whose root is some other view gives null.
  return dynamic_cast<Window*>(const_cast<View*>(v));
}

std::shared_ptr<Window> View::sharedWindow() const {
  Window* w = window();
  if (!w) return nullptr;
  return std::static_pointer_cast<Window>(w->weak_from_this().lock());
}

// A view counts as a descendant of itself; endEditing and removeFromSuperview rely on this to
// cover the view they are called on.
bool View::isDescendantOf(const View* view) const {
  if (!view) return false;
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

void View::addSubview(std::shared_ptr<View> view) {
  KIT_ASSERT_MAIN_THREAD();
  insertSubview(std::move(view), subviews_.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
  if (!view || view.get() == this) return;
  // Adding an ancestor would close a ring of superview links, and the loops that climb to the root
  // would not end.
  if (isDescendantOf(view.get())) {
    Log::line("View: refusing to add an ancestor as a subview");
    return;
  }
  // Moving within the same parent just reorders the list, without the hierarchy callbacks or a
  // layout request.
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    const auto from = static_cast<std::size_t>(it - subviews_.begin());
    subviews_.erase(it);
    // The index refers to the list before the erase, which shifts later entries down by one.
    // Moving A to index 2 in [A, B, C] inserts at 1 and gives [B, A, C], so A still stands before
    // C. An index past the end means the end.
    if (index > from) --index;
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    invalidateWindow();
    return;
  }
  // Leaving the former parent first keeps the view in one list at a time.
  view->removeFromSuperview();
  attach(std::move(view), index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
  insertRelative(std::move(view), sibling, true);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
  insertRelative(std::move(view), sibling, false);
}

void View::insertRelative(std::shared_ptr<View> view, const View* sibling, bool above) {
  if (!view || view.get() == sibling) return;
  // A lambda, because the sibling's index has to be looked up after any erase. If the sibling is
  // not a subview here, above means the front of the stack and below means the back.
  const auto indexOfSibling = [&] {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
    if (it == subviews_.end()) return above ? subviews_.size() : std::size_t{0};
    return static_cast<std::size_t>(it - subviews_.begin()) + (above ? 1 : 0);
  };
  if (view->superview_ == this) {
    // Moving A above C in [A, B, C] first leaves [B, C], where C is at 1, so A goes in at 2: [B,
    // C, A].
    std::erase(subviews_, view);
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(indexOfSibling()), std::move(view));
    invalidateWindow();
    return;
  }
  insertSubview(std::move(view), indexOfSibling());
}

// Expects a view that has no superview, as insertSubview ensures. The raw pointer is needed
// because the shared one is moved into the list.
void View::attach(std::shared_ptr<View> view, std::size_t index) {
  View* raw = view.get();
  // Read before linking, to be compared with the window found through the new superview.
  const Window* oldWindow = raw->window();
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())),
                   std::move(view));
  raw->superview_ = this;
  raw->setNeedsLayout();
  setNeedsLayout();
  raw->didMoveToSuperview();
  // The subtree hears of a window change only if there is one; building a tree outside a window
  // sends no such notice.
  if (raw->window() != oldWindow) raw->notifyWindowChange();
  didAddSubview(raw);
  invalidateWindow();
}

void View::removeFromSuperview() {
  KIT_ASSERT_MAIN_THREAD();
  if (!superview_) return;
  View* parent = superview_;
  // Editing ends when the view leaves the tree.
  if (auto first = Responder::firstResponder()) {
    // This must happen while the superview link still stands, and covers a first responder
    // anywhere in the subtree, this view included.
    if (auto* v = dynamic_cast<View*>(first.get()); v && v->isDescendantOf(this)) v->forceResignFirstResponder();
  }
  // Called while the view is still in the parent's list and its superview link is intact.
  parent->willRemoveSubview(this);
  // The window is found by climbing the superview links, so it must be read before they are cut.
  const Window* oldWindow = window();
  auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                         [&](const auto& s) { return s.get() == this; });
  // If the list does not hold the view, just the link back is cleared and no callbacks follow.
  if (it == parent->subviews_.end()) {
    superview_ = nullptr;
    return;
  }
  auto self = *it;  // keeps this view alive until the end of the call
  parent->subviews_.erase(it);
  superview_ = nullptr;
  parent->setNeedsLayout();
  parent->invalidateWindow();
  didMoveToSuperview();
  // The view is now the root of its own subtree, so having had a window means having lost it.
  if (oldWindow) notifyWindowChange();
}

// The view is told before its subviews. They are walked in a copy, so a didMoveToWindow override
// further down may change this list.
void View::notifyWindowChange() {
  didMoveToWindow();
  for (auto sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->notifyWindowChange();
}

void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  // The end of the list is the front, and the order of the others is kept: bringing A forward in
  // [A, B, C] gives [B, C, A].
  std::rotate(it, it + 1, subviews_.end());
  invalidateWindow();
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  // The mirror case: sending C back in [A, B, C] gives [C, A, B].
  std::rotate(subviews_.begin(), it, it + 1);
  invalidateWindow();
}

void View::exchangeSubviews(std::size_t a, std::size_t b) {
  if (a >= subviews_.size() || b >= subviews_.size()) return;
  std::swap(subviews_[a], subviews_[b]);
  invalidateWindow();
}

// Searches depth first, this view before its subviews and those from back to front, and returns
// the first match.
std::shared_ptr<View> View::viewWithTag(std::int64_t tag) {
  if (tag_ == tag) return std::static_pointer_cast<View>(weak_from_this().lock());
  for (const auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

// A living owner comes before the superview in the responder chain; it is held weakly, so the
// chain falls back to the superview once it is gone.
std::shared_ptr<Responder> View::nextResponder() const {
  if (auto owner = owner_.lock()) return owner;
  return superview();
}

// --- Layout -------------------------------------------------------------------------------------

Size View::sizeThatFits(Size) const { return bounds_.size; }

// The frame's origin stays put while the size changes, so the centre moves. With the default
// sizeThatFits the size asked for is the current one.
void View::sizeToFit() {
  const Size size = sizeThatFits(bounds_.size);
  const Rect f = frame();
  setFrame(Rect(f.origin, size));
}

void View::setNeedsLayout() {
  needsLayout_ = true;
  invalidateWindow();
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before the call, so a request made during layoutSubviews stays set for a later pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Subviews are visited even if this view needed no layout, because a subview's flag is not
  // passed up to its superview.
  for (auto sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->layoutIfNeeded();
}

void View::autoresize(Size oldSize) {
  if (!autoresizesSubviews_) return;
  for (auto sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->resizeWithOldSuperviewSize(oldSize, bounds_.size);
}

namespace {

// Shares the change of the superview's length among the flexible parts of one axis, in
// proportion to their current lengths (equally when they are all zero).
void resizeAxis(double& pos, double& len, double oldTotal, double newTotal, bool flexStart, bool flexSize,
                bool flexEnd) {
  const double delta = newTotal - oldTotal;
  if (delta == 0) return;
  // What is left after position and length is the end margin.
  const double end = oldTotal - pos - len;
  const int count = int(flexStart) + int(flexSize) + int(flexEnd);
  if (count == 0) return;
  // Negative parts, such as the margin of a view that sticks out, count as zero.
  const double sum = (flexStart ? std::max(pos, 0.0) : 0) + (flexSize ? std::max(len, 0.0) : 0) +
                     (flexEnd ? std::max(end, 0.0) : 0);
  const auto share = [&](bool flexible, double part) {
    if (!flexible) return 0.0;
    // Growing from 100 to 120 with position 20, length 60 and end 20, where length and end are
    // flexible, gives a sum of 80: the length takes 20 * 60 / 80 = 15 and becomes 75, and 5 remain
    // for the end.
    return sum > 0 ? delta * std::max(part, 0.0) / sum : delta / count;
  };
  const double dStart = share(flexStart, pos);
  const double dSize = share(flexSize, len);
  // The end margin's share is not stored, since it follows from the new total. Without a flexible
  // start the position stays as it was.
  pos += dStart;
  len = std::max(0.0, len + dSize);
}

}  // namespace

void View::resizeWithOldSuperviewSize(Size oldSize, Size newSize) {
  if (autoresizingMask_ == AutoresizingMask::None) return;
  Rect f = frame();
  double x = f.x(), y = f.y(), w = f.width(), h = f.height();
  const auto m = autoresizingMask_;
  resizeAxis(x, w, oldSize.width, newSize.width, hasFlag(m, AutoresizingMask::FlexibleLeftMargin),
             hasFlag(m, AutoresizingMask::FlexibleWidth), hasFlag(m, AutoresizingMask::FlexibleRightMargin));
  resizeAxis(y, h, oldSize.height, newSize.height, hasFlag(m, AutoresizingMask::FlexibleTopMargin),
             hasFlag(m, AutoresizingMask::FlexibleHeight), hasFlag(m, AutoresizingMask::FlexibleBottomMargin));
  // A changed size reaches setBounds from here, which autoresizes this view's own subviews in
  // turn, so the change travels down the tree.
  setFrame(Rect(x, y, w, h));
}

// --- Coordinates --------------------------------------------------------------------------------

Point View::convertPoint(Point point, const View* toView) const {
  // Goes up to the root and down again through the target's inverse; a null target gives root
  // coordinates. Both views need the same root for the result to have a meaning, and this is not
  // checked.
  const Point inRoot = transformToRoot().apply(point);
  return toView ? toView->transformToRoot().inverted().apply(inRoot) : inRoot;
}

Point View::convertPointFrom(Point point, const View* fromView) const {
  const Point inRoot = fromView ? fromView->transformToRoot().apply(point) : point;
  // A null source means the point is already in root coordinates.
  return transformToRoot().inverted().apply(inRoot);
}

Rect View::convertRect(const Rect& rect, const View* toView) const {
  // Both legs are joined into one transform, so the rectangle is transformed once.
  AffineTransform m = transformToRoot();
  if (toView) m = m.concat(toView->transformToRoot().inverted());
  return m.apply(rect);
}

Rect View::convertRectFrom(const Rect& rect, const View* fromView) const {
  AffineTransform m = fromView ? fromView->transformToRoot() : AffineTransform();
  m = m.concat(transformToRoot().inverted());
  return m.apply(rect);
}

// --- Hit testing --------------------------------------------------------------------------------

std::shared_ptr<View> View::hitTest(Point point, const Event* event) {
  // The point is in this view's own coordinates. A hidden, disabled or nearly transparent view
  // takes its whole subtree out of the search.
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  if (isAnimationBlockingInteraction()) return nullptr;
  // Subviews that reach beyond the bounds cannot be hit out there, whether or not the view clips.
  if (!pointInside(point, event)) return nullptr;
  const auto subviews = subviews_;  // a hit test may not reorder, but stay safe
  // Runs from the front to the back, so the subview drawn on top gets the touch.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    // This takes the final geometry, not the animated one: in an animation that allows
    // interaction, a moving view is hit at its destination.
    const auto toSub = (*it)->transformToSuperview();
    // A view scaled to zero has no inverse to map the point with, and no area to hit.
    if (!toSub.isInvertible()) continue;
    if (auto hit = (*it)->hitTest(toSub.inverted().apply(point), event)) return hit;
  }
  return std::static_pointer_cast<View>(weak_from_this().lock());
}

bool View::pointInside(Point point, const Event*) const {
  if (!bounds_.contains(point)) return false;
  // The mask path is in the view's own coordinates and narrows the area for touches too.
  return !maskPath_ || maskPath_->contains(point);
}

// --- Drawing ------------------------------------------------------------------------------------

void View::draw(Context&, const Rect&) {}

void View::drawOverlay(Context&, const Rect&) {}

// Compares the dynamic type, so any subclass counts as drawing content, even one that does not
// override draw.
bool View::drawsOwnContent() const { return typeid(*this) != typeid(View); }

void View::setNeedsDisplay() {
  KIT_ASSERT_MAIN_THREAD();
  needsDisplay_ = true;
  invalidateWindow();
}

void View::invalidateWindow() {
  // A view outside a window has nothing to redraw; attach calls this again once the view is in a
  // tree.
  if (Window* w = window()) w->markNeedsRedraw();
}

bool View::endEditing(bool force) {
  auto first = Responder::firstResponder();
  auto* v = dynamic_cast<View*>(first.get());
  // True means that nothing in this subtree is being edited; otherwise the result is that of
  // resigning.
  if (!v || !v->isDescendantOf(this)) return true;
  return force ? v->forceResignFirstResponder() : v->resignFirstResponder();
}

// --- Gestures -----------------------------------------------------------------------------------

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer) return;
  if (recognizer->view_ == this) return;
  // A recogniser belongs to one view at a time; taking it off the former one also resets its
  // state.
  if (recognizer->view_) recognizer->view_->removeGestureRecognizer(recognizer.get());
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                         [&](const auto& g) { return g.get() == recognizer; });
  if (it == recognizers_.end()) return;
  // This copy keeps the recogniser alive after the erase, as the list may have held the last
  // reference.
  auto g = *it;
  recognizers_.erase(it);
  g->view_ = nullptr;
  g->resetState();
}

bool View::gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

bool View::blocksAncestorGesture(const GestureRecognizer&) const { return false; }

// --- Animation ----------------------------------------------------------------------------------

namespace {

// Closes the group when the scope ends, so begin is matched by a commit even if the changes throw.
struct CommitOnExit {
  ~CommitOnExit() { Animator::shared().commit(); }
};

}  // namespace

void View::animate(double duration, std::function<void()> changes, std::function<void(bool)> completion) {
  animate(duration, 0, AnimationOptions::None, std::move(changes), std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options, std::function<void()> changes,
                   std::function<void(bool)> completion) {
  auto& animator = Animator::shared();
  // Without animation the changes apply directly. The completion is still posted to the main run
  // loop, so it does not run inside the caller's own call.
  if (!animator.animationsEnabled() || (duration <= 0 && delay <= 0)) {
    if (changes) changes();
    if (completion) RunLoop::main().post([c = std::move(completion)] { c(true); });
    return;
  }
  animator.begin(duration, delay, options, 1, std::move(completion));
  // Must come after begin and before the changes, which need the group open to be recorded in it.
  CommitOnExit commit;
  if (changes) changes();
}

// The name is ignored. The group stays open until commitAnimations, and the setters below adjust
// it in between; with no group open they do nothing.
void View::beginAnimations(const std::string&) { Animator::shared().begin(0.2, 0, AnimationOptions::None, 1, {}); }

void View::setAnimationDuration(double seconds) {
  if (auto* g = Animator::shared().openGroup()) g->duration = std::max(seconds, 0.0);
}

void View::setAnimationDelay(double seconds) {
  if (auto* g = Animator::shared().openGroup()) g->delay = std::max(seconds, 0.0);
}

void View::setAnimationCurve(AnimationCurve curve) {
  if (auto* g = Animator::shared().openGroup()) g->curve = curve;
}

void View::setAnimationRepeatCount(double count) {
  // Zero and negative counts fall back to a single run.
  if (auto* g = Animator::shared().openGroup()) g->repeatCount = count > 0 ? count : 1;
}

void View::setAnimationRepeatAutoreverses(bool autoreverses) {
  if (auto* g = Animator::shared().openGroup()) g->autoreverse = autoreverses;
}

void View::setAnimationBeginsFromCurrentState(bool fromCurrent) {
  if (auto* g = Animator::shared().openGroup()) g->beginFromCurrentState = fromCurrent;
}

void View::setAnimationDidStop(std::function<void(bool)> callback) {
  if (auto* g = Animator::shared().openGroup()) g->completion = std::move(callback);
}

void View::commitAnimations() { Animator::shared().commit(); }

void View::performWithoutAnimation(const std::function<void()>& changes) {
  auto& animator = Animator::shared();
  const bool was = animator.animationsEnabled();
  animator.setAnimationsEnabled(false);
  if (changes) changes();
  // Puts back the earlier setting rather than true, so a nested call does not switch animations on
  // for the outer one.
  animator.setAnimationsEnabled(was);
}

bool View::areAnimationsEnabled() { return Animator::shared().animationsEnabled(); }

void View::setAnimationsEnabled(bool enabled) { Animator::shared().setAnimationsEnabled(enabled); }

// The pointer leads into the vector and holds until animations_ next changes.
const PropertyAnimation* View::animationFor(AnimatedProperty property) const {
  for (const auto& a : animations_) {
    if (a.property == property) return &a;
  }
  return nullptr;
}

AnimatedValue View::presentationValue(AnimatedProperty property, AnimatedValue model) const {
  const PropertyAnimation* a = animationFor(property);
  // The model value is already the final one, so it serves whenever there is nothing to
  // interpolate, including when progress has no value for this moment.
  if (!a || a->group->finished || Animator::shared().presentsModelValues()) return model;
  const auto p = a->group->progress(Clock::current()->now());
  if (!p) return model;
  return Animator::interpolate(a->from, a->to, *p);
}

// Called after the member has its new value. It keeps at most one animation for each property.
void View::changed(AnimatedProperty property, AnimatedValue oldValue, AnimatedValue newValue) {
  auto group = Animator::shared().currentGroup();
  if (!group) {
    // A plain change outside a group ends the running animation, so the new value shows at once.
    dropAnimation(property);
    return;
  }
  auto it = std::find_if(animations_.begin(), animations_.end(),
                         [&](const PropertyAnimation& a) { return a.property == property; });
  // A second change within the same group just moves the target: alpha set from 1 to 0.5 and then
  // to 0 runs as one animation from 1 to 0.
  if (it != animations_.end() && it->group == group) {
    it->to = newValue;
    return;
  }
  AnimatedValue from = oldValue;
  if (it != animations_.end()) {
    // The old model value is the target of the animation being replaced. If alpha is on its way
    // from 0 to 1 and shows 0.5, a new target of 0 starts from 0.5 with this option and from 1
    // without it. It must be read before the erase below.
    if (group->beginFromCurrentState) from = presentationValue(property, oldValue);
    // The erase destroys the entry, so the group is copied out for detach.
    auto previous = it->group;
    animations_.erase(it);
    Animator::shared().detach(previous);
  }
  animations_.push_back({property, std::move(from), std::move(newValue), group});
  ++group->live;
  // Without a shared owner, as in a constructor, there is no weak pointer to record and the view
  // stays out of the group's list.
  if (auto self = weak_from_this().lock()) {
    auto view = std::static_pointer_cast<View>(self);
    // Several animated properties of one view lead to a single entry.
    const bool known = std::any_of(group->views.begin(), group->views.end(),
                                   [&](const auto& w) { return w.lock() == view; });
    if (!known) group->views.push_back(view);
  }
}

void View::dropAnimation(AnimatedProperty property) {
  auto it = std::find_if(animations_.begin(), animations_.end(),
                         [&](const PropertyAnimation& a) { return a.property == property; });
  if (it == animations_.end()) return;
  // Holds the group past the erase, which may drop another reference to it.
  auto group = it->group;
  animations_.erase(it);
  Animator::shared().detach(group);
}

// Unlike dropAnimation, this takes out the group's animations without calling detach.
void View::dropGroup(const AnimationGroup* group) {
  std::erase_if(animations_, [&](const PropertyAnimation& a) { return a.group.get() == group; });
  invalidateWindow();
}

void View::removeAllAnimations() {
  // Taken out of the member first, so detach meets a view that already has none.
  auto animations = std::move(animations_);
  animations_.clear();
  for (auto& a : animations) Animator::shared().detach(a.group);
  invalidateWindow();
}

bool View::isAnimationBlockingInteraction() const {
  if (animations_.empty()) return false;
  const auto now = Clock::current()->now();
  return std::any_of(animations_.begin(), animations_.end(), [&](const PropertyAnimation& a) {
    // Touches are blocked only while progress has a value, the group is unfinished and it does not
    // allow interaction.
    return !a.group->allowUserInteraction && !a.group->finished && a.group->progress(now).has_value();
  });
}

Point View::presentationCenter() const {
  // The type asked for must match what the setter passes to changed for this property, here a
  // Point; std::get throws on another type. The getters below depend on the same pairing.
  return std::get<Point>(presentationValue(AnimatedProperty::Center, center_));
}

Rect View::presentationBounds() const {
  return std::get<Rect>(presentationValue(AnimatedProperty::Bounds, bounds_));
}

AffineTransform View::presentationTransform() const {
  return std::get<AffineTransform>(presentationValue(AnimatedProperty::Transform, transform_));
}

double View::presentationAlpha() const { return std::get<double>(presentationValue(AnimatedProperty::Alpha, alpha_)); }

Color View::presentationBackgroundColor() const {
  return std::get<Color>(presentationValue(AnimatedProperty::BackgroundColor, backgroundColor_));
}

}  // namespace kit
