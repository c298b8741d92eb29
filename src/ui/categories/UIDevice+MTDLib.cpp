/*
 * Finds the machine identifier through uname and turns it into a display name by a linear search
 * of a fixed table. The overload without arguments chains platform, getSysInfoByName and the
 * lookup, asking the system afresh on each call. A failed uname gives an empty identifier, which
 * passes through the lookup and comes back empty.
 */
#include "ui/categories/UIDevice+MTDLib.h"

#include <sys/utsname.h>

#include <cstring>
#include <string_view>

namespace MTDLib {
namespace {

struct Model {
  std::string_view identifiers[4];  // unused places stay empty
  std::string_view name;
};

// Looked up in this order; the first match wins.
const Model kModels[] = {
    {{"iPhone1,1"}, "iPhone 1"},
    {{"iPhone1,2"}, "iPhone 3"},
    {{"iPhone2,1"}, "iPhone 3GS"},
    {{"iPhone3,1", "iPhone3,2", "iPhone3,3"}, "iPhone 4"},
    {{"iPhone4,1"}, "iPhone 4s"},
    {{"iPhone5,1", "iPhone5,2"}, "iPhone 5"},
    {{"iPhone5,3", "iPhone5,4"}, "iPhone 5C"},
    {{"iPhone6,1", "iPhone6,2"}, "iPhone 5S"},
    {{"iPhone7,2"}, "iPhone 6"},
    {{"iPhone7,1"}, "iPhone 6 Plus"},
    {{"iPod1,1"}, "iPod Touch"},
    {{"iPod2,1"}, "iPod Touch 2"},
    {{"iPod3,1"}, "iPod Touch 3"},
    {{"iPod4,1"}, "iPod Touch 4"},
    {{"iPod5,1"}, "iPod Touch 5"},
    {{"iPad1,1"}, "iPad"},
    {{"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}, "iPad 2"},
    {{"iPad2,5", "iPad2,6", "iPad2,7"}, "iPad Mini 1"},
    {{"iPad3,1", "iPad3,2", "iPad3,3"}, "iPad 3"},
    {{"iPad3,4", "iPad3,5", "iPad3,6"}, "iPad 4"},
    {{"iPad4,1", "iPad4,2", "iPad4,3"}, "iPad air"},
    {{"iPad4,4", "iPad4,5", "iPad4,6"}, "iPad mini 2"},
    {{"iPad4,7", "iPad4,8", "iPad4,9"}, "iPad mini 3"},
    {{"iPad5,3", "iPad5,4"}, "iPad air 2"},
    {{"iPhone Simulator", "x86_64"}, "iPhone Simulator"},
};

}  // namespace

std::string getSysInfoByName(const std::string& name) {
  if (name != "hw.machine") return {};
  utsname info{};
  if (uname(&info) != 0) return {};
  // The length is bounded by the field's size, so the read stays inside the array even without a
  // terminating zero.
  return std::string(info.machine, strnlen(info.machine, sizeof info.machine));
}

std::string platform() { return getSysInfoByName("hw.machine"); }

std::string devicePlatformString() { return devicePlatformString(platform()); }

std::string devicePlatformString(const std::string& identifier) {
  for (const auto& model : kModels) {
    for (const auto id : model.identifiers) {
      // Unused places in the table are empty views. Without the first test an empty identifier
      // would equal the spare place of the first row and come back as "iPhone 1".
      if (!id.empty() && id == identifier) return std::string(model.name);
    }
  }
  return identifier;
}

}  // namespace MTDLib
