#include "ui/categories/NSString+MTDLib.h"

#include <cstring>

#include "kit/foundation/Text.h"

namespace MTDLib {
namespace {

constexpr const char* kEmailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
constexpr const char* kPhonePattern =
    "((\\d{11})|^((\\d{7,8})|(\\d{4}|\\d{3})-(\\d{7,8})|(\\d{4}|\\d{3})-(\\d{7,8})-(\\d{4}|\\d{3}|\\d{2}|\\d{1})|"
    "(\\d{7,8})-(\\d{4}|\\d{3}|\\d{2}|\\d{1}))$)";

// The digests were always taken of the text as a C string; file names made from them must not
// change, so a zero byte still ends the input.
std::string beforeFirstZero(const std::string& text) { return std::string(text.c_str(), std::strlen(text.c_str())); }

}  // namespace

bool isValidateWithPredicstring(const std::string& text, const std::string& pattern) {
  return kit::text::regexMatches(text, pattern);
}

bool isValidEmail(const std::string& text) {
  return !text.empty() && isValidateWithPredicstring(text, kEmailPattern);
}

bool isValidPhoneNumber(const std::string& text) {
  return !text.empty() && isValidateWithPredicstring(text, kPhonePattern);
}

std::string trim(const std::string& text) { return kit::text::trim(text); }

std::string stringByStrippingHTML(const std::string& text) {
  // Removing the first "<...>" again and again gives the same text as removing every match left
  // to right: nothing before a removed tag can start a new match (a "<" there is either followed
  // by ">" or would itself have been the first match), so one pass does it without the
  // quadratic rescans.
  return kit::text::regexReplaceAll(text, "<[^>]+>", "");
}

std::string URLEncodedString(const std::string& text) { return kit::text::urlEncode(text); }

std::string URLDecodedString(const std::string& text) { return kit::text::urlDecode(text); }

std::optional<std::string> MD5String(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return md5(text);
}

std::string md5(const std::string& text) { return kit::text::md5Hex(beforeFirstZero(text)); }

std::string randomStr() { return md5(kit::text::randomText(32, "abcdefghijklmnopqrstuvwxyz")); }

bool isPureFloat(const std::string& text) {
  const std::string rest = kit::text::trimIf(kit::text::trimIf(text, kit::text::isDecimalDigit), kit::text::isWhitespace);
  return rest.empty() || rest == ".";
}

}  // namespace MTDLib
