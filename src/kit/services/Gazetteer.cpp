/*
 * Loads cities, districts and places from two JSON files and answers nearest-city and keyword
 * queries by scanning them in file order. Loading checks each entry and leaves out incomplete
 * ones, so the queries can rely on names and coordinates being present. The lists do not change
 * after loading, which lets a match point straight into them; such a match must not outlive its
 * Gazetteer.
 */
#include "kit/services/Gazetteer.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Value.h"

namespace kit {

namespace {

std::optional<Value> readJSON(const std::filesystem::path& file) {
  auto text = Paths::readText(file);
  if (!text) {
    Log::line("gazetteer: cannot read " + file.string());
    return std::nullopt;
  }
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // check catches together with valid JSON that is no object.
  Value v = Value::parse(*text, nullptr, false);
  if (v.is_discarded() || !v.is_object()) {
    Log::line("gazetteer: " + file.string() + " is not a JSON object");
    return std::nullopt;
  }
  return v;
}

// A missing key and a value of another type both give "", so callers test for one empty string.
std::string text(const Value& v, const char* key) {
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<LocationCoordinate> coordinate(const Value& v) {
  auto lat = v.find("latitude");
  auto lon = v.find("longitude");
  if (lat == v.end() || lon == v.end() || !lat->is_number() || !lon->is_number()) return std::nullopt;
  return LocationCoordinate{lat->get<double>(), lon->get<double>()};
}

std::string withoutCitySuffix(const std::string& city) {
  static const std::string suffix = "市";
  // Sizes count bytes: in UTF-8 "上海市" has 9 and the suffix 3, which leaves the 6 of "上海". The
  // length test comes first because the unsigned subtraction would wrap on a shorter name.
  if (city.size() >= suffix.size() && city.compare(city.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return city.substr(0, city.size() - suffix.size());
  }
  return city;
}

std::string lowerASCII(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

std::shared_ptr<const Gazetteer> Gazetteer::bundled() {
  static std::once_flag once;
  static std::shared_ptr<const Gazetteer> data;
  // Threads that arrive during the first load wait here until `data` is set; later calls only copy
  // the pointer.
  std::call_once(once, [] {
    const auto dir = Paths::resources() / "geo";
    data = load(dir / "cities.json", dir / "places.json");
  });
  return data;
}

std::shared_ptr<const Gazetteer> Gazetteer::load(const std::filesystem::path& citiesFile,
                                                 const std::filesystem::path& placesFile) {
  auto g = std::make_shared<Gazetteer>();
  std::size_t skipped = 0;
  // Indexing a missing key adds a null to the document, which is no array, so an object without
  // "cities" gives no cities and no log line.
  if (auto doc = readJSON(citiesFile); doc && (*doc)["cities"].is_array()) {
    for (const auto& c : (*doc)["cities"]) {
      auto center = c.is_object() ? coordinate(c) : std::nullopt;
      if (!center || text(c, "city").empty()) {
        ++skipped;
        continue;
      }
      City city{text(c, "province"), text(c, "city"), *center, {}};
      if (auto d = c.find("districts"); d != c.end() && d->is_array()) {
        for (const auto& dv : *d) {
          // A bad district is dropped alone: a city with three districts, one lacking a longitude,
          // stays with two and adds 1 to `skipped`.
          auto dc = dv.is_object() ? coordinate(dv) : std::nullopt;
          if (!dc || text(dv, "name").empty()) {
            ++skipped;
            continue;
          }
          city.districts.push_back({text(dv, "name"), *dc, text(dv, "street")});
        }
      }
      g->cities_.push_back(std::move(city));
    }
  }
  if (auto doc = readJSON(placesFile); doc && (*doc)["places"].is_array()) {
    for (const auto& p : (*doc)["places"]) {
      auto at = p.is_object() ? coordinate(p) : std::nullopt;
      if (!at || text(p, "name").empty() || text(p, "city").empty()) {
        ++skipped;
        continue;
      }
      g->places_.push_back({text(p, "city"), text(p, "name"), text(p, "address"), *at});
    }
  }
  if (skipped) Log::line("gazetteer: skipped " + std::to_string(skipped) + " incomplete entries");
  return g;
}

std::optional<Gazetteer::Match> Gazetteer::nearest(LocationCoordinate point, double maxDistance) const {
  std::optional<Match> best;
  for (const auto& city : cities_) {
    const double d = distanceBetween(point, city.center);
    // The limit itself still counts as near, and the strict comparison lets the earlier city in
    // the file win a tie.
    if (d <= maxDistance && (!best || d < best->distance)) best = Match{&city, nullptr, d};
  }
  if (!best) return std::nullopt;
  double bestDistrict = 0;
  // Only the chosen city's districts compete, however close another city's district may be, and no
  // distance limit applies to them. `distance` stays that of the city's centre.
  for (const auto& district : best->city->districts) {
    const double d = distanceBetween(point, district.center);
    if (!best->district || d < bestDistrict) {
      best->district = &district;
      bestDistrict = d;
    }
  }
  return best;
}

std::string Gazetteer::addressOf(const Match& match) {
  std::string address;
  if (!match.city) return address;
  // A municipality with "上海市" as both province and city is written once; the parts are joined
  // without separators.
  if (match.city->province != match.city->name) address += match.city->province;
  address += match.city->name;
  if (match.district) address += match.district->name + match.district->street;
  return address;
}

std::vector<Gazetteer::Place> Gazetteer::places(const std::string& city, const std::string& keyword) const {
  const std::string wantedCity = withoutCitySuffix(city);
  const std::string wanted = lowerASCII(keyword);
  std::vector<Place> out;
  for (const auto& place : places_) {
    if (!wantedCity.empty() && withoutCitySuffix(place.city) != wantedCity) continue;
    // An empty keyword is found at position 0 of any text, so it lets every place of the city
    // through.
    if (lowerASCII(place.name).find(wanted) == std::string::npos &&
        lowerASCII(place.address).find(wanted) == std::string::npos) {
      continue;
    }
    out.push_back(place);
  }
  return out;
}

}  // namespace kit
