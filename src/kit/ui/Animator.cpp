/*
 * Keeps a stack of animation blocks being built and a list of running ones, and computes from the
 * clock how far each has got. begin pushes a group and commit pops it, restarts its clock, then
 * either posts the completion at once (nothing attached) or sets a timer. That timer, or the loss
 * of the last attached animation, leads to finish, which releases the views and posts the
 * completion. Running groups are held weakly, so this list does not keep them alive. Nothing is
 * pushed per frame: values come from progress and interpolate when asked for.
 */
#include "kit/ui/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/View.h"

namespace kit {
namespace {

// The cast truncates to whole clock ticks and needs a finite number of seconds, so commit checks
// for an endless run before it calls this.
Clock::Duration toDuration(double seconds) {
  return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
}

double secondsBetween(Clock::TimePoint a, Clock::TimePoint b) {
  return std::chrono::duration<double>(b - a).count();
}

// The cubic Bézier timing curve through (0,0), (x1,y1), (x2,y2), (1,1): y for a given x.
double bezier(double x1, double y1, double x2, double y2, double x) {
  const auto coord = [](double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  // The curve gives x and y in terms of a parameter t, so t is found first by halving the interval
  // until its x matches. That relies on x rising with t, which holds while x1 and x2 lie in 0..1.
  // With (0.42, 0, 0.58, 1) and x = 0.5 the first guess t = 0.5 already gives x = 0.5, and y is
  // 0.5.
  double lo = 0, hi = 1, t = x;
  for (int i = 0; i < 40; ++i) {
    const double v = coord(x1, x2, t);
    if (std::abs(v - x) < 1e-7) break;
    if (v < x) lo = t; else hi = t;
    t = (lo + hi) / 2;
  }
  return coord(y1, y2, t);
}

double lerp(double a, double b, double p) { return a + (b - a) * p; }

}  // namespace

double AnimationGroup::totalDuration() const {
  // A duration of 0.5 with autoreverse and a repeat count of 3 gives 0.5 * 2 * 3 = 3 seconds; the
  // delay is not included.
  const double total = duration * (autoreverse ? 2 : 1) * std::max(repeatCount, 0.0);
  // A repeat count of "the largest float" means for ever; so does anything beyond 30 years.
  if (!std::isfinite(total) || total > 1e9) return std::numeric_limits<double>::infinity();
  return total;
}

std::optional<double> AnimationGroup::progress(Clock::TimePoint now) const {
  const double elapsed = secondsBetween(start, now) - delay;
  // Before the delay is over the view shows where the animation will start.
  if (elapsed < 0) return Animator::ease(curve, 0);
  const double total = totalDuration();
  // The duration test also keeps a zero cycle away from the fmod below.
  if (elapsed >= total || duration <= 0) return std::nullopt;
  const double cycle = duration * (autoreverse ? 2 : 1);
  // With duration 2, autoreverse and 7 seconds elapsed, the cycle is 4, local is 3 and t is 1.5,
  // which the next step folds back to 0.5. Without autoreverse t stays below 1.
  const double local = std::fmod(elapsed, cycle);
  double t = local / duration;
  if (t > 1) t = 2 - t;  // the way back
  return Animator::ease(curve, std::clamp(t, 0.0, 1.0));
}

Animator& Animator::shared() {
  // Allocated once and never deleted, so it stays usable by code that runs while the process
  // exits.
  static Animator* animator = new Animator();
  return *animator;
}

double Animator::ease(AnimationCurve curve, double t) {
  switch (curve) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut: return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut: return bezier(0.42, 0, 0.58, 1, t);
  }
  return t;
}

AnimatedValue Animator::interpolate(const AnimatedValue& from, const AnimatedValue& to, double p) {
  // Values of different kinds cannot be blended, so the target applies at once. Past this check
  // std::get on `to` cannot throw, because both hold the same alternative.
  if (from.index() != to.index()) return to;
  if (auto* a = std::get_if<Point>(&from)) {
    const auto& b = std::get<Point>(to);
    return Point{lerp(a->x, b.x, p), lerp(a->y, b.y, p)};
  }
  if (auto* a = std::get_if<Rect>(&from)) {
    const auto& b = std::get<Rect>(to);
    return Rect(lerp(a->x(), b.x(), p), lerp(a->y(), b.y(), p), lerp(a->width(), b.width(), p),
                lerp(a->height(), b.height(), p));
  }
  // The six matrix entries are blended one by one, without splitting the transform into rotation
  // and scale.
  if (auto* a = std::get_if<AffineTransform>(&from)) {
    const auto& b = std::get<AffineTransform>(to);
    return AffineTransform{lerp(a->a, b.a, p),  lerp(a->b, b.b, p),  lerp(a->c, b.c, p),
                           lerp(a->d, b.d, p),  lerp(a->tx, b.tx, p), lerp(a->ty, b.ty, p)};
  }
  if (auto* a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), p);
  if (auto* a = std::get_if<Color>(&from)) {
    const auto& b = std::get<Color>(to);
    return Color(lerp(a->r, b.r, p), lerp(a->g, b.g, p), lerp(a->b, b.b, p), lerp(a->a, b.a, p));
  }
  return to;
}

std::shared_ptr<AnimationGroup> Animator::currentGroup() const {
  // With animations disabled an open block looks like none at all to this method, while openGroup
  // still returns it.
  if (!enabled_ || stack_.empty()) return nullptr;
  return stack_.back();
}

void Animator::begin(double duration, double delay, AnimationOptions options, double repeatCount,
                     std::function<void(bool)> completion) {
  auto g = std::make_shared<AnimationGroup>();
  // Provisional: commit sets the start again, so time spent inside the block does not count.
  g->start = Clock::current()->now();
  g->duration = std::max(duration, 0.0);
  g->delay = std::max(delay, 0.0);
  g->curve = curveOf(options);
  // The Repeat option wins over repeatCount, and a count of zero or less means one run.
  g->repeatCount = hasOption(options, AnimationOptions::Repeat) ? std::numeric_limits<double>::infinity()
                                                                  : (repeatCount > 0 ? repeatCount : 1);
  g->autoreverse = hasOption(options, AnimationOptions::Autoreverse);
  g->allowUserInteraction = hasOption(options, AnimationOptions::AllowUserInteraction);
  g->beginFromCurrentState = hasOption(options, AnimationOptions::BeginFromCurrentState);
  g->completion = std::move(completion);
  stack_.push_back(std::move(g));
}

void Animator::commit() {
  if (stack_.empty()) return;
  auto g = stack_.back();
  stack_.pop_back();
  // The clock starts when the block is committed.
  g->start = Clock::current()->now();
  // No timer is needed here and the group never enters running_. Moving the completion out leaves
  // nothing for a later call to run a second time.
  if (g->live == 0) {
    // Nothing to animate: the completion still comes, on the next turn of the loop.
    g->finished = true;
    if (g->completion) RunLoop::main().post([c = std::move(g->completion)] { c(true); });
    return;
  }
  // Groups that died without passing through finish leave expired entries, which are swept out
  // whenever a new group starts.
  running_.erase(std::remove_if(running_.begin(), running_.end(), [](const auto& w) { return w.expired(); }),
                 running_.end());
  running_.push_back(g);
  const double total = g->totalDuration();
  // A group that repeats for ever gets no timer and ends only when its last animation is detached.
  if (std::isfinite(total)) {
    // The weak pointer keeps the pending timer from holding the group alive; if the group is gone
    // by then, the timer does nothing.
    std::weak_ptr<AnimationGroup> weak = g;
    g->timer = RunLoop::main().scheduleAfter(toDuration(g->delay + total), [this, weak] {
      if (auto group = weak.lock()) {
        // The timer has just fired, so its id is cleared first and finish does not try to cancel
        // it.
        group->timer = 0;
        finish(group, true);
      }
    });
  }
}

void Animator::detach(const std::shared_ptr<AnimationGroup>& group, bool) {
  if (!group || group->finished) return;
  if (group->live > 0) --group->live;
  // A block still being built may lose an animation and gain another; judge it at commit.
  if (group->live == 0 && std::find(stack_.begin(), stack_.end(), group) == stack_.end()) finish(group, false);
}

void Animator::finish(const std::shared_ptr<AnimationGroup>& group, bool finished) {
  if (group->finished) return;
  // Set before the views are told, so a detach for this group during the loop below returns at
  // once and the completion is posted once.
  group->finished = true;
  if (group->timer) {
    RunLoop::main().cancel(group->timer);
    group->timer = 0;
  }
  // The views show their model values from now on.
  for (const auto& weak : group->views) {
    if (auto view = weak.lock()) view->dropGroup(group.get());
  }
  group->views.clear();
  running_.erase(std::remove_if(running_.begin(), running_.end(),
                                [&](const auto& w) { return w.expired() || w.lock() == group; }),
                 running_.end());
  if (group->completion) {
    // Always through the loop, so a completion never runs inside a property setter.
    RunLoop::main().post([c = std::move(group->completion), finished] { c(finished); });
  }
}

// The test on progress asks whether a value is present, not whether it is above zero, so a group
// still waiting out its delay counts as under way.
bool Animator::isSettling() const {
  const auto now = Clock::current()->now();
  for (const auto& weak : running_) {
    auto g = weak.lock();
    if (g && !g->finished && std::isfinite(g->totalDuration()) && g->progress(now)) return true;
  }
  return false;
}

bool Animator::isAnimating() const {
  // Continuous redraws are counted rather than flagged, so several sources can overlap. Unlike
  // isSettling, the loop below also counts groups that repeat for ever.
  if (continuous_ > 0) return true;
  const auto now = Clock::current()->now();
  for (const auto& weak : running_) {
    auto g = weak.lock();
    if (g && !g->finished && g->progress(now)) return true;
  }
  return false;
}

void Animator::reset() {
  stack_.clear();
  for (const auto& weak : running_) {
    if (auto g = weak.lock()) {
      // Timers are left scheduled; a group marked finished makes finish return early when one of
      // them fires.
      g->finished = true;
      g->completion = nullptr;
    }
  }
  running_.clear();
  continuous_ = 0;
  enabled_ = true;
}

}  // namespace kit
