/*
 * Takes the app from launch to the main screens and turns platform events into stored settings and
 * screen changes. Control arrives through callbacks from the network monitor, push service,
 * location service, server requests and the guide or launch page. Most of these hold the delegate
 * weakly, so it must be owned by a shared_ptr before application() runs. The user defaults carry
 * state from one step or launch to the next: the start page reply of one run decides whether a
 * later run shows that page. Becoming active starts a chain from position to reverse geocoding to
 * a stored city and a broadcast.
 */
#include "app/AppDelegate.h"

#include <chrono>
#include <cstdio>

#include "app/MainStoryboard.h"
#include "core/D3Util.h"
#include "core/LSUserModel.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/services/LocalPushService.h"
#include "kit/services/SocialService.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Storyboard.h"
#include "studio/ImageAddPreView.h"
#include "ui/alert/UIView+BUIView.h"

namespace {

constexpr const char* kCityKey = "key_currentCity";
constexpr const char* kAddressKey = "key_currentAddress";
constexpr const char* kCitySuffix = "市";

// "%f" prints six decimals, so 39.9 gives "39.900000". The longest longitude, "-180.000000", takes
// 11 characters and fits the buffer; snprintf would cut anything longer.
std::string coordinateText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

}  // namespace

AppDelegate::AppDelegate(std::shared_ptr<kit::Window> window, Services services)
    : window_(std::move(window)), services_(std::move(services)) {
  // Only empty members are filled, so a caller may replace one service and leave the rest. After
  // this constructor the five members can be used without a null check, and the later code relies
  // on that.
  if (!services_.push) services_.push = std::make_shared<kit::LocalPushService>();
  if (!services_.analytics) services_.analytics = std::make_shared<kit::LocalAnalyticsService>();
  if (!services_.makeReachability) services_.makeReachability = [] { return kit::Reachability::forInternetConnection(); };
  if (!services_.makeLocationService) {
    services_.makeLocationService = [] { return std::make_shared<kit::LocalLocationService>(); };
  }
  if (!services_.makeGeoCodeSearch) services_.makeGeoCodeSearch = [] { return std::make_shared<kit::LocalGeoCodeSearch>(); };
}

AppDelegate::~AppDelegate() {
  // A token of 0 means reachability() never registered an observer, and hostReach_ is null in the
  // same case, so a delegate that was never launched is destroyed without touching either.
  if (reachabilityObserver_) kit::NotificationCenter::defaultCenter().removeObserver(reachabilityObserver_);
  if (hostReach_) hostReach_->stopMonitoring();
}

std::string AppDelegate::storedCityName(const std::string& city) {
  if (city.empty()) return kDefaultCity;
  // Only the administrative suffix goes: "杭州" or "浦东新区" are names in their own right.
  const std::string suffix = kCitySuffix;
  // The size test keeps a name that is nothing but the suffix, which would otherwise become empty.
  // Sizes are in bytes, which works because the name and the suffix share one encoding: "杭州市"
  // loses the bytes of "市" and leaves "杭州".
  if (city.size() > suffix.size() && city.ends_with(suffix)) return city.substr(0, city.size() - suffix.size());
  return city;
}

// --- Launch -----------------------------------------------------------------------------------

bool AppDelegate::application(kit::Application&, const kit::Value& launchOptions) {
  // Every store under Caches writes by atomic replace; a process killed mid-write leaves its
  // temporary file behind, and nothing else would ever remove it.
  kit::Paths::sweepTemporaryFiles(kit::Paths::caches());
  // The album's saves too; there only the app's own names are touched, the folder is the user's.
  kit::PhotoAlbum::sweepUnfinishedWrites();
  // The gateway's offline notice goes to the status overlay from now on.
  StatusOverlayBridge::install({.dismiss = [] { kit::StatusOverlay::dismiss(); },
                                .showError = [](const std::string& text) { kit::StatusOverlay::showErrorWithStatus(text); }});
  // Runs before a screen is chosen, because it writes the current network flags to the defaults
  // and the steps below may already send a request.
  reachability();
  if (window_) window_->setFrame(kit::Screen::main().bounds());
  showGuideController();
  registerSocialService();
  setupPushService(launchOptions);
  setupAnalytics();
  WJUtility::sharedInstance()->setupAOPHooks();
  // The local location service needs no map manager to be started first.
  kit::LocationService::setDesiredAccuracy(kit::kLocationAccuracyNearestTenMeters);
  kit::LocationService::setDistanceFilter(kDistanceFilterMetres);

  auto& defaults = kit::UserDefaults::standard();
  // Fills in a missing city only, so the one found in an earlier run survives the launch.
  if (!defaults.stringForKey(kCityKey)) defaults.setString(kCityKey, kDefaultCity);
  return true;
}

void AppDelegate::showPreView() {
  if (!window_) return;
  if (!preview_) {
    const kit::Rect bounds = window_->bounds();
    // Placed from the window's size at the first call: in a window 667 high the tray starts at
    // 532. Later calls reuse the same view and do not lay it out again.
    preview_ = ImageAddPreView::create({0, bounds.height() - 135, bounds.width(), 135});
    window_->addSubview(preview_);
  }
  // Set to transparent before the animation is queued, so the fade starts from nothing even when
  // the tray is already on screen.
  preview_->setAlpha(0);
  auto tray = preview_;
  kit::View::animate(0.2, 0.1, kit::AnimationOptions::None, [tray] { tray->setAlpha(1); });
  preview_->setHidden(false);
}

// The tray stays a subview and preview_ keeps it, so the next showPreView() brings back the same
// object with whatever it holds.
void AppDelegate::hiddenPreView() {
  if (!preview_) return;
  preview_->setHidden(true);
  preview_->setAlpha(0);
}

void AppDelegate::showGuideController() {
  auto& defaults = kit::UserDefaults::standard();
  const std::string build = kit::Application::buildNumber();
  // The stored build number marks the guide as already shown for this build. On a fresh install
  // there is no stored value, which equals no build, so the guide comes up; an update changes the
  // number and brings it up again.
  if (defaults.stringForKey("CFBundleVersion") == build) {
    defaults.synchronize();
    showLaunchController();
    return;
  }
  auto guide = std::make_shared<GuideViewController>();
  if (window_) window_->setRootViewController(guide);
  guide->setGuideDelegate(weak_from_this());
  // Stored as soon as the guide is put up, not when it is closed, so quitting halfway through
  // still means the next launch skips it.
  defaults.setString("CFBundleVersion", build);
  defaults.synchronize();
  // Reached once per build, so a value stored under an earlier build is replaced by true.
  defaults.setBool("isLoadFormBoard", true);
  defaults.synchronize();
  // The guide takes the place of the launch page this time; the request only prepares the page for
  // a later launch.
  delayToGetLaunchImage();
}

void AppDelegate::showLaunchController() {
  kit::Log::line("进入启动页面");
  // The flag was left by the last start page reply. When it is false or missing, no root
  // controller is set here and the window keeps the one it has.
  if (kit::UserDefaults::standard().boolForKey("hasActivityKey")) {
    kit::Log::line("展示启动页面");
    auto launch = std::make_shared<LaunchViewController>();
    launch->setDelegate(weak_from_this());
    if (window_) window_->setRootViewController(launch);
  }
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  // Queued on the main run loop instead of called directly, so launch does not wait for the
  // request to be made. The weak handle covers a delegate destroyed before the block runs.
  kit::RunLoop::main().scheduleAfter(kit::Clock::Duration::zero(), [weakSelf] {
    if (auto self = weakSelf.lock()) self->delayToGetLaunchImage();
  });
}

void AppDelegate::updata() {
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  updateRequest_ = LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/set/updateVersion", kit::Value::object(),
      [weakSelf](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                 const std::shared_ptr<kit::HttpRequest>&) {
        if (weakSelf.expired() || error) return;
        const kit::Value& records = kit::arrayForKey(reply, "allRecord");
        // Only the first record counts. An empty list and a first element that is not an object
        // end here, before any key is read from it.
        if (records.empty() || !records[0].is_object()) {
          kit::Log::line("updata: no version record in the reply");
          return;
        }
        const kit::Value& record = records[0];
        // A record without a version asks nobody to update.
        const auto version = kit::optionalStringForKey(record, "version");
        // This is a test for inequality with no ordering of versions: at app version "1.2" a reply
        // of "1.2" stays silent and "1.3" prompts.
        if (!version || *version == kit::Application::version()) return;
        auto alert = std::make_shared<kit::AlertView>("", kit::optionalStringForKey(record, "content").value_or(""),
                                                      std::weak_ptr<kit::AlertViewDelegate>{}, std::nullopt,
                                                      std::vector<std::string>{"取消", "更新"});
        // Copied out of the record because the alert is answered after the reply has been
        // destroyed.
        const std::string url = kit::optionalStringForKey(record, "url").value_or("");
        // The index follows the order of the titles above: 0 is "取消" and does nothing, 1 is "更新"
        // and opens the link.
        BUIView::showWithCompletionHandler(*alert, [url](int buttonIndex) {
          if (buttonIndex == 1) kit::Application::sharedApplication().openURL(url);
        });
      });
}

void AppDelegate::delayToGetLaunchImage() {
  // Without a connection nothing is asked, and the flag, link and picture stay as the last reply
  // left them.
  if (!D3Util::isConnectNetwork()) return;
  const std::filesystem::path picturePath = kit::Paths::caches() / "activity.jpg";
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  launchRequest_ = LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/main/startPage", kit::Value::object(),
      [weakSelf, picturePath](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                              kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        // An application that has gone away keeps nothing of a late reply.
        if (weakSelf.expired()) return;
        kit::Log::line("重新获取启动页面数据");
        auto& defaults = kit::UserDefaults::standard();
        // A failed request turns the launch page off for the next launch but leaves the stored
        // link and picture alone.
        if (error) {
          defaults.setBool("hasActivityKey", false);
          defaults.synchronize();
          return;
        }
        // Here "allRecord" has to be a single object, whereas updata() reads an array under the
        // same key. Any other shape falls back to an empty record, which then removes the link,
        // downloads nothing and stores false for "hasActivityKey".
        const kit::Value* found = nullptr;
        if (reply.is_object()) {
          auto it = reply.find("allRecord");
          if (it != reply.end() && it->is_object()) found = &*it;
        }
        const kit::Value record = found ? *found : kit::Value::object();

        // Only a text is a link; anything else leaves no link behind.
        const auto url = record.find("url");
        if (url != record.end() && url->is_string()) {
          defaults.setString("fromLaunchToWebURL", url->get<std::string>());
        } else {
          defaults.removeObjectForKey("fromLaunchToWebURL");
        }
        defaults.synchronize();

        const auto showpic = record.find("showpic");
        const auto isshow = record.find("isshow");
        // A record without "isshow" counts as not shown.
        const bool show = isshow != record.end() && kit::boolValue(*isshow);
        if (showpic != record.end() && showpic->is_string() && !showpic->get<std::string>().empty()) {
          // Shown from the next launch on; a failed download keeps the picture there is.
          kit::DispatchQueue::global()->async([source = showpic->get<std::string>(), picturePath] {
            // The load and the write both run on the global queue. The closure owns its copies of
            // the address and the path, so it needs neither the reply nor the delegate to be
            // alive.
            const auto body = kit::HttpClient::loadContents(source);
            if (!body) {
              kit::Log::line("launch activity: the picture " + source + " did not load");
              return;
            }
            // The atomic replace means a reader finds either the whole old picture or the whole
            // new one.
            if (!kit::Paths::writeAtomically(picturePath, std::string_view(*body))) {
              kit::Log::line("launch activity: could not write " + picturePath.string());
            }
          });
        }
        // Stored without waiting for the download queued above, and it depends on "isshow" alone,
        // not on whether a picture was named.
        defaults.setBool("hasActivityKey", show);
        defaults.synchronize();
      });
}

// --- Main screens -----------------------------------------------------------------------------

void AppDelegate::showMainScreens() {
  // The application's key window is preferred; the window given to the constructor is the
  // fallback. The guide and the launch page both end here, and replacing the root controller is
  // what removes them.
  auto window = kit::Application::sharedApplication().keyWindow();
  if (!window) window = window_;
  if (!window) return;
  auto main = kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController();
  if (main) window->setRootViewController(std::move(main));
}

void AppDelegate::fromLaunchVCtoHomeVC() { showMainScreens(); }

void AppDelegate::clickRemoveGuideViewButton(GuideViewController&) { showMainScreens(); }

// --- Reachability -----------------------------------------------------------------------------

void AppDelegate::reachability() {
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  // The observer goes in before monitoring starts, so no early change is missed. The destructor
  // removes only the token held last, so this is to run once per delegate.
  reachabilityObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      weakSelf, kit::Reachability::kReachabilityChangedNotification, [weakSelf](const kit::Notification& notification) {
        if (auto self = weakSelf.lock()) self->reachabilityChanged(notification);
      });
  hostReach_ = services_.makeReachability();
  hostReach_->startMonitoring();
  // Reads the state once by hand, since the notification announces changes and the flags are
  // needed from the start.
  updateInterfaceWithReachability(*hostReach_);
}

void AppDelegate::reachabilityChanged(const kit::Notification& notification) {
  // Only monitors post this notification, with themselves as the object.
  if (!notification.object) return;
  auto monitor = std::static_pointer_cast<kit::Reachability>(notification.object);
  updateInterfaceWithReachability(*monitor);
}

void AppDelegate::updateInterfaceWithReachability(kit::Reachability& monitor) {
  const auto status = monitor.currentReachabilityStatus();
  auto& defaults = kit::UserDefaults::standard();
  // Wi-Fi and mobile data both count as connected; every other status falls through to the offline
  // branch.
  if (status == kit::Reachability::Status::ReachableViaWiFi || status == kit::Reachability::Status::ReachableViaWWAN) {
    defaults.setBool("networkStatus", true);
    defaults.synchronize();
    isReachable_ = true;
    defaults.setBool("networkStatusWifi", status == kit::Reachability::Status::ReachableViaWiFi);
    defaults.synchronize();
    return;
  }
  // "networkStatusWifi" is not written on this path and keeps the value of the last connection, so
  // it has a meaning only while "networkStatus" is true.
  defaults.setBool("networkStatus", false);
  defaults.synchronize();
  isReachable_ = false;
  // Clears whatever overlay is up, such as a progress display, before the offline notice takes its
  // place.
  kit::StatusOverlay::dismiss();
  kit::StatusOverlay::showErrorWithStatus("无网络");
}

// --- Services ---------------------------------------------------------------------------------

void AppDelegate::registerSocialService() {
  auto social = kit::SocialService::shared();
  social->setAppKey(kSocialAppKey);
  social->setQQWithAppId(kQQAppId, kQQAppKey, kShareUrl);
  social->setWXAppId(kWechatAppId, kWechatSecret, kShareUrl);
  social->openNewSinaSSOWithAppKey(kSinaAppKey, kSinaRedirectUrl);
}

void AppDelegate::setupPushService(const kit::Value& launchOptions) {
  auto& push = *services_.push;
  std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
  // What the platform would tell the application delegate.
  push.setRegistrationHandler([weakSelf](const std::optional<std::string>& token, const std::string& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    // The token's presence decides the outcome; the error text is used only when there is none.
    if (token) {
      self->didRegisterForRemoteNotificationsWithDeviceToken(*token);
    } else {
      self->didFailToRegisterForRemoteNotificationsWithError(error);
    }
  });
  push.setNotificationHandler([weakSelf](const kit::Value& userInfo) {
    if (auto self = weakSelf.lock()) self->didReceiveRemoteNotification(userInfo);
  });
  push.registerForRemoteNotificationTypes(kPushTypes, {});
  push.setupWithOption(launchOptions);
}

void AppDelegate::setupAnalytics() {
  // Analytics runs under the same key as the social service, so changing kSocialAppKey affects
  // both.
  services_.analytics->startWithAppkey(kSocialAppKey, 1, "");
  services_.analytics->setCrashReportEnabled(true);
}

bool AppDelegate::openURL(const std::string& url, const std::string&, const kit::Value&) {
  return kit::SocialService::shared()->handleOpenURL(url);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken) {
  services_.push->registerDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  kit::Log::line("did Fail To Register For Remote Notifications With Error: " + error);
}

void AppDelegate::didReceiveRemoteNotification(const kit::Value& userInfo) {
  services_.push->handleRemoteNotification(userInfo);
  // This overload clears the badge; the one with a completion handler leaves it for
  // applicationWillResignActive() to reset.
  services_.push->resetBadge();
}

void AppDelegate::didReceiveRemoteNotification(const kit::Value& userInfo,
                                               const std::function<void(BackgroundFetchResult)>& completionHandler) {
  services_.push->handleRemoteNotification(userInfo);
  // Reports NewData whatever the notification held; an empty handler is skipped.
  if (completionHandler) completionHandler(BackgroundFetchResult::NewData);
}

// --- Activity and location ----------------------------------------------------------------------

void AppDelegate::applicationWillResignActive(kit::Application& application) {
  services_.push->resetBadge();
  application.setApplicationIconBadgeNumber(0);
}

void AppDelegate::applicationDidBecomeActive(kit::Application&) {
  // Every activation builds a new location service and drops the one before. The delegate and the
  // member are set before the start, so an update delivered during that call finds both in place.
  auto service = services_.makeLocationService();
  service->setDelegate(weak_from_this());
  locationService_ = std::move(service);
  locationService_->startUserLocationService();
}

void AppDelegate::didUpdateUserLocation(const kit::UserLocation& location) {
  kit::Log::line("didUpdateUserLocation lat " + coordinateText(location.coordinate.latitude) + ",long " +
                 coordinateText(location.coordinate.longitude));
  auto search = services_.makeGeoCodeSearch();
  search->setDelegate(weak_from_this());
  kit::ReverseGeoCodeOption option;
  option.reverseGeoPoint = location.coordinate;
  // The result says only whether the query was sent; the city itself arrives in
  // onGetReverseGeoCodeResult().
  kit::Log::line(search->reverseGeoCode(option) ? "反geo检索发送成功" : "反geo检索发送失败");
}

void AppDelegate::onGetReverseGeoCodeResult(kit::GeoCodeSearch&, const kit::ReverseGeoCodeResult& result,
                                            int errorCode) {
  // A failed lookup keeps the stored city and address and notifies nobody.
  if (errorCode != kit::kSearchNoError) {
    kit::Log::line("抱歉，未找到结果");
    return;
  }
  const std::string& city = result.addressDetail.city;
  kit::Log::line("解析城市：" + city);
  const std::string storedCity = storedCityName(city);
  // An empty city is stored as the default city, so its address is blanked too; otherwise the
  // address could belong to a different place.
  const std::string address = city.empty() ? std::string() : result.address;

  auto& defaults = kit::UserDefaults::standard();
  // Compared before the writes below, which overwrite the old city.
  const bool changed = storedCity != defaults.stringForKey(kCityKey).value_or("");
  defaults.setString(kAddressKey, address);
  defaults.setString(kCityKey, storedCity);
  // Posted after both values are stored, so an observer that reads the defaults gets the new ones.
  // It goes out even when the city is the same, and shared_from_this() throws if no shared_ptr
  // owns the delegate.
  kit::NotificationCenter::defaultCenter().post("notification_reloadCity", shared_from_this());
  // Reset only by a move: going from "杭州" to "上海" clears the flag, and a second result for "上海"
  // leaves it as it is.
  if (changed) defaults.setBool("notShowLocationAlert", false);
}
