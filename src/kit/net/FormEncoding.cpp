/*
 * Turns a parameter tree into form fields and puts them into URL text. flatten() walks the tree
 * and builds bracketed names, leafText() writes the values, and formUrlEncode() escapes and joins
 * the pairs, which appendQuery() can then place in a URL. Names stay unescaped until that joining,
 * so formFields() gives them in plain form.
 */
#include "kit/net/FormEncoding.h"

#include <cmath>
#include <cstdio>

namespace kit {
namespace {

std::string leafText(const Value& value) {
  switch (value.type()) {
    case Value::value_t::string:
      return value.get_ref<const std::string&>();
    case Value::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case Value::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Value::value_t::number_unsigned:
      // Kept apart from the signed case because values above the signed 64-bit maximum would not
      // survive being read as std::int64_t.
      return std::to_string(value.get<std::uint64_t>());
    case Value::value_t::number_float: {
      const double d = value.get<double>();
      if (!std::isfinite(d)) return std::isnan(d) ? "nan" : (d < 0 ? "-inf" : "inf");
      char buffer[40];
      // The longest result, with sign, 16 digits, point and an exponent such as e-308, takes 23
      // characters, so it fits.
      std::snprintf(buffer, sizeof buffer, "%.16g", d);
      return buffer;
    }
    case Value::value_t::binary: {
      // Data reads as its bytes; a form has no other way to carry them.
      const auto& bytes = value.get_binary();
      return std::string(bytes.begin(), bytes.end());
    }
    default:
      return {};
  }
}

// The name grows on the way down and a pair is written at each leaf: {"a":{"b":[1,2]},"c":null}
// gives a[b][] = 1, a[b][] = 2 and c without a value. Elements of an array share one name, so only
// their order tells them apart.
void flatten(const std::string& name, const Value& value, std::vector<FormField>& out) {
  if (value.is_object()) {
    // nlohmann keeps object keys sorted (byte order, which for UTF-8 is code point order).
    for (const auto& [key, nested] : value.items())
      flatten(name.empty() ? key : name + "[" + key + "]", nested, out);
  } else if (value.is_array()) {
    for (const auto& nested : value) flatten(name + "[]", nested, out);
  } else if (value.is_null()) {
    out.push_back({name, {}, false});
  } else {
    out.push_back({name, leafText(value), true});
  }
}

}  // namespace

std::vector<FormField> formFields(const Value& params) {
  std::vector<FormField> out;
  if (params.is_object()) flatten({}, params, out);
  return out;
}

std::string percentEscape(std::string_view text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and index outside hex. As
    // unsigned, 0xE4 splits into 14 and 4, giving "%E4".
    const auto byte = static_cast<unsigned char>(c);
    const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                      byte == '~' || byte == '/';
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0x0F]);
    }
  }
  return out;
}

std::string formUrlEncode(const Value& params) {
  std::string out;
  for (const auto& field : formFields(params)) {
    if (!out.empty()) out.push_back('&');
    out += percentEscape(field.name);
    // Null gives the bare name and an empty text gives "name=": {"a":"","b":null} becomes "a=&b".
    if (field.hasValue) {
      out.push_back('=');
      out += percentEscape(field.value);
    }
  }
  return out;
}

std::string appendQuery(const std::string& url, const std::string& query) {
  if (query.empty()) return url;
  // The query has to stand before the fragment: "/p?x=1#f" with "a=2" gives "/p?x=1&a=2#f".
  const auto fragment = url.find('#');
  const std::string base = url.substr(0, fragment);
  const std::string tail = fragment == std::string::npos ? std::string() : url.substr(fragment);
  // The zero character means no joiner, for a base that already ends in "?" or "&". back() is
  // reached only when a "?" was found, so base is not empty there.
  const char joiner = base.find('?') == std::string::npos ? '?' : (base.back() == '?' || base.back() == '&' ? '\0' : '&');
  std::string out = base;
  if (joiner) out.push_back(joiner);
  return out + query + tail;
}

}  // namespace kit
