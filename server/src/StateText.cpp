/*
 * Small text helpers that count UTF-8 characters, check phone numbers and dates, and turn the
 * local clock or a JSON field into text. The date check compares against todayText(), so "past"
 * follows the server's local time zone.
 */
#include "StateText.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace filmframe::server {

std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped: "é", the bytes C3 A9, counts once.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

namespace {

std::string localTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

bool isMobileNumber(const std::string& text) {
  if (text.size() != 11 || text.front() != '1') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string nowText() { return localTime("%Y-%m-%d %H:%M:%S"); }

std::string todayText() { return localTime("%Y-%m-%d"); }

bool isPastDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  }
  // Only digits are left in these places, so stoi cannot throw.
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes `days`. February 29 passes here and is settled by the
  // leap rule below: 1900 fails it, 2000 passes.
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return false;
  // Same-width texts compare as dates do.
  return text <= todayText();
}

std::string seedText(const nlohmann::json& entry, const char* key, const char* fallback) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return fallback;
  // dump() would put quotes around a string, so strings are taken out directly; 5 becomes "5" and
  // true becomes "true".
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace filmframe::server
