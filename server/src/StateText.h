#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace filmframe::server {

// Mainland mobile numbers: eleven digits starting with 1.
bool isMobileNumber(const std::string& text);
// The characters of a UTF-8 text (what a length limit of a form field counts), not its bytes.
std::size_t characterCount(const std::string& text);
// Local time as "yyyy-MM-dd HH:mm:ss", and today's local date as "yyyy-MM-dd".
std::string nowText();
std::string todayText();
// A real calendar day written "yyyy-MM-dd", from 1900 up to today.
bool isPastDate(const std::string& text);
// A field of the seed data as the text a table keeps: a string as it is, a number or flag as
// written, a missing or null field as the fallback.
std::string seedText(const nlohmann::json& entry, const char* key, const char* fallback = "");

}  // namespace filmframe::server
