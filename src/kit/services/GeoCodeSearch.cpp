/*
 * Checks a point, looks it up in the gazetteer and posts either an address or a not-found code to
 * the delegate on the main queue.
 */
#include "kit/services/GeoCodeSearch.h"

#include <cmath>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"

namespace kit {

void GeoCodeSearch::deliver(ReverseGeoCodeResult result, int errorCode) {
  // The captured shared pointer keeps the search alive until delivery. The delegate is looked up
  // only then, so one set in the meantime gets the result.
  DispatchQueue::main()->async([self = shared_from_this(), result = std::move(result), errorCode] {
    if (auto d = self->delegate()) d->onGetReverseGeoCodeResult(*self, result, errorCode);
  });
}

bool LocalGeoCodeSearch::reverseGeoCode(const ReverseGeoCodeOption& option) {
  const auto p = option.reverseGeoPoint;
  // NaN would pass both range tests, as its comparisons are false, hence the isfinite checks.
  if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude) || std::abs(p.latitude) > 90 ||
      std::abs(p.longitude) > 180) {
    return false;
  }
  ReverseGeoCodeResult result;
  result.location = p;
  auto match = gazetteer_ ? gazetteer_->nearest(p, kMaxDistance) : std::nullopt;
  if (!match) {
    Log::line("geocoding: no known city near " + std::to_string(p.latitude) + "," + std::to_string(p.longitude));
    deliver(std::move(result), kSearchResultNotFound);
    // Still true: the request was accepted, and the delegate hears of the failure.
    return true;
  }
  result.addressDetail.province = match->city->province;
  result.addressDetail.city = match->city->name;
  if (match->district) {
    result.addressDetail.district = match->district->name;
    result.addressDetail.streetName = match->district->street;
  }
  result.address = Gazetteer::addressOf(*match);
  deliver(std::move(result), kSearchNoError);
  return true;
}

}  // namespace kit
