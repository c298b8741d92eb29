#pragma once

#include <string>

namespace filmframe::server {

// Mainland mobile numbers: eleven digits starting with 1.
bool isMobileNumber(const std::string& text);
// Local time as "yyyy-MM-dd HH:mm:ss", and today's local date as "yyyy-MM-dd".
std::string nowText();
std::string todayText();
// A real calendar day written "yyyy-MM-dd", from 1900 up to today.
bool isPastDate(const std::string& text);

}  // namespace filmframe::server
