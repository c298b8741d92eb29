/*
 * Looks a text up by key in a table that is loaded on first use and kept for the life of the
 * process. Lookup and loading share one mutex, so two threads asking for the same table at once
 * load it only once.
 */
#include "kit/foundation/LocalizedString.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Value.h"

namespace kit {

namespace {

std::map<std::string, std::string> loadTable(const std::string& table) {
  std::map<std::string, std::string> texts;
  // The table name is a fixed name of the code, never a path.
  if (table.empty() || table.find('/') != std::string::npos || table == "." || table == "..") return texts;
  std::ifstream in(Paths::resources() / "strings" / (table + ".json"));
  if (!in) return texts;
  std::stringstream content;
  content << in.rdbuf();
  const Value parsed = Value::parse(content.str(), nullptr, false);
  if (!parsed.is_object()) {
    Log::line("localizedString: the table " + table + " is not a JSON object");
    return texts;
  }
  for (const auto& [key, value] : parsed.items())
    if (value.is_string()) texts[key] = value.get<std::string>();
  return texts;
}

}  // namespace

std::string localizedString(const std::string& key, const std::string& table) {
  static std::mutex mutex;
  static std::map<std::string, std::map<std::string, std::string>> tables;
  std::lock_guard lock(mutex);
  auto it = tables.find(table);
  // A failed load is stored too, as an empty map, so a missing file is not tried again on the next
  // call and its keys keep coming back as themselves.
  if (it == tables.end()) it = tables.emplace(table, loadTable(table)).first;
  auto text = it->second.find(key);
  return text == it->second.end() ? key : text->second;
}

}  // namespace kit
