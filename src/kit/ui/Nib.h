#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Log.h"

namespace kit {

class View;

// Views (and table or collection cells, which are views) made by name, the way a nib named after
// a class gives that class's view: a factory per name returns the nib's first top-level view,
// new each time. Asking for a name that is not registered gives nothing and a log line.
class Nib {
 public:
  using Factory = std::function<std::shared_ptr<View>()>;

  // A second registration of a name replaces the first; an empty factory removes it.
  static void registerNib(const std::string& name, Factory factory);
  template <typename T>
  static void registerNib(const std::string& name) {
    registerNib(name, [] { return std::static_pointer_cast<View>(std::make_shared<T>()); });
  }
  static bool hasNib(const std::string& name);
  static std::shared_ptr<View> instantiate(const std::string& name);
  // The nib's view as a T, or null (logged) when it is missing or of another class.
  template <typename T>
  static std::shared_ptr<T> instantiateAs(const std::string& name) {
    auto view = instantiate(name);
    auto typed = std::dynamic_pointer_cast<T>(view);
    if (view && !typed) Log::line("nib " + name + " holds a view of another class");
    return typed;
  }
};

}  // namespace kit
