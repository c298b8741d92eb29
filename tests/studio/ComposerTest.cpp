/*
 * Drives the composer screen against the sample server and checks the movie header, the template
 * strip, the template cache on disk, the more-movies strip and the back button. The tests push the
 * screen with openMovie or open, and those that read a filled strip first spin the app in
 * waitForTemplates, because the templates arrive asynchronously. User defaults, the simulated
 * network, the cache folder and the server's request log outlive a single composer, so loops that
 * open several put back what the next round depends on. Cache writes started by a load run in the
 * background and are waited for before their files are checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ComposerTestSupport.h"
#include "filmframe/server/Fault.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/NamedImage.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Window.h"
#include "studio/MoviewPosterViewController.h"
#include "studio/TemplateCache.h"
#include "ui/alert/KNVAlertView.h"
#include "ui/alert/UIViewController+alertView.h"

namespace {

using studiotest::ComposerTest;

// Skips subviews that are not buttons and keeps subview order. Callers use a position in the
// result as the template index: tapping entry 3 is expected to select formBoardArr()[3].
std::vector<std::shared_ptr<kit::Button>> stripButtons(const CommenMainFunc2ViewController& composer) {
  std::vector<std::shared_ptr<kit::Button>> buttons;
  for (const auto& view : composer.formBoardScroll()->subviews()) {
    if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) buttons.push_back(button);
  }
  return buttons;
}

// Finds the thumbnail by its tag, kThumbnailTagBase plus the index. A missing view, or one that is
// not an image view, also gives false, so a false result alone does not prove that the thumbnail
// is there.
bool showsDownArrow(const CommenMainFunc2ViewController& composer, std::int64_t index) {
  auto view = std::dynamic_pointer_cast<kit::ImageView>(
      composer.formBoardScroll()->viewWithTag(CommenMainFunc2ViewController::kThumbnailTagBase + index));
  return view && view->image() == kit::NamedImage::named("ic_down");
}

TEST_F(ComposerTest, OpensTheMovieWithItsNameStillsAndTemplates) {
  auto composer = openMovie("1001");
  ASSERT_TRUE(composer);
  ASSERT_TRUE(waitForTemplates(*composer));
  EXPECT_EQ(composer->navTitleLabel()->text(), "长夜将尽");
  EXPECT_FALSE(composer->moreButton()->isHidden());
  EXPECT_EQ(composer->jzArr().size(), 4u);
  ASSERT_TRUE(composer->jzModel());
  EXPECT_EQ(composer->jzModel()->linesword(), "我们终将重逢");
  EXPECT_EQ(composer->formBoardArr().size(), 12u);
  // Nothing has been tapped yet, so the first template has to be the selected one on opening.
  EXPECT_EQ(composer->formBoardModel(), composer->formBoardArr().front());
  const auto requests = server().requests(CommenMainFunc2ViewController::kMoviePath);
  ASSERT_EQ(requests.size(), 1u);
  // The screen's own query spells the key movieId, while the request to the server carries it as
  // movieid.
  EXPECT_EQ(requests[0].query.at("movieid"), "1001");
}

TEST_F(ComposerTest, WithoutMovieIdTheRequestGoesWithoutItAndNothingLoadsButTemplates) {
  auto composer = open(std::nullopt);
  // The templates still have to arrive here, so their load must not depend on having received a
  // movie.
  ASSERT_TRUE(waitForTemplates(*composer));
  const auto requests = server().requests(CommenMainFunc2ViewController::kMoviePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query.count("movieid"), 0u);
  EXPECT_FALSE(composer->commonMainFuctionModel());
  EXPECT_TRUE(composer->moreButton()->isHidden());
  EXPECT_EQ(composer->navTitleLabel()->text(), "");
}

TEST_F(ComposerTest, StripPitchDependsOnTheCacheMode) {
  struct Case {
    bool autoDownload;
    bool wifi;
    double pitch;
    double width;
    bool arrows;
  };
  // Only the pair of setting and Wi-Fi switches to the wide strip without arrows; the setting
  // without Wi-Fi must look the same as no setting.
  const std::vector<Case> cases = {
      {false, false, 75, 70, true},
      {true, false, 75, 70, true},  // automatic mode needs Wi-Fi too
      {true, true, 80, 75, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "isLoadFormBoard " << c.autoDownload << " wifi " << c.wifi);
    // Both inputs are set before the composer opens, because the strip is laid out while it loads.
    kit::UserDefaults::standard().setBool("isLoadFormBoard", c.autoDownload);
    setNetwork(true, c.wifi);
    auto composer = openMovie("1001");
    ASSERT_TRUE(waitForTemplates(*composer));
    const auto buttons = stripButtons(*composer);
    ASSERT_EQ(buttons.size(), 12u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_DOUBLE_EQ(buttons[i]->frame().x(), c.pitch * i);
      EXPECT_DOUBLE_EQ(buttons[i]->frame().width(), c.width);
    }
    // The content ends 5 points after the last button. At pitch 75 button 11 starts at 825 and
    // ends at 895, giving 900; at pitch 80 it runs from 880 to 955, giving 960.
    EXPECT_DOUBLE_EQ(composer->formBoardScroll()->contentSize().width, buttons.back()->frame().maxX() + 5);
    // Index 0 has no arrow in either mode: it is the template selected on opening, and its file is
    // written without a tap.
    EXPECT_FALSE(showsDownArrow(*composer, 0));
    for (std::int64_t i = 1; i < 12; ++i) EXPECT_EQ(showsDownArrow(*composer, i), c.arrows) << i;
    navigation->popToRootViewControllerAnimated(false);
    // Pending writes must finish before the folder is removed. A late one would put files back,
    // and the next case would then miss arrows it expects.
    kit::DispatchQueue::waitForBackgroundWork();
    kit::Paths::remove(TemplateCache::folder());
  }
}

TEST_F(ComposerTest, SingleRecordModeWritesTheFirstAndEachTappedTemplate) {
  auto composer = openMovie("1001");
  ASSERT_TRUE(waitForTemplates(*composer));
  // The first template's file is written in the background after the strip is filled, so checking
  // without this wait would be a race.
  kit::DispatchQueue::waitForBackgroundWork();
  EXPECT_TRUE(TemplateCache::hasFileForIndex(0));
  EXPECT_FALSE(TemplateCache::hasFileForIndex(1));
  ASSERT_TRUE(showsDownArrow(*composer, 3));

  ASSERT_TRUE(app.tap(*stripButtons(*composer)[3]));
  // There is no wait between the tap and this check, so the tapped template's file has to be on
  // disk by the time tap returns.
  EXPECT_TRUE(TemplateCache::hasFileForIndex(3));
  EXPECT_FALSE(showsDownArrow(*composer, 3));
  EXPECT_EQ(composer->formBoardModel(), composer->formBoardArr()[3]);

  navigation->popToRootViewControllerAnimated(false);
  kit::DispatchQueue::waitForBackgroundWork();
  // A second composer has no memory of the tap, so the missing arrow at 3 can come only from the
  // file left on disk.
  auto again = openMovie("1001");
  ASSERT_TRUE(waitForTemplates(*again));
  for (std::int64_t i : {1, 2, 4}) EXPECT_TRUE(showsDownArrow(*again, i)) << i;
  EXPECT_FALSE(showsDownArrow(*again, 3));
}

TEST_F(ComposerTest, AutomaticModeWritesEveryTemplate) {
  kit::UserDefaults::standard().setBool("isLoadFormBoard", true);
  setNetwork(true, true);
  auto composer = openMovie("1001");
  ASSERT_TRUE(waitForTemplates(*composer));
  kit::DispatchQueue::waitForBackgroundWork();
  // No template is tapped here, so files for all 12 indexes show that the load itself wrote them.
  for (std::size_t i = 0; i < 12; ++i) EXPECT_TRUE(TemplateCache::hasFileForIndex(i)) << i;
  // The writer had the thumbnails and overlays fetched ahead of use.
  EXPECT_TRUE(app.runUntil([&] { return server().requests("/tpl/tpl-11/basemap2.png").size() >= 1; },
                          std::chrono::seconds(30)));
}

TEST_F(ComposerTest, OfflineTemplatesComeFromTheCacheInListingOrder) {
  // Cache files of indexes 0 and 3 only, and one that does not read back.
  const auto reply = kit::HttpClient::loadContents(server().baseUrl() + CommenMainFunc2ViewController::kTemplatePath);
  ASSERT_TRUE(reply);
  const kit::Value all = kit::valueForKey(kit::Value::parse(*reply), "allRecord");
  // The listing was fetched directly above; forgetting that request lets the later check for an
  // empty log speak for the composer alone.
  server().clearRequests();
  ASSERT_TRUE(all.is_array());
  ASSERT_TRUE(TemplateCache::cacheRecord(all, 0));
  ASSERT_TRUE(TemplateCache::cacheRecord(all, 3));
  ASSERT_TRUE(kit::Paths::writeAtomically(TemplateCache::fileForIndex(7), std::string_view("not an archive")));
  // A writer killed before its rename leaves a whole archive under a temporary name.
  const auto leftover = TemplateCache::folder() / (kit::Paths::temporaryPrefix(TemplateCache::fileForIndex(5)) + "Q1w2E3");
  // Record 5 is complete and readable, so only its temporary name can keep it out of the list.
  // Were it picked up, the strip would hold three templates instead of two.
  ASSERT_TRUE(kit::Paths::writeAtomically(leftover, WJUtility::returnDataWithDictionary(all[5])));

  // The connection goes between the movie request and its reply.
  filmframe::server::Fault slow;
  // The delay leaves time to cut the network after the movie request has gone out. With a quick
  // reply the template request could be sent while openMovie is still letting the slide end.
  slow.delay = std::chrono::milliseconds(400);
  server().setFault(CommenMainFunc2ViewController::kMoviePath, slow);
  auto composer = openMovie("1001");
  setNetwork(false, false);
  ASSERT_TRUE(waitForTemplates(*composer));
  ASSERT_EQ(composer->formBoardArr().size(), 2u);
  EXPECT_EQ(composer->formBoardArr()[0]->uuid(), "tpl-00");
  // The list closes up over missing and unreadable files: the record cached at index 3 lands at
  // position 1.
  EXPECT_EQ(composer->formBoardArr()[1]->uuid(), "tpl-03");
  EXPECT_TRUE(server().requests(CommenMainFunc2ViewController::kTemplatePath).empty());
  EXPECT_TRUE(showsDownArrow(*composer, 1)) << "the position's file is looked for, not the one read";
  ASSERT_TRUE(app.tap(*stripButtons(*composer)[1]));
  EXPECT_FALSE(TemplateCache::hasFileForIndex(1)) << "offline, a tap writes nothing";
}

TEST_F(ComposerTest, TemplateFailuresShowTheErrorAndNoStrip) {
  struct Case {
    const char* name;
    filmframe::server::Fault fault;
    std::optional<kit::Value> reply;
  };
  filmframe::server::Fault close;
  close.action = filmframe::server::Fault::Action::Close;
  filmframe::server::Fault notJson;
  notJson.action = filmframe::server::Fault::Action::NotJson;
  // The first two cases break the reply itself, while the third is well-formed JSON with a failing
  // code. Only that one carries a message, so only there is the overlay's text compared.
  const std::vector<Case> cases = {
      {"close", close, std::nullopt},
      {"notjson", notJson, std::nullopt},
      {"code 1", {}, kit::Value{{"code", "1"}, {"comment", "模板加载失败"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reply) {
      server().setReply(CommenMainFunc2ViewController::kTemplatePath, *c.reply);
    } else {
      server().setFault(CommenMainFunc2ViewController::kTemplatePath, c.fault);
    }
    auto composer = openMovie("1001");
    ASSERT_TRUE(app.runUntil([&] { return !server().requests(CommenMainFunc2ViewController::kTemplatePath).empty(); }));
    ASSERT_TRUE(app.runUntil([&] {
      return kit::StatusOverlay::isVisible() && kit::StatusOverlay::style() == kit::StatusOverlay::Style::Error;
    }));
    if (c.reply) {
      EXPECT_EQ(app.statusOverlayText(), "模板加载失败");
    }
    EXPECT_TRUE(composer->formBoardArr().empty());
    EXPECT_TRUE(composer->formBoardScroll()->subviews().empty());
    navigation->popToRootViewControllerAnimated(false);
    server().clearFaults();
    server().clearReplies();
    // The next round waits for a template request and then for an error overlay. An old log entry
    // or a still visible overlay would satisfy those waits too early.
    server().clearRequests();
    kit::StatusOverlay::dismiss();
    app.advance(1);
  }
  // Lets a wrongly started write finish first, so that the missing file means something.
  kit::DispatchQueue::waitForBackgroundWork();
  EXPECT_FALSE(TemplateCache::hasFileForIndex(0)) << "nothing is written after a failure";
}

TEST_F(ComposerTest, MoreMoviesStripChangesMovieAndKeepsAStillWhenTheMovieHasNone) {
  auto composer = openMovie("1001");
  ASSERT_TRUE(waitForTemplates(*composer));
  ASSERT_TRUE(app.tap(*composer->moreButton()));
  auto strip = composer->moreMovieScrollView();
  ASSERT_TRUE(strip && !strip->isHidden());
  EXPECT_TRUE(composer->rightBtn()->isHidden());
  std::vector<std::shared_ptr<kit::Button>> buttons;
  for (const auto& view : strip->subviews()) {
    if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) buttons.push_back(button);
  }
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons.back()->currentTitle(), "更多电影");
  // Both numbers fit a pitch of 140: the fourth button starts at 3 × 140 = 420 and the content
  // ends at 4 × 140 = 560.
  EXPECT_DOUBLE_EQ(buttons.back()->frame().x(), 420);
  EXPECT_DOUBLE_EQ(strip->contentSize().width, 560);

  // Held from before the switch, so that the comparison below is with the first movie's still.
  const auto still = composer->jzModel();
  ASSERT_TRUE(app.tap(*buttons[1]));
  EXPECT_EQ(composer->navTitleLabel()->text(), "北方的河");
  EXPECT_EQ(composer->commonMainFuctionModel()->movieId(), "1002");
  EXPECT_TRUE(composer->jzArr().empty());
  EXPECT_EQ(composer->jzModel(), still) << "a movie without stills keeps the previous still";
  EXPECT_TRUE(strip->isHidden());
  EXPECT_FALSE(composer->rightBtn()->isHidden());
  // Still the single request from opening: changing the movie does not load the templates again.
  EXPECT_EQ(server().requests(CommenMainFunc2ViewController::kTemplatePath).size(), 1u);

  ASSERT_TRUE(app.tap(*composer->quweiButton()));
  ASSERT_TRUE(alertView::isShowingAlert());
  EXPECT_EQ(alertView::sharedAlert()->title(), "暂无趣味模板");
}

TEST_F(ComposerTest, BackGoesToTheRootOnlyWhenIsToRootReadsNotZero) {
  struct Case {
    std::optional<kit::Value> query;
    bool toRoot;
  };
  // The value reads as its leading number: "2x" gives 2 and goes to the root, while "abc" gives 0
  // and goes back one screen. A missing key and a missing query count as zero too.
  const std::vector<Case> cases = {
      {kit::Value{{"isToRoot", "1"}}, true},   {kit::Value{{"isToRoot", "2x"}}, true},
      {kit::Value{{"isToRoot", "0"}}, false},  {kit::Value{{"isToRoot", "abc"}}, false},
      {kit::Value::object(), false},           {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query ? c.query->dump() : "no query");
    // A screen between the root and the composer is needed to tell the two outcomes apart; without
    // it, going back one step would also end at the root.
    auto middle = std::make_shared<BaseViewController>();
    navigation->pushViewController(middle, false);
    auto composer = open(c.query);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(waitForTemplates(*composer));
    ASSERT_TRUE(app.tap(*composer->leftBtn()));
    app.advance(0.5);
    // The casts give both arms of the conditional the same pointer type.
    EXPECT_EQ(navigation->topViewController(), c.toRoot ? std::static_pointer_cast<kit::ViewController>(root)
                                                         : std::static_pointer_cast<kit::ViewController>(middle));
    navigation->popToRootViewControllerAnimated(false);
  }
}

}  // namespace
