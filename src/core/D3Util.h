#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

// The small tests every screen uses.
class D3Util {
 public:
  // Whether a value is "empty": absent (nullptr, std::nullopt), null, or a value whose "%@" text
  // is the empty text or "(null)". A text of one blank and the number 0 are not empty.
  static bool isEmptyString(const kit::Value* value);
  // Only a Value itself binds here; texts of every kind go to the overload below.
  template <std::same_as<kit::Value> V>
  static bool isEmptyString(const V& value) {
    return isEmptyString(&value);
  }
  static bool isEmptyString(const std::optional<std::string>& text);

  // Whether the user defaults hold a non-empty "userid".
  static bool isLogin();
  // The user-defaults flags the reachability handler writes; false until it has written them.
  static bool isConnectNetwork();
  static bool isConnectWifi();

  // Joins the text's lines with "|": every run of line breaks (LF, VT, FF, CR, NEL, LS, PS)
  // between two lines becomes one "|", and breaks before the first or after the last line are
  // dropped. Runs on every API reply, so it is one pass over the UTF-8 bytes.
  static std::string ReplacingNewLineAndWhitespaceCharactersFromJson(std::string_view text);
};
