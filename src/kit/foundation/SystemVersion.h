#pragma once

#include <string>
#include <string_view>

namespace kit {

// The version text of the platform the app runs on, and the numeric comparison screens use to
// pick behaviour by version ("7.0" < "7.10" < "10"). Main thread only.
class SystemVersion {
 public:
  static constexpr const char* kDefault = "9.0";

  static std::string current();
  // Tests pretend to run on another version; an empty text restores the default.
  static void setCurrent(std::string version);

  // Component by component, each read as a whole number (missing components count as 0, a
  // component that does not start with a digit as 0): negative, zero or positive.
  static int compare(std::string_view a, std::string_view b);
};

}  // namespace kit
