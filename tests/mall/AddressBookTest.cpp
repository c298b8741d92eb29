// The address book, the address form and the area picker against the sample server.
#include <string>

#include "MallTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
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
  std::shared_ptr<MyRecAddViewCtroller> openBook() {
    auto book = open<MyRecAddViewCtroller>(MyRecAddViewCtroller::kIdentifier);
    EXPECT_TRUE(book);
    EXPECT_TRUE(until([&] { return book && book->dataArr().has_value(); }));
    app.advance(0.5);
    return book;
  }
  std::shared_ptr<AddressCell> row(MyRecAddViewCtroller& book, std::int64_t section) {
    return std::dynamic_pointer_cast<AddressCell>(
        book.tableView()->cellForRowAtIndexPath(kit::IndexPath::forRow(0, section)));
  }
};

TEST_F(AddressBookTest, ARowOpensTheFormWithItsAddress) {
  logIn();
  auto book = openBook();
  ASSERT_EQ(book->dataArr()->size(), 2u);
  auto second = row(*book, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->recAddress()->text(), "上海市 上海市 徐汇区 漕溪北路398号 6楼");
  ASSERT_TRUE(app.tap(*second->recAddress()));
  app.advance(1);
  auto form = top<UpdateRecAddViewController>();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->recPerson()->text(), "林大光");
}

}  // namespace
}  // namespace malltest
