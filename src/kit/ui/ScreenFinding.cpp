/*
 * Turns screen findings into report text and reads kind names back. The list of kinds and the
 * switch that words them are the shared source: looking up a name and listing the names both walk
 * that list and compare or join those words. A finding's line is put together from the same words
 * and the number format.
 */
#include "kit/ui/ScreenFinding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kit {

using Kind = ScreenFinding::Kind;

// A kind left out here cannot be found by name or listed, even when kindName has words for it.
const std::vector<Kind>& ScreenFinding::kinds() {
  static const std::vector<Kind> all = {Kind::OffScreen,     Kind::Covered,   Kind::ClippedText, Kind::MissingPicture,
                                        Kind::HiddenMessage, Kind::OffCentre, Kind::LowContrast, Kind::TextOverText,
                                        Kind::CutWords};
  return all;
}

std::string ScreenFinding::kindName(Kind kind) {
  switch (kind) {
    case Kind::OffScreen: return "off screen";
    case Kind::Covered: return "covered";
    case Kind::ClippedText: return "clipped text";
    case Kind::MissingPicture: return "missing picture";
    case Kind::HiddenMessage: return "hidden message";
    case Kind::OffCentre: return "off centre";
    case Kind::LowContrast: return "low contrast";
    case Kind::TextOverText: return "text over text";
    case Kind::CutWords: return "words cut by the picture's edge";
  }
  return "unknown";
}

// Case matters and the whole name must match: "off-screen" finds OffScreen, "Off screen" gives
// nothing.
std::optional<Kind> ScreenFinding::kindNamed(std::string_view name) {
  std::string spaced(name);
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  for (Kind kind : kinds()) {
    if (kindName(kind) == spaced) return kind;
  }
  return std::nullopt;
}

std::string ScreenFinding::kindNames() {
  std::string names;
  for (Kind kind : kinds()) names += (names.empty() ? "" : ", ") + kindName(kind);
  return names;
}

// Rounds to tenths first, then %g drops trailing zeros: 12.34 gives "12.3" and 3.04 gives "3".
std::string ScreenFinding::number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::round(v * 10) / 10);
  return buf;
}

std::string ScreenFinding::line() const {
  std::string out = kindName(kind) + ": ";
  if (!viewClass.empty()) out += viewClass + " ";
  out += "\"" + name + "\"";
  if (!viewClass.empty()) {
    out += " (" + number(frame.x()) + "," + number(frame.y()) + " " + number(frame.width()) + "x" +
           number(frame.height()) + ")";
  }
  if (!detail.empty()) out += ": " + detail;
  return out;
}

}  // namespace kit
