#pragma once

#include <memory>
#include <string>

#include "kit/services/Gazetteer.h"
#include "kit/services/LocationService.h"

namespace kit {

// Error codes of the map searches.
inline constexpr int kSearchNoError = 0;
inline constexpr int kSearchAmbiguousKeyword = 1;
inline constexpr int kSearchAmbiguousStart = 2;
inline constexpr int kSearchResultNotFound = 4;

struct ReverseGeoCodeOption {
  LocationCoordinate reverseGeoPoint;
};

struct AddressComponent {
  std::string province;
  std::string city;
  std::string district;
  std::string streetName;
};

struct ReverseGeoCodeResult {
  AddressComponent addressDetail;
  std::string address;
  LocationCoordinate location;
};

class GeoCodeSearch;

class GeoCodeSearchDelegate {
 public:
  virtual ~GeoCodeSearchDelegate() = default;
  virtual void onGetReverseGeoCodeResult(GeoCodeSearch&, const ReverseGeoCodeResult&, int /*errorCode*/) {}
};

// Reverse geocoding. The result reaches the delegate on the main queue; a search whose owner lets
// go of it right after sending still reports. Made with std::make_shared. Main thread only.
class GeoCodeSearch : public std::enable_shared_from_this<GeoCodeSearch> {
 public:
  virtual ~GeoCodeSearch() = default;
  void setDelegate(std::weak_ptr<GeoCodeSearchDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<GeoCodeSearchDelegate> delegate() const { return delegate_.lock(); }

  // Whether the request went out (a point that is no place on earth does not).
  virtual bool reverseGeoCode(const ReverseGeoCodeOption& option) = 0;

 protected:
  void deliver(ReverseGeoCodeResult result, int errorCode);

 private:
  std::weak_ptr<GeoCodeSearchDelegate> delegate_;
};

// Reverse geocoding over the gazetteer: the nearest city within 250 km wins, with its nearest
// district's address; farther from every city the result is kSearchResultNotFound.
class LocalGeoCodeSearch : public GeoCodeSearch {
 public:
  static constexpr double kMaxDistance = 250'000;

  explicit LocalGeoCodeSearch(std::shared_ptr<const Gazetteer> gazetteer = Gazetteer::bundled())
      : gazetteer_(std::move(gazetteer)) {}
  bool reverseGeoCode(const ReverseGeoCodeOption& option) override;

 private:
  std::shared_ptr<const Gazetteer> gazetteer_;
};

}  // namespace kit
