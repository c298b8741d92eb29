#pragma once

#include <memory>
#include <string>

#include "Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScreenChecker.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

namespace testsupport {

// Whether a person sees `text` now, as a script's `expect` looks for it: a label, a button's
// title or a field's text or hint showing exactly it, shown, not clipped away and not under
// anything drawn over it (a screen over its message, the keyboard over a panel).
inline bool inSight(const App& app, const std::string& text) {
  const auto window = app.window();
  if (!window) return false;
  for (const auto& view : kit::ScreenChecker(window).viewsInSight()) {
    if (const auto* label = dynamic_cast<const kit::Label*>(view.get()); label && label->text() == text) return true;
    if (const auto* button = dynamic_cast<const kit::Button*>(view.get()); button && button->currentTitle() == text) {
      return true;
    }
    if (const auto* field = dynamic_cast<const kit::TextField*>(view.get())) {
      if ((field->text().empty() ? field->placeholder() : field->text()) == text) return true;
    }
  }
  return false;
}

}  // namespace testsupport
