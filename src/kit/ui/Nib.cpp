/*
 * Keeps one process-wide table of factories by name, with a mutex held around each lookup or
 * change but not while a factory runs. Exceptions from a factory end here as a log line and a null
 * view.
 */
#include "kit/ui/Nib.h"

#include <exception>
#include <map>
#include <mutex>

#include "kit/ui/View.h"

namespace kit {
namespace {

struct Nibs {
  std::mutex mutex;
  std::map<std::string, Nib::Factory> factories;
};

Nibs& nibs() {
  // Never deleted, so the table stays usable while other static objects are destroyed at exit.
  static auto* instance = new Nibs;
  return *instance;
}

}  // namespace

void Nib::registerNib(const std::string& name, Factory factory) {
  auto& n = nibs();
  std::lock_guard lock(n.mutex);
  if (factory) {
    n.factories[name] = std::move(factory);
  } else {
    n.factories.erase(name);
  }
}

bool Nib::hasNib(const std::string& name) {
  auto& n = nibs();
  std::lock_guard lock(n.mutex);
  return n.factories.count(name) > 0;
}

std::shared_ptr<View> Nib::instantiate(const std::string& name) {
  Factory factory;
  {
    auto& n = nibs();
    std::lock_guard lock(n.mutex);
    auto it = n.factories.find(name);
    // Copied out so the factory runs unlocked: it may itself use Nib, which would otherwise lock
    // this non-recursive mutex twice.
    if (it != n.factories.end()) factory = it->second;
  }
  if (!factory) {
    Log::line("Could not load the nib named '" + name + "'");
    return nullptr;
  }
  try {
    return factory();
  } catch (const std::exception& e) {
    Log::line("nib " + name + " could not be made: " + e.what());
  } catch (...) {
    Log::line("nib " + name + " could not be made");
  }
  return nullptr;
}

}  // namespace kit
