#pragma once

#include <string>

// The device's model identifier and display name.
namespace MTDLib {

// The system-information value of that name as text. On Linux only "hw.machine" (the hardware
// identifier, uname's machine field such as "x86_64") is known; other names give "".
std::string getSysInfoByName(const std::string& name);
// getSysInfoByName("hw.machine").
std::string platform();
// The display name of `platform()`.
std::string devicePlatformString();
// The display name of a model identifier ("iPhone7,2" -> "iPhone 6"); an identifier the table
// does not know comes back unchanged.
std::string devicePlatformString(const std::string& identifier);

}  // namespace MTDLib
