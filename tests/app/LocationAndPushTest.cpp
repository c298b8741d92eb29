/*
 * Checks what the app delegate does with a location fix, with repeated activation and with push
 * messages. The tests set the geocoder's answer and the stored defaults first, since launching
 * already starts locating, then drain the main queue and read back the defaults, the location
 * services and the push records. Resigning and becoming active again stands for a person leaving
 * the app and returning, which starts a new round of locating.
 */
#include <ostream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "kit/foundation/NotificationCenter.h"

using apptest::StartUpTest;

namespace {

struct GeocodeCase {
  const char* name;
  std::string city;
  std::string address;
  int errorCode;
  std::string storedCity;     // what key_currentCity holds afterwards
  std::string storedAddress;  // what key_currentAddress holds afterwards
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const GeocodeCase& c, std::ostream* os) { *os << c.name; }

class GeocodingTest : public StartUpTest, public ::testing::WithParamInterface<GeocodeCase> {};

}  // namespace

TEST_P(GeocodingTest, StoresTheCityAndAddressOfTheFix) {
  const GeocodeCase& c = GetParam();
  storeSameBuild();
  // Old values are seeded so that a failed search, which must leave them alone, can be told from
  // one that stores something.
  defaults().setString("key_currentCity", "旧城");
  defaults().setString("key_currentAddress", "旧地址");
  geocoded.addressDetail.city = c.city;
  geocoded.address = c.address;
  geocodeError = c.errorCode;
  int reloads = 0;
  kit::NotificationCenter::defaultCenter().addObserver("notification_reloadCity",
                                                       [&](const kit::Notification&) { ++reloads; });
  launch();  // becoming active starts locating; the first fix arrives on the main queue
  app.drain();
  app.drain();
  EXPECT_EQ(defaults().stringForKey("key_currentCity"), c.storedCity);
  EXPECT_EQ(defaults().stringForKey("key_currentAddress"), c.storedAddress);
  EXPECT_EQ(reloads, c.errorCode == kit::kSearchNoError ? 1 : 0);
}

// A trailing 市 is dropped, while 浦东新区 stays whole. Without a city the default 北京市 is stored with
// its suffix, and the address is emptied even though the geocoder gave one.
INSTANTIATE_TEST_SUITE_P(
    Cities, GeocodingTest,
    ::testing::Values(GeocodeCase{"CityWithSuffix", "上海市", "上海市黄浦区南京东路", 0, "上海", "上海市黄浦区南京东路"},
                      GeocodeCase{"CityWithoutSuffix", "杭州", "杭州西湖区", 0, "杭州", "杭州西湖区"},
                      GeocodeCase{"PrefectureEndingInZhou", "苏州", "苏州姑苏区", 0, "苏州", "苏州姑苏区"},
                      GeocodeCase{"DistrictName", "浦东新区", "浦东新区世纪大道", 0, "浦东新区", "浦东新区世纪大道"},
                      GeocodeCase{"NoCity", "", "某地", 0, "北京市", ""},
                      GeocodeCase{"SearchFailed", "上海市", "上海", kit::kSearchResultNotFound, "旧城", "旧地址"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, ANewCityClearsTheLocationAlertFlagAndTheSameCityDoesNot) {
  storeSameBuild();
  // The stored name has no suffix but the geocoder's has, so the two must be compared after
  // shortening; otherwise 上海市 would pass for a new city and clear the flag.
  defaults().setString("key_currentCity", "上海");
  defaults().setBool("notShowLocationAlert", true);
  geocoded.addressDetail.city = "上海市";
  launch();
  app.drain();
  app.drain();
  EXPECT_TRUE(defaults().boolForKey("notShowLocationAlert")) << "still in the same city";

  geocoded.addressDetail.city = "杭州市";
  auto& application = kit::Application::sharedApplication();
  application.resignActive();
  application.becomeActive();
  app.drain();
  app.drain();
  EXPECT_EQ(defaults().stringForKey("key_currentCity"), "杭州");
  EXPECT_FALSE(defaults().boolForKey("notShowLocationAlert"));
}

TEST_F(StartUpTest, EachActivationReplacesTheLocationService) {
  launch();
  // The list holds weak pointers, so recording a service does not keep it alive and expired()
  // shows that its last owner let go.
  ASSERT_EQ(locations.size(), 1u);
  auto& application = kit::Application::sharedApplication();
  application.resignActive();
  application.becomeActive();
  ASSERT_EQ(locations.size(), 2u);
  EXPECT_TRUE(locations[0].expired()) << "the earlier service is let go";
  auto newest = locations[1].lock();
  ASSERT_TRUE(newest);
  EXPECT_TRUE(newest->isRunning());
  EXPECT_EQ(newest, delegate->locationService());
}

TEST_F(StartUpTest, PushNotificationsAndBadges) {
  launch();
  app.drain();
  auto& application = kit::Application::sharedApplication();
  application.setApplicationIconBadgeNumber(5);
  // Launching may already have reset the badge, so only the difference is checked.
  const int resetsBefore = push->badgeResets();
  application.resignActive();
  EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
  EXPECT_EQ(push->badgeResets(), resetsBefore + 1);

  push->receive({{"aps", {{"alert", "新活动"}, {"badge", 3}}}}, 3);
  app.drain();
  ASSERT_EQ(push->handled().size(), 1u);
  // The message carried a badge of 3, yet none may remain while the app is active.
  EXPECT_EQ(push->badge(), 0);

  bool called = false;
  delegate->didReceiveRemoteNotification({{"aps", {{"alert", "后台"}}}}, [&](AppDelegate::BackgroundFetchResult result) {
    called = result == AppDelegate::BackgroundFetchResult::NewData;
  });
  // Checked without draining the queue, so the completion must run before the call returns, and
  // with NewData.
  EXPECT_TRUE(called);
  EXPECT_EQ(push->handled().size(), 2u);
}

TEST(StoredCityName, OnlyTheCitySuffixIsDropped) {
  EXPECT_EQ(AppDelegate::storedCityName("上海市"), "上海");
  EXPECT_EQ(AppDelegate::storedCityName("杭州"), "杭州");
  // The suffix alone is kept, as dropping it would leave an empty name.
  EXPECT_EQ(AppDelegate::storedCityName("市"), "市");
  EXPECT_EQ(AppDelegate::storedCityName(""), "北京市");
}
