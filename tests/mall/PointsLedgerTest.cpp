// My points and the points rules page against the sample server.
#include <cstdint>
#include <string>
#include <vector>

#include "MallTestSupport.h"
#include "account/LoginViewController.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/WebView.h"
#include "mall/IntegrationDescriptionViewController.h"
#include "mall/IntegrationModel.h"
#include "mall/IntegrationRecordCell.h"
#include "mall/MyIntegrationViewController.h"
#include "ui/categories/UIColor+MTDLib.h"

namespace malltest {
namespace {

// Drives the points ledger and the rules page it leads to, checking the texts, colours and
// requests against the sample server. Cases about records log in, set any made-up reply, and only
// then open the ledger, because opening is what asks for the list. The login and rules page cases
// open their screens directly, without waiting for records.
class PointsLedgerTest : public MallTest {
 protected:
  // Returns once a list has landed, be it empty, and half a second of app time has passed. The
  // wait tests `ledger` first because a failed EXPECT does not end the case.
  std::shared_ptr<MyIntegrationViewController> openLedger() {
    auto ledger = open<MyIntegrationViewController>(MyIntegrationViewController::kIdentifier);
    EXPECT_TRUE(ledger);
    EXPECT_TRUE(until([&] { return ledger && ledger->dataArr().has_value(); }));
    app.advance(0.5);
    return ledger;
  }
  // All records share section 0, so the index is the row, unlike the orders list with its section
  // per order. Gives null when there is no such cell.
  std::shared_ptr<IntegrationRecordCell> row(MyIntegrationViewController& ledger, std::int64_t index) {
    return std::dynamic_pointer_cast<IntegrationRecordCell>(
        ledger.tableView()->cellForRowAtIndexPath(kit::IndexPath::forRow(index, 0)));
  }
};

TEST_F(PointsLedgerTest, TheBalanceAndTheRecordsOfTheMember) {
  logIn();
  auto ledger = openLedger();
  EXPECT_EQ(ledger->navTitleLabel()->text(), "我的积分");
  EXPECT_EQ(ledger->remainingSumLab()->text(), "320分");
  ASSERT_EQ(ledger->dataArr()->size(), 8u);
  EXPECT_EQ(server().requests("/set/getMyIntegral")[0].param("id"), kUserId);
  auto first = row(*ledger, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->integrationType()->text(), "兑换电影原声CD");
  EXPECT_EQ(first->getIntegrationTime()->text(), "2015-12-10 11:05:00");
}

// The balance's caption, the times and the two buttons read on the ledger's panels; only the
// teal of a spending is the ledger's own and stays.
TEST_F(PointsLedgerTest, TheGreyAndBlueTextsReadOnTheirPanels) {
  logIn();
  auto ledger = openLedger();
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(ledger->dataArr()->size()); ++i) {
    // A record may have no cell to read, so null is skipped here instead of failing the case.
    auto cell = row(*ledger, i);
    // Whatever lacks a plus sign is drawn in teal, a plain "0" included, so the sign decides which
    // texts are excused.
    if (cell && !cell->integration()->text().starts_with("+")) {
      app.allow("low contrast", cell->integration()->text(), "MyIntegrationViewController",
                "a spending is #84ccc9 on the white row as the ledger is designed");
    }
  }
  EXPECT_EQ(paleTextUnderTheBar(app), std::vector<std::string>{});
}

TEST_F(PointsLedgerTest, AnEarningIsRedWithItsSignAndAnythingElseTeal) {
  logIn();
  // The balance is a number here while the records' amounts are strings, and both have to be read.
  server().setReply("/set/getMyIntegral",
                    {{"code", "0"},
                     {"integral", 120},
                     {"allRecord",
                      {{{"integral", "10"}, {"content", "签到"}, {"createTime", "t1"}},
                       {{"integral", "-5"}, {"content", "兑换"}, {"createTime", "t2"}},
                       {{"integral", "0"}, {"content", "活动"}, {"createTime", "t3"}}}}});
  auto ledger = openLedger();
  EXPECT_EQ(ledger->remainingSumLab()->text(), "120分");
  struct Case {
    const char* shown;
    const char* colour;
  };
  // Only an amount above zero gets a sign added: "10" becomes "+10", "-5" keeps its own and "0"
  // has none. Zero takes the teal of a spending.
  const Case cases[] = {{"+10", "#e84438"}, {"-5", "#84ccc9"}, {"0", "#84ccc9"}};
  for (std::int64_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].shown);
    auto cell = row(*ledger, i);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->integration()->text(), cases[i].shown);
    EXPECT_EQ(cell->integration()->textColor(), MTDLib::colorWithHexString(cases[i].colour, 1));
  }
  EXPECT_NEAR(ledger->tableView()->rectForRowAtIndexPath(kit::IndexPath::forRow(0, 0)).height(), 70, 1e-6);

  // A reply without a balance empties the list and leaves the balance as it was.
  server().setReply("/set/getMyIntegral", {{"code", "0"}, {"allRecord", nlohmann::json::array()}});
  // Appearing is what asks for the ledger again, so calling it directly reloads without leaving
  // the screen.
  ledger->viewWillAppear(false);
  // The list before had 3 records, so an empty one proves that the new reply has landed.
  ASSERT_TRUE(until([&] { return ledger->dataArr()->empty(); }));
  EXPECT_EQ(ledger->remainingSumLab()->text(), "120分");
}

TEST_F(PointsLedgerTest, TheButtonsAskALoggedOutUserToLogInFirst) {
  auto ledger = open<MyIntegrationViewController>(MyIntegrationViewController::kIdentifier);
  ASSERT_TRUE(ledger);
  ASSERT_TRUE(app.tapButton("积分兑换商品"));
  app.advance(1);
  EXPECT_TRUE(top<LoginViewController>());
  EXPECT_EQ(app.navigationStack().size(), 1u) << "a navigation controller of its own";
  // The login screen lies over the ledger and has to go before the ledger's buttons can be tapped
  // again.
  top<LoginViewController>()->dismissViewControllerAnimated(false);
  app.advance(1);

  // Logs in with the ledger still open: the same button must now lead to the mall, so the member
  // is looked up at the tap.
  logIn();
  ASSERT_TRUE(app.tapButton("积分兑换商品"));
  app.advance(1);
  // Home, the ledger and the mall.
  EXPECT_EQ(app.navigationStack().size(), 3u) << "the mall on top of the ledger";
  EXPECT_NE(app.topViewController(), ledger);
  // Takes the mall off again, as the second button is on the ledger beneath it.
  home->navigationController()->popViewControllerAnimated(false);
  app.advance(1);
  ASSERT_TRUE(app.tapButton("积分说明"));
  app.advance(1);
  EXPECT_TRUE(top<IntegrationDescriptionViewController>());
}

TEST_F(PointsLedgerTest, TheRulesPageLoadsFromTheServerAndADroppedConnectionIsShown) {
  auto rules = open<IntegrationDescriptionViewController>(IntegrationDescriptionViewController::kIdentifier);
  ASSERT_TRUE(rules);
  EXPECT_EQ(rules->navTitleLabel()->text(), "积分说明");
  // Loading ends on failure as well as on success, so the missing notice and the logged request
  // below are what show that the page arrived.
  ASSERT_TRUE(until([&] { return !rules->webView()->isLoading(); }));
  app.advance(0.5);
  EXPECT_FALSE(app.statusOverlayText().has_value());
  EXPECT_EQ(server().requests("/set/jifenshuoming").size(), 1u);
  rules->backAction(nullptr);
  app.advance(1);

  server().setFault("/set/jifenshuoming", {.action = filmframe::server::Fault::Action::Close});
  // Opened afresh because the first screen loaded before the fault was set.
  rules = open<IntegrationDescriptionViewController>(IntegrationDescriptionViewController::kIdentifier);
  // An overlay can be present with an empty text, so both are tested, presence first since the
  // text is optional.
  ASSERT_TRUE(until([&] { return app.statusOverlayText().has_value() && !app.statusOverlayText()->empty(); }));
  EXPECT_EQ(top<IntegrationDescriptionViewController>(), rules) << "the page stays";
}

}  // namespace
}  // namespace malltest
