/*
 * Drives the picker panel through touches and direct calls and checks the text it hands its
 * delegate. The shape of the data selects the form: a list of texts, a list of lists, a list of
 * dictionaries, or a date. Wheels are turned by simulated drags, then the done button or
 * doneClick() delivers the result to the receiver. Results gather in order across the panels of
 * one test, so an expected list may cover several panels.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "kit/foundation/DateFormat.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/PickerView.h"
#include "ui/sheets/Tarnwheel.h"

using kit::Value;

namespace {

// Keeps the delivered texts in order; an empty vector means that nothing was delivered, while an
// empty text is a result of its own.
struct Receiver : TarnwheelDelegate {
  std::vector<std::string> results;
  void toobarDonBtnHaveClick(Tarnwheel&, const std::string& result) override { results.push_back(result); }
};

class PickerPanelTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window->makeKeyAndVisible();
  }
  std::shared_ptr<Tarnwheel> panel(const Value& data, const std::string& title = "title") {
    auto view = Tarnwheel::initPickviewWithArray(data, false, title);
    view->setDelegate(receiver);
    view->show();
    window->layoutIfNeeded();
    return view;
  }
  // Turns wheel `component` of `count` by `rows` rows (slowly, held before lifting).
  void turn(const Tarnwheel& view, std::int64_t component, std::int64_t count, double rows) {
    // Passing nullptr converts to window coordinates, in which the touches are given. The x is the
    // middle of the wheel: component 1 of 2 in a 375 wide picker gives 187.5 * 1.5 = 281.25.
    const kit::Rect picker = view.pickerView()->convertRect(view.pickerView()->bounds(), nullptr);
    const double x = picker.x() + picker.width() / static_cast<double>(count) * (static_cast<double>(component) + 0.5);
    const double y = picker.midY();
    // Later rows lie below, so the finger moves up one row height for each row, and a positive
    // count selects a later row.
    const double to = y - rows * kit::PickerView::kDefaultRowHeight;
    drag({x, y}, {x, to}, 10, 0.016, false);
    advance(0.3);
    // The finger has rested before lifting, so the wheel has no speed left, and the last second
    // lets it settle on a row.
    up(1, {x, to});
    advance(1);
  }
  void tapButton(const std::shared_ptr<kit::Button>& button) {
    window->tap(button->convertRect(button->bounds(), nullptr).center());
  }
  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

}  // namespace

TEST_F(PickerPanelTest, ListFormDeliversTheFirstTextOrTheTurnedOne) {
  auto view = panel(Value::array({"甲", "乙", "丙"}));
  EXPECT_TRUE(view->isLevelString());
  EXPECT_EQ(view->pickerView()->numberOfComponents(), 1);
  EXPECT_EQ(view->pickerView()->titleForRow(2, 0), "丙");
  tapButton(view->doneButton());
  EXPECT_EQ(receiver->results, (std::vector<std::string>{"甲"}));
  EXPECT_EQ(view->superviewPtr(), nullptr);

  auto turned = panel(Value::array({"甲", "乙", "丙"}));
  turn(*turned, 0, 1, 2);
  tapButton(turned->doneButton());
  EXPECT_EQ(receiver->results.back(), "丙");
}

TEST_F(PickerPanelTest, ListsOfListsJoinTheFirstTextsWithSpacesOrTheTurnedWheelsWithout) {
  const Value data = Value::array({Value::array({"A", "B"}), Value::array({"1", "2"})});
  auto untouched = panel(data);
  EXPECT_TRUE(untouched->isLevelArray());
  untouched->doneClick();
  auto turned = panel(data);
  turn(*turned, 1, 2, 1);
  turned->doneClick();
  // Untouched wheels put a space before each first text; once one wheel was turned, the unturned
  // one still gives its first text "A".
  EXPECT_EQ(receiver->results, (std::vector<std::string>{" A 1", "A2"}));
}

TEST_F(PickerPanelTest, DictionaryFormPicksAKeyAndOneOfItsValues) {
  const Value data = Value::array({Value::object({{"北京", Value::array({"东城", "西城"})}}),
                                   Value::object({{"广东", Value::array({"广州", "深圳"})}})});
  auto first = panel(data);
  EXPECT_TRUE(first->isLevelDic());
  EXPECT_EQ(first->pickerView()->numberOfComponents(), 2);
  EXPECT_EQ(first->pickerView()->titleForRow(1, 0), "广东");
  EXPECT_EQ(first->pickerView()->titleForRow(1, 1), "西城");
  first->doneClick();

  auto turned = panel(data);
  turn(*turned, 0, 2, 1);
  EXPECT_EQ(turned->state(), "广东");
  // Turning the key wheel fills the state but leaves the city empty, while the value wheel already
  // lists the new key's values.
  EXPECT_EQ(turned->city(), "");
  EXPECT_EQ(turned->pickerView()->titleForRow(0, 1), "广州");
  turn(*turned, 1, 2, 1);
  EXPECT_EQ(turned->city(), "深圳");
  turned->doneClick();

  auto keyOnly = panel(data);
  turn(*keyOnly, 0, 2, 1);
  // With no value picked, the first value of the picked key is used: 广州, not 东城 from the first
  // key.
  keyOnly->doneClick();
  EXPECT_EQ(receiver->results, (std::vector<std::string>{"北京东城", "广东深圳", "广东广州"}));
}

TEST_F(PickerPanelTest, DateFormDeliversTheUtcTextAndABirthdayItsDatePart) {
  // 02:00 on 5 March in Shanghai is still 4 March in UTC.
  const auto date = *kit::DateFormat::parseDate("yyyy-MM-dd HH:mm:ss", "2024-03-05 02:00:00");
  const auto mode = static_cast<std::int64_t>(kit::DatePickerMode::Date);
  auto plain = Tarnwheel::initDatePickWithDate(date, mode, false, "日期");
  plain->setDelegate(receiver);
  plain->doneClick();
  auto birthday = Tarnwheel::initDatePickWithDate(date, mode, false, Tarnwheel::kBirthdayTitle);
  birthday->setDelegate(receiver);
  birthday->doneClick();
  // Both panels hold the same instant; only the title decides that the text is cut to its
  // ten-character date.
  EXPECT_EQ(receiver->results, (std::vector<std::string>{"2024-03-04 18:00:00 +0000", "2024-03-04"}));
  EXPECT_EQ(birthday->datePicker()->datePickerMode(), kit::DatePickerMode::Date);
}

TEST_F(PickerPanelTest, ABirthdayTitleOnAShortResultPassesItWhole) {
  auto view = panel(Value::array({"短"}), Tarnwheel::kBirthdayTitle);
  view->doneClick();
  EXPECT_EQ(receiver->results, (std::vector<std::string>{"短"}));
}

TEST_F(PickerPanelTest, CancelRemovesThePanelWithoutAResult) {
  auto view = panel(Value::array({"甲"}));
  tapButton(view->cancelButton());
  EXPECT_EQ(view->superviewPtr(), nullptr);
  EXPECT_TRUE(receiver->results.empty());
}

TEST_F(PickerPanelTest, ThePanelRestsOnTheBottomEdgeOrAboveTheBar) {
  auto plain = Tarnwheel::initPickviewWithArray(Value::array({"甲"}), false, "t");
  auto withBar = Tarnwheel::initPickviewWithArray(Value::array({"甲"}), true, "t");
  const double height = kit::PickerView::kDefaultHeight + Tarnwheel::kToolbarHeight;
  // On the 375 by 667 screen the panel's bottom edge is at 667, or at 617 when 50 is left for the
  // bar.
  EXPECT_EQ(plain->frame(), kit::Rect(0, 667 - height, 375, height));
  EXPECT_EQ(withBar->frame(), kit::Rect(0, 667 - height - 50, 375, height));
  // Data that is no list gives an empty wheel, and "确定" an empty result.
  auto broken = Tarnwheel::initPickviewWithArray(Value("oops"), false, "t");
  broken->setDelegate(receiver);
  broken->doneClick();
  EXPECT_EQ(receiver->results, (std::vector<std::string>{""}));
}

TEST_F(PickerPanelTest, APropertyListGivesItsKeysTheFirstElementsKeysAndThatElementsFirstValue) {
  // Keys are taken in sorted order, so "a" leads though written second, and its first element
  // {"q": 1} gives the key list and the value 1.
  const Value plist = Value::parse(R"({"b": [{"y": ["y1"], "x": ["x1", "x2"]}, {"z": []}], "a": [{"q": 1}]})");
  EXPECT_EQ(Tarnwheel::plistArrayFromDictionary(plist),
            Value::parse(R"([["a", "b"], ["q"], 1])"));
  // A missing list leaves the panel with an empty wheel rather than failing.
  kit::LogCapture log;
  auto missing = Tarnwheel::initPickviewWithPlistName("no-such-list", false, "t");
  EXPECT_TRUE(log.contains("no property list no-such-list"));
  missing->setDelegate(receiver);
  EXPECT_EQ(missing->pickerView()->numberOfRowsInComponent(0), 0);
  missing->doneClick();
  EXPECT_EQ(receiver->results.size(), 1u);
}
