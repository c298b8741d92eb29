#include "shell/ScriptRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Animator.h"
#include "kit/ui/Button.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Responder.h"
#include "kit/ui/ScreenChecker.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebImage.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

namespace shell {
namespace {

using kit::Point;
using kit::Rect;
using kit::View;

// Touch identifier the script's finger uses (far from the host's mouse and pinch fingers).
constexpr int kScriptTouch = 41;
// Below this opacity a view counts as not shown (as hit testing does).
constexpr double kVisibleAlpha = 0.01;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A list still gliding after a swipe takes a finger as "stop here", not as a tap on what it shows,
// so a tap aimed at a view waits, as a person's would, for the lists it sits in to come to rest.
bool insideGlidingList(const View& view) {
  for (const View* v = view.superviewPtr(); v; v = v->superviewPtr()) {
    if (const auto* list = dynamic_cast<const kit::ScrollView*>(v); list && list->isDecelerating()) return true;
  }
  return false;
}

// What a view shows as text, if it is one of the views that show text.
std::optional<std::string> shownText(const View& view) {
  if (auto* label = dynamic_cast<const kit::Label*>(&view)) return label->text();
  if (auto* button = dynamic_cast<const kit::Button*>(&view)) return button->currentTitle();
  if (auto* field = dynamic_cast<const kit::TextField*>(&view)) {
    return field->text().empty() ? field->placeholder() : field->text();
  }
  if (auto* textView = dynamic_cast<const kit::TextView*>(&view)) {
    return textView->text().empty() ? textView->placeholder() : textView->text();
  }
  // A web page draws its text itself.
  if (auto* web = dynamic_cast<const kit::WebView*>(&view)) return web->text();
  return std::nullopt;
}

// Visits every view that shows on screen, with the part of it that is not clipped away (in
// window coordinates), in tree order: back to front.
void forEachVisible(View& view, const Rect& clip, int depth,
                    const std::function<void(View&, const Rect&, int)>& visit) {
  if (view.isHidden() || view.alpha() < kVisibleAlpha) return;
  const Rect onScreen = view.convertRect(view.bounds(), nullptr);
  const Rect shown = onScreen.intersection(clip);
  if (!shown.isEmpty()) visit(view, shown, depth);
  const Rect inner = view.clipsToBounds() ? shown : clip;
  if (view.clipsToBounds() && inner.isEmpty()) return;
  const auto subviews = view.subviews();
  for (const auto& sub : subviews) forEachVisible(*sub, inner, depth + 1, visit);
}

// The part of a view a person sees, in window coordinates: what the views that clip it and the
// window leave of it. A tap aimed at the view goes to its middle.
Rect shownPart(const View& view, const Rect& windowBounds) {
  Rect shown = view.convertRect(view.bounds(), nullptr).intersection(windowBounds);
  for (const View* v = view.superviewPtr(); v; v = v->superviewPtr()) {
    if (v->clipsToBounds()) shown = shown.intersection(v->convertRect(v->bounds(), nullptr));
  }
  return shown;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::round(v * 10) / 10);
  return buf;
}

}  // namespace

ScriptRunner::ScriptRunner(Environment environment, std::ostream& out) : env_(std::move(environment)), out_(out) {}

std::string ScriptRunner::className(const std::type_info& type) { return kit::ScreenChecker::className(type); }

std::shared_ptr<kit::Window> ScriptRunner::window() {
  if (env_.window) {
    if (auto w = env_.window()) return w;
  }
  return kit::Window::keyWindow();
}

void ScriptRunner::wait(double seconds) {
  if (env_.wait) {
    env_.wait(seconds);
    return;
  }
  auto& loop = kit::RunLoop::main();
  const auto d = std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(seconds));
  if (kit::Clock::current()->isManual()) {
    loop.advance(d);
  } else {
    loop.runUntil([] { return false; }, std::chrono::ceil<std::chrono::milliseconds>(d));
  }
}

bool ScriptRunner::waitFor(const std::function<bool()>& condition, std::optional<double> timeout) {
  if (condition()) return true;
  const int polls = static_cast<int>(std::ceil(timeout.value_or(env_.expectTimeout) / kExpectPoll));
  for (int i = 0; i < polls; ++i) {
    wait(kExpectPoll);
    if (condition()) return true;
  }
  return false;
}

ScriptRunner::Result ScriptRunner::run(std::string_view script) {
  const ParsedScript parsed = parseScript(script);
  if (!parsed.error.empty()) {
    Result result;
    result.ok = false;
    result.message = parsed.error;
    const auto space = parsed.error.find(':');
    result.line = std::atoi(parsed.error.substr(5, space - 5).c_str());
    return result;
  }
  return run(parsed);
}

ScriptRunner::Result ScriptRunner::run(const ParsedScript& script) {
  Result result;
  if (!script.error.empty()) {
    result.ok = false;
    result.message = script.error;
    return result;
  }
  for (const auto& command : script.commands) {
    if (env_.stopped && env_.stopped()) {
      result.ok = false;
      result.line = command.line;
      result.message = "line " + std::to_string(command.line) + ": " + command.source + ": not run, the app is stopping";
      return result;
    }
    std::string why;
    if (!execute(command, why)) {
      result.ok = false;
      result.line = command.line;
      result.message = "line " + std::to_string(command.line) + ": " + command.source + ": " + why;
      return result;
    }
    if (env_.reportScreens) {
      if (std::string screen = topScreenName(); !screen.empty() && screen != reportedScreen_) {
        out_ << "screen: " << screen << " (line " << command.line << ")\n";
        out_.flush();
        reportedScreen_ = std::move(screen);
      }
    }
  }
  // Said apart from a pass or a failure, each on its own line with the line to mend first: the
  // checks that ran on the screen found no such thing (mended, or the text changed), or no check
  // ran while it was on top (the script's walk changed).
  for (const auto& allowance : allowances_) {
    if (allowance.used) continue;
    out_ << "unused allowance, line " << allowance.line << ": check allow " << allowance.kind << " \""
         << allowance.text << "\" on " << allowance.screen << ": ";
    if (checkedScreens_.count(allowance.screen) != 0) {
      out_ << "matched no finding of the checks on " << allowance.screen
           << " (the screen may have been mended, or its text changed; the line can go)\n";
    } else {
      out_ << "no check ran while " << allowance.screen << " was on top\n";
    }
  }
  return result;
}

bool ScriptRunner::execute(const ScriptCommand& command, std::string& why) {
  using Kind = ScriptCommand::Kind;
  // A screen that shows for a moment (the launch page) is met while it is on top: settling first
  // could outlast it on a slow machine.
  if (command.kind == Kind::ExpectScreen && window() && topScreenName() == command.text) return true;
  settle();
  if (!window() && command.kind != Kind::Wait) {
    why = "there is no window on screen";
    return false;
  }
  switch (command.kind) {
    case Kind::TapText: {
      // A screen still sliding in takes no touches yet; give it the time an expect would get.
      std::shared_ptr<View> view;
      waitFor([&] { return (view = findText(command.text)) != nullptr && !insideGlidingList(*view); });
      if (!view) {
        why = "no visible view shows " + quoted(command.text);
        return false;
      }
      return tapAt(shownPart(*view, window()->bounds()).center(), why);
    }
    case Kind::TapTag: {
      std::shared_ptr<View> view;
      waitFor([&] { return (view = findTag(command.tag)) != nullptr && !insideGlidingList(*view); });
      if (!view) {
        why = "no visible view has the tag " + std::to_string(command.tag);
        return false;
      }
      return tapAt(shownPart(*view, window()->bounds()).center(), why);
    }
    case Kind::TapPoint: {
      if (!command.valueIsText) return tapAt(command.point, why);
      const Rect b = window()->bounds();
      return tapAt({b.x() + b.width() * command.point.x / 100, b.y() + b.height() * command.point.y / 100}, why);
    }
    case Kind::Swipe: {
      const Rect b = window()->bounds();
      std::optional<Point> from;
      if (command.tag == 1) {
        from = command.valueIsText ? Point{b.x() + b.width() * command.point.x / 100, b.y() + b.height() * command.point.y / 100}
                                   : command.point;
      }
      return swipe(command.direction, from, why);
    }
    case Kind::Type: {
      auto responder = kit::Responder::firstResponder();
      if (!responder || !dynamic_cast<kit::TextInput*>(responder.get())) {
        why = "nothing takes typing: tap a text field first";
        return false;
      }
      kit::Keyboard::shared().insertText(command.text);
      wait(0);
      return true;
    }
    case Kind::Wait:
      wait(command.seconds);
      return true;
    case Kind::Back:
      return back(why);
    case Kind::Expect: {
      const bool found = waitFor([&] {
        for (const auto& text : visibleTexts()) {
          if (text.find(command.text) != std::string::npos) return true;
        }
        return false;
      });
      if (!found) why = quoted(command.text) + " is not on screen after " + number(env_.expectTimeout) + " seconds";
      return found;
    }
    case Kind::ExpectScreen: {
      const bool found = waitFor([&] { return topScreenName() == command.text; });
      if (!found) {
        const std::string top = topScreenName();
        why = "the screen on top is " + (top.empty() ? std::string("none") : top) + ", not " + command.text;
      }
      return found;
    }
    case Kind::Screenshot: {
      if (!env_.screenshot) {
        why = "screenshots are not available here";
        return false;
      }
      if (!env_.screenshot(command.text)) {
        why = "could not write the screenshot to " + command.text;
        return false;
      }
      return true;
    }
    case Kind::Dump:
      dumpTree(out_);
      return true;
    case Kind::SetDefault:
      if (command.valueIsText)
        kit::UserDefaults::standard().setString(command.text, command.value);
      else
        kit::UserDefaults::standard().setBool(command.text, command.value == "YES");
      return true;
    case Kind::ExpectCount: {
      auto count = [&] {
        const auto list = kit::UserDefaults::standard().arrayForKey(command.text);
        return list ? static_cast<long long>(list->size()) : 0LL;
      };
      const bool found = waitFor([&] { return count() == command.tag; }, kStoredTimeout);
      if (!found) why = command.text + " holds " + std::to_string(count()) + " items, not " + std::to_string(command.tag);
      return found;
    }
    case Kind::Check:
      return check(command.seconds, why);
    case Kind::CheckAllow: {
      // A second allowance of the same finding adds nothing.
      for (const auto& allowance : allowances_) {
        if (allowance.kindValue == *kit::ScreenFinding::kindNamed(command.value) && allowance.text == command.text &&
            allowance.screen == command.screen) {
          return true;
        }
      }
      allowances_.push_back(
          {*kit::ScreenFinding::kindNamed(command.value), command.value, command.text, command.screen, command.line});
      return true;
    }
    case Kind::Key: {
      auto responder = kit::Responder::firstResponder();
      if (!responder || !dynamic_cast<kit::TextInput*>(responder.get())) {
        why = "nothing has the keyboard: tap a text field first";
        return false;
      }
      if (command.text == "return") {
        kit::Keyboard::shared().pressReturn();
      } else {
        kit::Keyboard::shared().deleteBackward();
      }
      wait(kSettle);
      return true;
    }
    case Kind::Pinch: {
      const Rect b = window()->bounds();
      Point at = b.center();
      if (command.tag == 0) {
        at = command.valueIsText ? Point{b.x() + b.width() * command.point.x / 100, b.y() + b.height() * command.point.y / 100}
                                 : command.point;
      }
      return pinch(at, command.text == "out", why);
    }
    case Kind::Server: {
      const char* base = std::getenv("FILMFRAME_API_BASE");
      if (!base || !*base) {
        why = "FILMFRAME_API_BASE names no server";
        return false;
      }
      if (!kit::HttpClient::loadContents(std::string(base) + command.text, std::chrono::seconds(10))) {
        why = "the server did not accept " + command.text;
        return false;
      }
      return true;
    }
  }
  why = "unknown command";
  return false;
}

bool ScriptRunner::check(double watch, std::string& why) {
  // Every line starts with the screen at rest (see settle); what a transition does once its slide
  // has ended (the screen it left goes) is due about then.
  wait(kExpectPoll);
  // Pictures the screen asked for may still be on their way (a slow machine, an instrumented
  // build): a title over a picture not yet drawn is no fault of the screen. Nothing else is waited
  // for: a message that shows for a moment is judged while it shows.
  waitFor([&] {
    for (const auto& each : {window(), kit::Window::keyWindow()}) {
      if (each && kit::imageLoadsPendingIn(*each)) return false;
    }
    return true;
  });
  settle();
  if (!checkOnce(why)) return false;
  if (watch <= 0) return true;
  // Every frame the watch draws is looked at: a frame that changed nothing needs no second look.
  const auto redraws = [&] {
    std::uint64_t count = 0;
    for (const auto& each : {window(), kit::Window::keyWindow()}) {
      if (each) count += each->redrawCount();
    }
    return count;
  };
  const auto clock = kit::Clock::current();
  const auto start = clock->now();
  const auto span = std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(watch));
  std::uint64_t looked = redraws();
  while (clock->now() - start < span) {
    wait(kFrameSeconds);
    // A screen on its way in or out is seen once it has arrived: until then the one leaving is
    // still in the tree, where it ends up, beside the window.
    if (const auto now = redraws(); now != looked && !transitioning()) {
      looked = now;
      if (!checkOnce(why)) {
        why = "after " + number(std::chrono::duration<double>(clock->now() - start).count()) + " s, " + why;
        return false;
      }
    }
  }
  return true;
}

bool ScriptRunner::checkOnce(std::string& why) {
  auto w = window();
  std::vector<kit::ScreenFinding> findings = kit::ScreenChecker(w).check();
  // The status overlay and alerts go to the key window, which may not be the one driven.
  if (auto key = kit::Window::keyWindow(); key && key != w) {
    auto more = kit::ScreenChecker(key).check();
    findings.insert(findings.end(), more.begin(), more.end());
  }
  std::vector<std::string> lines;
  const std::string screen = topScreenName();
  checkedScreens_.insert(screen);
  for (const auto& finding : findings) {
    const auto allowed = std::find_if(allowances_.begin(), allowances_.end(), [&](const Allowance& a) {
      return a.kindValue == finding.kind && a.text == finding.name && a.screen == screen;
    });
    if (allowed != allowances_.end()) {
      allowed->used = true;
      continue;
    }
    lines.push_back(finding.line());
  }
  if (lines.empty()) return true;
  why = std::to_string(lines.size()) + (lines.size() == 1 ? " finding" : " findings") +
        (screen.empty() ? std::string() : " on " + screen) + ":";
  for (const auto& line : lines) why += "\n  " + line;
  return false;
}

bool ScriptRunner::tapAt(Point point, std::string& why) {
  auto w = window();
  w->layoutIfNeeded();
  if (!w->bounds().contains(point)) {
    why = "the point " + number(point.x) + "," + number(point.y) + " is off the screen";
    return false;
  }
  w->sendTouch(kScriptTouch, kit::TouchPhase::Began, point);
  w->sendTouch(kScriptTouch, kit::TouchPhase::Ended, point);
  wait(kSettle);
  return true;
}

bool ScriptRunner::pinch(Point at, bool spread, std::string& why) {
  auto w = window();
  w->layoutIfNeeded();
  if (!w->bounds().contains(at)) {
    why = "the point " + number(at.x) + "," + number(at.y) + " is off the screen";
    return false;
  }
  const double near = kPinchNear, far = kPinchFar;
  const auto fingers = [&](double half) {
    return std::vector<kit::Window::TouchPoint>{{kScriptTouch, {at.x - half, at.y}}, {kScriptTouch + 1, {at.x + half, at.y}}};
  };
  double half = spread ? near : far;
  w->sendTouches(kit::TouchPhase::Began, fingers(half));
  for (int i = 1; i <= kSwipeSteps; ++i) {
    wait(kSwipeStepSeconds);
    const double f = static_cast<double>(i) / kSwipeSteps;
    half = spread ? near + (far - near) * f : far - (far - near) * f;
    if (auto now = window(); now != w) return true;
    w->sendTouches(kit::TouchPhase::Moved, fingers(half));
  }
  w->sendTouches(kit::TouchPhase::Ended, fingers(half));
  wait(kSettle);
  return true;
}

bool ScriptRunner::swipe(ScriptCommand::Direction direction, std::optional<Point> origin, std::string& why) {
  auto w = window();
  w->layoutIfNeeded();
  const Rect b = w->bounds();
  if (b.isEmpty()) {
    why = "the window has no size";
    return false;
  }
  const Point from = origin.value_or(b.center());
  Point delta;
  switch (direction) {
    case ScriptCommand::Direction::Left:
      delta = {-b.width() * kSwipeShare, 0};
      break;
    case ScriptCommand::Direction::Right:
      delta = {b.width() * kSwipeShare, 0};
      break;
    case ScriptCommand::Direction::Up:
      delta = {0, -b.height() * kSwipeShare};
      break;
    case ScriptCommand::Direction::Down:
      delta = {0, b.height() * kSwipeShare};
      break;
  }
  // The finger moves at the same speed however long the app takes to draw each step: a busy
  // machine must not turn a flick into a slow drag that a paged guide snaps back from.
  const auto start = kit::Clock::current()->now();
  const auto stepTime = [&](int i) {
    return start + std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(i * kSwipeStepSeconds));
  };
  w->sendTouch(kScriptTouch, kit::TouchPhase::Began, from, start);
  Point at = from;
  for (int i = 1; i <= kSwipeSteps; ++i) {
    wait(kSwipeStepSeconds);
    const double f = static_cast<double>(i) / kSwipeSteps;
    at = {from.x + delta.x * f, from.y + delta.y * f};
    // The window may have gone (the app replaced it); the finger goes with it.
    if (auto now = window(); now != w) return true;
    w->sendTouch(kScriptTouch, kit::TouchPhase::Moved, at, stepTime(i));
  }
  w->sendTouch(kScriptTouch, kit::TouchPhase::Ended, at, stepTime(kSwipeSteps));
  wait(kSettle);
  return true;
}

bool ScriptRunner::moving() {
  if (kit::Animator::shared().isSettling()) return true;
  auto w = window();
  // A list or a paged guide still gliding after a swipe takes the next touch as "stop here".
  bool gliding = false;
  if (w) {
    forEachVisible(*w, w->bounds(), 0, [&](View& view, const Rect&, int) {
      if (const auto* list = dynamic_cast<const kit::ScrollView*>(&view); list && list->isDecelerating()) gliding = true;
    });
  }
  if (gliding) return true;
  return transitioning();
}

bool ScriptRunner::transitioning() {
  auto w = window();
  for (auto screen = w ? w->rootViewController() : nullptr; screen;) {
    if (screen->isPresentationTransitioning()) return true;
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(screen);
    if (nav && nav->isTransitioning()) return true;
    if (auto presented = screen->presentedViewController()) {
      screen = presented;
    } else if (nav) {
      screen = nav->topViewController();
    } else {
      break;
    }
  }
  return false;
}

bool ScriptRunner::settle() {
  auto& loop = kit::RunLoop::main();
  for (double waited = 0;; waited += kRestPoll) {
    loop.drain();
    if (!moving() && loop.pendingTasks() == 0) return true;
    if (waited >= kRestLimit) return false;
    wait(kRestPoll);
  }
}

std::shared_ptr<kit::ViewController> ScriptRunner::topScreen() {
  auto w = window();
  if (!w) return nullptr;
  auto screen = w->rootViewController();
  while (screen) {
    if (auto presented = screen->presentedViewController()) {
      screen = presented;
      continue;
    }
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(screen)) {
      if (auto top = nav->topViewController()) {
        screen = top;
        continue;
      }
    }
    break;
  }
  return screen;
}

std::string ScriptRunner::topScreenName() {
  auto screen = topScreen();
  if (!screen) return {};
  // Named first: clang warns of a dereference inside typeid.
  const auto& top = *screen;
  return className(typeid(top));
}

bool ScriptRunner::back(std::string& why) {
  if (env_.back) {
    env_.back();
    settle();
    return true;
  }
  // The screens from the window's down to the top one; the deepest that can go back does.
  std::vector<std::shared_ptr<kit::ViewController>> chain;
  auto w = window();
  for (auto screen = w->rootViewController(); screen;) {
    chain.push_back(screen);
    if (auto presented = screen->presentedViewController()) {
      screen = presented;
    } else if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(screen)) {
      screen = nav->topViewController();
    } else {
      break;
    }
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto& screen = *it;
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(screen);
        nav && nav->viewControllers().size() > 1 && !nav->presentedViewController()) {
      nav->popViewControllerAnimated(true);
      settle();
      return true;
    }
    if (screen->presentingViewController() && !screen->presentedViewController()) {
      screen->dismissViewControllerAnimated(true);
      settle();
      return true;
    }
  }
  why = "there is no screen to go back from";
  return false;
}

std::shared_ptr<View> ScriptRunner::findTouchable(const std::function<bool(View&)>& wanted) {
  auto w = window();
  if (!w) return nullptr;
  w->layoutIfNeeded();
  std::shared_ptr<View> found;
  forEachVisible(*w, w->bounds(), 0, [&](View& view, const Rect& shown, int) {
    if (found || !wanted(view)) return;
    // Touchable where it shows: the touch lands on it, inside it, or on what holds it (a label in
    // a button or a cell), not on something covering it (a field under the keyboard would take a
    // key's tap).
    auto hit = w->hitTest(shown.center());
    if (!hit) return;
    if (hit.get() == &view || hit->isDescendantOf(&view) || view.isDescendantOf(hit.get())) {
      found = view.sharedView();
    }
  });
  return found;
}

std::shared_ptr<View> ScriptRunner::findText(const std::string& text) {
  return findTouchable([&](View& view) {
    const auto shown = shownText(view);
    return shown && *shown == text;
  });
}

std::shared_ptr<View> ScriptRunner::findTag(long long tag) {
  return findTouchable([&](View& view) { return view.tag() == tag; });
}

std::vector<std::string> ScriptRunner::visibleTexts() {
  std::vector<std::string> texts;
  auto w = window();
  if (!w) return texts;
  // The status overlay and alerts go to the key window, which may not be the one driven.
  std::vector<std::shared_ptr<kit::Window>> windows{w};
  if (auto key = kit::Window::keyWindow(); key && key != w) windows.push_back(key);
  for (const auto& each : windows) {
    for (const auto& view : kit::ScreenChecker(each).viewsInSight()) {
      if (auto text = shownText(*view); text && !text->empty()) texts.push_back(*text);
    }
  }
  return texts;
}

void ScriptRunner::dumpTree(std::ostream& out) {
  auto w = window();
  if (!w) {
    out << "(no window)\n";
    return;
  }
  w->layoutIfNeeded();
  if (const std::string screen = topScreenName(); !screen.empty()) out << "screen " << screen << "\n";
  forEachVisible(*w, w->bounds(), 0, [&](View& view, const Rect&, int depth) {
    const Rect f = view.convertRect(view.bounds(), nullptr);
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << className(typeid(view)) << " (" << number(f.x())
        << "," << number(f.y()) << " " << number(f.width()) << "x" << number(f.height()) << ")";
    if (view.tag() != 0) out << " #" << view.tag();
    if (auto text = shownText(view); text && !text->empty()) out << " " << quoted(*text);
    out << "\n";
  });
}

}  // namespace shell
