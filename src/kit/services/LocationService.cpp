/*
 * Decides which position the app sees and passes it to a delegate on the main queue. Starting a
 * service marks it running and reports a position, which has to pass the distance filter before it
 * is posted. Accuracy and filter are process-wide settings shared by all services, while the
 * running flag and last reported position belong to each service.
 */
#include "kit/services/LocationService.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Value.h"

namespace kit {

namespace {

// Atomic because the static setters and getters may be called from different threads.
std::atomic<double> gDesiredAccuracy{kLocationAccuracyBest};
std::atomic<double> gDistanceFilter{kDistanceFilterNone};

bool plausible(double latitude, double longitude) {
  return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 &&
         std::abs(longitude) <= 180;
}

std::optional<LocationCoordinate> fromEnvironment() {
  const char* text = std::getenv("FILMFRAME_LOCATION");
  if (!text || !*text) return std::nullopt;
  std::istringstream in(text);
  double latitude = 0, longitude = 0;
  char comma = 0;
  // Extraction skips blanks, so "31.23 , 121.47" is read like "31.23,121.47"; a semicolon in place
  // of the comma is refused.
  if (in >> latitude >> comma >> longitude && comma == ',' && plausible(latitude, longitude)) {
    return LocationCoordinate{latitude, longitude};
  }
  Log::line(std::string("location: FILMFRAME_LOCATION \"") + text + "\" is not \"latitude,longitude\"; ignored");
  return std::nullopt;
}

std::optional<LocationCoordinate> fromSettings(const std::filesystem::path& file) {
  auto text = Paths::readText(file);
  // A file that cannot be read is passed over without a log line; only unusable content is
  // reported.
  if (!text) return std::nullopt;
  const Value settings = Value::parse(*text, nullptr, false);
  // The object test comes first because value() throws on other types. The null default makes a
  // missing key fail is_number, which matters as indexing a const object with an absent key is
  // undefined.
  if (settings.is_object() && settings.value("latitude", Value()).is_number() &&
      settings.value("longitude", Value()).is_number()) {
    const double latitude = settings["latitude"].get<double>();
    const double longitude = settings["longitude"].get<double>();
    if (plausible(latitude, longitude)) return LocationCoordinate{latitude, longitude};
  }
  Log::line("location: " + file.string() + " holds no usable latitude and longitude; ignored");
  return std::nullopt;
}

}  // namespace

double distanceBetween(LocationCoordinate a, LocationCoordinate b) {
  constexpr double kEarthRadius = 6371000;
  const double toRad = std::numbers::pi / 180;
  const double dLat = (b.latitude - a.latitude) * toRad;
  const double dLon = (b.longitude - a.longitude) * toRad;
  // Haversine formula: one degree of latitude comes to about 111,195 m. Crossing the 180th
  // meridian needs no special case, since the squared sine is the same for a difference of 359
  // degrees as for 1.
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(a.latitude * toRad) * std::cos(b.latitude * toRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can push the root just above 1, where asin would return NaN.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

void LocationService::setDesiredAccuracy(double metres) { gDesiredAccuracy = metres; }
double LocationService::desiredAccuracy() { return gDesiredAccuracy; }
void LocationService::setDistanceFilter(double metres) { gDistanceFilter = metres; }
double LocationService::distanceFilter() { return gDistanceFilter; }

void LocationService::report(LocationCoordinate coordinate) {
  if (!running_) return;
  // Measured from the last reported position, not the last one seen. With a filter of 100 m, a
  // move of 60 m is dropped, but another 60 m straight on makes 120 and is reported.
  if (lastReported_ && distanceBetween(*lastReported_, coordinate) < distanceFilter()) return;
  lastReported_ = coordinate;
  // An accuracy of zero or below is no distance in metres, so the fix then carries 5.
  UserLocation fix{coordinate, desiredAccuracy() > 0 ? desiredAccuracy() : 5};
  // A service freed or stopped before its fix is delivered reports nothing more.
  std::weak_ptr<LocationServiceDelegate> delegate = delegate_;
  DispatchQueue::main()->async([weak = weak_from_this(), delegate, fix] {
    auto self = weak.lock();
    if (!self || !self->running_) return;
    if (auto d = delegate.lock()) d->didUpdateUserLocation(fix);
  });
}

void LocationService::reportFailure(const std::string& error) {
  Log::line("location: " + error);
  std::weak_ptr<LocationServiceDelegate> delegate = delegate_;
  // Unlike a fix, a failure is delivered even if the service has stopped or gone, as long as the
  // delegate lives.
  DispatchQueue::main()->async([delegate, error] {
    if (auto d = delegate.lock()) d->didFailToLocateUserWithError(error);
  });
}

std::filesystem::path LocalLocationService::settingsFile() {
  return Paths::preferences() / "location.json";
}

LocationCoordinate LocalLocationService::configuredPosition() {
  // An unusable environment value falls through to the settings file, and an unusable file to the
  // default.
  if (auto p = fromEnvironment()) return *p;
  if (auto p = fromSettings(settingsFile())) return *p;
  return kDefaultPosition;
}

void LocalLocationService::startUserLocationService() {
  // Must come before report, which ignores positions while the service is not running.
  running_ = true;
  report(configuredPosition());
}

void ScriptedLocationService::startUserLocationService() {
  running_ = true;
  report(position_);
}

void ScriptedLocationService::moveTo(LocationCoordinate coordinate) {
  // Kept even while stopped, so the next start reports from here.
  position_ = coordinate;
  report(coordinate);
}

}  // namespace kit
