#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/MessageBox.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class Label;
}  // namespace kit

// Receives the chosen area: province, city and district joined by ASCII commas.
class AreaSlectPickerDelegate {
 public:
  virtual ~AreaSlectPickerDelegate() = default;
  virtual void confirmSelected(const std::string& result) = 0;
};

// The area picker over the address form: a dimmed backdrop and a bottom panel with "取消",
// "完成", a title and three wheels (province, city, district). The 34 provinces come in a fixed
// order; their cities and districts from the bundle's area list "Address.plist" in the file's
// order. A province without cities or a city without districts leaves the wheels after it empty,
// and "完成" then sends nothing.
class AreaSlectPickerView : public kit::View,
                            public kit::MessageBox,
                            public kit::PickerViewDataSource,
                            public kit::PickerViewDelegate {
 public:
  static constexpr int kBackdropTag = 2000;
  static constexpr double kPanelHeight = 300;
  static constexpr double kRowHeight = 33.5;
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kCompleteTitle = "完成";

  // The provinces in wheel order.
  static const std::vector<std::string>& provinces();

  // The form waits under the dimmed backdrop until "取消" or "完成".
  bool blocksScreenBehind() const override { return true; }

  // Loads the area list at once (`setAreaDatas`).
  explicit AreaSlectPickerView(const kit::Rect& frame);

  // Builds the backdrop and the panel with that title.
  void viewWithTitle(const std::string& title);

  void setAreaSlectDelegate(std::weak_ptr<AreaSlectPickerDelegate> delegate) { areaSlectDelegate_ = std::move(delegate); }
  const std::string& str_select() const { return strSelect_; }
  const std::shared_ptr<kit::View>& view_back() const { return viewBack_; }
  const std::shared_ptr<kit::PickerView>& pickerView() const { return pickerView_; }
  const std::shared_ptr<kit::Button>& btn_cancel() const { return btnCancel_; }
  const std::shared_ptr<kit::Button>& btn_complete() const { return btnComplete_; }
  const std::shared_ptr<kit::Label>& lab_title() const { return labTitle_; }
  const std::vector<std::string>& cityArr() const { return cityArr_; }
  const std::vector<std::string>& areaArr() const { return areaArr_; }

  void btnClick(kit::Button& sender);

  std::int64_t numberOfComponentsInPickerView(kit::PickerView& pickerView) override;
  std::int64_t numberOfRowsInComponent(kit::PickerView& pickerView, std::int64_t component) override;
  std::string titleForRow(kit::PickerView& pickerView, std::int64_t row, std::int64_t component) override;
  void didSelectRow(kit::PickerView& pickerView, std::int64_t row, std::int64_t component) override;

 private:
  struct City {
    std::string name;
    std::vector<std::string> districts;
  };
  void setAreaDatas();
  void chooseProvince(std::size_t row);
  void chooseCity(std::size_t row);
  void updateSelection();

  std::map<std::string, std::vector<City>> addressDic_;
  const std::vector<City>* provinceDic_ = nullptr;
  std::vector<std::string> cityArr_;
  std::vector<std::string> areaArr_;
  std::string strSelect_;
  std::weak_ptr<AreaSlectPickerDelegate> areaSlectDelegate_;
  std::shared_ptr<kit::View> viewBack_;
  std::shared_ptr<kit::PickerView> pickerView_;
  std::shared_ptr<kit::Button> btnCancel_;
  std::shared_ptr<kit::Button> btnComplete_;
  std::shared_ptr<kit::Label> labTitle_;
};
