#pragma once

#include <memory>
#include <string>
#include <variant>

#include "kit/foundation/Value.h"
#include "kit/ui/Responder.h"

namespace kit {

class ViewController;

// What started a segue: nothing, a value (a query dictionary handed on by code), or a responder
// (the button or screen that was tapped).
using SegueSender = std::variant<std::monostate, Value, std::shared_ptr<Responder>>;

// The dictionary a sender carries, or null when it carries none.
const Value* senderDictionary(const SegueSender& sender);

// One transition from a storyboard scene to another, handed to the source's prepareForSegue
// before the destination is shown.
class StoryboardSegue {
 public:
  enum class Kind {
    Show,     // pushed on the source's navigation controller (presented when it has none)
    Present,  // presented modally from the source
  };

  StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                  std::shared_ptr<ViewController> destination, Kind kind = Kind::Show);

  const std::string& identifier() const { return identifier_; }
  std::shared_ptr<ViewController> sourceViewController() const { return source_.lock(); }
  const std::shared_ptr<ViewController>& destinationViewController() const { return destination_; }
  Kind kind() const { return kind_; }

  // Shows the destination the way the kind says, animated.
  void perform();

 private:
  std::string identifier_;
  std::weak_ptr<ViewController> source_;
  std::shared_ptr<ViewController> destination_;
  Kind kind_;
};

}  // namespace kit
