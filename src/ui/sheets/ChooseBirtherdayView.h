#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Clock.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class DatePicker;
class Responder;
}  // namespace kit

// A bottom sheet with a date picker over a dimmed backdrop. The caller sizes it to the screen,
// gives it `ChangeDate` and shows it; confirming hands over (age, "yyyy-MM-dd") and slides the
// sheet away, cancelling slides it away without a word. Once shown, the sheet lives in its
// superview until its closing animation ends; callers keep no reference. Main thread only.
class ChooseBirtherdayView : public kit::View, public kit::MessageBox {
 public:
  // (age as decimal digits, date as "yyyy-MM-dd").
  using ChangeDateBlock = std::function<void(const std::string& age, const std::string& date)>;

  static constexpr double kPanelHeight = 260;
  static constexpr double kBarHeight = 44;
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kBackdropAlpha = 0.3;

  // The screen waits under the backdrop until "确定" or "取消".
  bool blocksScreenBehind() const override { return true; }

  ChooseBirtherdayView();
  ~ChooseBirtherdayView() override;

  // The sheet as its nib lays it out.
  static std::shared_ptr<ChooseBirtherdayView> viewFromNib();

  const ChangeDateBlock& ChangeDate() const { return changeDate_; }
  void setChangeDate(ChangeDateBlock block) { changeDate_ = std::move(block); }

  // Outlets.
  const std::shared_ptr<kit::View>& bgView() const { return bgView_; }
  const std::shared_ptr<kit::View>& functionView() const { return functionView_; }
  const std::shared_ptr<kit::DatePicker>& dateView() const { return dateView_; }
  const std::shared_ptr<kit::Button>& cancelBtn() const { return cancelBtn_; }
  const std::shared_ptr<kit::View>& bgView1() const { return bgView1_; }
  // The confirm button of the bar.
  const std::shared_ptr<kit::Button>& chooseBtn() const { return chooseBtn_; }

  // Adds the sheet to `view` and slides the panel up over the dimming backdrop.
  void showInView(const std::shared_ptr<kit::View>& view);
  // Confirms: hands (age, date) of the picked moment to `ChangeDate` when one is set, then closes.
  void choose(kit::Responder* sender = nullptr);
  // Close without a result.
  void cancel(kit::Responder* sender = nullptr);
  void remove(kit::Responder* sender = nullptr);

  // "yyyy-MM-dd" in the device's time zone.
  std::string stringFromDate(kit::Clock::WallTime date) const;
  // The moment that many whole seconds after 1 January 1970 (a text that is no number reads as 0).
  kit::Clock::WallTime dateFromTimestrampString(const std::string& seconds) const;
  // The age of that moment: completed 365-day periods between it and now, plus one ("%d").
  std::string dateStringToEndTimestrampString(const std::string& seconds) const;

  // Each drawing moves the picker's latest date to now, so no later date can be picked.
  void draw(kit::Context& context, const kit::Rect& rect) override;
  void layoutSubviews() override;

 private:
  void close();

  ChangeDateBlock changeDate_;
  std::shared_ptr<kit::View> bgView_;
  std::shared_ptr<kit::View> functionView_;
  std::shared_ptr<kit::View> bgView1_;
  std::shared_ptr<kit::DatePicker> dateView_;
  std::shared_ptr<kit::Button> cancelBtn_;
  std::shared_ptr<kit::Button> chooseBtn_;
};
