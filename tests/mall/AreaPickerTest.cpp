// The area list we ship and the area picker that reads it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "MallTestSupport.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "mall/AreaSlectPickerView.h"

namespace malltest {
namespace {

// Records what "完成" hands over.
class Receiver : public AreaSlectPickerDelegate {
 public:
  void confirmSelected(const std::string& result) override { results.push_back(result); }
  std::vector<std::string> results;
};

class AreaPickerTest : public MallTest {
 protected:
  // A picker over the root screen, as the address form puts it up.
  std::shared_ptr<AreaSlectPickerView> showPicker() {
    auto picker = std::make_shared<AreaSlectPickerView>(home->view()->bounds());
    picker->viewWithTitle("选择地点");
    picker->setAreaSlectDelegate(receiver);
    home->view()->addSubview(picker);
    app.advance(0.5);
    return picker;
  }
  void turn(AreaSlectPickerView& picker, std::int64_t component, std::int64_t row) {
    picker.pickerView()->selectRow(row, component, false);
    picker.didSelectRow(*picker.pickerView(), row, component);
    app.advance(0.5);
  }

  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

TEST_F(AreaPickerTest, TheListHasEveryProvinceWithCitiesAndDistrictsInOfficialOrder) {
  std::ifstream in(kit::Paths::resources() / "Address.plist");
  const auto list = nlohmann::ordered_json::parse(in, nullptr, false);
  ASSERT_TRUE(list.is_object());
  std::set<std::string> names;
  for (const auto& [province, entry] : list.items()) {
    SCOPED_TRACE(province);
    names.insert(province);
    ASSERT_TRUE(entry.is_array() && entry.size() == 1 && entry[0].is_object());
    EXPECT_FALSE(entry[0].empty());
    for (const auto& [city, districts] : entry[0].items()) {
      EXPECT_TRUE(districts.is_array() && !districts.empty()) << city;
    }
  }
  const auto& wheel = AreaSlectPickerView::provinces();
  EXPECT_EQ(wheel.size(), 34u);
  EXPECT_EQ(names, std::set<std::string>(wheel.begin(), wheel.end()));

  // The file's order reaches the wheels: a province's capital first, not the code-point order.
  auto picker = showPicker();
  turn(*picker, 0, 18);
  EXPECT_EQ(picker->pickerView()->titleForRow(18, 0), "广东省");
  ASSERT_FALSE(picker->cityArr().empty());
  EXPECT_EQ(picker->cityArr().front(), "广州市");
  EXPECT_EQ(picker->areaArr().front(), "荔湾区");
}

TEST_F(AreaPickerTest, TheWheelsChooseProvinceCityAndDistrict) {
  auto picker = showPicker();
  EXPECT_EQ(picker->str_select(), "北京市,北京市,东城区") << "confirming at once";
  EXPECT_EQ(picker->pickerView()->rowFont().pointSize(), 14);
  EXPECT_EQ(picker->pickerView()->rowHeight(), 33.5);

  // The city wheel resets the districts; the province wheel resets both.
  turn(*picker, 0, 18);
  turn(*picker, 1, 2);
  EXPECT_EQ(picker->str_select(), "广东省,深圳市,罗湖区");
  turn(*picker, 2, 2);
  EXPECT_EQ(picker->str_select(), "广东省,深圳市,南山区");
  turn(*picker, 1, 0);
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(2), 0);
  EXPECT_EQ(picker->str_select(), "广东省,广州市,荔湾区");
  turn(*picker, 2, 3);
  turn(*picker, 0, 8);
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(1), 0);
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(2), 0);
  EXPECT_EQ(picker->str_select(), "上海市,上海市,黄浦区");

  // A tap on a row below the band turns that wheel to it.
  turn(*picker, 0, 0);
  const kit::Rect wheel = picker->pickerView()->rectForComponent(0);
  const kit::Point below = picker->pickerView()->convertPoint(
      {wheel.x() + wheel.width() / 2, picker->pickerView()->bounds().height() / 2 + 2 * 33.5}, nullptr);
  ASSERT_TRUE(app.tap(below));
  app.advance(0.5);
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(0), 2);
  EXPECT_EQ(picker->str_select(), "河北省,石家庄市,长安区");
}

// Chongqing's counties come under a name people use, every one of them still there.
TEST_F(AreaPickerTest, ChongqingsCountiesGoByTheirName) {
  const auto& provinces = AreaSlectPickerView::provinces();
  const auto chongqing = std::find(provinces.begin(), provinces.end(), "重庆市");
  ASSERT_NE(chongqing, provinces.end());
  auto picker = showPicker();
  turn(*picker, 0, chongqing - provinces.begin());
  ASSERT_EQ(picker->pickerView()->numberOfRowsInComponent(1), 2);
  EXPECT_EQ(picker->pickerView()->titleForRow(0, 1), "重庆市");
  EXPECT_EQ(picker->pickerView()->titleForRow(1, 1), "重庆郊县");
  turn(*picker, 1, 1);
  ASSERT_EQ(picker->pickerView()->numberOfRowsInComponent(2), 12);
  EXPECT_EQ(picker->pickerView()->titleForRow(0, 2), "城口县");
  EXPECT_EQ(picker->pickerView()->titleForRow(11, 2), "彭水苗族土家族自治县");
  ASSERT_TRUE(app.tapButton("完成"));
  EXPECT_EQ(receiver->results, std::vector<std::string>{"重庆市,重庆郊县,城口县"});
}

TEST_F(AreaPickerTest, CompleteHandsTheAreaOverAndCancelSendsNothing) {
  auto picker = showPicker();
  ASSERT_TRUE(app.tapButton("取消"));
  EXPECT_FALSE(picker->superview());
  EXPECT_TRUE(receiver->results.empty());

  picker = showPicker();
  turn(*picker, 0, 33);
  ASSERT_TRUE(app.tapButton("完成"));
  EXPECT_FALSE(picker->superview());
  ASSERT_EQ(receiver->results.size(), 1u);
  EXPECT_EQ(receiver->results[0], "台湾省,台北市,大安区");
}

// A list that lacks a province's cities, or a city's districts, must not stop the picker.
TEST_F(AreaPickerTest, AnEmptyProvinceOrCityLeavesEmptyWheelsAndSendsNothing) {
  testsupport::TemporaryDirectory resources("filmframe-area");
  const auto real = kit::Paths::resources();
  for (const char* entry : {"fonts", "images"}) std::filesystem::create_directory_symlink(real / entry, resources.path() / entry);
  std::ofstream(resources.path() / "Address.plist")
      << R"({"北京市": [{}], "天津市": [{"天津市": []}], "河北省": [{"石家庄市": ["长安区"]}]})";
  const char* previous = std::getenv("FILMFRAME_RESOURCES");
  const std::string kept = previous ? previous : "";
  setenv("FILMFRAME_RESOURCES", resources.path().c_str(), 1);
  auto picker = showPicker();
  if (previous) setenv("FILMFRAME_RESOURCES", kept.c_str(), 1); else unsetenv("FILMFRAME_RESOURCES");

  EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(0), 34);
  EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(1), 0);
  EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(2), 0);
  EXPECT_EQ(picker->str_select(), "");
  ASSERT_TRUE(app.tapButton("完成"));
  EXPECT_TRUE(receiver->results.empty());
  EXPECT_TRUE(picker->superview()) << "the user can still choose another province";

  // 天津市 has a city without districts; provinces the list lacks have no cities at all.
  turn(*picker, 0, 5);
  EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(1), 0);
  turn(*picker, 0, 1);
  EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(1), 1);
  EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(2), 0);
  ASSERT_TRUE(app.tapButton("完成"));
  EXPECT_TRUE(receiver->results.empty());
  turn(*picker, 0, 2);
  ASSERT_TRUE(app.tapButton("完成"));
  EXPECT_EQ(receiver->results, std::vector<std::string>{"河北省,石家庄市,长安区"});
}

// Drawn: the dimmed form above, the white panel below with its teal "完成", and the long official
// names shrunk into their wheel instead of spilling into the next.
TEST_F(AreaPickerTest, ThePanelSitsAtTheBottomOverADimmedScreen) {
  auto picker = showPicker();
  turn(*picker, 0, 30);  // 新疆: names such as 克孜勒苏柯尔克孜自治州
  const auto shot = app.screenshot();
  ASSERT_TRUE(shot);
  auto at = [&](double x, double y) { return kit::Color::fromPremultipliedARGB(shot->pixel(int(x * 2), int(y * 2))); };
  const kit::Rect panel = picker->view_back()->convertRect(picker->view_back()->bounds(), nullptr);
  EXPECT_NEAR(panel.maxY(), 667, 0.5);
  EXPECT_NEAR(panel.height(), 300, 0.5);
  const kit::Color dimmed = at(187, panel.y() - 40);
  EXPECT_LT(dimmed.red8(), 200) << "the backdrop darkens the screen above the panel";
  const kit::Color white = at(187, panel.y() + 45);
  EXPECT_GT(white.red8(), 240);
  for (std::int64_t row = 0; row < picker->pickerView()->numberOfRowsInComponent(1); ++row) {
    EXPECT_FALSE(picker->pickerView()->titleForRow(row, 1).empty());
  }
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/area-picker.png");
}

}  // namespace
}  // namespace malltest
