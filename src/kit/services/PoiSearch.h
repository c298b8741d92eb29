#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/services/Gazetteer.h"
#include "kit/services/GeoCodeSearch.h"

namespace kit {

struct CitySearchOption {
  std::string city;
  std::string keyword;
  int pageIndex = 0;
  int pageCapacity = 10;
};

struct PoiInfo {
  std::string name;
  std::string city;
  std::string address;
  LocationCoordinate pt;
};

struct PoiResult {
  int totalPoiNum = 0;  // matches over all pages
  int currPoiNum = 0;   // on this page
  int pageNum = 0;      // pages in all
  int pageIndex = 0;
  std::vector<PoiInfo> poiInfoList;
};

class PoiSearch;

class PoiSearchDelegate {
 public:
  virtual ~PoiSearchDelegate() = default;
  virtual void onGetPoiResult(PoiSearch&, const PoiResult&, int /*errorCode*/) {}
};

// Place search by city and keyword, one page at a time. Results reach the delegate on the main
// queue, in the order the requests were sent. Made with std::make_shared. Main thread only.
class PoiSearch : public std::enable_shared_from_this<PoiSearch> {
 public:
  static constexpr int kMaxPageCapacity = 50;

  virtual ~PoiSearch() = default;
  void setDelegate(std::weak_ptr<PoiSearchDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<PoiSearchDelegate> delegate() const { return delegate_.lock(); }

  // Whether the request went out: an empty keyword or a negative page index sends nothing.
  virtual bool poiSearchInCity(const CitySearchOption& option) = 0;

 protected:
  void deliver(PoiResult result, int errorCode);

 private:
  std::weak_ptr<PoiSearchDelegate> delegate_;
};

// Place search over the gazetteer's bundled places. A page past the last one, or a keyword with
// no match, answers kSearchNoError with no places.
class LocalPoiSearch : public PoiSearch {
 public:
  explicit LocalPoiSearch(std::shared_ptr<const Gazetteer> gazetteer = Gazetteer::bundled())
      : gazetteer_(std::move(gazetteer)) {}
  bool poiSearchInCity(const CitySearchOption& option) override;

 private:
  std::shared_ptr<const Gazetteer> gazetteer_;
};

}  // namespace kit
