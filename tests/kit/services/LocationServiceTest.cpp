/*
 * Drives the position, reverse geocoding and place search services and checks what their delegate
 * receives. One shared recorder is the delegate for all three; answers are queued on the main
 * queue, so a test makes a request, calls drain() and then reads the recorder. The fixture's
 * geocode() and search() wrap those steps and return nothing when a request was refused, which
 * keeps a refusal apart from an answer that carries an error code. Accuracy and distance filter
 * are class-wide settings, so the fixture saves them and puts them back around a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ServicesTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/services/GeoCodeSearch.h"
#include "kit/services/LocationService.h"
#include "kit/services/PoiSearch.h"

using namespace kit;

namespace {

// Takes three delegate roles at once, so one object serves a location service, a geocode search
// and a place search. Results are stored as copies with their error code, in order of arrival, and
// stay readable after the search that sent them is gone.
struct LocationRecorder : LocationServiceDelegate, GeoCodeSearchDelegate, PoiSearchDelegate {
  std::vector<UserLocation> fixes;
  std::vector<std::string> failures;
  struct Geo {
    ReverseGeoCodeResult result;
    int error;
  };
  std::vector<Geo> geocoded;
  struct Poi {
    PoiResult result;
    int error;
  };
  std::vector<Poi> places;

  void didUpdateUserLocation(const UserLocation& fix) override { fixes.push_back(fix); }
  void didFailToLocateUserWithError(const std::string& e) override { failures.push_back(e); }
  void onGetReverseGeoCodeResult(GeoCodeSearch&, const ReverseGeoCodeResult& r, int error) override {
    geocoded.push_back({r, error});
  }
  void onGetPoiResult(PoiSearch&, const PoiResult& r, int error) override { places.push_back({r, error}); }
};

class LocationTest : public servicestest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // A value inherited from the shell would win over the settings file and the built-in position,
    // so it is cleared first.
    env.set("FILMFRAME_LOCATION", std::nullopt);
    savedAccuracy = LocationService::desiredAccuracy();
    savedFilter = LocationService::distanceFilter();
  }
  void TearDown() override {
    LocationService::setDesiredAccuracy(savedAccuracy);
    LocationService::setDistanceFilter(savedFilter);
    ServicesTest::TearDown();
  }

  // Sends one point and waits for its answer. An empty return means the request was refused; a
  // point with no city nearby still returns a value, with the error inside.
  std::optional<LocationRecorder::Geo> geocode(LocationCoordinate point) {
    auto search = std::make_shared<LocalGeoCodeSearch>();
    search->setDelegate(recorder);
    const bool sent = search->reverseGeoCode({point});
    // The app lets go of the search once it is sent; the answer must still come.
    search.reset();
    // The answer is due in drain(), so clearing here leaves this request's answer alone to be
    // counted. One given inside reverseGeoCode() would be wiped and fail the count below.
    recorder->geocoded.clear();
    drain();
    if (!sent) return std::nullopt;
    EXPECT_EQ(recorder->geocoded.size(), 1u);
    return recorder->geocoded.empty() ? std::nullopt : std::optional(recorder->geocoded.back());
  }

  // Like geocode(), but the search object stays alive through drain(), and a refused request
  // returns before the queue is run.
  std::optional<LocationRecorder::Poi> search(CitySearchOption option) {
    auto poi = std::make_shared<LocalPoiSearch>();
    poi->setDelegate(recorder);
    recorder->places.clear();
    if (!poi->poiSearchInCity(option)) return std::nullopt;
    EXPECT_TRUE(recorder->places.empty()) << "results come on the main queue";
    drain();
    EXPECT_EQ(recorder->places.size(), 1u);
    return recorder->places.empty() ? std::nullopt : std::optional(recorder->places.back());
  }

  static std::vector<std::string> names(const PoiResult& r) {
    std::vector<std::string> out;
    for (const auto& p : r.poiInfoList) out.push_back(p.name);
    return out;
  }

  std::shared_ptr<LocationRecorder> recorder = std::make_shared<LocationRecorder>();
  double savedAccuracy = 0, savedFilter = 0;
};

}  // namespace

TEST_F(LocationTest, ReverseGeocodingFindsTheNearestCityAndItsDistrict) {
  struct Case {
    LocationCoordinate point;
    const char* city;
    const char* address;
  };
  // The address joins province, city, district and street, except that a city which is its own
  // province is named once: 上海市 stands alone in front, while 苏州市 follows 江苏省.
  const Case cases[] = {
      {{31.2320, 121.4850}, "上海市", "上海市黄浦区南京东路"},
      {{31.2250, 121.5400}, "上海市", "上海市浦东新区世纪大道"},
      {{39.9087, 116.3975}, "北京市", "北京市西城区金融大街"},
      {{31.3100, 120.6200}, "苏州市", "江苏省苏州市姑苏区观前街"},
      {{30.2600, 120.1300}, "杭州市", "浙江省杭州市西湖区北山街"},
      {{23.1250, 113.3600}, "广州市", "广东省广州市天河区天河路"},
      {{22.5400, 113.9300}, "深圳市", "广东省深圳市南山区科技园路"},
      {{30.6600, 104.0800}, "成都市", "四川省成都市锦江区春熙路"},
      // A city without districts in the gazetteer: province and city.
      {{28.2000, 112.9700}, "长沙市", "湖南省长沙市"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.city);
    auto r = geocode(c.point);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kSearchNoError);
    EXPECT_EQ(r->result.addressDetail.city, c.city);
    EXPECT_EQ(r->result.address, c.address);
  }
}

TEST_F(LocationTest, ReverseGeocodingFarFromEveryCityReportsAnError) {
  // These are valid coordinates, 0,0 included, so the request is sent and the refusal comes as an
  // answer with an error and empty texts.
  for (LocationCoordinate far : {LocationCoordinate{48.8566, 2.3522}, LocationCoordinate{0, 0},
                                 LocationCoordinate{-33.87, 151.21}}) {
    auto r = geocode(far);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kSearchResultNotFound);
    EXPECT_TRUE(r->result.addressDetail.city.empty());
    EXPECT_TRUE(r->result.address.empty());
  }
  // A point that is no place on earth is not sent at all.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with both bounds, so a check that asks whether the latitude is below -90 or
  // above 90 would let it pass.
  EXPECT_FALSE(geocode({nan, 120}));
  EXPECT_FALSE(geocode({91, 120}));
}

TEST_F(LocationTest, BrokenGazetteerDataGivesErrorsNotCrashes) {
  const auto dir = home / "geo";
  // Four entries are unusable: the city without coordinates, the bare 7, the district whose name
  // is a number and the district whose latitude is text. The remaining city is kept, with no
  // districts left.
  ASSERT_TRUE(Paths::writeAtomically(dir / "cities.json", std::string_view(
      R"({"cities": [{"city": "上海市"}, 7, {"province": "上海市", "city": "上海市", "latitude": 31.23, "longitude": 121.47,
          "districts": [{"name": 1}, {"name": "黄浦区", "latitude": "x"}]}]})")));
  ASSERT_TRUE(Paths::writeAtomically(dir / "places.json", std::string_view("{ not json")));
  LogCapture log;
  auto gazetteer = Gazetteer::load(dir / "cities.json", dir / "places.json");
  EXPECT_TRUE(log.contains("is not a JSON object"));
  EXPECT_TRUE(log.contains("skipped 4 incomplete entries"));
  ASSERT_EQ(gazetteer->cities().size(), 1u);
  EXPECT_TRUE(gazetteer->places("", "影城").empty());

  auto search = std::make_shared<LocalGeoCodeSearch>(gazetteer);
  search->setDelegate(recorder);
  ASSERT_TRUE(search->reverseGeoCode({{31.23, 121.47}}));
  drain();
  ASSERT_EQ(recorder->geocoded.size(), 1u);
  // Province and city are equal and both districts were dropped, so the address shrinks to the one
  // name.
  EXPECT_EQ(recorder->geocoded[0].result.address, "上海市");

  auto missing = Gazetteer::load(dir / "none.json", dir / "none.json");
  EXPECT_TRUE(missing->cities().empty());
}

TEST_F(LocationTest, PlaceSearchPagesThroughTheCitysPlaces) {
  // The option holds city, keyword, page counted from 0 and page size. Twelve matches at ten a
  // page make two pages, the second holding two. The city is found with or without its 市 ending.
  auto first = search({"上海", "影城", 0, 10});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->error, kSearchNoError);
  EXPECT_EQ(first->result.totalPoiNum, 12);
  EXPECT_EQ(first->result.pageNum, 2);
  EXPECT_EQ(first->result.currPoiNum, 10);
  ASSERT_EQ(first->result.poiInfoList.size(), 10u);
  EXPECT_EQ(first->result.poiInfoList[0].name, "南京东路影城");
  EXPECT_EQ(first->result.poiInfoList[0].city, "上海市");

  auto second = search({"上海市", "影城", 1, 10});
  ASSERT_TRUE(second);
  EXPECT_EQ(names(second->result), (std::vector<std::string>{"新天地影城", "莘庄影城"}));

  // A page beyond the last is an empty success, so a caller that keeps paging meets no error.
  auto past = search({"上海市", "影城", 2, 10});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->error, kSearchNoError);
  EXPECT_TRUE(past->result.poiInfoList.empty());

  // Pages of five: every place exactly once, in order.
  std::vector<std::string> all;
  // The pages hold 5, 5 and 2 names. Joined, they must equal the names from the pages of ten, so
  // the page size may change neither order nor content.
  for (int page = 0; page < 3; ++page) {
    auto r = search({"上海市", "影城", page, 5});
    ASSERT_TRUE(r);
    for (const auto& n : names(r->result)) all.push_back(n);
  }
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all, [&] {
    std::vector<std::string> v = names(first->result);
    v.insert(v.end(), {"新天地影城", "莘庄影城"});
    return v;
  }());
}

TEST_F(LocationTest, PlaceSearchMatchesNameOrAddressInTheGivenCityOnly) {
  struct Case {
    const char* city;
    const char* keyword;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"北京", "故宫", {"故宫博物院"}},
      {"北京市", "海淀区", {"颐和园", "北京电影学院"}},  // by address
      {"上海", "故宫", {}},                             // another city's place
      {"苏州", "拙政", {"拙政园"}},
      {"杭州市", "no such place", {}},
      {"", "拙政园", {"拙政园"}},  // no city: every city
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.city) + "/" + c.keyword);
    auto r = search({c.city, c.keyword, 0, 10});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, kSearchNoError);
    EXPECT_EQ(names(r->result), c.names);
  }
  // Nothing to search for: not sent.
  EXPECT_FALSE(search({"上海", "  ", 0, 10}));
  // A page index below 0 is refused too, even with a usable keyword.
  EXPECT_FALSE(search({"上海", "影城", -1, 10}));
  // A capacity of 0 takes the default page of ten.
  auto r = search({"上海", "影城", 0, 0});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->result.poiInfoList.size(), 10u);
}

TEST_F(LocationTest, TheConfiguredPositionComesFromEnvironmentSettingsOrBeijing) {
  EXPECT_NEAR(LocalLocationService::configuredPosition().latitude, 39.9087, 1e-9);

  ASSERT_TRUE(Paths::writeAtomically(LocalLocationService::settingsFile(),
                                     std::string_view(R"({"latitude": 31.2304, "longitude": 121.4737})")));
  EXPECT_NEAR(LocalLocationService::configuredPosition().latitude, 31.2304, 1e-9);

  env.set("FILMFRAME_LOCATION", "30.27,120.15");
  // Longitude tells the sources apart: 120.15 is from the variable, 121.4737 from the file.
  EXPECT_NEAR(LocalLocationService::configuredPosition().longitude, 120.15, 1e-9);

  // Unusable values are skipped, with a line saying so.
  LogCapture log;
  env.set("FILMFRAME_LOCATION", "somewhere");
  EXPECT_NEAR(LocalLocationService::configuredPosition().latitude, 31.2304, 1e-9);
  EXPECT_TRUE(log.contains("FILMFRAME_LOCATION"));
  // Now both sources are unusable: latitude 95 is past 90, and the file holds text where a number
  // belongs. The lookup falls through to the built-in position.
  env.set("FILMFRAME_LOCATION", "95,10");
  ASSERT_TRUE(Paths::writeAtomically(LocalLocationService::settingsFile(), std::string_view(R"({"latitude": "north"})")));
  EXPECT_NEAR(LocalLocationService::configuredPosition().latitude, 39.9087, 1e-9);
}

TEST_F(LocationTest, StartingReportsTheConfiguredPositionOnTheMainQueue) {
  env.set("FILMFRAME_LOCATION", "31.2320,121.4850");
  LocationService::setDesiredAccuracy(kLocationAccuracyNearestTenMeters);
  // The filter does not hold back the first fix, which has no earlier one to be measured from.
  LocationService::setDistanceFilter(100);
  auto service = std::make_shared<LocalLocationService>();
  service->setDelegate(recorder);
  service->startUserLocationService();
  EXPECT_TRUE(recorder->fixes.empty());
  drain();
  ASSERT_EQ(recorder->fixes.size(), 1u);
  EXPECT_NEAR(recorder->fixes[0].coordinate.latitude, 31.2320, 1e-9);
  // The fix takes its accuracy from the class-wide setting made before the start.
  EXPECT_DOUBLE_EQ(recorder->fixes[0].horizontalAccuracy, 10);

  // The fix geocodes to the city the start-up stores.
  auto r = geocode(recorder->fixes[0].coordinate);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->result.addressDetail.city, "上海市");
}

TEST_F(LocationTest, FixesFollowTheDistanceFilter) {
  LocationService::setDistanceFilter(100);
  auto service = std::make_shared<ScriptedLocationService>(LocationCoordinate{31.2304, 121.4737});
  service->setDelegate(recorder);
  service->moveTo({31.2400, 121.4737});  // not started: nothing
  // The early move was remembered though not reported, so the start reports 31.2400. Had it
  // reported 31.2304, the next point at 31.2404 would be over 1 km away and would pass the filter.
  service->startUserLocationService();
  drain();
  ASSERT_EQ(recorder->fixes.size(), 1u);

  service->moveTo({31.2404, 121.4737});  // about 44 m
  drain();
  EXPECT_EQ(recorder->fixes.size(), 1u);
  // Measured from the delivered fix at 31.2400 this is 0.0014 degrees of latitude, about 156 m,
  // which is over the filter's 100 m.
  service->moveTo({31.2414, 121.4737});  // about 111 m from the last fix
  drain();
  EXPECT_EQ(recorder->fixes.size(), 2u);

  // A fix under way when the service is freed is not delivered.
  service->moveTo({31.26, 121.4737});
  service.reset();
  drain();
  EXPECT_EQ(recorder->fixes.size(), 2u);

  // Without a filter every fix counts; a stopped service reports nothing.
  LocationService::setDistanceFilter(kDistanceFilterNone);
  auto every = std::make_shared<ScriptedLocationService>();
  every->setDelegate(recorder);
  every->startUserLocationService();
  every->moveTo(LocalLocationService::kDefaultPosition);
  drain();
  // Two fixes from the first service, one for this start and one for the move: 2 + 1 + 1 = 4.
  EXPECT_EQ(recorder->fixes.size(), 4u);
  every->stopUserLocationService();
  every->moveTo({30, 120});
  // A failure, unlike a fix, still reaches the delegate after the stop.
  every->fail("no signal");
  drain();
  EXPECT_EQ(recorder->fixes.size(), 4u);
  EXPECT_EQ(recorder->failures, std::vector<std::string>{"no signal"});
}

TEST(LocationDistance, MatchesKnownDistances) {
  // Shanghai to Beijing, about 1067 km.
  EXPECT_NEAR(distanceBetween({31.2304, 121.4737}, {39.9042, 116.4074}), 1067000, 5000);
  // Equal points are an edge case for spherical formulas: the arc cosine of a value rounded to
  // just above 1 would be NaN, not 0.
  EXPECT_DOUBLE_EQ(distanceBetween({10, 10}, {10, 10}), 0);
}
