#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/ui/StoryboardSegue.h"

namespace kit {

class ViewController;

// A set of scenes by identifier (each made by a factory of its own), one of them the initial
// scene, and the segues that lead from scene to scene. Storyboards are process-wide by name: the
// app registers its scenes into `storyboardWithName("Main")` at start-up and every part of it
// finds them there. Asking for an identifier that has no scene gives nothing and a log line,
// never a crash.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
 public:
  using Factory = std::function<std::shared_ptr<ViewController>()>;

  // The storyboard of that name, made empty on first ask; the same object for the same name.
  static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);

  explicit Storyboard(std::string name);
  const std::string& name() const { return name_; }

  // A second registration of an identifier replaces the first.
  void registerScene(const std::string& identifier, Factory factory);
  template <typename T>
  void registerScene(const std::string& identifier) {
    registerScene(identifier, [] { return std::static_pointer_cast<ViewController>(std::make_shared<T>()); });
  }
  void removeScene(const std::string& identifier);
  bool hasScene(const std::string& identifier) const;
  std::vector<std::string> sceneIdentifiers() const;
  void setInitialScene(const std::string& identifier);
  std::string initialSceneIdentifier() const;

  // A new screen of the initial scene, or null (logged) when there is none.
  std::shared_ptr<ViewController> instantiateInitialViewController() const;
  // A new screen of that scene, or null with a log line.
  std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier) const;

  // The same without the log line, telling why nothing came: no such scene, or the scene's factory
  // threw (a std::exception: its text; anything else: Failure::Unknown with no text).
  struct Instantiation {
    enum class Failure { None, NoScene, Exception, Unknown };
    std::shared_ptr<ViewController> controller;
    Failure failure = Failure::None;
    std::string error;
  };
  Instantiation tryInstantiateViewControllerWithIdentifier(const std::string& identifier) const;

  // A segue named `identifier` from the scene `sourceScene` ("" for every scene) to the scene
  // `destinationScene`.
  void registerSegue(const std::string& sourceScene, const std::string& identifier,
                     const std::string& destinationScene, StoryboardSegue::Kind kind = StoryboardSegue::Kind::Show);
  bool hasSegue(const std::string& sourceScene, const std::string& identifier) const;
  // What `ViewController::performSegueWithIdentifier` runs: makes the destination, calls the
  // source's prepareForSegue (and the hooks), then shows the destination. False (logged) when the
  // source's scene has no such segue, its destination cannot be made, or the source declines.
  bool performSegue(ViewController& source, const std::string& identifier, SegueSender sender);

 private:
  struct SegueEntry {
    std::string destination;
    StoryboardSegue::Kind kind;
  };
  std::shared_ptr<ViewController> make(const std::string& identifier, const Factory& factory) const;

  std::string name_;
  mutable std::mutex mutex_;
  std::map<std::string, Factory> scenes_;
  std::string initial_;
  std::map<std::pair<std::string, std::string>, SegueEntry> segues_;
};

}  // namespace kit
