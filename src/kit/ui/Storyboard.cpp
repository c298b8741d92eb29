/*
 * Keeps named storyboards in a process-wide registry and turns scene identifiers into view
 * controllers through registered factories. Each storyboard guards its scenes, initial scene and
 * segues with its own mutex, which is released before a factory or a view controller hook runs. A
 * segue goes from table lookup to the source's consent, then the making of the destination, its
 * preparation and its display.
 */
#include "kit/ui/Storyboard.h"

#include <exception>

#include "kit/foundation/Log.h"
#include "kit/ui/ViewController.h"

namespace kit {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Storyboard>> boards;
};

Registry& registry() {
  // Allocated once and never deleted, so the registry stays usable while other static objects are
  // destroyed at exit.
  static auto* instance = new Registry;
  return *instance;
}

}  // namespace

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // operator[] inserts a null entry for a new name, which the next line fills while the lock is
  // still held, so two threads asking at once get the same object.
  auto& board = r.boards[name];
  if (!board) board = std::make_shared<Storyboard>(name);
  return board;
}

Storyboard::Storyboard(std::string name) : name_(std::move(name)) {}

void Storyboard::registerScene(const std::string& identifier, Factory factory) {
  std::lock_guard lock(mutex_);
  // An empty factory removes the scene, so scenes_ never holds an empty function and an empty copy
  // in tryInstantiateViewControllerWithIdentifier can only mean a missing scene.
  if (factory) {
    scenes_[identifier] = std::move(factory);
  } else {
    scenes_.erase(identifier);
  }
}

void Storyboard::removeScene(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  scenes_.erase(identifier);
}

bool Storyboard::hasScene(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  return scenes_.count(identifier) > 0;
}

std::vector<std::string> Storyboard::sceneIdentifiers() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [id, factory] : scenes_) out.push_back(id);
  return out;
}

void Storyboard::setInitialScene(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  initial_ = identifier;
}

std::string Storyboard::initialSceneIdentifier() const {
  std::lock_guard lock(mutex_);
  return initial_;
}

std::shared_ptr<ViewController> Storyboard::make(const std::string& identifier, const Factory& factory) const {
  auto controller = factory();
  if (controller) {
    // Set only after the factory has returned, so the view controller's constructor can't rely on
    // either field. lock() gives null when no shared_ptr owns this storyboard.
    controller->storyboard_ = std::const_pointer_cast<Storyboard>(weak_from_this().lock());
    controller->storyboardIdentifier_ = identifier;
  }
  return controller;
}

Storyboard::Instantiation Storyboard::tryInstantiateViewControllerWithIdentifier(const std::string& identifier) const {
  Factory factory;
  {
    // The factory is copied out under the lock and called without it: a factory that uses this
    // storyboard would otherwise lock a non-recursive mutex twice, and the copy outlives a
    // concurrent removeScene.
    std::lock_guard lock(mutex_);
    auto it = scenes_.find(identifier);
    if (it != scenes_.end()) factory = it->second;
  }
  Instantiation result;
  if (!factory) {
    result.failure = Instantiation::Failure::NoScene;
    result.error = "Storyboard " + name_ + " has no scene with identifier '" + identifier + "'";
    return result;
  }
  try {
    result.controller = make(identifier, factory);
    if (!result.controller) {
      result.failure = Instantiation::Failure::NoScene;
      result.error = "the scene '" + identifier + "' of storyboard " + name_ + " made nothing";
    }
  } catch (const std::exception& e) {
    result.failure = Instantiation::Failure::Exception;
    result.error = e.what();
  } catch (...) {
    result.failure = Instantiation::Failure::Unknown;
  }
  return result;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(
    const std::string& identifier) const {
  auto result = tryInstantiateViewControllerWithIdentifier(identifier);
  if (!result.controller) {
    Log::line(result.error.empty() ? "Storyboard " + name_ + ": scene '" + identifier + "' failed" : result.error);
  }
  return result.controller;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() const {
  const auto initial = initialSceneIdentifier();
  if (initial.empty()) {
    Log::line("Storyboard " + name_ + " has no initial scene");
    return nullptr;
  }
  return instantiateViewControllerWithIdentifier(initial);
}

void Storyboard::registerSegue(const std::string& sourceScene, const std::string& identifier,
                               const std::string& destinationScene, StoryboardSegue::Kind kind) {
  std::lock_guard lock(mutex_);
  // Neither scene is checked here, so segues may be registered before their scenes; a missing
  // destination shows up only in performSegue.
  segues_[{sourceScene, identifier}] = {destinationScene, kind};
}

bool Storyboard::hasSegue(const std::string& sourceScene, const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  return segues_.count({sourceScene, identifier}) > 0 || segues_.count({"", identifier}) > 0;
}

bool Storyboard::performSegue(ViewController& source, const std::string& identifier, SegueSender sender) {
  SegueEntry entry;
  {
    std::lock_guard lock(mutex_);
    auto it = segues_.find({source.storyboardIdentifier(), identifier});
    // A segue of the exact scene wins over one registered for every scene: with both {"Home",
    // "detail"} and {"", "detail"} present, Home gets the first and other scenes the second.
    if (it == segues_.end()) it = segues_.find({"", identifier});
    if (it == segues_.end()) {
      Log::line("Scene '" + source.storyboardIdentifier() + "' of storyboard " + name_ + " has no segue with identifier '" +
                identifier + "'");
      return false;
    }
    entry = it->second;
  }
  // Asked before the destination is made, so a refusal runs no factory.
  if (!source.shouldPerformSegueWithIdentifier(identifier, sender)) return false;
  auto destination = instantiateViewControllerWithIdentifier(entry.destination);
  if (!destination) return false;
  StoryboardSegue segue(identifier, source.sharedViewController(), destination, entry.kind);
  source.callPrepareForSegue(segue, sender);
  segue.perform();
  return true;
}

}  // namespace kit
