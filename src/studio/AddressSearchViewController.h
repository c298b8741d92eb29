#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/services/PoiSearch.h"
#include "kit/ui/TableView.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class TextField;
}  // namespace kit

// The place search: the user types a keyword, the places of that name in the current city
// (defaults `key_currentCity`) are listed, and a tap hands the place's name to `selectedCity` and
// goes back. Going back without a choice calls nothing. Opened by the scene identifier.
class AddressSearchViewController : public BaseViewController,
                                    public kit::PoiSearchDelegate,
                                    public kit::TableViewDataSource,
                                    public kit::TableViewDelegate {
 public:
  static constexpr const char* kIdentifier = "AddressSearchViewController";
  static constexpr const char* kTitle = "所在位置";
  static constexpr const char* kCellIdentifier = "addresscell";
  static constexpr const char* kCityKey = "key_currentCity";
  static constexpr const char* kAmbiguousLog = "起始点有歧义";
  static constexpr double kRowHeight = 50;
  static constexpr double kBarHeight = 64;
  // The row labels: the place's name and its city.
  static constexpr std::int64_t kNameTag = 1;
  static constexpr std::int64_t kCityTag = 2;
  // The place field, for scripts.
  static constexpr std::int64_t kKeyCityTag = 901;

  using SelectedCity = std::function<void(const std::string& name)>;

  void setSelectedCity(SelectedCity block) { selectedCity_ = std::move(block); }
  // The search pushed on the current navigation stack, the place chosen there becoming `button`'s
  // title (the templates' place field); nothing without a stack.
  static void pushToTitle(std::weak_ptr<kit::Button> button);
  const std::shared_ptr<kit::TextField>& keyCity() const { return keyCity_; }
  const std::shared_ptr<kit::TableView>& cityTableView() const { return cityTableView_; }
  const std::vector<kit::PoiInfo>& dataArr() const { return dataArr_; }
  // The service the searches go to; a local one over the bundled places unless a test sets another.
  void setPoiSearch(std::shared_ptr<kit::PoiSearch> search);

  void viewDidLoad() override;
  void textChangeAction();
  void searchCity() {}

  // PoiSearchDelegate
  void onGetPoiResult(kit::PoiSearch& search, const kit::PoiResult& result, int errorCode) override;
  // TableViewDataSource / TableViewDelegate
  std::int64_t numberOfRowsInSection(kit::TableView& tableView, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override { return kRowHeight; }
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  // A touch outside the field and the rows closes the keyboard too, as on a phone.
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

 private:
  std::shared_ptr<kit::TextField> keyCity_;
  std::shared_ptr<kit::TableView> cityTableView_;
  std::vector<kit::PoiInfo> dataArr_;
  kit::CitySearchOption citySearchOption_;
  std::shared_ptr<kit::PoiSearch> poisearch_;
  SelectedCity selectedCity_;
};
