#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/foundation/Value.h"

// Records filled from the server's JSON by property name, and written back as JSON (for the page
// and template caches). A record lists its fields once, beside its members:
//
//   class JuZhao : public WJBaseModel {
//    public:
//     static const JsonRecord::Mapping<JuZhao>& jsonMapping() {
//       static const JsonRecord::Mapping<JuZhao> mapping{
//           {"picid", &JuZhao::picid_}, {"pic", &JuZhao::pic_}, {"linesword", &JuZhao::linesword_}};
//       return mapping;
//     }
//     ...
//    private:
//     std::string picid_, pic_, linesword_;
//   };
//   auto still = JsonRecord::make<JuZhao>(reply["allRecord"]);       // nullptr unless a dictionary
//   auto stills = JsonRecord::makeArray<JuZhao>(movie["jz"]);        // dictionaries only
//
// A JSON key may fill a member of another name ({"id", &Movie::movieId_}).
//
// Members may be: std::string (numbers and bools arrive as their "%@" text, null as ""),
// std::optional<std::string> (null: absent), bool, integers and floating point numbers (texts
// read as their leading number, "YES"/"true" as true), kit::Value (kept as it is), another record,
// std::shared_ptr to one, and std::vector of any of these. Keys the JSON lacks leave their members
// as they were; values of a type that cannot fill a member (a dictionary for a text, a text for a
// record) are skipped, never thrown.
namespace JsonRecord {

template <class T>
concept Record = requires { T::jsonMapping(); };

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <Record R>
void fill(R& record, const kit::Value& json);
template <Record R>
kit::Value toJson(const R& record);

// Reads `json` into `out`; false when the value's type cannot fill it (then `out` is unchanged).
template <class T>
bool assign(T& out, const kit::Value& json) {
  if constexpr (std::is_same_v<T, kit::Value>) {
    out = json;
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (json.is_null()) {
      out.clear();
      return true;
    }
    if (!kit::isScalar(json)) return false;
    out = kit::describe(json);
    return true;
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (json.is_null()) {
      out.reset();
      return true;
    }
    if (!kit::isScalar(json)) return false;
    out = kit::describe(json);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!json.is_null() && !kit::isScalar(json)) return false;
    out = kit::boolValue(json);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    if (!json.is_null() && !kit::isScalar(json)) return false;
    const std::int64_t value = kit::intValue(json);
    if constexpr (std::is_unsigned_v<T>) {
      if (value < 0) {
        out = 0;
        return true;
      }
    }
    using Limits = std::numeric_limits<T>;
    // Saturate into the member's range.
    if constexpr (sizeof(T) < sizeof(std::int64_t)) {
      out = static_cast<T>(std::clamp<std::int64_t>(value, static_cast<std::int64_t>(Limits::min()),
                                                    static_cast<std::int64_t>(Limits::max())));
    } else {
      out = static_cast<T>(value);
    }
    return true;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!json.is_null() && !kit::isScalar(json)) return false;
    out = static_cast<T>(kit::doubleValue(json));
    return true;
  } else if constexpr (Record<T>) {
    if (!json.is_object()) return false;
    fill(out, json);
    return true;
  } else if constexpr (IsSharedPtr<T>::value) {
    using Element = typename T::element_type;
    static_assert(Record<Element>, "a shared_ptr member must point to a record");
    if (json.is_null()) {
      out.reset();
      return true;
    }
    if (!json.is_object()) return false;
    auto record = std::make_shared<Element>();
    fill(*record, json);
    out = std::move(record);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (json.is_null()) {
      out.clear();
      return true;
    }
    if (!json.is_array()) return false;
    T items;
    items.reserve(json.size());
    for (const auto& element : json) {
      // A null element would become a null record that every reader then has to guard against.
      if constexpr (IsSharedPtr<typename T::value_type>::value) {
        if (!element.is_object()) continue;
      }
      typename T::value_type item{};
      if (assign(item, element)) items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  } else {
    static_assert(sizeof(T) == 0, "this member type cannot be filled from JSON");
    return false;
  }
}

// The JSON of one member.
template <class T>
kit::Value jsonOf(const T& value) {
  if constexpr (std::is_same_v<T, kit::Value> || std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                std::is_arithmetic_v<T>) {
    return kit::Value(value);
  } else if constexpr (IsOptional<T>::value) {
    return value ? jsonOf(*value) : kit::Value();
  } else if constexpr (Record<T>) {
    return toJson(value);
  } else if constexpr (IsSharedPtr<T>::value) {
    return value ? toJson(*value) : kit::Value();
  } else if constexpr (IsVector<T>::value) {
    kit::Value array = kit::Value::array();
    for (const auto& item : value) array.push_back(jsonOf(item));
    return array;
  } else {
    static_assert(sizeof(T) == 0, "this member type cannot be written as JSON");
    return {};
  }
}

// The fields of one record class: JSON key and member.
template <class R>
class Mapping {
 public:
  struct Field {
    template <class T>
    Field(std::string jsonKey, T R::*member)
        : key(std::move(jsonKey)),
          read([member](R& record, const kit::Value& json) { assign(record.*member, json); }),
          write([member](const R& record) { return jsonOf(record.*member); }) {}

    std::string key;
    std::function<void(R&, const kit::Value&)> read;
    std::function<kit::Value(const R&)> write;
  };

  Mapping(std::initializer_list<Field> fields) : fields_(fields) {}

  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

// Fills the record's members from the keys `json` has; does nothing unless it is a dictionary.
template <Record R>
void fill(R& record, const kit::Value& json) {
  if (!json.is_object()) return;
  for (const auto& field : R::jsonMapping().fields()) {
    if (const kit::Value* value = kit::findValue(json, field.key)) field.read(record, *value);
  }
}

// A new record filled from `json`; nullptr unless it is a dictionary.
template <Record R>
std::shared_ptr<R> make(const kit::Value& json) {
  if (!json.is_object()) return nullptr;
  auto record = std::make_shared<R>();
  fill(*record, json);
  return record;
}

// One record per dictionary of `json`; other elements are skipped, and anything but an array
// gives none.
template <Record R>
std::vector<std::shared_ptr<R>> makeArray(const kit::Value& json) {
  std::vector<std::shared_ptr<R>> records;
  if (!json.is_array()) return records;
  records.reserve(json.size());
  for (const auto& element : json) {
    if (auto record = make<R>(element)) records.push_back(std::move(record));
  }
  return records;
}

// The record as a dictionary under its JSON keys (absent optional members and null records are
// written as null).
template <Record R>
kit::Value toJson(const R& record) {
  kit::Value json = kit::Value::object();
  for (const auto& field : R::jsonMapping().fields()) json[field.key] = field.write(record);
  return json;
}

}  // namespace JsonRecord
