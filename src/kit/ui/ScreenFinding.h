#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/graphics/Geometry.h"

namespace kit {

// One thing a person would find wrong on a screen, as the screen checker reports it.
struct ScreenFinding {
  enum class Kind { OffScreen, Covered, ClippedText, MissingPicture, HiddenMessage, OffCentre };

  Kind kind = Kind::OffScreen;
  std::string viewClass;  // without namespaces; empty for a missing picture
  std::string name;       // the text the view shows, else "#tag", else its class (a picture's name)
  Rect frame;             // in window points
  std::string detail;     // what is wrong, in points

  // "covered: Button "取消" (315,20 50x44): under Button #12"
  std::string line() const;

  // "off screen", "covered", "clipped text", "missing picture", "hidden message", "off centre".
  static std::string kindName(Kind kind);
  // The kind named so (a hyphen stands for the space too: "off-screen").
  static std::optional<Kind> kindNamed(std::string_view name);
};

}  // namespace kit
