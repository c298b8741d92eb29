/*
 * Shows one shared overlay with a spinner, progress ring or result mark, and lets any thread ask
 * for it. Each public operation becomes a Request for perform, which moves to the main thread,
 * cancels a pending dismissal, updates the mutex-guarded state and then changes the view. The
 * getters read that state and never touch the view. Each show and dismissal bumps a generation
 * number; delayed dismissals and fade-out completions remember the number they started with and do
 * nothing if it has moved on. The mutex is not recursive, so it must be released before calling a
 * helper that locks it.
 */
#include "kit/ui/StatusOverlay.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"
#include "kit/graphics/Context.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using Style = StatusOverlayStyle;
using MaskType = StatusOverlayMaskType;

// What is shown, readable from any thread. Changed on the main thread only.
struct SharedState {
  std::mutex mutex;
  bool visible = false;
  std::string status;
  Style style = Style::Hidden;
  double progress = -1;
  MaskType mask = MaskType::None;
  // This and minimumDismiss are written on whichever thread calls their setters, so those writes
  // need the mutex as well.
  MaskType defaultMask = MaskType::None;
  double minimumDismiss = 1.5;
  std::uint64_t generation = 0;  // bumped by every show and dismissal
};

SharedState& shared() {
  // Allocated once and never deleted, so the mutex still exists if a thread or a static destructor
  // asks for the state during exit.
  static auto* state = new SharedState;
  return *state;
}

// The slot has no lock. perform and reset reach it only after their main-thread checks, and new
// uses must keep to that thread too.
std::shared_ptr<StatusOverlay>& sharedSlot() {
  static auto* slot = new std::shared_ptr<StatusOverlay>;
  return *slot;
}

constexpr double kMaximumDismiss = 5.0;
constexpr double kMarkSize = 40;
constexpr double kLabelMaxWidth = 200;
constexpr double kHudMinimum = 100;
constexpr double kHudPadding = 14;

// The progress ring or the success / error / info mark, drawn in white.
class OverlayMark : public View {
 public:
  OverlayMark() { setUserInteractionEnabled(false); }

  void set(Style style, double progress) {
    style_ = style;
    progress_ = progress;
    setNeedsDisplay();
  }

  void draw(Context& context, const Rect&) override {
    const Rect box = bounds();
    const double w = box.width(), h = box.height();
    const Point center = box.center();
    // The 2 points of inset leave room for the outer half of the 2.5 point stroke, 1.25 points. A
    // 40 point box gives a radius of 18.
    const double radius = std::min(w, h) / 2 - 2;
    const Color white = Color::white();
    const double line = 2.5;
    Path path;
    switch (style_) {
      case Style::Success:
        path.moveTo({w * 0.22, h * 0.52});
        path.lineTo({w * 0.42, h * 0.72});
        path.lineTo({w * 0.78, h * 0.30});
        context.strokePath(path, white, line);
        break;
      case Style::Error:
        path.moveTo({w * 0.25, h * 0.25});
        path.lineTo({w * 0.75, h * 0.75});
        path.moveTo({w * 0.75, h * 0.25});
        path.lineTo({w * 0.25, h * 0.75});
        context.strokePath(path, white, line);
        break;
      case Style::Info: {
        Path ring;
        ring.arc(center, radius, 0, 2 * std::numbers::pi, true);
        context.strokePath(ring, white, line);
        context.fillPath(Path::ellipse(Rect(center.x - 1.75, h * 0.27, 3.5, 3.5)), white);
        path.moveTo({center.x, h * 0.42});
        path.lineTo({center.x, h * 0.74});
        context.strokePath(path, white, 3);
        break;
      }
      case Style::Progress: {
        Path track;
        track.arc(center, radius, 0, 2 * std::numbers::pi, true);
        context.strokePath(track, Color{1, 1, 1, 0.3}, line);
        // The view also receives -1 when there is no progress to show; clamping turns that into 0,
        // which draws the faint track alone.
        const double p = std::clamp(progress_, 0.0, 1.0);
        if (p > 0) {
          // The arc starts at the top of the ring, a quarter turn before angle 0, so a progress of
          // 0.25 ends exactly at angle 0.
          const double start = -std::numbers::pi / 2;
          path.arc(center, radius, start, start + p * 2 * std::numbers::pi, true);
          context.strokePath(path, white, line);
        }
        break;
      }
      default:
        break;
    }
  }

 private:
  Style style_ = Style::Hidden;
  double progress_ = 0;
};

bool isMain() { return RunLoop::main().isCurrentThread(); }

}  // namespace

// One operation in a form that can be carried to the main thread. An empty mask means the default
// is looked up when the request is performed, not when it is made.
struct StatusOverlay::Request {
  enum class Kind { Show, Dismiss, DismissAfter } kind = Kind::Show;
  Style style = Style::Activity;
  std::string status;
  double progress = -1;
  std::optional<MaskType> mask;
  double delay = 0;
};

// --- Public operations -------------------------------------------------------------------------

void StatusOverlay::show(std::optional<MaskType> maskType) {
  perform(Request{Request::Kind::Show, Style::Activity, {}, -1, maskType, 0});
}

void StatusOverlay::showWithStatus(const std::string& status, std::optional<MaskType> maskType) {
  perform(Request{Request::Kind::Show, Style::Activity, status, -1, maskType, 0});
}

void StatusOverlay::showProgress(double progress, const std::string& status, std::optional<MaskType> maskType) {
  // NaN fails every comparison, so without this line it would pass the test for negative values
  // and reach the ring as progress. As it is, NaN and negative values show the spinner with -1,
  // while 1.7 is stored as 1.
  if (std::isnan(progress)) progress = -1;
  const Style style = progress < 0 ? Style::Activity : Style::Progress;
  perform(Request{Request::Kind::Show, style, status, progress < 0 ? -1 : std::min(progress, 1.0), maskType, 0});
}

void StatusOverlay::showSuccessWithStatus(const std::string& status) {
  perform(Request{Request::Kind::Show, Style::Success, status, -1, std::nullopt, 0});
}

void StatusOverlay::showErrorWithStatus(const std::string& status) {
  perform(Request{Request::Kind::Show, Style::Error, status, -1, std::nullopt, 0});
}

void StatusOverlay::showInfoWithStatus(const std::string& status) {
  perform(Request{Request::Kind::Show, Style::Info, status, -1, std::nullopt, 0});
}

void StatusOverlay::dismiss() { perform(Request{Request::Kind::Dismiss, Style::Hidden, {}, -1, std::nullopt, 0}); }

void StatusOverlay::dismissWithDelay(double seconds) {
  // A negative delay becomes 0, which still goes through the timer rather than dismissing at once.
  perform(Request{Request::Kind::DismissAfter, Style::Hidden, {}, -1, std::nullopt, std::max(0.0, seconds)});
}

bool StatusOverlay::isVisible() {
  std::lock_guard lock(shared().mutex);
  return shared().visible;
}

std::string StatusOverlay::statusText() {
  std::lock_guard lock(shared().mutex);
  return shared().status;
}

StatusOverlay::Style StatusOverlay::style() {
  std::lock_guard lock(shared().mutex);
  return shared().style;
}

double StatusOverlay::progress() {
  std::lock_guard lock(shared().mutex);
  return shared().progress;
}

StatusOverlay::MaskType StatusOverlay::maskType() {
  std::lock_guard lock(shared().mutex);
  return shared().mask;
}

void StatusOverlay::setDefaultMaskType(MaskType maskType) {
  std::lock_guard lock(shared().mutex);
  shared().defaultMask = maskType;
}

StatusOverlay::MaskType StatusOverlay::defaultMaskType() {
  std::lock_guard lock(shared().mutex);
  return shared().defaultMask;
}

void StatusOverlay::setMinimumDismissTimeInterval(double seconds) {
  std::lock_guard lock(shared().mutex);
  shared().minimumDismiss = std::max(0.0, seconds);
}

// Allows half a second plus 0.06 per grapheme, capped at 5, but never less than the configured
// minimum. With the minimum at 1.5, 10 graphemes give 1.1 and so 1.5, 50 give 3.5, and 100 give
// 6.5 and so 5. A minimum above 5 wins over the cap.
double StatusOverlay::displayDurationForString(const std::string& status) {
  double minimum;
  {
    std::lock_guard lock(shared().mutex);
    minimum = shared().minimumDismiss;
  }
  const double byLength = 0.5 + 0.06 * static_cast<double>(text::graphemeCount(status));
  return std::max(minimum, std::min(byLength, kMaximumDismiss));
}

std::shared_ptr<StatusOverlay> StatusOverlay::sharedView() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<StatusOverlay>();
  return slot;
}

// Returns everything to its initial values and drops the view, so the next sharedView call builds
// a new one. Off the main thread it only queues the work, and the old state stays readable until
// that runs.
void StatusOverlay::reset() {
  if (!isMain()) {
    DispatchQueue::main()->async([] { reset(); });
    return;
  }
  {
    std::lock_guard lock(shared().mutex);
    auto& s = shared();
    s.visible = false;
    s.status.clear();
    s.style = Style::Hidden;
    s.progress = -1;
    s.mask = MaskType::None;
    s.defaultMask = MaskType::None;
    s.minimumDismiss = 1.5;
    // The number is bumped rather than zeroed, so a callback from before the reset cannot match a
    // later generation.
    ++s.generation;
  }
  if (auto& slot = sharedSlot()) {
    if (slot->dismissTimer_) RunLoop::main().cancel(slot->dismissTimer_);
    slot->removeAllAnimations();
    slot->removeFromSuperview();
    slot.reset();
  }
}

// --- The work, on the main thread ----------------------------------------------------------------

std::uint64_t StatusOverlay::scheduleDismissal(double seconds, std::uint64_t generation) {
  return RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds)), [generation] {
        // Cleared first because dismiss leads back into perform, which would otherwise cancel the
        // timer that is now firing.
        if (auto& slot = sharedSlot()) slot->dismissTimer_ = 0;
        bool current;
        {
          std::lock_guard lock(shared().mutex);
          current = shared().generation == generation;
        }
        // Runs after the lock is released, since perform takes the same mutex. A newer show has
        // raised the generation and keeps its overlay.
        if (current) dismiss();
      });
}

void StatusOverlay::perform(Request request) {
  if (!isMain()) {
    // The caller gets control back before the request is applied, so isVisible and the other
    // getters may still report the earlier state for a while.
    DispatchQueue::main()->async([request = std::move(request)] { perform(request); });
    return;
  }
  auto view = sharedView();
  // The newest request replaces any waiting dismissal. Otherwise the timer of a success message
  // could outlast it and fire during the activity shown next.
  if (view->dismissTimer_) {
    RunLoop::main().cancel(view->dismissTimer_);
    view->dismissTimer_ = 0;
  }
  auto& s = shared();
  std::uint64_t generation;
  switch (request.kind) {
    case Request::Kind::Show: {
      {
        std::lock_guard lock(s.mutex);
        s.visible = true;
        s.status = request.status;
        s.style = request.style;
        s.progress = request.progress;
        s.mask = request.mask.value_or(s.defaultMask);
        generation = ++s.generation;
      }
      // Must stay outside the locked block: apply calls defaultMaskType, which locks the same
      // mutex, as does displayDurationForString below.
      view->apply(request);
      // Only result marks time out by themselves; a spinner or progress ring stays until it is
      // dismissed or replaced.
      if (request.style == Style::Success || request.style == Style::Error || request.style == Style::Info) {
        const double seconds = displayDurationForString(request.status);
        view->dismissTimer_ = scheduleDismissal(seconds, generation);
      }
      break;
    }
    case Request::Kind::Dismiss: {
      {
        std::lock_guard lock(s.mutex);
        s.visible = false;
        s.status.clear();
        s.style = Style::Hidden;
        s.progress = -1;
        ++s.generation;
      }
      view->hide(true);
      break;
    }
    case Request::Kind::DismissAfter: {
      {
        std::lock_guard lock(s.mutex);
        // Nothing is shown, so there is nothing to time. Any earlier timer has already been
        // cancelled above.
        if (!s.visible) return;
        // Read without being bumped, because the delay belongs to what is on screen now; any show
        // before it ends makes the timer's number stale.
        generation = s.generation;
      }
      view->dismissTimer_ = scheduleDismissal(request.delay, generation);
      break;
    }
  }
}

// --- The view ------------------------------------------------------------------------------------

StatusOverlay::StatusOverlay() {
  setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
  hud_ = std::make_shared<View>();
  hud_->setBackgroundColor(Color{0, 0, 0, 0.8});
  hud_->setCornerRadius(14);
  hud_->setClipsToBounds(true);
  addSubview(hud_);
  spinner_ = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge);
  hud_->addSubview(spinner_);
  mark_ = std::make_shared<OverlayMark>();
  hud_->addSubview(mark_);
  label_ = std::make_shared<Label>();
  label_->setFont(Font::systemFont(16));
  label_->setTextColor(Color::white());
  label_->setTextAlignment(TextAlignment::Center);
  label_->setNumberOfLines(0);
  label_->setLineBreakMode(LineBreakMode::WordWrap);
  hud_->addSubview(label_);
}

StatusOverlay::~StatusOverlay() = default;

// Brings the view in line with a Show request: attaches it to the key window, sets up the
// contents, then fades in if needed. wasShowing is read before attaching, as afterwards it could
// no longer tell a first show from an update.
void StatusOverlay::apply(const Request& request) {
  const MaskType mask = request.mask.value_or(defaultMaskType());
  auto self = sharedView();
  const bool wasShowing = superviewPtr() != nullptr;

  // If the key window has changed since the last show, the view moves to the new one. Without a
  // key window the contents are still updated, and a later show that finds one attaches the view.
  if (auto window = Window::keyWindow()) {
    if (superviewPtr() != window.get()) {
      removeFromSuperview();
      window->addSubview(self);
    } else {
      window->bringSubviewToFront(this);
    }
    setFrame(window->bounds());
  }
  shownMask_ = mask;
  setBackgroundColor(mask == MaskType::Black ? Color{0, 0, 0, 0.5} : Color::clear());

  const bool spinning = request.style == Style::Activity;
  spinner_->setHidden(!spinning);
  if (spinning)
    spinner_->startAnimating();
  else
    spinner_->stopAnimating();
  mark_->setHidden(spinning);
  // The cast holds because the constructor puts an OverlayMark in mark_ and nothing here replaces
  // it.
  static_cast<OverlayMark&>(*mark_).set(request.style, request.progress);
  label_->setText(request.status);
  label_->setHidden(request.status.empty());
  setNeedsLayout();
  // Laying out now sets the new frames before the fade block runs, so that block changes nothing
  // but the alpha.
  layoutIfNeeded();

  removeAllAnimations();
  // An overlay already attached at full alpha is updated in place, so repeated progress calls do
  // not make it blink. One caught part way through fading out starts again from 0.
  if (!wasShowing || alpha() < 1) {
    setAlpha(0);
    View::animate(kFadeDuration, 0, AnimationOptions::AllowUserInteraction, [this] { setAlpha(1); });
  }
}

void StatusOverlay::hide(bool animated) {
  spinner_->stopAnimating();
  // Cleared before the fade starts, so hitTest lets touches through at once instead of after the
  // animation.
  shownMask_ = MaskType::None;
  if (!superviewPtr()) return;
  std::uint64_t generation;
  {
    std::lock_guard lock(shared().mutex);
    generation = shared().generation;
  }
  const auto remove = [generation] {
    auto& slot = sharedSlot();
    if (!slot) return;
    {
      std::lock_guard lock(shared().mutex);
      // A show during the fade keeps the view: if the dismissal was generation 5 and the show made
      // it 6, the completion finds 6 and leaves the view attached.
      if (shared().generation != generation) return;
    }
    slot->removeFromSuperview();
  };
  removeAllAnimations();
  if (!animated) {
    remove();
    return;
  }
  View::animate(kFadeDuration, 0, AnimationOptions::AllowUserInteraction, [this] { setAlpha(0); },
                [remove](bool) { remove(); });
}

std::shared_ptr<View> StatusOverlay::hitTest(Point point, const Event* event) {
  // Without a mask, or once dismissed (while fading out), touches go to the screen below.
  if (shownMask_ == MaskType::None || !isVisible()) return nullptr;
  return View::hitTest(point, event);
}

// Sizes the box around the mark and the optional text, then centres it. Text of 150 by 20 gives a
// width of 150 + 28 = 178 and a content height of 40 + 10 + 20 = 70; with padding that is 98,
// raised to 100, so the mark starts at 15 and the label at 65. Without text the box is 100 by 100.
void StatusOverlay::layoutSubviews() {
  const bool hasText = !label_->isHidden();
  Size textSize;
  if (hasText) {
    textSize = label_->sizeThatFits({kLabelMaxWidth, 1e6});
    // Rounded up so the label is not made narrower than its measured text, which could wrap a word
    // onto another line.
    textSize.width = std::min(std::ceil(textSize.width), kLabelMaxWidth);
  }
  const double width = std::max(kHudMinimum, (hasText ? textSize.width : 0) + 2 * kHudPadding);
  const double contentHeight = kMarkSize + (hasText ? 10 + textSize.height : 0);
  const double height = std::max(kHudMinimum, contentHeight + 2 * kHudPadding);
  const Rect area = bounds();
  hud_->setFrame(Rect(std::round(area.midX() - width / 2), std::round(area.midY() - height / 2), width, height));

  const double top = std::round((height - contentHeight) / 2);
  const Rect markFrame(std::round((width - kMarkSize) / 2), top, kMarkSize, kMarkSize);
  mark_->setFrame(markFrame);
  spinner_->setFrame(markFrame);
  if (hasText) label_->setFrame(Rect((width - textSize.width) / 2, top + kMarkSize + 10, textSize.width, textSize.height));
}

}  // namespace kit
