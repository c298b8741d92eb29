#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Geometry.h"

namespace kit {

// One thing a person would find wrong on a screen, as the screen checker reports it.
struct ScreenFinding {
  enum class Kind {
    OffScreen,
    Covered,
    ClippedText,
    MissingPicture,
    HiddenMessage,
    OffCentre,
    LowContrast,
    TextOverText,
    CutWords,
  };

  Kind kind = Kind::OffScreen;
  std::string viewClass;  // without namespaces; empty for a missing picture
  std::string name;       // the text the view shows, else "#tag", else its class (a picture's name)
  Rect frame;             // in window points
  std::string detail;     // what is wrong, in points

  // "covered: Button "取消" (315,20 50x44): under Button #12"
  std::string line() const;

  // Every kind, in the order the checker lists them.
  static const std::vector<Kind>& kinds();
  // "off screen", "covered", "clipped text", "missing picture", "hidden message", "off centre",
  // "low contrast", "text over text", "words cut by the picture's edge".
  static std::string kindName(Kind kind);
  // The kind named so (a hyphen stands for the space too: "off-screen").
  static std::optional<Kind> kindNamed(std::string_view name);
  // "off screen, covered, …": the names for a message that lists them.
  static std::string kindNames();
  // How findings print a length or a ratio: one decimal at most ("12.5", "3").
  static std::string number(double v);
};

}  // namespace kit
