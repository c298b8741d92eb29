#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/LocationService.h"

namespace kit {

// The bundled place data behind reverse geocoding and place search: cities with their districts
// (resources/geo/cities.json) and points of interest per city (resources/geo/places.json).
// Immutable once loaded, so it may be shared between threads.
class Gazetteer {
 public:
  struct District {
    std::string name;
    LocationCoordinate center;
    std::string street;
  };
  struct City {
    std::string province;
    std::string name;  // as written, with its "市"
    LocationCoordinate center;
    std::vector<District> districts;
  };
  struct Place {
    std::string city;
    std::string name;
    std::string address;
    LocationCoordinate location;
  };
  struct Match {
    const City* city = nullptr;
    const District* district = nullptr;  // null for a city without districts
    double distance = 0;                 // metres to the city's centre
  };

  // The bundled data, loaded on first use.
  static std::shared_ptr<const Gazetteer> bundled();
  // Data from the given files; a missing or broken file gives no entries of its kind and a log line.
  static std::shared_ptr<const Gazetteer> load(const std::filesystem::path& citiesFile,
                                               const std::filesystem::path& placesFile);

  // The city whose centre lies nearest, and its nearest district; nothing when no city lies
  // within `maxDistance` metres.
  std::optional<Match> nearest(LocationCoordinate point, double maxDistance) const;
  // The address text of a match: province (when it differs from the city), city, district, street.
  static std::string addressOf(const Match& match);

  // Places of `city` ("上海市" and "上海" both match; empty matches every city) whose name or
  // address holds `keyword` (letters compared without case), in file order.
  std::vector<Place> places(const std::string& city, const std::string& keyword) const;

  const std::vector<City>& cities() const { return cities_; }

 private:
  std::vector<City> cities_;
  std::vector<Place> places_;
};

}  // namespace kit
