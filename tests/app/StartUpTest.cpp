/*
 * Launches the app through its delegate and checks what start-up leaves behind: the root screen,
 * the stored defaults, the activity picture, the registrations with outside services and the
 * cleaned folders. A test first prepares the defaults, files, network status and server replies,
 * then calls `launch()`, since start-up reads them there. Checks placed directly after `launch()`
 * cover work done inside the call, while those after `drain`, `advance` or `runUntil` cover later
 * turns of the run loop. Downloads also need a wait for background work before their files are
 * read. Without `storeSameBuild()` a launch counts as the first of its build and shows the guide.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string_view>
#include <vector>

#include "app/GuideViewController.h"
#include "app/LaunchViewController.h"
#include "content/HomePageViewController.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/Image.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/NavigationController.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"
#include "AppTestSupport.h"
#include "ScopedEnv.h"
#include "core/LSUserModel.h"
#include "core/WJNetworkManager.h"
#include "kit/foundation/Log.h"
#include "kit/net/HttpError.h"
#include "kit/ui/AlertView.h"
#include "Harness.h"

using namespace std::chrono_literals;
using apptest::StartUpTest;

namespace {

// True for a navigation controller that holds exactly one screen, the home page. A null root or
// one of another type fails the cast and gives false, and a page pushed over the home page makes
// it false as well.
bool isHome(const std::shared_ptr<kit::ViewController>& root) {
  auto navigation = std::dynamic_pointer_cast<kit::NavigationController>(root);
  return navigation && navigation->viewControllers().size() == 1 &&
         std::dynamic_pointer_cast<HomePageViewController>(navigation->topViewController()) != nullptr;
}

}  // namespace

TEST_F(StartUpTest, FirstLaunchOfABuildShowsTheGuideAndAsksForTheActivityAtOnce) {
  launch();
  // Nothing of the run loop has run: the request left during the launch itself.
  EXPECT_TRUE(testsupport::sampleServer().waitForRequest("/main/startPage", 5s));
  EXPECT_TRUE(std::dynamic_pointer_cast<GuideViewController>(root()));
  EXPECT_EQ(defaults().stringForKey("CFBundleVersion"), kit::Application::buildNumber());
  EXPECT_TRUE(defaults().boolForKey("isLoadFormBoard"));
  EXPECT_TRUE(defaults().boolForKey("networkStatus"));
  EXPECT_TRUE(defaults().boolForKey("networkStatusWifi"));
  EXPECT_EQ(defaults().stringForKey("key_currentCity"), "北京市");

  // The sample activity: its link, its wish to be shown and its picture for the next launch.
  ASSERT_TRUE(app.runUntil([&] { return defaults().boolForKey("hasActivityKey"); }));
  EXPECT_EQ(defaults().stringForKey("fromLaunchToWebURL"), testsupport::sampleServer().baseUrl() + "/web/activity.html");
  ASSERT_TRUE(app.runUntil([&] { return std::filesystem::exists(activityPicture()); }));
  // The file's existence alone does not say that the background work is over, so that is waited
  // for before the picture is decoded and the folder listed.
  kit::DispatchQueue::waitForBackgroundWork();
  auto picture = kit::Image::fromFile(activityPicture().string(), 1);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth(), 750);
  EXPECT_EQ(picture->pixelHeight(), 1334);
  // Written by replacing: no half-written file is left beside it.
  EXPECT_EQ(kit::Paths::list(activityPicture().parent_path()).size(), 1u);
}

TEST_F(StartUpTest, RegistersTheOutsideServicesWithTheBuildsCredentials) {
  launch();
  app.drain();
  const auto& r = social->registration();
  // `regex_match` has to match the whole string, so each pattern fixes length and alphabet
  // together. The values themselves stay out of the test.
  EXPECT_TRUE(std::regex_match(r.appKey, std::regex("[0-9a-f]{24}")));
  EXPECT_TRUE(std::regex_match(r.qqAppId, std::regex("[0-9]{10}")));
  EXPECT_TRUE(std::regex_match(r.qqAppKey, std::regex("[A-Za-z0-9]{16}")));
  EXPECT_TRUE(std::regex_match(r.wechatAppId, std::regex("[a-z]{2}[0-9a-f]{16}")));
  EXPECT_TRUE(std::regex_match(r.wechatSecret, std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(std::regex_match(r.sinaAppKey, std::regex("[0-9]{10}")));
  EXPECT_TRUE(r.qqUrl.ends_with("/social"));
  // Both platforms are registered with the same address, so a change to one has to be made to the
  // other.
  EXPECT_EQ(r.wechatUrl, r.qqUrl);
  EXPECT_TRUE(r.sinaRedirectURL.starts_with("http://") && r.sinaRedirectURL.ends_with("/sina2/callback"));

  ASSERT_EQ(push->registeredTypes(), std::vector<unsigned>{7u});
  EXPECT_EQ(push->launchOptions().size(), 1u);
  // The token the platform handed back reached the push service.
  EXPECT_EQ(push->registeredTokens(), std::vector<std::string>{std::string(64, 'a')});

  EXPECT_TRUE(analytics->isStarted());
  ASSERT_FALSE(analytics->lines().empty());
  // The first analytics line must carry the same key that the social service was registered with,
  // which ties the two set-ups together.
  EXPECT_NE(analytics->lines().front().dump().find(r.appKey), std::string::npos);

  EXPECT_DOUBLE_EQ(kit::LocationService::desiredAccuracy(), kit::kLocationAccuracyNearestTenMeters);
  EXPECT_DOUBLE_EQ(kit::LocationService::distanceFilter(), 100);

  // Callback addresses of the registered platforms are the social service's; others are not.
  EXPECT_TRUE(delegate->openURL("tencent" + r.qqAppId + "://response"));
  EXPECT_FALSE(delegate->openURL("https://example.org/"));
}

TEST_F(StartUpTest, SameBuildWithoutActivityKeepsTheMainScreensAndAsksOnTheNextTurn) {
  // With the current build already stored, the launch skips the guide, and the activity flag alone
  // decides between launch page and main screens.
  storeSameBuild();
  defaults().setBool("hasActivityKey", false);
  defaults().setString("key_currentCity", "广州");
  launch();
  EXPECT_TRUE(isHome(root()));
  EXPECT_FALSE(defaults().boolForKey("isLoadFormBoard"));
  EXPECT_EQ(defaults().stringForKey("key_currentCity"), "广州") << "a stored city is left alone";
  // Read before the run loop has had a turn: on this path the request is put off until the drain
  // below, whereas a first launch sends it inside `launch()`.
  EXPECT_TRUE(testsupport::sampleServer().requests("/main/startPage").empty());
  app.drain();
  EXPECT_TRUE(testsupport::sampleServer().waitForRequest("/main/startPage", 5s));
}

TEST_F(StartUpTest, StoredActivityShowsTheLaunchPageThenTheMainScreens) {
  storeSameBuild();
  defaults().setBool("hasActivityKey", true);
  // The failing request has two roles. It cannot bring a new activity, so the page shown comes
  // from the stored flag, and it drives the check at the end that a failure clears that flag.
  testsupport::sampleServer().setFault("/main/startPage", {.status = 500});
  launch();
  ASSERT_TRUE(std::dynamic_pointer_cast<LaunchViewController>(root()));
  // The steps add up to 1.9 s and then 2.1 s, on either side of the launch page's two seconds.
  app.advance(1.9);
  EXPECT_TRUE(std::dynamic_pointer_cast<LaunchViewController>(root()));
  app.advance(0.2);
  EXPECT_TRUE(isHome(root()));
  // A failed request means no launch page next time.
  ASSERT_TRUE(app.runUntil([&] { return !defaults().boolForKey("hasActivityKey"); }));
}

TEST_F(StartUpTest, OfflineLaunchShowsNoNetworkAndAsksNothing) {
  storeSameBuild();
  // Starts as true so that clearing it would be visible. A request that fails clears this flag,
  // but offline no request is made and the flag must survive.
  defaults().setBool("hasActivityKey", true);
  *network = kit::Reachability::Status::NotReachable;
  launch();
  EXPECT_EQ(app.statusOverlayText(), "无网络");
  EXPECT_FALSE(defaults().boolForKey("networkStatus"));
  // The request for a known build leaves on a later turn, so the app has to run a while before an
  // empty request list means anything.
  app.advance(0.5);
  EXPECT_TRUE(testsupport::sampleServer().requests("/main/startPage").empty());
  EXPECT_TRUE(defaults().boolForKey("hasActivityKey")) << "the stored activity stays";
}

// The network manager's own monitor starts once launching is over and words transport failures
// by what it sees: a refused connection while offline is "无网络", while online "无服务".
TEST_F(StartUpTest, TheLaunchStartsTheNetworkMonitorThatWordsFailures) {
  // The cases differ in the line the monitor logs and in the wording of the failure. The failure
  // itself is the same refused connection each time.
  const struct {
    kit::Reachability::Status status;
    const char* line;
    const char* wording;
  } cases[] = {
      {kit::Reachability::Status::ReachableViaWiFi, "network access is ready isWAN 0 isWifi 1", "无服务"},
      {kit::Reachability::Status::ReachableViaWWAN, "network access is ready isWAN 1 isWifi 0", "无服务"},
      {kit::Reachability::Status::NotReachable, "network access lost !!", "无网络"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kit::Reachability::describe(c.status));
    // Each round launches again in the same process, so the manager's state from the previous
    // round is dropped before the new network status is set.
    WJNetworkManager::reset();
    *network = c.status;
    // Capturing starts before the launch, so the monitor's line cannot be missed however early it
    // comes.
    kit::LogCapture log;
    storeSameBuild();
    launch();
    auto seen = [&] {
      const auto lines = log.lines();
      return std::find(lines.begin(), lines.end(), c.line) != lines.end();
    };
    EXPECT_FALSE(seen()) << "not during the launch method";
    // The later check of the wording depends on this wait: the manager must have seen the current
    // status before a request fails.
    ASSERT_TRUE(app.runUntil(seen));
    EXPECT_EQ(WJNetworkManager::hasNetwork(), c.status != kit::Reachability::Status::NotReachable);

    // The SMS-code call is sent whatever the flags say; nothing listens on this port.
    testsupport::ScopedEnv api;
    // Points the API at a port that refuses connections. This is set after the launch, so the
    // launch's own request is not aimed there by it.
    api.set(WJNetworkManager::kApiBaseEnvironmentVariable, testsupport::refusingBaseUrl());
    std::optional<ApiError> error;
    // Kept apart from the error, so that a callback without an error ends the wait and fails at
    // the next assertion instead of running into the timeout.
    bool called = false;
    LSUserModel::sharedUserModel()->userCheckCodeParams(
        {{"mobile", "13800000000"}},
        [&](const std::optional<ApiError>& e, const std::shared_ptr<ApiRetObj>&, kit::Value,
            const std::shared_ptr<kit::HttpRequest>&) {
          error = e;
          called = true;
        });
    ASSERT_TRUE(app.runUntil([&] { return called; }, 10s));
    ASSERT_TRUE(error);
    // The domain carries the text and changes with the network status, while the code is the same
    // in all three rounds.
    EXPECT_EQ(error->domain, c.wording);
    EXPECT_EQ(error->code, kit::HttpError::CannotConnectToHost);

    // The launch's request is given the chance to finish while its delegate still exists. Offline
    // there may be none, hence the check for null.
    if (delegate && delegate->launchRequest()) app.runUntil([&] { return delegate->launchRequest()->isFinished(); });
    // Removes this round's application so that the next `launch()` starts from nothing.
    kit::Application::sharedApplication().reset();
  }
}

TEST_F(StartUpTest, NetworkChangesRewriteTheFlags) {
  storeSameBuild();
  launch();
  app.drain();
  EXPECT_TRUE(defaults().boolForKey("networkStatusWifi"));

  *network = kit::Reachability::Status::ReachableViaWWAN;
  app.advance(2.1);
  // The delegate's monitor and the network manager's each poll on their own. A poll that runs
  // late reads the next state early: its "无网络" would come at the start of the next step and
  // time out within it, before the test reads it.
  ASSERT_TRUE(app.runUntil([&] {
    return !defaults().boolForKey("networkStatusWifi") && WJNetworkManager::hasNetwork() && !WJNetworkManager::hasNetWifi();
  }));
  // Mobile data still counts as a network: of the two flags, only the Wi-Fi one changes in this
  // step.
  EXPECT_TRUE(defaults().boolForKey("networkStatus"));

  *network = kit::Reachability::Status::NotReachable;
  app.advance(2.1);
  // Going offline clears the general flag. The Wi-Fi flag was already false from the mobile step
  // and is not rewritten, which the last check relies on.
  ASSERT_TRUE(app.runUntil([&] { return !defaults().boolForKey("networkStatus"); }));
  EXPECT_EQ(app.statusOverlayText(), "无网络");
  EXPECT_FALSE(defaults().boolForKey("networkStatusWifi")) << "keeps the last reachable kind";
}

TEST_F(StartUpTest, ActivityNotToShowStillFetchesItsPicture) {
  storeSameBuild();
  defaults().setBool("hasActivityKey", true);
  // A link left from an earlier activity. The reply below has no `url`, so this one must be
  // removed and not paired with the new picture.
  defaults().setString("fromLaunchToWebURL", "http://old.example/");
  // The reply says not to show the activity, with "0" as a string, yet it names a picture. The
  // server puts its own address in place of `{{base}}`, and the size asked for in the query makes
  // the result recognisable.
  testsupport::sampleServer().setReply(
      "/main/startPage", {{"code", "0"},
                          {"allRecord", {{"showpic", "{{base}}/pic/activity.jpg?w=20&h=30&color=3366cc"}, {"isshow", "0"}}}});
  launch();
  app.drain();
  ASSERT_TRUE(app.runUntil([&] { return std::filesystem::exists(activityPicture()); }));
  kit::DispatchQueue::waitForBackgroundWork();
  auto picture = kit::Image::fromFile(activityPicture().string(), 1);
  ASSERT_TRUE(picture);
  // The width of 20 comes from `w=20` in the reply above. The sample server's usual activity
  // picture is 750 wide, so the two cannot be confused.
  EXPECT_EQ(picture->pixelWidth(), 20);
  EXPECT_FALSE(defaults().boolForKey("hasActivityKey"));
  EXPECT_FALSE(defaults().hasKey("fromLaunchToWebURL")) << "a reply without a link leaves none";
}

TEST_F(StartUpTest, FailedPictureDownloadKeepsThePreviousPicture) {
  storeSameBuild();
  // Plain text stands in for the old picture, so any overwrite shows up as different content,
  // whether it were an image or an error page.
  ASSERT_TRUE(kit::Paths::writeAtomically(activityPicture(), std::string_view("previous")));
  // Link and flag are valid and only the picture's address leads nowhere. Here `isshow` is a JSON
  // boolean, while another test sends it as a string, so both forms are read.
  testsupport::sampleServer().setReply(
      "/main/startPage",
      {{"code", "0"}, {"allRecord", {{"url", "{{base}}/web/activity.html"}, {"showpic", "{{base}}/no/such/picture.jpg"}, {"isshow", true}}}});
  launch();
  app.drain();
  // The flag becomes true although the picture cannot be fetched: showing the activity does not
  // depend on the download.
  ASSERT_TRUE(app.runUntil([&] { return defaults().boolForKey("hasActivityKey"); }));
  kit::DispatchQueue::waitForBackgroundWork();
  EXPECT_EQ(kit::Paths::readText(activityPicture()), "previous");
}

TEST_F(StartUpTest, BrokenActivityReplyChangesNothingButTheFlag) {
  storeSameBuild();
  defaults().setString("fromLaunchToWebURL", "http://kept.example/");
  // The reply is well-formed JSON with a success code, but the record is a string where an object
  // is expected, so the fault lies one level below the outer parsing.
  testsupport::sampleServer().setReply("/main/startPage", {{"code", "0"}, {"allRecord", "not a record"}});
  launch();
  app.drain();
  ASSERT_TRUE(testsupport::sampleServer().waitForRequest("/main/startPage", 5s));
  // Waits for the key to exist, not for its value: a missing key also reads as false, so the value
  // alone could not tell a handled reply from one still on its way.
  ASSERT_TRUE(app.runUntil([&] { return defaults().hasKey("hasActivityKey"); }));
  EXPECT_FALSE(defaults().boolForKey("hasActivityKey"));
  EXPECT_FALSE(std::filesystem::exists(activityPicture()));
}

TEST_F(StartUpTest, TheLaunchSweepsWritesCutOffByAKilledProcessFromEveryCache) {
  storeSameBuild();
  const auto caches = app.home() / "Library" / "Caches";
  struct Entry {
    std::filesystem::path path;
    bool kept;
  };
  // A name is swept when it has a leading dot, then `.tmp-` and a suffix of six characters, as in
  // `.homePage0.tmp-XyZ123`. The last three entries each break one part: no `.tmp-` at all, no
  // leading dot, and a suffix of only three characters.
  const std::vector<Entry> entries = {
      {caches / "templateGeneral" / "templateGeneral0", true},
      {caches / "templateGeneral" / ".templateGeneral3.tmp-a1B2c3", false},
      {caches / "homePage" / "homePage0", true},
      {caches / "homePage" / ".homePage0.tmp-XyZ123", false},
      {caches / "ImageCache" / ".5f3e.tmp-000aaa", false},
      {caches / ".activity.jpg.tmp-k9k9k9", false},
      // Not names an unfinished write has.
      {caches / "homePage" / ".hidden", true},
      {caches / "homePage" / "notes.tmp-abcdef", true},
      {caches / "homePage" / ".notes.tmp-abc", true},
  };
  // Every file has to exist before the launch. A swept entry that was never written would
  // otherwise pass as removed.
  for (const auto& entry : entries) {
    std::filesystem::create_directories(entry.path.parent_path());
    ASSERT_TRUE(kit::Paths::writeAtomically(entry.path, std::string_view("a whole file")));
  }
  launch();
  // Checked with no turn of the run loop in between, so the sweep must be complete when `launch()`
  // returns.
  for (const auto& entry : entries)
    EXPECT_EQ(std::filesystem::exists(entry.path), entry.kept) << entry.path.filename();
}

// A save killed mid-write leaves its temporary file in the album folder, which is the user's: the
// launch takes away what the app's own writes leave there and nothing else.
TEST_F(StartUpTest, TheLaunchSweepsTheAlbumsUnfinishedSavesAndNoPictureOfTheUsers) {
  storeSameBuild();
  const auto album = kit::PhotoAlbum::savedPhotosDirectory();
  const auto saved = album / "IMG_20261214_041500_0001.png";
  struct Entry {
    std::filesystem::path path;
    bool kept;
  };
  // The first two names must go because they combine the app's own picture naming with a temporary
  // suffix. The kept ones fail on one point each: a foreign name, no leading dot, a suffix too
  // short, or a folder below the pictures directory that is not the album.
  const std::vector<Entry> entries = {
      // As the killed process left them: the prefix its atomic write gives the temporary file.
      {album / (kit::Paths::temporaryPrefix(saved) + "a1B2c3"), false},
      {album / (kit::Paths::temporaryPrefix(album / "IMG_20261214_041501_0002.jpg") + "Zz9Yy8"), false},
      {saved, true},
      // The user's own files, however they are named.
      {album / ".holiday.png.tmp-a1B2c3", true},
      {album / "notes.tmp-abcdef", true},
      {album / ".IMG_20261214_041500_0001.png.tmp-abc", true},
      {kit::PhotoAlbum::picturesDirectory() / "trips" / ".IMG_20261214_041500_0001.png.tmp-a1B2c3", true},
  };
  for (const auto& entry : entries) {
    std::filesystem::create_directories(entry.path.parent_path());
    // Written directly, because an atomic write would make a temporary file of its own in the
    // folder under test. The stream is a temporary object, so the file is closed by the end of the
    // statement.
    std::ofstream(entry.path) << "a picture";
  }
  launch();
  for (const auto& entry : entries)
    EXPECT_EQ(std::filesystem::exists(entry.path), entry.kept) << entry.path.filename();
}

TEST_F(StartUpTest, GuideButtonHandsOverToTheMainScreens) {
  launch();
  auto guide = std::dynamic_pointer_cast<GuideViewController>(root());
  ASSERT_TRUE(guide);
  // Scrolls by two screen widths to the third page, where the button is. The drain lets the scroll
  // take effect before the tap.
  guide->guideScrollView()->setContentOffset({2 * app.window()->bounds().width(), 0});
  app.drain();
  ASSERT_TRUE(app.tap(*guide->enterButton()));
  app.advance(0.5);
  EXPECT_TRUE(isHome(root()));
}

TEST_F(StartUpTest, TapOnTheLaunchPageOpensTheActivityLinkOnTheHomePage) {
  storeSameBuild();
  defaults().setBool("hasActivityKey", true);
  // The link is stored as an earlier launch would have left it. With the server made to fail on
  // the next line, the page opened later can only come from this value.
  defaults().setString("fromLaunchToWebURL", testsupport::sampleServer().baseUrl() + "/web/activity.html");
  testsupport::sampleServer().setFault("/main/startPage", {.status = 500});
  launch();
  auto launchPage = std::dynamic_pointer_cast<LaunchViewController>(root());
  ASSERT_TRUE(launchPage);
  app.advance(0.5);
  ASSERT_TRUE(app.tap({100, 300}));
  app.advance(0.5);
  const auto stack = app.navigationStack();
  // The web page must lie above the home page and not replace it, so that going back leads home.
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<HomePageViewController>(stack[0]));
  auto page = std::dynamic_pointer_cast<D3WebController>(stack[1]);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->d3WebModel()->urlString(), testsupport::sampleServer().baseUrl() + "/web/activity.html");
  // The share button is hidden when the page comes from the launch page.
  EXPECT_TRUE(page->isHideShareButton());
  // The request to open the link and the link itself are both used up here, so a later launch does
  // not open the page a second time.
  EXPECT_FALSE(defaults().boolForKey("fromLaunchToWeb"));
  EXPECT_FALSE(defaults().hasKey("fromLaunchToWebURL"));
  // The launch page's timer fires later and changes nothing.
  app.advance(2);
  EXPECT_EQ(app.navigationStack().size(), 2u);
}

// The version check: a server version other than this build's asks whether to update, and only
// "更新" opens the server's link.
TEST_F(StartUpTest, TheVersionCheckAsksOnlyWhenTheServerHasAnotherVersion) {
  std::vector<std::string> opened;
  const auto base = testsupport::sampleServer().baseUrl();
  // `choice` is the index of the button to press and also says whether a question is expected. The
  // case for the current version takes its number from the application itself, so it stays right
  // when the build's version changes.
  const struct {
    const char* name;
    std::optional<kit::Value> reply;  // nullopt: the sample server's own
    int choice;                       // -1: no question expected
    std::vector<std::string> opened;
  } cases[] = {
      {"another version, update", std::nullopt, 1, {base + "/web/update.html"}},
      {"another version, cancel", std::nullopt, 0, {}},
      {"this build's version",
       kit::Value{{"code", "0"}, {"allRecord", {{{"version", kit::Application::version()}, {"url", "http://x/"}}}}},
       -1, {}},
      {"no record", kit::Value{{"code", "0"}, {"allRecord", kit::Value::array()}}, -1, {}},
      {"not JSON", kit::Value("<html>"), -1, {}},
  };
  storeSameBuild();
  launch();
  // Records addresses instead of opening them and reports success. It holds a reference to
  // `opened`, so it is taken out again at the end of the test, before that vector goes out of
  // scope.
  kit::Application::sharedApplication().setUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one launched app and one server, so addresses, replies and faults of the
    // previous case are cleared first. The first two cases rely on this to get the server's own
    // reply.
    opened.clear();
    testsupport::sampleServer().clearReplies();
    testsupport::sampleServer().clearFaults();
    // A string marks the case whose body is not JSON. It is produced by a server fault, so the
    // text in the table is not what gets sent.
    if (c.reply && c.reply->is_string()) {
      testsupport::sampleServer().setFault("/set/updateVersion", filmframe::server::Fault{.action = filmframe::server::Fault::Action::NotJson});
    } else if (c.reply) {
      testsupport::sampleServer().setReply("/set/updateVersion", *c.reply);
    }
    kit::LogCapture log;
    delegate->updata();
    ASSERT_TRUE(delegate->updateRequest());
    // The reply is processed on the data queue (which logs the request's address) and then
    // handed to the main queue, in one step.
    const std::string url = delegate->updateRequest()->url();
    ASSERT_TRUE(app.runUntil([&] {
      const auto lines = log.lines();
      return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
               return line.find(url) != std::string::npos;
             }) != lines.end();
    }));
    // The queue is serial, so an empty block run with `sync` returns only after the block that
    // logged the address has finished. By then its result has been handed to the main queue, and
    // the advance that follows runs it. Without this step, "no alert" could merely mean "not yet".
    kit::DispatchQueue::serial(WJNetworkManager::kDataProcQueueLabel)->sync([] {});
    app.advance(1);
    auto alert = app.visibleAlert();
    if (c.choice < 0) {
      EXPECT_FALSE(alert);
      continue;
    }
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "新版本上线啦：更多电影模板，拍照更快更稳定。");
    // No button is marked as the cancel button; "取消" is an ordinary button at index 0. The table's
    // choices of 0 and 1 depend on this order.
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "更新");
    ASSERT_TRUE(app.tapButton(alert->buttonTitleAtIndex(c.choice)));
    app.advance(1);
    EXPECT_FALSE(app.visibleAlert());
    // Compares the whole list, so the cancel case proves that nothing was opened and the update
    // case that the link was opened exactly once.
    EXPECT_EQ(opened, c.opened);
  }
  kit::Application::sharedApplication().setUrlOpener({});
}
