/*
 * Slides a panel with a date wheel up from the bottom edge and reports the picked day as an age
 * and a date text. The constructor builds the view tree, layoutSubviews sizes it from the sheet's
 * bounds, and showInView and close animate the panel's top and the backdrop's opacity. The two bar
 * buttons and a tap on the backdrop all end in close; confirming calls the callback before that.
 * The age travels from picker date to whole seconds as text, back to a moment, and then to a day
 * count against the current clock. The sheet needs its bounds before showInView, which takes the
 * panel's width from them.
 */
#include "ui/sheets/ChooseBirtherdayView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kit/foundation/DateFormat.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Nib.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "ui/categories/UIColor+Help.h"
#include "ui/categories/UIView+MTDLib.h"

namespace {

constexpr char kNibName[] = "ChooseBirtherdayView";
constexpr double kPickerButtonWidth = 60;

std::shared_ptr<kit::Button> barButton(const std::string& title, const std::string& hex) {
  auto button = std::make_shared<kit::Button>();
  button->setTitle(title);
  button->setTitleColor(Help::colorWithHexString(hex));
  return button;
}

}  // namespace

ChooseBirtherdayView::ChooseBirtherdayView()
    : bgView_(std::make_shared<kit::View>()),
      functionView_(std::make_shared<kit::View>()),
      bgView1_(std::make_shared<kit::View>()),
      dateView_(std::make_shared<kit::DatePicker>(
          kit::Rect(0, kBarHeight, kit::Screen::main().bounds().width(), kit::PickerView::kDefaultHeight))),
      cancelBtn_(barButton("取消", "666666")),
      chooseBtn_(barButton("确定", "3a8c88")) {
  // The backdrop is added before the panel so that it lies beneath it, and the bar's background
  // before the two buttons for the same reason.
  bgView_->setBackgroundColor(kit::Color::black());
  addSubview(bgView_);

  functionView_->setBackgroundColor(kit::Color::white());
  addSubview(functionView_);
  bgView1_->setBackgroundColor(Help::colorWithHexString("f7f7f7"));
  functionView_->addSubview(bgView1_);
  functionView_->addSubview(cancelBtn_);
  functionView_->addSubview(chooseBtn_);
  // A birthday is a day: the picker shows dates only.
  dateView_->setDatePickerMode(kit::DatePickerMode::Date);
  dateView_->setLocale("zh_CN");
  functionView_->addSubview(dateView_);

  // The buttons and the backdrop act on the sheet only while it exists.
  cancelBtn_->addTarget([this](kit::Control& sender) { cancel(&sender); }, kit::ControlEvents::TouchUpInside);
  chooseBtn_->addTarget([this](kit::Control& sender) { choose(&sender); }, kit::ControlEvents::TouchUpInside);
  // The recognizer hangs on the backdrop, a sibling of the panel, rather than on the whole sheet,
  // so that using the date wheel does not dismiss it.
  auto tap = std::make_shared<kit::TapGestureRecognizer>();
  tap->addTarget([this](kit::GestureRecognizer&) { remove(); });
  bgView_->addGestureRecognizer(tap);
}

ChooseBirtherdayView::~ChooseBirtherdayView() = default;

std::shared_ptr<ChooseBirtherdayView> ChooseBirtherdayView::viewFromNib() {
  // Registration happens on first use; a nib already registered under this name is kept and
  // instantiated instead.
  if (!kit::Nib::hasNib(kNibName)) kit::Nib::registerNib<ChooseBirtherdayView>(kNibName);
  return kit::Nib::instantiateAs<ChooseBirtherdayView>(kNibName);
}

void ChooseBirtherdayView::layoutSubviews() {
  const kit::Rect b = bounds();
  bgView_->setFrame(b);
  // Left edge and size are set here, but not the top: showInView and close own it, and fixing it
  // here would fight their slide whenever a layout pass runs.
  MTDLib::setLeft(*functionView_, 0);
  MTDLib::setSize(*functionView_, {b.width(), kPanelHeight});
  bgView1_->setFrame(kit::Rect(0, 0, b.width(), kBarHeight));
  cancelBtn_->setFrame(kit::Rect(0, 0, kPickerButtonWidth, kBarHeight));
  chooseBtn_->setFrame(kit::Rect(b.width() - kPickerButtonWidth, 0, kPickerButtonWidth, kBarHeight));
  // The wheel takes what the bar leaves: 260 - 44 = 216 high.
  dateView_->setFrame(kit::Rect(0, kBarHeight, b.width(), kPanelHeight - kBarHeight));
}

void ChooseBirtherdayView::showInView(const std::shared_ptr<kit::View>& view) {
  if (!view) {
    kit::Log::line("ChooseBirtherdayView: no view to show in");
    return;
  }
  const double height = kit::Screen::main().bounds().height();
  // The start state, a clear backdrop and a panel just below the screen, must be in place before
  // the animation begins. On a screen 800 high the top then moves from 800 to 800 - 260 = 540.
  bgView_->setAlpha(0);
  functionView_->setFrame(kit::Rect(0, height, bounds().width(), kPanelHeight));
  view->addSubview(sharedView());
  kit::View::animate(kAnimationDuration, [this, height] {
    bgView_->setAlpha(kBackdropAlpha);
    MTDLib::setTop(*functionView_, height - MTDLib::height(*functionView_));
  });
}

void ChooseBirtherdayView::close() {
  const double height = kit::Screen::main().bounds().height();
  // The completion holds the sheet weakly, so a pending animation does not by itself prolong the
  // sheet's life; if it is already gone, there is nothing left to remove.
  std::weak_ptr<kit::View> weak = sharedView();
  kit::View::animate(
      kAnimationDuration,
      [this, height] {
        bgView_->setAlpha(0);
        MTDLib::setTop(*functionView_, height);
      },
      [weak](bool) {
        if (auto sheet = weak.lock()) sheet->removeFromSuperview();
      });
}

void ChooseBirtherdayView::cancel(kit::Responder*) { close(); }

void ChooseBirtherdayView::remove(kit::Responder*) { close(); }

void ChooseBirtherdayView::choose(kit::Responder*) {
  // The callback may drop the last outside reference to the sheet; this one keeps it alive until
  // close has been called.
  auto keep = sharedView();
  using namespace std::chrono;
  const auto picked = dateView_->date();
  // Whole seconds, cut toward zero (duration_cast truncates).
  const auto seconds = duration_cast<std::chrono::seconds>(picked.time_since_epoch()).count();
  const std::string age = dateStringToEndTimestrampString(std::to_string(seconds));
  const std::string date = stringFromDate(dateView_->date());
  // A screen that never gave a callback still gets a sheet that closes.
  if (changeDate_) {
    changeDate_(age, date);
  } else {
    kit::Log::line("ChooseBirtherdayView: confirmed without a ChangeDate callback");
  }
  close();
}

std::string ChooseBirtherdayView::stringFromDate(kit::Clock::WallTime date) const {
  return kit::DateFormat("yyyy-MM-dd").format(date);
}

kit::Clock::WallTime ChooseBirtherdayView::dateFromTimestrampString(const std::string& seconds) const {
  using std::chrono::duration_cast;
  using Ticks = kit::Clock::WallTime::duration;
  // The clock counts finely enough to end some centuries either side of 1970; a count beyond
  // that stops at its ends rather than wrapping round.
  constexpr auto kLatest = duration_cast<std::chrono::seconds>(Ticks::max()).count();
  constexpr auto kEarliest = duration_cast<std::chrono::seconds>(Ticks::min()).count();
  // The clamp works in whole seconds, before the conversion to the finer ticks multiplies the
  // count and could overflow. Both limits were cut toward zero, so they fit the clock themselves.
  const std::int64_t whole = std::clamp<std::int64_t>(kit::intValue(kit::Value(seconds)), kEarliest, kLatest);
  return kit::Clock::WallTime(duration_cast<Ticks>(std::chrono::seconds(whole)));
}

std::string ChooseBirtherdayView::dateStringToEndTimestrampString(const std::string& seconds) const {
  using namespace std::chrono;
  const auto date = dateFromTimestrampString(seconds);
  // In seconds before subtracting: the clock's own count could overflow at its far ends.
  const auto sinceEpoch = [](kit::Clock::WallTime t) { return duration<double>(t.time_since_epoch()).count(); };
  const double interval = sinceEpoch(date) - sinceEpoch(kit::Clock::current()->wallNow());
  const auto wholeSeconds = static_cast<long long>(std::trunc(interval));
  // A past moment gives a negative interval, so the sign is dropped. For a date 800 days ago,
  // 69120000 / 86400 = 800 days, 800 / 365 = 2 and the result is "3"; a date less than 365 days
  // ago gives "1". Leap days are not taken into account.
  const long long days = std::llabs(wholeSeconds / 86400);
  const long long years = days / 365;
  return std::to_string(static_cast<int>(years + 1));
}

void ChooseBirtherdayView::draw(kit::Context& context, const kit::Rect& rect) {
  kit::View::draw(context, rect);
  // Taking the limit while drawing, not in the constructor, keeps it current for a sheet that was
  // built long before it is shown.
  dateView_->setMaximumDate(kit::Clock::current()->wallNow());
}
