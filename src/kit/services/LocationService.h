#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kit {

struct LocationCoordinate {
  double latitude = 0;
  double longitude = 0;
};

// Great-circle distance in metres.
double distanceBetween(LocationCoordinate a, LocationCoordinate b);

struct UserLocation {
  LocationCoordinate coordinate;
  double horizontalAccuracy = 0;  // metres
};

class LocationServiceDelegate {
 public:
  virtual ~LocationServiceDelegate() = default;
  virtual void didUpdateUserLocation(const UserLocation&) {}
  virtual void didFailToLocateUserWithError(const std::string& /*error*/) {}
};

// Accuracies, in metres.
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyNearestTenMeters = 10;
inline constexpr double kLocationAccuracyHundredMeters = 100;
inline constexpr double kLocationAccuracyKilometer = 1000;
// A distance filter that reports every fix.
inline constexpr double kDistanceFilterNone = -1;

// The device's position. Accuracy and distance filter are settings of the whole class, read by
// every service made afterwards. Services are made with std::make_shared. Fixes reach the delegate on the main queue; after the first, a
// fix is reported only once the device has moved by the distance filter. Main thread only.
class LocationService : public std::enable_shared_from_this<LocationService> {
 public:
  virtual ~LocationService() = default;

  static void setDesiredAccuracy(double metres);
  static double desiredAccuracy();
  static void setDistanceFilter(double metres);
  static double distanceFilter();

  void setDelegate(std::weak_ptr<LocationServiceDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<LocationServiceDelegate> delegate() const { return delegate_.lock(); }

  virtual void startUserLocationService() = 0;
  void stopUserLocationService() { running_ = false; }
  bool isRunning() const { return running_; }

 protected:
  // Reports a fix, when running and the distance filter lets it through.
  void report(LocationCoordinate coordinate);
  void reportFailure(const std::string& error);
  bool running_ = false;

 private:
  std::weak_ptr<LocationServiceDelegate> delegate_;
  std::optional<LocationCoordinate> lastReported_;
};

// The position this machine is configured to be at: FILMFRAME_LOCATION ("latitude,longitude"),
// else the settings file <home>/Library/Preferences/location.json ({"latitude": .., "longitude": ..}),
// else Beijing. Starting reports that position once.
class LocalLocationService : public LocationService {
 public:
  static LocationCoordinate configuredPosition();
  static std::filesystem::path settingsFile();
  static constexpr LocationCoordinate kDefaultPosition{39.9087, 116.3975};

  void startUserLocationService() override;
};

// A device that tests move around.
class ScriptedLocationService : public LocationService {
 public:
  explicit ScriptedLocationService(LocationCoordinate start = LocalLocationService::kDefaultPosition)
      : position_(start) {}
  void startUserLocationService() override;
  void moveTo(LocationCoordinate coordinate);
  void fail(const std::string& error) { reportFailure(error); }

 private:
  LocationCoordinate position_;
};

}  // namespace kit
