/*
 * Shows a segue's destination by pushing or presenting it, and reads the dictionary out of a
 * segue's sender.
 */
#include "kit/ui/StoryboardSegue.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

namespace kit {

const Value* senderDictionary(const SegueSender& sender) {
  const auto* value = std::get_if<Value>(&sender);
  // A Value that is not an object counts as no dictionary.
  return value && value->is_object() ? value : nullptr;
}

StoryboardSegue::StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                                 std::shared_ptr<ViewController> destination, Kind kind)
    : identifier_(std::move(identifier)), source_(source), destination_(std::move(destination)), kind_(kind) {}

void StoryboardSegue::perform() {
  auto source = source_.lock();
  // The source is held weakly, so a segue performed after its source is gone does nothing.
  if (!source || !destination_) return;
  if (kind_ == Kind::Show) {
    if (auto nav = source->navigationController()) {
      nav->pushViewController(destination_, true);
      return;
    }
  }
  source->presentViewController(destination_, true);
}

}  // namespace kit
