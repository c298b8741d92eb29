/*
 * Builds a bottom panel around either data-driven wheels or a date picker and turns the choice
 * into one text for the delegate. Each factory stores its input, sets up the picker, places the
 * panel and then adds the bar. For wheels, setArrayClass first sorts the data into one of three
 * forms, and the three flags it sets steer the row counts, the titles, the selection handling and
 * the final text. Selections gather in resultString_, or in state_ and city_ for dictionaries,
 * until doneClick fills the gaps, notifies the delegate and removes the panel.
 */
#include "ui/sheets/Tarnwheel.h"

#include <algorithm>

#include "kit/foundation/DateFormat.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace {

constexpr double kNavigationBarHeight = 50;
constexpr double kFixedSpace = 10;
constexpr double kWheelButtonWidth = 50;

double screenWidth() { return kit::Screen::main().bounds().width(); }

std::shared_ptr<kit::Button> barButton(const std::string& title) {
  auto button = std::make_shared<kit::Button>(kit::ButtonType::System);
  button->setTitle(title);
  return button;
}

// The first `count` UTF-16 units of the text (all of it when shorter).
std::string prefix(const std::string& text, std::size_t count) {
  // The cut goes through a byte offset because the text is stored as UTF-8 while the count is in
  // UTF-16 units; using the count directly would cut non-ASCII text in the wrong place.
  if (kit::text::utf16Length(text) <= count) return text;
  return text.substr(0, kit::text::byteOffsetFromUtf16Offset(text, count));
}

// Checked access for data of unknown shape: a value that is no array, a negative index or one past
// the end gives null, which callers turn into an empty text or zero rows. The pointer refers into
// the array itself and must not outlive it.
const kit::Value* at(const kit::Value& array, std::int64_t index) {
  if (!array.is_array() || index < 0 || static_cast<std::size_t>(index) >= array.size()) return nullptr;
  return &array[static_cast<std::size_t>(index)];
}

// The first entry of the first value of a dictionary entry (as a province's first city).
std::string firstOfFirstValue(const kit::Value* entry) {
  if (!entry || !entry->is_object() || entry->empty()) return {};
  // For {"P": ["a", "b"]} this yields "a"; an empty dictionary or a first value that is no array
  // yields an empty text.
  const kit::Value* first = at(entry->begin().value(), 0);
  return first ? kit::describe(*first) : std::string();
}

}  // namespace

Tarnwheel::Tarnwheel() = default;
Tarnwheel::~Tarnwheel() = default;

// Setup happens in a factory because setUpPickView and setUpToolBar call sharedView, which needs
// an owning pointer that does not exist yet inside a constructor. The order matters: the data must
// be classified before the picker asks for counts, setFrameWith needs the height that the picker
// setup stores, and the title must be set before the bar copies it.
std::shared_ptr<Tarnwheel> Tarnwheel::initPickviewWithPlistName(const std::string& plistName, bool isHaveNavControler,
                                                                const std::string& title) {
  auto view = std::make_shared<Tarnwheel>();
  view->title_ = title;
  view->plistName_ = plistName;
  view->plistArray_ = view->getPlistArrayByplistName(plistName);
  view->setUpPickView();
  view->setFrameWith(isHaveNavControler);
  view->setUpToolBar();
  return view;
}

std::shared_ptr<Tarnwheel> Tarnwheel::initPickviewWithArray(const kit::Value& array, bool isHaveNavControler,
                                                            const std::string& title) {
  auto view = std::make_shared<Tarnwheel>();
  view->title_ = title;
  // Unusable data becomes an empty array, which sets no form flag and so shows one wheel without
  // rows.
  view->plistArray_ = array.is_array() ? array : kit::Value::array();
  if (!array.is_array()) kit::Log::line("Tarnwheel: picker data is not an array");
  view->setArrayClass(view->plistArray_);
  view->setUpPickView();
  view->setFrameWith(isHaveNavControler);
  view->setUpToolBar();
  return view;
}

std::shared_ptr<Tarnwheel> Tarnwheel::initDatePickWithDate(std::optional<kit::Clock::WallTime> defaulDate,
                                                           std::int64_t datePickerMode, bool isHaveNavControler,
                                                           const std::string& title) {
  auto view = std::make_shared<Tarnwheel>();
  view->title_ = title;
  // The default date has to be stored before the picker is set up, which reads it there. No wheel
  // view is created on this path, so pickerView_ stays null and doneClick takes its text from the
  // date picker.
  view->defaulDate_ = defaulDate;
  view->setUpDatePickerWithdatePickerMode(datePickerMode);
  view->setFrameWith(isHaveNavControler);
  view->setUpToolBar();
  return view;
}

// Flattens a nested dictionary into three wheels' worth of data. {"P": [{"C": ["x", "y"]}]}
// becomes [["P"], ["C"], ["x", "y"]]. An empty or foreign value still gives three entries, the
// last of them null, so the result keeps its shape.
kit::Value Tarnwheel::plistArrayFromDictionary(const kit::Value& d) {
  kit::Value keys = kit::Value::array();
  if (!d.is_object() || d.empty()) return kit::Value::array({keys, kit::Value::array(), kit::Value()});
  for (const auto& [key, value] : d.items()) keys.push_back(key);
  kit::Value innerKeys = kit::Value::array();
  kit::Value firstValue;
  const kit::Value* element = at(d.begin().value(), 0);
  if (element && element->is_object()) {
    for (const auto& [key, value] : element->items()) innerKeys.push_back(key);
    if (!element->empty()) firstValue = element->begin().value();
  }
  return kit::Value::array({keys, innerKeys, firstValue});
}

kit::Value Tarnwheel::getPlistArrayByplistName(const std::string& plistName) {
  // Property lists ship as JSON dictionaries beside the other resources.
  const auto path = kit::Paths::resources() / (plistName + ".plist");
  const auto bytes = kit::Paths::readFile(path);
  kit::Value dictionary = bytes ? kit::Value::parse(bytes->begin(), bytes->end(), nullptr, false) : kit::Value();
  // A missing file, or content that is no dictionary, continues as an empty dictionary: the panel
  // then appears with three empty wheels instead of failing.
  if (!dictionary.is_object()) {
    kit::Log::line("Tarnwheel: no property list " + plistName);
    dictionary = kit::Value::object();
  }
  kit::Value data = plistArrayFromDictionary(dictionary);
  setArrayClass(data);
  return data;
}

void Tarnwheel::setArrayClass(const kit::Value& array) {
  // The key lists are rebuilt from scratch so that a second call does not append to the first.
  // They gain one entry per dictionary, so row n matches data entry n as long as all elements are
  // dictionaries.
  dicKeyArray_.clear();
  if (!array.is_array()) return;
  // Every element names the form; the last one decides.
  for (const kit::Value& element : array) {
    // Each branch sets its own flag and clears the other two, so at most one is true. Other
    // elements, such as a null or a number, leave the flags alone; that keeps a flattened property
    // list whose third entry is null in the list-of-lists form.
    if (element.is_array()) {
      isLevelArray_ = true;
      isLevelString_ = isLevelDic_ = false;
    } else if (element.is_string()) {
      isLevelString_ = true;
      isLevelArray_ = isLevelDic_ = false;
    } else if (element.is_object()) {
      isLevelDic_ = true;
      isLevelArray_ = isLevelString_ = false;
      // The last dictionary stays here, and its key count sets the number of wheels.
      levelTwoDic_ = element;
      std::vector<std::string> keys;
      for (const auto& [key, value] : element.items()) keys.push_back(key);
      dicKeyArray_.push_back(std::move(keys));
    }
  }
}

void Tarnwheel::setFrameWith(bool isHaveNavControler) {
  const double height = static_cast<double>(pickeviewHeight_) + kToolbarHeight;
  // The panel sits on the bottom edge, raised by 50 when a navigation controller takes part. With
  // a screen 800 high and a picker of 216, the height is 256 and the top is 544, or 494 with the
  // controller.
  const double y = kit::Screen::main().bounds().height() - height - (isHaveNavControler ? kNavigationBarHeight : 0);
  setFrame(kit::Rect(0, y, screenWidth(), height));
}

void Tarnwheel::setUpPickView() {
  pickerView_ = std::make_shared<kit::PickerView>();
  pickerView_->setBackgroundColor(kit::Color::white());
  auto self = std::static_pointer_cast<Tarnwheel>(sharedView());
  pickerView_->setDelegate(self);
  pickerView_->setDataSource(self);
  const kit::Size size = pickerView_->sizeThatFits({screenWidth(), 0});
  pickerView_->setFrame(kit::Rect(0, kToolbarHeight, screenWidth(), size.height));
  // Kept for setFrameWith, which adds the bar's height to it; the same holds in the date picker
  // setup.
  pickeviewHeight_ = static_cast<std::int64_t>(size.height);
  addSubview(pickerView_);
}

void Tarnwheel::setUpDatePickerWithdatePickerMode(std::int64_t datePickerMode) {
  datePicker_ = std::make_shared<kit::DatePicker>();
  datePicker_->setLocale("zh_CN");
  datePicker_->setDatePickerMode(static_cast<kit::DatePickerMode>(datePickerMode));
  datePicker_->setBackgroundColor(kit::Color::white());
  if (defaulDate_) datePicker_->setDate(*defaulDate_);
  const kit::Size size = datePicker_->sizeThatFits({screenWidth(), 0});
  datePicker_->setFrame(kit::Rect(0, kToolbarHeight, screenWidth(), size.height));
  pickeviewHeight_ = static_cast<std::int64_t>(size.height);
  addSubview(datePicker_);
}

void Tarnwheel::setUpToolBar() {
  const double width = screenWidth();
  toolbar_ = std::make_shared<kit::View>(kit::Rect(0, 0, width, kToolbarHeight));
  toolbar_->setBackgroundColor(kit::Color::fromRGB(0xf7f7f7));
  cancelButton_ = barButton("取消");
  cancelButton_->setFrame(kit::Rect(kFixedSpace, 0, kWheelButtonWidth, kToolbarHeight));
  doneButton_ = barButton("确定");
  doneButton_->setFrame(kit::Rect(width - kFixedSpace - kWheelButtonWidth, 0, kWheelButtonWidth, kToolbarHeight));
  // The title fills the space between the buttons. At a width of 320 it starts at 60 and is 200
  // wide, ending where the confirm button begins, at 260.
  titleLabel_ = std::make_shared<kit::Label>(
      kit::Rect(kFixedSpace + kWheelButtonWidth, 0, width - 2 * (kFixedSpace + kWheelButtonWidth), kToolbarHeight));
  titleLabel_->setTextAlignment(kit::TextAlignment::Center);
  titleLabel_->setText(title_);
  // The panel owns the buttons through its members, so the handlers are given a weak reference and
  // a plain this; a strong one would form a cycle and keep the panel alive after its removal.
  std::weak_ptr<kit::View> weak = sharedView();
  cancelButton_->addTarget(weak, [this](kit::Control&) { remove(); }, kit::ControlEvents::TouchUpInside);
  doneButton_->addTarget(weak, [this](kit::Control&) { doneClick(); }, kit::ControlEvents::TouchUpInside);
  toolbar_->addSubview(cancelButton_);
  toolbar_->addSubview(titleLabel_);
  toolbar_->addSubview(doneButton_);
  addSubview(toolbar_);
}

void Tarnwheel::show() {
  auto window = kit::Window::keyWindow();
  if (!window) {
    kit::Log::line("Tarnwheel: no key window to show in");
    return;
  }
  window->addSubview(sharedView());
}

void Tarnwheel::remove() { removeFromSuperview(); }

void Tarnwheel::setPickViewColer(kit::Color color) {
  // A date panel has no wheels, so the colour has no effect there.
  if (pickerView_) pickerView_->setBackgroundColor(color);
}

void Tarnwheel::setTintColor(kit::Color color) {
  if (toolbar_) toolbar_->setTintColor(color);
}

void Tarnwheel::setToolbarTintColor(kit::Color color) {
  if (toolbar_) toolbar_->setBackgroundColor(color);
}

// --- Wheels ---------------------------------------------------------------------------------------

std::int64_t Tarnwheel::chosenRow(std::int64_t component) const {
  // A negative row, meaning no selection, counts as row 0, and so does a panel without wheels;
  // callers can use the result as an index but still need the upper bound check in at.
  return pickerView_ ? std::max<std::int64_t>(0, pickerView_->selectedRowInComponent(component)) : 0;
}

const kit::Value* Tarnwheel::valuesOfChosenEntry() const {
  const kit::Value* entry = at(plistArray_, chosenRow(0));
  if (!entry || !entry->is_object()) return nullptr;
  const kit::Value* values = nullptr;
  for (const auto& [key, value] : entry->items()) {
    // Later arrays replace earlier ones, so in an entry with several arrays the last in iteration
    // order feeds the value wheel. Null means that the chosen entry has no array or is no
    // dictionary.
    if (value.is_array()) values = &value;
  }
  return values;
}

std::int64_t Tarnwheel::numberOfComponentsInPickerView(kit::PickerView&) {
  if (isLevelString_) return 1;
  if (isLevelArray_) return static_cast<std::int64_t>(plistArray_.size());
  // Each key stands for a pair of wheels, so entries with one key give two: keys on the left,
  // values on the right.
  if (isLevelDic_) return static_cast<std::int64_t>(levelTwoDic_.size() * 2);
  return 1;
}

std::int64_t Tarnwheel::numberOfRowsInComponent(kit::PickerView&, std::int64_t component) {
  if (isLevelString_) return static_cast<std::int64_t>(plistArray_.size());
  if (isLevelArray_) {
    const kit::Value* list = at(plistArray_, component);
    return list && list->is_array() ? static_cast<std::int64_t>(list->size()) : 0;
  }
  if (isLevelDic_) {
    // Even wheels have one row per data entry. Odd wheels follow the entry chosen in wheel 0, so
    // their row count changes with that selection and has to be reloaded.
    if (component % 2 == 0) return static_cast<std::int64_t>(plistArray_.size());
    const kit::Value* values = valuesOfChosenEntry();
    return values ? static_cast<std::int64_t>(values->size()) : 0;
  }
  return 0;
}

std::string Tarnwheel::titleForRow(kit::PickerView&, std::int64_t row, std::int64_t component) {
  if (isLevelString_) {
    const kit::Value* text = at(plistArray_, row);
    return text ? kit::describe(*text) : std::string();
  }
  if (isLevelArray_) {
    const kit::Value* list = at(plistArray_, component);
    const kit::Value* text = list ? at(*list, row) : nullptr;
    return text ? kit::describe(*text) : std::string();
  }
  if (isLevelDic_) {
    if (component % 2 == 0) {
      // Rows are checked against the key lists, not the data, since those are what is read here;
      // wheel 0 shows the first key of each entry.
      if (row < 0 || static_cast<std::size_t>(row) >= dicKeyArray_.size()) return {};
      const auto& keys = dicKeyArray_[static_cast<std::size_t>(row)];
      return static_cast<std::size_t>(component) < keys.size() ? keys[static_cast<std::size_t>(component)] : std::string();
    }
    const kit::Value* values = valuesOfChosenEntry();
    const kit::Value* text = values ? at(*values, row) : nullptr;
    return text ? kit::describe(*text) : std::string();
  }
  return {};
}

void Tarnwheel::didSelectRow(kit::PickerView& picker, std::int64_t row, std::int64_t component) {
  if (isLevelDic_ && component % 2 == 0) {
    // The value wheel is reloaded first, because its rows now belong to another entry, and then
    // set back to its first row: the old row may not exist in the new list.
    picker.reloadComponent(1);
    picker.selectRow(0, 1, true);
  }
  if (isLevelString_) {
    const kit::Value* text = at(plistArray_, row);
    resultString_ = text ? kit::describe(*text) : std::string();
  } else if (isLevelArray_) {
    // Notes which wheels have been moved, each once. Below, a noted wheel contributes its selected
    // row and an untouched one its first text. With [["a", "b"], ["x", "y"]], picking row 1 in
    // wheel 0 gives "bx".
    if (std::find(componentArray_.begin(), componentArray_.end(), component) == componentArray_.end()) {
      componentArray_.push_back(component);
    }
    std::string result;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(plistArray_.size()); ++i) {
      const bool noted = std::find(componentArray_.begin(), componentArray_.end(), i) != componentArray_.end();
      const kit::Value* text = at(plistArray_[static_cast<std::size_t>(i)], noted ? chosenRow(i) : 0);
      if (text) result += kit::describe(*text);
    }
    resultString_ = result;
  } else if (isLevelDic_) {
    // The dictionary form stores its two halves and leaves resultString_ unset, which is what lets
    // doneClick join them later.
    if (component != 0) {
      const kit::Value* entry = at(plistArray_, chosenRow(0));
      if (entry && entry->is_object() && !entry->empty()) {
        const kit::Value* city = at(entry->begin().value(), row);
        if (city) city_ = kit::describe(*city);
      }
    } else {
      // A negative row turns into a huge unsigned number here, so the single size test rejects it
      // too.
      const auto r = static_cast<std::size_t>(row);
      state_ = r < dicKeyArray_.size() && !dicKeyArray_[r].empty() ? dicKeyArray_[r].front() : std::string();
      // The old value belonged to the previous key. Left empty, it tells doneClick to take the
      // first value of the newly chosen entry.
      city_.clear();
    }
  }
}

// --- Done -----------------------------------------------------------------------------------------

void Tarnwheel::doneClick() {
  // Removing the panel, or the delegate's own handling, can release the last other reference to
  // it; this one holds it until the method returns.
  auto keep = sharedView();
  // An unset result means that no text or list wheel was moved, or that the data is in dictionary
  // form. Defaults are then taken from the first rows, which are what the untouched wheels show.
  if (pickerView_ && !resultString_) {
    if (isLevelString_) {
      const kit::Value* text = at(plistArray_, 0);
      resultString_ = text ? kit::describe(*text) : std::string();
    } else if (isLevelArray_) {
      // Each list's first text after a space; an empty list adds the space only.
      std::string result;
      for (const kit::Value& list : plistArray_) {
        const kit::Value* text = at(list, 0);
        result += " " + (text ? kit::describe(*text) : std::string());
      }
      resultString_ = result;
    } else if (isLevelDic_) {
      if (state_.empty()) {
        state_ = !dicKeyArray_.empty() && !dicKeyArray_.front().empty() ? dicKeyArray_.front().front() : std::string();
        city_ = firstOfFirstValue(at(plistArray_, 0));
      }
      // Covers a chosen key without a chosen value. With [{"P": ["a", "b"]}, {"Q": ["c"]}], moving
      // just the key wheel to row 1 gives "Qc", and moving nothing gives "Pa".
      if (city_.empty()) city_ = firstOfFirstValue(at(plistArray_, chosenRow(0)));
      resultString_ = state_ + city_;
    }
  }
  if (datePicker_) {
    // The offset is appended as fixed text, so the format's zone must stay UTC to agree with it.
    // The result looks like "1990-05-17 08:30:00 +0000".
    resultString_ = kit::DateFormat("yyyy-MM-dd HH:mm:ss", "UTC").format(datePicker_->date()) + " +0000";
  }
  if (auto d = delegate()) {
    const std::string result = resultString_.value_or(std::string());
    // The title text itself selects the short form: under the birthday title, the first 10 units
    // leave "1990-05-17". Changing that title at a call site therefore changes the result's format
    // too. Without a living delegate the result is dropped, and the panel is still removed.
    d->toobarDonBtnHaveClick(*this, title_ == kBirthdayTitle ? prefix(result, 10) : result);
  }
  remove();
}
