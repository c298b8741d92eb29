/*
 * Keeps a process-wide table from class name to factory and makes view controllers from it. Each
 * access to the table takes one mutex, but factories are copied out and run after it is released.
 */
#include "kit/ui/ClassRegistry.h"

#include <exception>
#include <map>
#include <mutex>

#include "kit/foundation/Log.h"
#include "kit/ui/ViewController.h"

namespace kit {
namespace {

struct Classes {
  std::mutex mutex;
  std::map<std::string, ClassRegistry::Factory> factories;
};

Classes& classes() {
  // Allocated once and never freed, so the table can still be used while other static objects are
  // being destroyed.
  static auto* instance = new Classes;
  return *instance;
}

// Returns a copy, so a factory may itself call the registry without deadlocking on the mutex, and
// a replacement on another thread cannot destroy it mid-call.
ClassRegistry::Factory factoryFor(const std::string& name) {
  auto& c = classes();
  std::lock_guard lock(c.mutex);
  auto it = c.factories.find(name);
  return it == c.factories.end() ? ClassRegistry::Factory{} : it->second;
}

}  // namespace

void ClassRegistry::registerClass(const std::string& name, Factory factory) {
  auto& c = classes();
  std::lock_guard lock(c.mutex);
  if (factory) {
    c.factories[name] = std::move(factory);
  } else {
    c.factories.erase(name);
  }
}

// Empty factories are erased rather than stored, so an empty result means the name is not
// registered.
bool ClassRegistry::hasClass(const std::string& name) { return static_cast<bool>(factoryFor(name)); }

std::shared_ptr<ViewController> ClassRegistry::createInstance(const std::string& name) {
  auto factory = factoryFor(name);
  if (!factory) return nullptr;
  try {
    return factory();
  } catch (const std::exception& e) {
    Log::line("class " + name + " could not be made: " + e.what());
  } catch (...) {
    Log::line("class " + name + " could not be made");
  }
  return nullptr;
}

// Names come out sorted, as the map keeps them.
std::vector<std::string> ClassRegistry::classNames() {
  auto& c = classes();
  std::lock_guard lock(c.mutex);
  std::vector<std::string> out;
  for (const auto& [name, factory] : c.factories) out.push_back(name);
  return out;
}

}  // namespace kit
