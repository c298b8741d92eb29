#include "FaultTable.h"

#include "UrlCodec.h"

namespace filmframe::server {

namespace {

// Whether a narrowed key ("path?name=value&...") names this path and every parameter it lists
// has that value in the request.
bool narrowedMatch(const std::string& key, const std::string& path,
                   const std::map<std::string, std::string>& params) {
  if (key.size() <= path.size() + 1 || key.compare(0, path.size(), path) != 0 ||
      key[path.size()] != '?')
    return false;
  for (const auto& [name, value] : parseFormEncoded(key.substr(path.size() + 1))) {
    auto it = params.find(name);
    if (it == params.end() || it->second != value) return false;
  }
  return true;
}

}  // namespace

void FaultTable::set(const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[path] = std::move(fault);
}

void FaultTable::clear(const std::string& path) {
  std::lock_guard lock(mutex_);
  faults_.erase(path);
}

void FaultTable::clearAll() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::optional<Fault> FaultTable::take(const std::string& path,
                                      const std::map<std::string, std::string>& params) {
  std::lock_guard lock(mutex_);
  auto it = faults_.end();
  for (auto candidate = faults_.lower_bound(path + "?");
       candidate != faults_.end() && candidate->first.compare(0, path.size() + 1, path + "?") == 0;
       ++candidate) {
    if (narrowedMatch(candidate->first, path, params)) {
      it = candidate;
      break;
    }
  }
  if (it == faults_.end()) it = faults_.find(path);
  if (it == faults_.end()) it = faults_.find("*");
  if (it == faults_.end()) return std::nullopt;
  Fault fault = it->second;
  if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  return fault;
}

nlohmann::json FaultTable::describe() const {
  std::lock_guard lock(mutex_);
  nlohmann::json all = nlohmann::json::object();
  for (const auto& [path, fault] : faults_) {
    all[path] = {{"delay", fault.delay.count()},
                 {"status", fault.status},
                 {"action", actionName(fault.action)},
                 {"times", fault.times},
                 {"body", fault.body},
                 {"location", fault.location}};
  }
  return all;
}

bool FaultTable::awaits(Fault::Action action) const {
  std::lock_guard lock(mutex_);
  for (const auto& [path, fault] : faults_) {
    if (fault.action == action) return true;
  }
  return false;
}

bool FaultTable::any() const {
  std::lock_guard lock(mutex_);
  return !faults_.empty();
}

}  // namespace filmframe::server
