/*
 * Drives a form that creates a delivery address or edits an existing one. viewDidLoad() builds the
 * cells once and keeps them, and the table methods just hand them out; in edit mode two more
 * sections offer making the address the default and deleting it. The area is picked in an overlay
 * whose result arrives in confirmSelected(), while the other fields are typed. Saving goes through
 * checkFields() first, and the three server actions share send(), where busy_ lets one request run
 * at a time and the outcome is shown.
 */
#include "mall/UpdateRecAddViewController.h"

#include "core/JsonRecord.h"
#include "core/LSUserModel.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "mall/AddressModel.h"
#include "mall/MallViews.h"
#include "ui/categories/NSString+MTDLib.h"
#include "ui/categories/UIColor+MTDLib.h"

namespace {

// Used for the table's row height and for the views inside the cells, so the two stay equal.
constexpr double kRowHeight = 44;

struct FieldRow {
  const char* caption;
  const char* placeholder;
};
// The order must match the `fields` list in viewDidLoad(), which pairs the two by index. A field
// added there without a row here would read past the end of this array.
constexpr FieldRow kFieldRows[] = {
    {"收货人", "请输入收货人姓名"}, {"手机号码", "请输入手机号码"},   {"固定电话", "选填"},
    {"电子邮件", "请输入电子邮件"}, {"所在地区", "请选择省、市、区"}, {"详细地址", "请输入街道、门牌号"}};
// Index of the "所在地区" row above; it has to move with that row, or a tap on another row would open
// the area picker.
constexpr std::size_t kAreaRow = 4;

}  // namespace

// Returns the message for the first field that fails, in the order of the form, or an empty string
// when all pass. The landline number is not a parameter, as its row is marked optional.
std::string UpdateRecAddViewController::checkFields(const std::string& person, const std::string& phone,
                                                    const std::string& email, const std::string& area,
                                                    const std::string& street) {
  if (person.empty()) return "收货人不能为空！";
  if (!MTDLib::isValidPhoneNumber(phone)) return "手机号码号码格式错误！";
  if (!MTDLib::isValidEmail(email)) return "电子邮件格式错误！";
  if (area.empty()) return "省份不能为空！";
  if (street.empty()) return "详细地址不能为空！";
  return {};
}

void UpdateRecAddViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  navTitleLabel()->setText("新建收货地址");
  rightBtn()->setTitle(std::string("保存"));
  rightBtn()->setHidden(false);
  auto table = tableView();
  table->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));

  auto self = std::static_pointer_cast<UpdateRecAddViewController>(sharedViewController());
  std::weak_ptr<UpdateRecAddViewController> weak = self;
  const double width = table->bounds().width();
  // Pointers to the members themselves, so the loop can store each new text field in its own
  // member. Until the loop has run, the members are null.
  std::vector<std::shared_ptr<kit::TextField>*> fields = {&recPerson_, &phoneNum_,  &telephoneNum_,
                                                          &eMail_,     &province_, &detailAddress_};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto cell = std::make_shared<kit::TableViewCell>();
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    auto caption = std::make_shared<kit::Label>(kit::Rect(15, 0, 80, kRowHeight));
    caption->setText(kFieldRows[i].caption);
    caption->setFont(kit::Font::systemFont(15));
    caption->setTextColor(kit::Color::fromRGBA8(51, 51, 51));
    cell->contentView()->addSubview(caption);
    // The field starts where the caption ends (15 + 80 = 95) and keeps 15 free on the right: in a
    // table 375 wide it is 265 wide and ends at 360.
    auto field = std::make_shared<kit::TextField>(kit::Rect(95, 0, width - 110, kRowHeight));
    field->setPlaceholder(kFieldRows[i].placeholder);
    field->setFont(kit::Font::systemFont(15));
    field->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
    field->setTag(kFirstFieldTag + static_cast<int>(i));
    cell->contentView()->addSubview(field);
    *fields[i] = field;
    fieldCells_.push_back(cell);
  }
  phoneNum_->setKeyboardType(kit::KeyboardType::PhonePad);
  eMail_->setKeyboardType(kit::KeyboardType::EmailAddress);

  // The area is chosen, not typed: a button over the field catches its taps. It stays clear so
  // the chosen area shows through.
  auto cover = std::make_shared<kit::Button>(kit::Rect(0, 0, province_->frame().width(), province_->frame().height()),
                                             kit::ButtonType::Custom);
  cover->addTarget(
      weak,
      [weak](kit::Control&) {
        if (auto form = weak.lock()) form->provinceBtnAction();
      },
      kit::ControlEvents::TouchUpInside);
  province_->addSubview(cover);

  // Builds a cell holding one button across the row. The member function is called through a weak
  // pointer, because the form keeps these cells and a strong one would keep the form alive.
  auto actionCell = [&](const char* title, kit::Color colour, void (UpdateRecAddViewController::*action)()) {
    auto cell = std::make_shared<kit::TableViewCell>();
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    auto button = std::make_shared<kit::Button>(kit::Rect(15, 0, width - 30, kRowHeight), kit::ButtonType::Custom);
    button->setTitle(std::string(title));
    button->setTitleColor(colour);
    button->titleLabel()->setFont(kit::Font::systemFont(15));
    button->addTarget(
        weak,
        [weak, action](kit::Control&) {
          if (auto form = weak.lock()) ((*form).*action)();
        },
        kit::ControlEvents::TouchUpInside);
    cell->contentView()->addSubview(button);
    return cell;
  };
  // Both cells are made in either mode; numberOfSectionsInTableView() decides whether they are
  // shown.
  defaultCell_ = actionCell(kDefaultTitle, MallViews::kActionBlue, &UpdateRecAddViewController::setDefaultAddress);
  deleteCell_ = actionCell(kDeleteTitle, MTDLib::colorWithHexString("e84438", 1), &UpdateRecAddViewController::deleteAddress);

  // Starts from a blank model so that the actions can read addressModel_->addid without a null
  // test. For a new address the id stays empty.
  addressModel_ = WJBaseModel::model<AddressModel>();
  if (const auto& query = pageQueryData()) {
    if (const kit::Value* address = kit::findValue(*query, "addressModel")) JsonRecord::fill(*addressModel_, *address);
    recPerson_->setText(addressModel_->name);
    phoneNum_->setText(addressModel_->mobile);
    telephoneNum_->setText(addressModel_->tel);
    eMail_->setText(addressModel_->email);
    // The whole area is one text here: rightAction() sends this field unsplit as "province", so
    // that value goes back into the field without being joined from parts.
    province_->setText(addressModel_->province);
    detailAddress_->setText(addressModel_->address);
    navTitleLabel()->setText("修改收货地址");
  }
  table->reloadData();
}

// Section 0 holds the fields, 1 the default button and 2 the delete button.
// cellForRowAtIndexPath() and heightForFooterInSection() rely on these numbers.
std::int64_t UpdateRecAddViewController::numberOfSectionsInTableView(kit::TableView&) { return isEditMode() ? 3 : 1; }

std::int64_t UpdateRecAddViewController::numberOfRowsInSection(kit::TableView&, std::int64_t section) {
  return section == 0 ? static_cast<std::int64_t>(fieldCells_.size()) : 1;
}

// Hands out the same cell objects every time instead of recycled ones, so typed text stays with
// its row when the row scrolls away.
std::shared_ptr<kit::TableViewCell> UpdateRecAddViewController::cellForRowAtIndexPath(kit::TableView&,
                                                                                      const kit::IndexPath& indexPath) {
  if (indexPath.section == 1) return defaultCell_;
  if (indexPath.section == 2) return deleteCell_;
  return fieldCells_[static_cast<std::size_t>(indexPath.row)];
}

std::optional<double> UpdateRecAddViewController::heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) {
  return kRowHeight;
}

std::optional<double> UpdateRecAddViewController::heightForHeaderInSection(kit::TableView&, std::int64_t) { return 1; }

std::optional<double> UpdateRecAddViewController::heightForFooterInSection(kit::TableView& tableView,
                                                                           std::int64_t section) {
  if (section == 0) return 10;
  if (section == 1) return 93 * WJUtility::sharedInstance()->autoSizeScaleY();
  // Reached for the delete section, thus in edit mode: asking for this footer's height also turns
  // off the separators of the whole table.
  tableView.setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
  return 0;
}

void UpdateRecAddViewController::didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, false);
  // The button over the area field takes the taps on the field itself; this covers the rest of the
  // row, such as its caption.
  if (indexPath.section == 0 && indexPath.row == static_cast<std::int64_t>(kAreaRow)) provinceBtnAction();
}

void UpdateRecAddViewController::scrollViewWillBeginDecelerating(kit::ScrollView&) { endEditing(); }

bool UpdateRecAddViewController::textFieldShouldReturn(kit::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void UpdateRecAddViewController::endEditing() { view()->endEditing(true); }

void UpdateRecAddViewController::provinceBtnAction() {
  // Puts the keyboard away first, so it does not stay up for another field while the area is being
  // picked.
  endEditing();
  auto table = tableView();
  // Over what the table shows now, wherever it is scrolled to.
  const kit::Rect bounds = table->bounds();
  // A scroll view's bounds start at its content offset, and the picker becomes a subview of the
  // table. Scrolled down by 120, the table gives y = 120, which is the top of what is visible; a y
  // of 0 would put the picker partly out of sight.
  areaPikcer_ = std::make_shared<AreaSlectPickerView>(bounds);
  areaPikcer_->viewWithTitle(kAreaTitle);
  areaPikcer_->setAreaSlectDelegate(std::static_pointer_cast<UpdateRecAddViewController>(sharedViewController()));
  table->addSubview(areaPikcer_);
}

// Splits the result at its commas and shows the first three parts with spaces between them:
// "A,B,C" becomes "A B C". With fewer than three parts the field keeps its old text, though
// arrSelect_ already holds the new parts.
void UpdateRecAddViewController::confirmSelected(const std::string& result) {
  arrSelect_.clear();
  std::size_t start = 0;
  // The part is stored before the loop may end, so the text after the last comma is kept too. For
  // "A,B,C" start goes 0, 2, 4, and the search from 4 finds no comma and ends the loop. An empty
  // result yields one empty part.
  for (;;) {
    const std::size_t comma = result.find(',', start);
    arrSelect_.push_back(result.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (arrSelect_.size() < 3) return;
  province_->setText(arrSelect_[0] + " " + arrSelect_[1] + " " + arrSelect_[2]);
}

void UpdateRecAddViewController::rightAction(kit::Responder*) {
  endEditing();
  const std::string failed = checkFields(recPerson_->text(), phoneNum_->text(), eMail_->text(), province_->text(),
                                         detailAddress_->text());
  if (!failed.empty()) {
    kit::StatusOverlay::showErrorWithStatus(failed);
    return;
  }
  kit::Value params{{"name", recPerson_->text()},      {"mobile", phoneNum_->text()},
                    {"tel", telephoneNum_->text()},    {"email", eMail_->text()},
                    {"province", province_->text()},   {"city", province_->text()},
                    {"address", detailAddress_->text()},
                    {"uid", kit::UserDefaults::standard().stringForKey("userid").value_or("")}};
  // The id goes along for an address that already has one; a new address is sent without the key.
  if (!addressModel_->addid.empty()) params["addid"] = addressModel_->addid;
  send("/set/saveOrUpdateCollectAddress", std::move(params), "保存成功", true);
}

void UpdateRecAddViewController::deleteAddress() {
  send("/set/deleteAddress", kit::Value{{"addid", addressModel_->addid}}, "删除成功", true);
}

void UpdateRecAddViewController::setDefaultAddress() {
  // Passes false for popWhenDone, so the form stays open afterwards, unlike after saving or
  // deleting.
  send("/set/setGeneralAddress",
       kit::Value{{"addid", addressModel_->addid},
                  {"uid", kit::UserDefaults::standard().stringForKey("userid").value_or("")}},
       "设置默认地址成功！", false);
}

void UpdateRecAddViewController::send(const std::string& path, kit::Value params, const std::string& successText,
                                      bool popWhenDone) {
  // One request at a time: a second tap while a save runs would store the address twice.
  if (busy_) return;
  busy_ = true;
  // Held weakly, so a pending request does not keep a closed form alive. The handler still shows
  // the outcome when the form is gone, but skips the steps that need it.
  std::weak_ptr<UpdateRecAddViewController> weak =
      std::static_pointer_cast<UpdateRecAddViewController>(sharedViewController());
  auto sent = LSUserModel::sharedModel()->GetOrvelDataMethod(
      path, params,
      [weak, successText, popWhenDone](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                       kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        auto self = weak.lock();
        // Cleared before the outcome is looked at, so that an error or a refusal leaves the form
        // ready for another try.
        if (self) self->busy_ = false;
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        // A refusal arrives as a reply too: only "code" 0 is a success.
        if (kit::describe(kit::valueForKey(reply, "code")) != "0") {
          // The server's own "comment" is shown as the reason when the reply has one, otherwise a
          // general failure text.
          const kit::Value* comment = kit::findValue(reply, "comment");
          kit::StatusOverlay::showErrorWithStatus(comment ? kit::describe(*comment) : "操作失败");
          return;
        }
        kit::StatusOverlay::showSuccessWithStatus(successText);
        if (!self || !popWhenDone) return;
        if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
      });
  // Without a request object busy_ is cleared here; left set, it would make each later save,
  // delete or default action return at once.
  if (!sent) busy_ = false;
}
