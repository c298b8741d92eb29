#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/GuideViewController.h"
#include "app/LaunchViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/Reachability.h"
#include "kit/services/AnalyticsService.h"
#include "kit/services/GeoCodeSearch.h"
#include "kit/services/LocationService.h"
#include "kit/services/PushService.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "studio/CollageTrayHost.h"

// The application's delegate: at launch it writes the network flags, puts the guide or the launch
// page in front of the main screens, registers the social, push and analytics services, installs
// the navigation hooks and asks the server for the launch activity. Each time the app becomes
// active it locates the device and keeps the city and address it is in. Main thread only.
class AppDelegate : public kit::ApplicationDelegate,
                    public GuideViewControllerDelegate,
                    public LaunchViewControllerDelegate,
                    public kit::LocationServiceDelegate,
                    public kit::GeoCodeSearchDelegate,
                    public CollageTrayHost,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  // The outside services the delegate talks to. Empty members get the local stand-ins; tests
  // hand in scripted ones. The social service is the process's shared one.
  struct Services {
    std::shared_ptr<kit::PushService> push;
    std::shared_ptr<kit::AnalyticsService> analytics;
    std::function<std::shared_ptr<kit::Reachability>()> makeReachability;
    std::function<std::shared_ptr<kit::LocationService>()> makeLocationService;
    std::function<std::shared_ptr<kit::GeoCodeSearch>()> makeGeoCodeSearch;
  };

  // Build constants of the outside services.
  static constexpr const char* kSocialAppKey = "5f3a9c2e7b1d4e6f8a0c2b4d";
  static constexpr const char* kQQAppId = "1104857392";
  static constexpr const char* kQQAppKey = "Xq7LmB2pR9sT4vWz";
  static constexpr const char* kWechatAppId = "wx3f9a2c7e1b5d8046";
  static constexpr const char* kWechatSecret = "8c1e4a7f2b9d3c6e5a0f1b2c3d4e5f60";
  static constexpr const char* kSinaAppKey = "2856471093";
  static constexpr const char* kShareUrl = "http://social.filmframe.local/social";
  static constexpr const char* kSinaRedirectUrl = "http://sns.filmframe.local/sina2/callback";

  static constexpr const char* kDefaultCity = "北京市";
  static constexpr double kDistanceFilterMetres = 100;
  static constexpr unsigned kPushTypes = kit::kPushTypeBadge | kit::kPushTypeSound | kit::kPushTypeAlert;

  // `window` is the one the host made from the storyboard "Main"; the delegate never makes one.
  explicit AppDelegate(std::shared_ptr<kit::Window> window, Services services = {});
  ~AppDelegate() override;

  const std::shared_ptr<kit::Window>& window() const { return window_; }
  const std::shared_ptr<kit::Reachability>& hostReach() const { return hostReach_; }
  bool isReachable() const { return isReachable_; }
  const std::shared_ptr<kit::LocationService>& locationService() const { return locationService_; }
  const std::shared_ptr<kit::PushService>& pushService() const { return services_.push; }
  // The last launch activity request (null before one was sent).
  const std::shared_ptr<kit::HttpRequest>& launchRequest() const { return launchRequest_; }
  // The last version check request (null before one was sent).
  const std::shared_ptr<kit::HttpRequest>& updateRequest() const { return updateRequest_; }

  // The city kept for a reverse-geocoded city name: without a trailing "市", and the default city
  // when there is no name.
  static std::string storedCityName(const std::string& city);

  // --- Application delegate ---
  bool application(kit::Application& application, const kit::Value& launchOptions) override;
  void applicationDidBecomeActive(kit::Application& application) override;
  void applicationWillResignActive(kit::Application& application) override;

  // A callback address opened the app: the social service's answer.
  bool openURL(const std::string& url, const std::string& sourceApplication = {},
               const kit::Value& annotation = nullptr);
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
  void didReceiveRemoteNotification(const kit::Value& userInfo);
  enum class BackgroundFetchResult { NewData, NoData, Failed };
  void didReceiveRemoteNotification(const kit::Value& userInfo,
                                    const std::function<void(BackgroundFetchResult)>& completionHandler);

  // --- The collage tray over the window ---
  // Makes the tray once at the window's bottom (135 high, full width) and fades it in.
  void showPreView() override;
  void hiddenPreView() override;
  std::shared_ptr<ImageAddPreView> preview() const override { return preview_; }
  // --- Launch steps ---
  void showGuideController();
  void showLaunchController();
  void delayToGetLaunchImage();
  // The version check: asks "/set/updateVersion" and, when the server's version is not this
  // build's, asks "取消" or "更新"; "更新" opens the server's link. Nothing in the app asks it yet.
  void updata();
  void reachability();
  void reachabilityChanged(const kit::Notification& notification);
  void updateInterfaceWithReachability(kit::Reachability& monitor);
  void registerSocialService();
  void setupPushService(const kit::Value& launchOptions);
  void setupAnalytics();

  // --- Hand-over from the guide and the launch page ---
  void fromLaunchVCtoHomeVC() override;
  void clickRemoveGuideViewButton(GuideViewController& sender) override;

  // --- Location ---
  void didUpdateUserLocation(const kit::UserLocation& location) override;
  void onGetReverseGeoCodeResult(kit::GeoCodeSearch& search, const kit::ReverseGeoCodeResult& result,
                                 int errorCode) override;

 private:
  void showMainScreens();

  std::shared_ptr<kit::Window> window_;
  Services services_;
  std::shared_ptr<kit::Reachability> hostReach_;
  bool isReachable_ = false;
  std::shared_ptr<kit::LocationService> locationService_;
  std::shared_ptr<kit::HttpRequest> launchRequest_;
  std::shared_ptr<kit::HttpRequest> updateRequest_;
  kit::NotificationCenter::Token reachabilityObserver_ = 0;
  std::shared_ptr<ImageAddPreView> preview_;
};
