// The address book, the address form and the area picker against the sample server.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "InSight.h"
#include "MallTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "mall/AddressCell.h"
#include "mall/AddressModel.h"
#include "mall/AreaSlectPickerView.h"
#include "mall/MyRecAddViewCtroller.h"
#include "mall/UpdateRecAddViewController.h"

namespace malltest {
namespace {

class AddressBookTest : public MallTest {
 protected:
  // Waits for dataArr() to hold a value, so an empty list counts as loaded too. A book that did
  // not open fails the expectations and comes back null, which the caller has to check before
  // using it.
  std::shared_ptr<MyRecAddViewCtroller> openBook() {
    auto book = open<MyRecAddViewCtroller>(MyRecAddViewCtroller::kIdentifier);
    EXPECT_TRUE(book);
    EXPECT_TRUE(until([&] { return book && book->dataArr().has_value(); }));
    app.advance(0.5);
    return book;
  }
  // Each address is a section of its own with one row, so the section number is the address's
  // index in dataArr(). Null when the table gives no cell there or one of another class.
  std::shared_ptr<AddressCell> row(MyRecAddViewCtroller& book, std::int64_t section) {
    return std::dynamic_pointer_cast<AddressCell>(
        book.tableView()->cellForRowAtIndexPath(kit::IndexPath::forRow(0, section)));
  }
};

// Fills the form and returns it; the area comes through the picker like a person's choice.
class AddressFormTest : public AddressBookTest {
 protected:
  // The defaults make a form that passes every check, so a test changes just the field it is
  // about. The member order matters, since a case below fills them by position.
  struct Fields {
    std::string person = "张三", phone = "13511112222", email = "zs@example.com", street = "体育西路1号";
    // Row positions in the picker's three columns, counted from zero. A negative province means
    // the area is left unpicked.
    std::int64_t province = 18, city = 0, district = 3;  // 广东省 广州市 天河区
  };
  // Starts from the book being on top, because it taps the book's right button. It returns a
  // value, so the fatal ASSERT macros cannot be used here; it records a failure and returns null,
  // and callers assert on that.
  std::shared_ptr<UpdateRecAddViewController> newAddress(const Fields& fields) {
    auto book = top<MyRecAddViewCtroller>();
    EXPECT_TRUE(book);
    if (!book) return nullptr;
    EXPECT_TRUE(app.tap(*book->rightBtn()));
    app.advance(1);
    auto form = top<UpdateRecAddViewController>();
    EXPECT_TRUE(form);
    if (!form) return nullptr;
    fill(form->recPerson(), fields.person);
    fill(form->phoneNum(), fields.phone);
    fill(form->eMail(), fields.email);
    fill(form->detailAddress(), fields.street);
    if (fields.province >= 0) chooseArea(*form, fields.province, fields.city, fields.district);
    return form;
  }
  // An ASSERT that fails here leaves only this function: newAddress still returns the form, with
  // its area not chosen.
  void chooseArea(UpdateRecAddViewController& form, std::int64_t province, std::int64_t city, std::int64_t district) {
    ASSERT_TRUE(app.tap(*form.province()));
    app.advance(0.5);
    auto picker = form.areaPikcer();
    ASSERT_TRUE(picker && picker->superview());
    const std::int64_t rows[] = {province, city, district};
    // Goes from province to district, since a city row means something only under its province.
    // Each wheel is turned with selectRow, then didSelectRow is called by hand to report the
    // choice.
    for (std::int64_t component = 0; component < 3; ++component) {
      picker->pickerView()->selectRow(rows[component], component, false);
      picker->didSelectRow(*picker->pickerView(), rows[component], component);
    }
    ASSERT_TRUE(app.tapButton("完成"));
    app.advance(0.5);
  }
  // Reads what the server has stored, not what the app shows. The result is a copy, so ask again
  // after a change. The uid must belong to an account the server knows, as the lookup is
  // dereferenced unchecked.
  nlohmann::json addressesOf(const std::string& uid) { return (*server().mall(uid))["addresses"]; }
};

// The first case breaks every field at once and must show the message about the name, so the name
// is checked before the rest. The later cases break one field each.
TEST_F(AddressFormTest, SavingChecksTheFieldsInOrderAndSendsNothingUntilTheyPass) {
  logIn();
  openBook();
  struct Case {
    const char* name;
    Fields fields;
    const char* shown;
  };
  // Applies one change to a passing set of fields, so each case states only what it breaks.
  auto with = [](auto change) {
    Fields f;
    change(f);
    return f;
  };
  // The braces in the first case fill person, phone, email, street and province in that order;
  // city and district go back to their defaults, 0 and 3, and are not used because the province is
  // -1.
  const Case cases[] = {
      {"everything wrong", with([](Fields& f) { f = {"", "12", "x", "", -1}; }), "收货人不能为空！"},
      {"ten digits", with([](Fields& f) { f.phone = "1351111222"; }), "手机号码号码格式错误！"},
      {"no e-mail", with([](Fields& f) { f.email = ""; }), "电子邮件格式错误！"},
      {"no area", with([](Fields& f) { f.province = -1; }), "省份不能为空！"},
      {"no street", with([](Fields& f) { f.street = ""; }), "详细地址不能为空！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = newAddress(c.fields);
    ASSERT_TRUE(form);
    ASSERT_TRUE(app.tapButton("保存"));
    EXPECT_TRUE(overlayShows(c.shown));
    EXPECT_EQ(top<UpdateRecAddViewController>(), form);
    // Nothing closes the form after a failed check, and the next newAddress needs the book on top
    // again.
    form->backAction(nullptr);
    app.advance(1);
  }
  EXPECT_TRUE(server().requests("/set/saveOrUpdateCollectAddress").empty());
}

// Back on the book the list is asked for again. When it lands only after the user has gone on to a
// new address, the message the form shows stays.
TEST_F(AddressFormTest, TheBooksLateListLeavesTheFormsMessageShown) {
  // A fresh account has no addresses, so its list can be seen to go from empty to one entry.
  const std::string uid = registerAndLogIn("13600000005");
  openBook();
  auto book = top<MyRecAddViewCtroller>();
  ASSERT_TRUE(book && book->dataArr());
  // This form is opened only to be left again: coming back from it is what makes the book ask for
  // its list.
  ASSERT_TRUE(newAddress({}));
  // An address saved from elsewhere meanwhile, so the next list tells when it has landed.
  httplib::Client client("127.0.0.1", server().port());
  // Goes to the server directly, past the app. The result is true for any reply that arrives,
  // whatever its status, so a refused save would show up only as the list staying empty further
  // down.
  ASSERT_TRUE(client.Get(("/set/saveOrUpdateCollectAddress?name=Li&mobile=13511113333&email=li@example.com"
                          "&province=Beijing&address=Road%201&uid=" + uid).c_str()));
  // Has to be set before the form is left, because the return sends the request. Only that one
  // list is held back, for three seconds.
  server().setFault("/set/getCollectAddress", {.delay = std::chrono::seconds(3), .times = 1});
  top<UpdateRecAddViewController>()->backAction(nullptr);
  app.advance(1);

  Fields nobody;
  nobody.person = "";
  auto form = newAddress(nobody);
  ASSERT_TRUE(form);
  ASSERT_TRUE(app.tapButton("保存"));
  ASSERT_TRUE(overlayShows("收货人不能为空！"));
  // Guards the test itself: had the list landed already, the message would have come after it and
  // the last checks would prove nothing.
  ASSERT_TRUE(book->dataArr()->empty()) << "the list landed before the form's message showed";
  // Ten seconds leaves room for the three-second delay.
  ASSERT_TRUE(app.runUntil([&] { return book->dataArr()->size() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(app.statusOverlayText().value_or("(nothing)"), "收货人不能为空！");
  EXPECT_EQ(top<UpdateRecAddViewController>(), form);
}

// The form closes on "保存" and on "删除地址": what it did is still said on the book it closes to,
// where the person reads it.
TEST_F(AddressFormTest, SavedAndDeletedAreStillSaidOnTheBookTheFormClosesTo) {
  logIn();
  auto book = openBook();
  ASSERT_TRUE(book);
  // openForm is run only when its case comes up, as the second case needs the book as the first
  // one left it.
  struct Case {
    const char* name;
    std::function<void()> openForm;
    const char* button;
    const char* said;
  };
  const Case cases[] = {
      {"a new address saved", [&] { ASSERT_TRUE(newAddress({})); }, "保存", "保存成功"},
      {"an address deleted",
       [&] {
         ASSERT_TRUE(app.tap(*row(*book, 1)->recAddress()));
         app.advance(1);
         ASSERT_TRUE(top<UpdateRecAddViewController>());
       },
       "删除地址", "删除成功"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An ASSERT that fails inside the lambda ends only the lambda; the loop still goes on to the
    // tap.
    c.openForm();
    ASSERT_TRUE(app.tapButton(c.button));
    // If the form does not close, the overlay's text is printed, as it may say why.
    ASSERT_TRUE(until([&] { return app.topViewController() == book; })) << app.statusOverlayText().value_or("");
    // Past the overlay's fade: a message the book took away as it came back is gone by now.
    app.advance(kit::StatusOverlay::kFadeDuration + 0.05);
    EXPECT_TRUE(testsupport::inSight(app, c.said)) << app.statusOverlayText().value_or("(no message)");
    // Lets this message go away so the next case starts with none showing.
    ASSERT_TRUE(until([&] { return !app.statusOverlayText(); }));
    app.advance(0.5);
  }
}

// Follows one new address from the form through the request to the row in the book. The area is
// sent whole in both the province and the city field, which is why the row is checked for showing
// it once.
TEST_F(AddressFormTest, ANewAddressGoesOutWithItsAreaAsProvinceAndCityAndIsListedOnce) {
  const std::string uid = registerAndLogIn("13600000001");
  openBook();
  Fields landline;
  landline.phone = "020-87654321";  // a landline number passes the same test
  auto form = newAddress(landline);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->province()->text(), "广东省 广州市 天河区");
  EXPECT_EQ(form->arr_select(), (std::vector<std::string>{"广东省", "广州市", "天河区"}));
  EXPECT_EQ(form->tableView()->numberOfSections(), 1) << "no default or delete for a new address";
  ASSERT_TRUE(app.tapButton("保存"));
  // top gives null while another kind of controller is on top, so this waits for the form to
  // close.
  ASSERT_TRUE(until([&] { return top<MyRecAddViewCtroller>() != nullptr; }));
  const auto sent = server().requests("/set/saveOrUpdateCollectAddress");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].param("addid")) << "a new address has no id yet";
  EXPECT_EQ(sent[0].param("province"), "广东省 广州市 天河区");
  EXPECT_EQ(sent[0].param("city"), "广东省 广州市 天河区");
  EXPECT_EQ(sent[0].param("uid"), uid);

  auto book = top<MyRecAddViewCtroller>();
  // The empty list from before the save may still be there, so the wait is for its size and not
  // just for a value.
  ASSERT_TRUE(until([&] { return book->dataArr() && book->dataArr()->size() == 1; }));
  app.advance(0.5);
  auto first = row(*book, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->recAddress()->text(), "广东省 广州市 天河区 体育西路1号") << "the area once";
  EXPECT_FALSE(first->isDefault()->isHidden()) << "a first address is the default";
  EXPECT_TRUE(first->selectBtn2()->isHidden()) << "list mode";
}

// Two addresses are saved, and the first becomes the default by itself. The second is then made
// the default and given a new street in one visit to its form.
TEST_F(AddressFormTest, EditingSendsTheIdAndSettingTheDefaultMovesTheMark) {
  const std::string uid = registerAndLogIn("13600000002");
  openBook();
  for (const char* person : {"甲", "乙"}) {
    Fields fields;
    fields.person = person;
    ASSERT_TRUE(newAddress(fields));
    ASSERT_TRUE(app.tapButton("保存"));
    ASSERT_TRUE(until([&] { return top<MyRecAddViewCtroller>() != nullptr; }));
  }
  auto book = top<MyRecAddViewCtroller>();
  ASSERT_TRUE(until([&] { return book->dataArr() && book->dataArr()->size() == 2; }));
  app.advance(0.5);
  EXPECT_TRUE(row(*book, 1)->isDefault()->isHidden());

  ASSERT_TRUE(app.tap(*row(*book, 1)->recAddress()));
  app.advance(1);
  auto form = top<UpdateRecAddViewController>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->navTitleLabel()->text(), "修改收货地址");
  EXPECT_EQ(form->recPerson()->text(), "乙");
  // Three sections against the single one of a new address: an existing address can also be made
  // the default or deleted.
  EXPECT_EQ(form->tableView()->numberOfSections(), 3);
  ASSERT_TRUE(app.tapButton("设为默认地址"));
  EXPECT_TRUE(overlayShows("设置默认地址成功！"));
  EXPECT_EQ(top<UpdateRecAddViewController>(), form) << "the form stays open";
  fill(form->detailAddress(), "体育东路2号");
  ASSERT_TRUE(app.tapButton("保存"));
  ASSERT_TRUE(until([&] { return top<MyRecAddViewCtroller>() != nullptr; }));
  const auto saved = server().requests("/set/saveOrUpdateCollectAddress");
  // Two new addresses and one edit. Setting the default did not go through this path, so the edit
  // is the third request, at index 2.
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[2].param("addid"), book->dataArr()->at(1)->addid);

  // The size was 2 before the edit as well, so the changed type is what tells that a newer list is
  // in. Type "1" marks the default and "0" the others.
  ASSERT_TRUE(until([&] { return book->dataArr() && book->dataArr()->size() == 2 && book->dataArr()->at(1)->type == "1"; }));
  app.advance(0.5);
  EXPECT_TRUE(row(*book, 0)->isDefault()->isHidden());
  EXPECT_FALSE(row(*book, 1)->isDefault()->isHidden());
  EXPECT_EQ(row(*book, 1)->recAddress()->text(), "广东省 广州市 天河区 体育东路2号");
  // The server's own record must agree with the rows: the old default has lost its mark, not just
  // the new one gained it.
  const auto stored = addressesOf(uid);
  EXPECT_EQ(stored[0]["type"], "0");
  EXPECT_EQ(stored[1]["type"], "1");
}

// A refusal arrives as a reply: it is no success, and the form keeps what was typed.
TEST_F(AddressFormTest, ARefusedSaveOrDeleteIsShownAndTheFormStays) {
  logIn();
  openBook();
  // The canned reply arrives normally but carries code "1", which the form must treat as a refusal
  // and show with its comment.
  server().setReply("/set/saveOrUpdateCollectAddress", {{"code", "1"}, {"comment", "地址不可用"}});
  auto form = newAddress({});
  ASSERT_TRUE(form);
  ASSERT_TRUE(app.tapButton("保存"));
  EXPECT_TRUE(overlayShows("地址不可用"));
  EXPECT_EQ(top<UpdateRecAddViewController>(), form);
  EXPECT_EQ(form->recPerson()->text(), "张三");
  // The refused save left the form open, so it is closed by hand to reach the book for the delete.
  form->backAction(nullptr);
  app.advance(1);

  server().setReply("/set/deleteAddress", {{"code", "1"}, {"comment", "删除失败"}});
  auto book = top<MyRecAddViewCtroller>();
  ASSERT_TRUE(app.tap(*row(*book, 1)->recAddress()));
  app.advance(1);
  form = top<UpdateRecAddViewController>();
  ASSERT_TRUE(form);
  ASSERT_TRUE(app.tapButton("删除地址"));
  EXPECT_TRUE(overlayShows("删除失败"));
  EXPECT_EQ(top<UpdateRecAddViewController>(), form);
  // Two is what this account started with: the refused save added nothing and the refused delete
  // removed nothing.
  EXPECT_EQ(addressesOf(kUserId).size(), 2u);
}

TEST_F(AddressFormTest, ASecondSaveWhileTheFirstIsOnItsWayStoresNothingMore) {
  const std::string uid = registerAndLogIn("13600000003");
  openBook();
  // Holds back the reply to the first save, so the second tap comes while that save is still
  // unanswered.
  server().setFault("/set/saveOrUpdateCollectAddress", {.delay = std::chrono::milliseconds(600), .times = 1});
  auto form = newAddress({});
  ASSERT_TRUE(form);
  ASSERT_TRUE(app.tapButton("保存"));
  // Makes sure the first request has reached the server before the button is tapped again;
  // otherwise the two taps would not test a save on its way.
  ASSERT_TRUE(server().waitForRequest("/set/saveOrUpdateCollectAddress", std::chrono::seconds(2)));
  ASSERT_TRUE(app.tapButton("保存"));
  ASSERT_TRUE(until([&] { return top<MyRecAddViewCtroller>() != nullptr; }));
  // Gives a second request, if one was sent, time to arrive before the requests are counted.
  app.advance(1);
  EXPECT_EQ(server().requests("/set/saveOrUpdateCollectAddress").size(), 1u);
  EXPECT_EQ(addressesOf(uid).size(), 1u);
}

// Records which address the book hands back in choose mode.
class Chooser : public MyRecAddViewCtrollerDelegate {
 public:
  void myRecAddViewCtrollerDelegate(MyRecAddViewCtroller&, const std::shared_ptr<AddressModel>& model) override {
    chosen.push_back(model->addid);
  }
  // Keeps every call in order, so a choice reported too early or twice shows up as well as a wrong
  // one.
  std::vector<std::string> chosen;
};

// Saves three addresses in list mode, then opens a second book in choose mode and checks its
// buttons, what tapping a row does and what tapping the button does.
TEST_F(AddressFormTest, InChooseModeTheSelectButtonHandsTheAddressBack) {
  const std::string uid = registerAndLogIn("13600000004");
  openBook();
  for (const char* person : {"甲", "乙", "丙"}) {
    Fields fields;
    fields.person = person;
    ASSERT_TRUE(newAddress(fields));
    ASSERT_TRUE(app.tapButton("保存"));
    ASSERT_TRUE(until([&] { return top<MyRecAddViewCtroller>() != nullptr; }));
  }
  top<MyRecAddViewCtroller>()->backAction(nullptr);
  app.advance(1);

  auto chooser = std::make_shared<Chooser>();
  // Made by hand rather than with openBook, so that the delegate and the mode are set before the
  // book is pushed.
  auto book = std::dynamic_pointer_cast<MyRecAddViewCtroller>(
      WJUtility::sharedInstance()->instantiateViewControllerWithIdentifier(MyRecAddViewCtroller::kIdentifier));
  ASSERT_TRUE(book);
  book->setDelegate(chooser);
  book->setIsChooseAddress(true);
  home->navigationController()->pushViewController(book, true);
  ASSERT_TRUE(until([&] { return book->dataArr() && book->dataArr()->size() == 3; }));
  app.advance(0.5);
  for (std::int64_t section = 0; section < 3; ++section) {
    EXPECT_FALSE(row(*book, section)->selectBtn2()->isHidden());
    // Nothing has been tapped yet: only the first row starts out selected.
    EXPECT_EQ(row(*book, section)->selectBtn2()->isSelected(), section == 0);
  }
  // Drawn: the first row's button shows its selected picture, teal, left of the texts.
  const auto shot = app.screenshot();
  auto button = row(*book, 0)->selectBtn2();
  const kit::Rect frame = button->convertRect(button->bounds(), nullptr);
  // Samples a point 6 points left of and 6 below the button's centre, at 2 pixels per point. A
  // centre at (20, 100) gives the pixel (28, 212).
  const kit::Color ticked = kit::Color::fromPremultipliedARGB(
      shot->pixel(int((frame.x() + frame.width() / 2 - 6) * 2), int((frame.y() + frame.height() / 2 + 6) * 2)));
  // Teal has little red and much blue, so loose bounds on these two channels are enough.
  EXPECT_LT(ticked.red8(), 80);
  EXPECT_GT(ticked.blue8(), 150);
  // The name may start up to 5 points inside the button's right edge, but no further left.
  EXPECT_GE(row(*book, 0)->recPerName()->frame().x(), frame.maxX() - 5);
  // Pictures are written only when this variable names a folder; the checks do not depend on it.
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/address-choose.png");

  // The body of a row still edits it; only the button chooses.
  const std::string third = book->dataArr()->at(2)->addid;
  ASSERT_TRUE(app.tap(*row(*book, 2)->recAddress()));
  app.advance(1);
  ASSERT_TRUE(top<UpdateRecAddViewController>());
  top<UpdateRecAddViewController>()->backAction(nullptr);
  app.advance(1);
  ASSERT_EQ(top<MyRecAddViewCtroller>(), book);
  EXPECT_TRUE(chooser->chosen.empty());
  // The table may be between two lists after the return, so wait until the row has a cell to tap.
  ASSERT_TRUE(until([&] { return row(*book, 2) != nullptr; }));
  ASSERT_TRUE(app.tap(*row(*book, 2)->selectBtn2()));
  app.advance(1);
  // Exactly one choice, the third address: the earlier tap on the row's body has added none.
  EXPECT_EQ(chooser->chosen, std::vector<std::string>{third});
  EXPECT_EQ(app.topViewController(), home);
}

TEST_F(AddressBookTest, ARowOpensTheFormWithItsAddress) {
  logIn();
  auto book = openBook();
  ASSERT_EQ(book->dataArr()->size(), 2u);
  auto second = row(*book, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->recAddress()->text(), "上海市 上海市 徐汇区 漕溪北路398号 6楼");
  // The tap lands on the address text inside the row, and the row as a whole must react to it.
  ASSERT_TRUE(app.tap(*second->recAddress()));
  app.advance(1);
  auto form = top<UpdateRecAddViewController>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->recPerson()->text(), "林大光");
}

// The form's "保存" sits at the right end of the bar, whole: its last glyph is not cut by the
// window's edge.
TEST_F(AddressBookTest, TheFormsSaveButtonShowsItsWholeTitle) {
  logIn();
  auto book = openBook();
  ASSERT_TRUE(app.tap(*book->rightBtn()));
  app.advance(1);
  auto form = top<UpdateRecAddViewController>();
  ASSERT_TRUE(form);
  ASSERT_EQ(form->rightBtn()->currentTitle(), "保存");
  const auto shot = app.screenshot();
  // Taken from the picture, so the scan below works in pixels while its limits are given in
  // points.
  const double scale = shot->scale();
  const kit::Rect bar = form->navigationController()->navigationBar()->convertRect(
      form->navigationController()->navigationBar()->bounds(), nullptr);
  // The title is white on the bar's picture: the columns of its ink across the bar's right part.
  int first = -1, last = -1;
  // Starts at 300 of the window's 375 points, which leaves out whatever the bar shows further
  // left.
  for (int x = static_cast<int>(300 * scale); x < shot->pixelWidth(); ++x) {
    for (int y = static_cast<int>(bar.y() * scale); y < static_cast<int>(bar.maxY() * scale); ++y) {
      const kit::Color c = shot->getPixel(x, y);
      // Only nearly white pixels count as ink. One is enough for its column, so the scan moves on
      // to the next; first stays at the leftmost such column and last follows to the rightmost.
      if (c.red8() > 235 && c.green8() > 235 && c.blue8() > 235) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/address-form-bar.png");
  ASSERT_GE(first, 0) << "no title drawn";
  // With ink from column 680 to 739 at scale 2, the title is 60 / 2 = 30 points wide, which
  // passes; one glyph alone should fall short of 24.
  EXPECT_GE((last - first + 1) / scale, 24) << "both glyphs";
  // The limit is 371 points. In the same example the last column is at 739 / 2 = 369.5, which
  // passes; ink running on to the window's edge would not.
  EXPECT_LE(last / scale, 375 - 4) << "clear of the window's edge, not cut by it";
}

}  // namespace
}  // namespace malltest
