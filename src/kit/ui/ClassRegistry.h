#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class ViewController;

// Screen classes by name, so that code can make "the class of that name" (a screen opened by
// identifier that has no storyboard scene). A class registers its name and a factory that makes
// it with its plain constructor; the app does this for its screens at start-up.
class ClassRegistry {
 public:
  using Factory = std::function<std::shared_ptr<ViewController>()>;

  // A second registration of a name replaces the first; an empty factory removes it.
  static void registerClass(const std::string& name, Factory factory);
  template <typename T>
  static void registerClass(const std::string& name) {
    registerClass(name, [] { return std::static_pointer_cast<ViewController>(std::make_shared<T>()); });
  }
  static bool hasClass(const std::string& name);
  // A new instance, or null when no class has that name (or its factory threw).
  static std::shared_ptr<ViewController> createInstance(const std::string& name);
  static std::vector<std::string> classNames();
};

}  // namespace kit

// Registers a screen class under its own name (the identifier a push would use):
//   KIT_REGISTER_CLASS(ScannViewController);
// The class needs a plain (default) constructor.
#define KIT_REGISTER_CLASS(Class) ::kit::ClassRegistry::registerClass<Class>(#Class)
