#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/Color.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class DatePicker;
class Label;
}  // namespace kit

class Tarnwheel;

class TarnwheelDelegate {
 public:
  virtual ~TarnwheelDelegate() = default;
  virtual void toobarDonBtnHaveClick(Tarnwheel& /*pickView*/, const std::string& /*resultString*/) {}
};

// A bottom panel: a bar ("取消", title, "确定") over either wheels fed from data or a date
// picker. The data is a list of texts (one wheel), a list of lists (one wheel per list) or
// dictionaries of key and value lists (a key wheel and a value wheel, as for a province and its
// cities). "确定" hands the chosen text to the delegate and removes the panel; "取消" only
// removes it. Main thread only.
class Tarnwheel : public kit::View, public kit::PickerViewDataSource, public kit::PickerViewDelegate {
 public:
  static constexpr double kToolbarHeight = 40;
  // The title of a birthday choice, whose result is cut to its date.
  static constexpr const char* kBirthdayTitle = "选择生日";

  Tarnwheel();
  ~Tarnwheel() override;

  static std::shared_ptr<Tarnwheel> initPickviewWithPlistName(const std::string& plistName, bool isHaveNavControler,
                                                              const std::string& title);
  static std::shared_ptr<Tarnwheel> initPickviewWithArray(const kit::Value& array, bool isHaveNavControler,
                                                          const std::string& title);
  // `datePickerMode` is a kit::DatePickerMode number.
  static std::shared_ptr<Tarnwheel> initDatePickWithDate(std::optional<kit::Clock::WallTime> defaulDate,
                                                         std::int64_t datePickerMode, bool isHaveNavControler,
                                                         const std::string& title);

  // Over the key window; `remove` takes the panel away.
  void show();
  void remove();
  void setPickViewColer(kit::Color color);
  // The bar's accent and background.
  void setTintColor(kit::Color color);
  void setToolbarTintColor(kit::Color color);
  // "确定".
  void doneClick();

  // Internal steps.
  kit::Value getPlistArrayByplistName(const std::string& plistName);
  void setArrayClass(const kit::Value& array);
  void setFrameWith(bool isHaveNavControler);
  void setUpPickView();
  void setUpDatePickerWithdatePickerMode(std::int64_t datePickerMode);
  void setUpToolBar();

  // The plist's three entries (its keys, the keys of the first element under its first key, and
  // that element's value under its first key), as the plist initialiser takes its data.
  static kit::Value plistArrayFromDictionary(const kit::Value& dictionary);

  void setDelegate(std::weak_ptr<TarnwheelDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<TarnwheelDelegate> delegate() const { return delegate_.lock(); }
  bool isLevelArray() const { return isLevelArray_; }
  bool isLevelString() const { return isLevelString_; }
  bool isLevelDic() const { return isLevelDic_; }
  const kit::Value& plistArray() const { return plistArray_; }
  const std::optional<std::string>& resultString() const { return resultString_; }
  const std::string& state() const { return state_; }
  const std::string& city() const { return city_; }
  const std::string& title() const { return title_; }
  std::int64_t pickeviewHeight() const { return pickeviewHeight_; }
  const std::shared_ptr<kit::PickerView>& pickerView() const { return pickerView_; }
  const std::shared_ptr<kit::DatePicker>& datePicker() const { return datePicker_; }
  const std::shared_ptr<kit::View>& toolbar() const { return toolbar_; }
  const std::shared_ptr<kit::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<kit::Button>& doneButton() const { return doneButton_; }

  // The wheels' data source and delegate.
  std::int64_t numberOfComponentsInPickerView(kit::PickerView&) override;
  std::int64_t numberOfRowsInComponent(kit::PickerView&, std::int64_t component) override;
  std::string titleForRow(kit::PickerView&, std::int64_t row, std::int64_t component) override;
  void didSelectRow(kit::PickerView&, std::int64_t row, std::int64_t component) override;

 private:
  // The array of the values of the data entry chosen in the key wheel (the last array met).
  const kit::Value* valuesOfChosenEntry() const;
  std::int64_t chosenRow(std::int64_t component) const;

  bool isLevelArray_ = false, isLevelString_ = false, isLevelDic_ = false;
  std::weak_ptr<TarnwheelDelegate> delegate_;
  std::shared_ptr<kit::DatePicker> datePicker_;
  std::string plistName_;
  kit::Value plistArray_ = kit::Value::array();
  kit::Value levelTwoDic_ = kit::Value::object();
  std::shared_ptr<kit::View> toolbar_;
  std::shared_ptr<kit::Button> cancelButton_, doneButton_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::PickerView> pickerView_;
  std::optional<kit::Clock::WallTime> defaulDate_;
  std::int64_t pickeviewHeight_ = 0;
  std::optional<std::string> resultString_;
  std::vector<std::int64_t> componentArray_;
  std::vector<std::vector<std::string>> dicKeyArray_;
  std::string state_, city_;
  std::string title_;
};
