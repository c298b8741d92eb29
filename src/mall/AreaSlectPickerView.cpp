/*
 * Lets the user pick a province, city and district on three dependent wheels and hands the result
 * to a delegate as one string. The constructor loads the area list and selects the first entries;
 * viewWithTitle then builds the panel and connects the wheels to this object. Turning a wheel
 * refills the lists to its right, sets those wheels back to their first row and rebuilds
 * strSelect_, which the complete button sends.
 */
#include "mall/AreaSlectPickerView.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "ui/categories/UIColor+MTDLib.h"

const std::vector<std::string>& AreaSlectPickerView::provinces() {
  // These names are also the keys looked up in addressDic_, so each must match the spelling in the
  // area file exactly.
  static const std::vector<std::string> names = {
      "北京市", "天津市", "河北省", "山西省", "内蒙古", "辽宁省", "吉林省", "黑龙江省", "上海市",
      "江苏省", "浙江省", "安徽省", "福建省", "江西省", "山东省", "河南省", "湖北省", "湖南省",
      "广东省", "广西省", "海南省", "重庆市", "四川省", "贵州省", "云南省", "西藏",   "陕西省",
      "甘肃省", "青海省", "宁夏",   "新疆",   "香港",   "澳门",   "台湾省"};
  return names;
}

AreaSlectPickerView::AreaSlectPickerView(const kit::Rect& frame) : kit::View(frame) { setAreaDatas(); }

void AreaSlectPickerView::setAreaDatas() {
  // The file keeps its cities in a meaningful order (a province's capital first); a sorted
  // dictionary would lose it, so it is read in file order.
  const auto path = kit::Paths::resources() / "Address.plist";
  std::ifstream in(path);
  // The file is parsed as JSON despite its extension. A missing or malformed file gives a value
  // that is no object: it is logged, and the city and district wheels stay empty.
  const auto list = nlohmann::ordered_json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!list.is_object()) kit::Log::line("AreaSlectPickerView: no area list at " + path.string());
  if (list.is_object()) {
    for (const auto& [province, entry] : list.items()) {
      std::vector<City> cities;
      // Each province maps to an array whose first element is an object of cities, each with an
      // array of district names. Any other shape leaves the province without cities.
      if (entry.is_array() && !entry.empty() && entry.front().is_object()) {
        for (const auto& [city, districts] : entry.front().items()) {
          City c{city, {}};
          if (districts.is_array()) {
            for (const auto& district : districts) {
              if (district.is_string()) c.districts.push_back(district.get<std::string>());
            }
          }
          cities.push_back(std::move(c));
        }
      }
      // The map sorts the provinces, which does no harm because the wheel takes its order from
      // provinces(); the cities stay in file order in their vector.
      addressDic_[province] = std::move(cities);
    }
  }
  // The wheels do not exist yet, so updateSelection takes row 0 for each. The first area can thus
  // be sent without turning a wheel.
  chooseProvince(0);
  updateSelection();
}

void AreaSlectPickerView::chooseProvince(std::size_t row) {
  // The row must be a valid index into provinces().
  auto it = addressDic_.find(provinces()[row]);
  // The pointer stays valid because addressDic_ is filled once, before the first call.
  provinceDic_ = it == addressDic_.end() ? nullptr : &it->second;
  cityArr_.clear();
  if (provinceDic_) {
    for (const auto& city : *provinceDic_) cityArr_.push_back(city.name);
  }
  chooseCity(0);
}

void AreaSlectPickerView::chooseCity(std::size_t row) {
  areaArr_.clear();
  // A province without cities arrives here with row 0 and size 0, which leaves the districts
  // empty.
  if (provinceDic_ && row < provinceDic_->size()) areaArr_ = (*provinceDic_)[row].districts;
}

void AreaSlectPickerView::updateSelection() {
  auto selected = [&](std::int64_t component) -> std::int64_t {
    return pickerView_ ? pickerView_->selectedRowInComponent(component) : 0;
  };
  const std::int64_t p = selected(0), c = selected(1), a = selected(2);
  // An empty wheel leaves nothing to send.
  if (p < 0 || c < 0 || a < 0 || cityArr_.empty() || areaArr_.empty() ||
      static_cast<std::size_t>(c) >= cityArr_.size() || static_cast<std::size_t>(a) >= areaArr_.size()) {
    // The empty string is what makes btnClick refuse to send.
    strSelect_.clear();
    return;
  }
  // Rows 18, 1 and 2 give "广东省", its second city and that city's third district, joined by commas.
  strSelect_ = provinces()[static_cast<std::size_t>(p)] + "," + cityArr_[static_cast<std::size_t>(c)] + "," +
               areaArr_[static_cast<std::size_t>(a)];
}

void AreaSlectPickerView::viewWithTitle(const std::string& title) {
  const double W = kit::Screen::main().bounds().width();
  const kit::Color grey = MTDLib::colorWithHexString("666666", 1);
  auto backdrop = std::make_shared<kit::View>(bounds());
  backdrop->setBackgroundColor(kit::Color::black());
  backdrop->setAlpha(0.3);
  backdrop->setTag(kBackdropTag);
  addSubview(backdrop);

  // The bottom of the covered view (the form's view starts under the bar, so the screen's own
  // height would put part of the panel below the screen).
  viewBack_ = std::make_shared<kit::View>(kit::Rect(0, bounds().height() - kPanelHeight, W, kPanelHeight));
  viewBack_->setBackgroundColor(kit::Color::white());
  addSubview(viewBack_);

  // The picker must already be owned by a shared_ptr here, since the buttons and wheels are tied
  // to it through one.
  auto self = std::static_pointer_cast<AreaSlectPickerView>(sharedView());
  std::weak_ptr<AreaSlectPickerView> weak = self;
  auto makeButton = [&](const char* text, const char* colour, double x) {
    auto button = std::make_shared<kit::Button>(kit::Rect(x, 0, 84, 48), kit::ButtonType::Custom);
    button->setTitle(std::string(text));
    button->setTitleColor(MTDLib::colorWithHexString(colour, 1));
    button->titleLabel()->setFont(kit::Font::systemFont(14));
    button->addTarget(
        weak,
        [weak](kit::Control& sender) {
          if (auto picker = weak.lock()) picker->btnClick(static_cast<kit::Button&>(sender));
        },
        kit::ControlEvents::TouchUpInside);
    viewBack_->addSubview(button);
    return button;
  };
  btnCancel_ = makeButton(kCancelTitle, "666666", 0);
  btnComplete_ = makeButton(kCompleteTitle, "1fa8be", W - 84);

  labTitle_ = std::make_shared<kit::Label>(kit::Rect(0, 0, W, 12));
  labTitle_->setText(title);
  labTitle_->setTextColor(grey);
  labTitle_->setFont(kit::Font::systemFont(14));
  labTitle_->sizeToFit();
  // Centred after sizeToFit, which changes the size; 24 is the middle of the 48-high buttons.
  labTitle_->setCenter({W / 2, 24});
  viewBack_->addSubview(labTitle_);

  auto separator = std::make_shared<kit::View>(kit::Rect(0, 48.5, W, 0.5));
  separator->setBackgroundColor(MTDLib::colorWithHexString("eeeeee", 1));
  viewBack_->addSubview(separator);

  pickerView_ = std::make_shared<kit::PickerView>(kit::Rect(0, 39, W, 251));
  // The wheels start at 39 and lie over the separator at 48.5, which shows through the clear
  // background.
  pickerView_->setBackgroundColor(kit::Color::clear());
  pickerView_->setRowHeight(kRowHeight);
  pickerView_->setRowFont(kit::Font::systemFont(14));
  pickerView_->setDataSource(std::static_pointer_cast<kit::PickerViewDataSource>(self));
  pickerView_->setDelegate(std::static_pointer_cast<kit::PickerViewDelegate>(self));
  viewBack_->addSubview(pickerView_);
  // Reloaded last, when the data source and delegate can supply the counts and titles.
  pickerView_->reloadAllComponents();
}

std::int64_t AreaSlectPickerView::numberOfComponentsInPickerView(kit::PickerView&) { return 3; }

std::int64_t AreaSlectPickerView::numberOfRowsInComponent(kit::PickerView&, std::int64_t component) {
  if (component == 0) return static_cast<std::int64_t>(provinces().size());
  if (component == 1) return static_cast<std::int64_t>(cityArr_.size());
  return static_cast<std::int64_t>(areaArr_.size());
}

std::string AreaSlectPickerView::titleForRow(kit::PickerView&, std::int64_t row, std::int64_t component) {
  const std::vector<std::string>& names = component == 0 ? provinces() : component == 1 ? cityArr_ : areaArr_;
  // A row outside the current list gets an empty title, as the lists change length with each
  // choice.
  return row >= 0 && static_cast<std::size_t>(row) < names.size() ? names[static_cast<std::size_t>(row)] : "";
}

void AreaSlectPickerView::didSelectRow(kit::PickerView& pickerView, std::int64_t row, std::int64_t component) {
  // A negative row would turn into a huge index in the casts below.
  if (row < 0) return;
  if (component == 0) {
    // The lists change before the wheels reload, because reloading asks for their new counts.
    // chooseProvince has already taken the first city's districts, so both wheels go back to row 0
    // to match.
    chooseProvince(static_cast<std::size_t>(row));
    pickerView.reloadComponent(1);
    pickerView.reloadComponent(2);
    pickerView.selectRow(0, 1, true);
    pickerView.selectRow(0, 2, true);
  } else if (component == 1) {
    chooseCity(static_cast<std::size_t>(row));
    pickerView.reloadComponent(2);
    pickerView.selectRow(0, 2, true);
  }
  // Runs last because it reads the selected rows back from the wheels.
  updateSelection();
}

void AreaSlectPickerView::btnClick(kit::Button& sender) {
  // Removal may drop the last other reference to the picker, so it is held until the method
  // returns.
  auto keep = sharedView();
  // The button is told by its title, so any title other than kCancelTitle counts as completing.
  if (sender.currentTitle() == kCancelTitle) {
    removeFromSuperview();
    return;
  }
  auto delegate = areaSlectDelegate_.lock();
  // With no delegate or nothing complete to send, the panel stays open.
  if (!delegate || strSelect_.empty()) return;
  delegate->confirmSelected(strSelect_);
  removeFromSuperview();
}
