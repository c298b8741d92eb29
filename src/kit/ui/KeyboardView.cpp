/*
 * Draws a phone-like keyboard and turns touches on it into typing. buildKeys() lays out the
 * current page as a flat list of keys with frames; drawing and hit testing both walk that list, so
 * they agree on where each key is. A touch marks a key by its index, and lifting the finger on the
 * marked key runs press(), which sends text to the shared Keyboard or changes shift or page here.
 * As the mark is an index, each new layout clears it.
 */
#include "kit/ui/KeyboardView.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Touch.h"

namespace kit {
namespace {

// The light keyboard's colours: a grey tray, white letter keys, darker function keys, a line of
// shadow under each key, and a blue return key where it acts (search, go, done, ...).
const Color kTray = Color::fromHex("d1d4d9");
const Color kLetterKey = Color::white();
const Color kFunctionKey = Color::fromHex("abb0ba");
const Color kPressedKey = Color::fromHex("e2e4e8");
const Color kShadow = Color::fromHex("898a8d");
const Color kLabel = Color::black();
const Color kActionKey = Color::fromHex("007aff");

constexpr double kGap = 6;       // between keys, and at the tray's sides
// Also the reach of a touch: keyIndexAt() ignores points this far or farther from every key.
constexpr double kRowGap = 12;   // between rows
constexpr double kTopInset = 8;  // above the first row
constexpr double kCorner = 5;

bool isNumberPad(KeyboardType type) {
  return type == KeyboardType::NumberPad || type == KeyboardType::PhonePad || type == KeyboardType::DecimalPad;
}

}  // namespace

KeyboardView::KeyboardView(const Rect& frame, KeyboardType type, ReturnKeyType returnKey) : View(frame) {
  setBackgroundColor(kTray);
  configure(type, returnKey);
}

// Serves new keys as well as keys already up when the input changes, so shift and page start
// afresh. Types without a page of their own get the letters.
void KeyboardView::configure(KeyboardType type, ReturnKeyType returnKey) {
  returnKey_ = returnKey;
  shifted_ = false;
  if (isNumberPad(type)) {
    page_ = Page::NumberPad;
  } else if (type == KeyboardType::NumbersAndPunctuation) {
    page_ = Page::Symbols;
  } else {
    page_ = Page::Letters;
  }
  buildKeys();
}

// Several types share one word, and Default falls through to "return". The words' lengths matter
// to draw(), which sets longer ones smaller.
std::string KeyboardView::returnLabel(ReturnKeyType type) {
  switch (type) {
    case ReturnKeyType::Go: return "go";
    case ReturnKeyType::Google:
    case ReturnKeyType::Yahoo:
    case ReturnKeyType::Search: return "search";
    case ReturnKeyType::Join: return "join";
    case ReturnKeyType::Next: return "next";
    case ReturnKeyType::Route: return "route";
    case ReturnKeyType::Send: return "send";
    case ReturnKeyType::Done: return "done";
    case ReturnKeyType::EmergencyCall: return "SOS";
    case ReturnKeyType::Default: break;
  }
  return "return";
}

// Frames are worked out from the bounds, so a new size needs a new layout; page and shift survive
// it.
void KeyboardView::layoutSubviews() { buildKeys(); }

void KeyboardView::buildKeys() {
  keys_.clear();
  // An index into the old list could name another key in the new one, or none.
  pressed_.reset();
  const double width = bounds().width(), height = bounds().height();
  const auto letterKey = [](std::string text) {
    Key key;
    key.label = text;
    key.text = std::move(text);
    return key;
  };
  const auto functionKey = [](std::string label, Action action) {
    Key key;
    key.label = std::move(label);
    key.action = action;
    key.special = true;
    return key;
  };

  if (page_ == Page::NumberPad) {
    // Three columns of digits, the keys touching as on a phone's number pad.
    const double keyWidth = (width - 4 * kGap) / 3;
    // At a height of 216 a key is (216 - 8 - 18 - 6) / 4 = 46 high; rows step by 52 and the last
    // ends at 210, one gap above the edge.
    const double keyHeight = (height - kTopInset - 3 * kGap - kGap) / 4;
    const char* const digits[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"", "0", ""}};
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 3; ++column) {
        Key key;
        if (row == 3 && column == 2) {
          key = functionKey("⌫", Action::Backspace);
        } else if (row == 3 && column == 0) {
          // The bottom left corner gets no key at all, so a touch in its middle does nothing.
          continue;
        } else {
          key = letterKey(digits[row][column]);
        }
        key.frame = Rect(kGap + column * (keyWidth + kGap), kTopInset + row * (keyHeight + kGap), keyWidth, keyHeight);
        keys_.push_back(std::move(key));
      }
    }
    return;
  }

  // Ten keys and eleven gaps fill the width: at 375 points a key is (375 - 66) / 10 = 30.9 wide.
  // The other rows are measured in this unit.
  const double keyWidth = (width - 11 * kGap) / 10;
  // At a height of 216 this gives (216 - 8 - 36 - 4) / 4 = 42; the rows start at 8, 62, 116 and
  // 170, with 4 points left below the last.
  const double keyHeight = (height - kTopInset - 3 * kRowGap - 4) / 4;
  const auto rowY = [&](int row) { return kTopInset + row * (keyHeight + kRowGap); };
  const auto placeRow = [&](std::vector<Key> row, int index, double left) {
    double x = left;
    for (auto& key : row) {
      key.frame = Rect(x, rowY(index), keyWidth, keyHeight);
      x += keyWidth + kGap;
      keys_.push_back(std::move(key));
    }
  };
  const auto lettersOf = [&](const std::string& letters) {
    std::vector<Key> row;
    for (char c : letters) {
      // Works byte by byte, which is enough for the ASCII letters passed in. The inner cast is
      // there because toupper is undefined for negative values.
      const char shown = shifted_ ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      row.push_back(letterKey(std::string(1, shown)));
    }
    return row;
  };
  const auto symbolsOf = [&](const std::vector<std::string>& symbols) {
    std::vector<Key> row;
    for (const auto& symbol : symbols) row.push_back(letterKey(symbol));
    return row;
  };

  // One and a half keys plus half a gap, so that shift and backspace leave one gap to the seven
  // keys between them: at 375 points shift ends at 55.35 and the letters start at 61.35.
  const double wide = keyWidth * 1.5 + kGap / 2;
  if (page_ == Page::Letters) {
    placeRow(lettersOf("qwertyuiop"), 0, kGap);
    // Nine keys are moved in by half a step, which centres them: 24.45 points stay free on either
    // side at a width of 375.
    placeRow(lettersOf("asdfghjkl"), 1, kGap + (keyWidth + kGap) / 2);
    Key shift = functionKey("⇧", Action::Shift);
    // While shift is on, its key takes the white of the letter keys, which shows the state.
    shift.special = !shifted_;
    shift.frame = Rect(kGap, rowY(2), wide, keyHeight);
    keys_.push_back(std::move(shift));
    placeRow(lettersOf("zxcvbnm"), 2, kGap + (keyWidth + kGap) * 1.5);
  } else {
    placeRow(symbolsOf({"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}), 0, kGap);
    placeRow(symbolsOf({"-", "/", ":", ";", "(", ")", "¥", "&", "@", "\""}), 1, kGap);
    placeRow(symbolsOf({".", ",", "?", "!", "'", "#", "%"}), 2, kGap + (keyWidth + kGap) * 1.5);
  }
  Key backspace = functionKey("⌫", Action::Backspace);
  backspace.frame = Rect(width - kGap - wide, rowY(2), wide, keyHeight);
  keys_.push_back(std::move(backspace));

  // Two and a half keys with their gaps. At 375 points that is 86.25 on each side, which leaves
  // the space key 178.5.
  const double bottomKey = keyWidth * 2.5 + kGap * 1.5;
  Key switcher = functionKey(page_ == Page::Letters ? "123" : "ABC", Action::SwitchPage);
  switcher.frame = Rect(kGap, rowY(3), bottomKey, keyHeight);
  Key returnKey = functionKey(returnLabel(returnKey_), Action::Return);
  returnKey.frame = Rect(width - kGap - bottomKey, rowY(3), bottomKey, keyHeight);
  Key space = functionKey("space", Action::Space);
  // Function keys are drawn darker; space is to look like a letter key.
  space.special = false;
  space.text = " ";
  space.frame = Rect(switcher.frame.maxX() + kGap, rowY(3), returnKey.frame.x() - switcher.frame.maxX() - 2 * kGap,
                     keyHeight);
  keys_.push_back(std::move(switcher));
  keys_.push_back(std::move(space));
  keys_.push_back(std::move(returnKey));
}

std::optional<std::size_t> KeyboardView::keyIndexAt(Point point) const {
  // A touch in the gap between keys goes to the nearest key, as on a phone.
  std::optional<std::size_t> nearest;
  // Starting at the limit rather than at infinity makes a touch farther away find no key.
  double best = kRowGap;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Rect& f = keys_[i].frame;
    // Zero while the point lies between the key's edges on this axis, so a point inside the key
    // has distance 0. One 4 to the right and 3 below a corner has distance 5. Halfway between two
    // keys the earlier one in the list wins, as only a smaller distance replaces it.
    const double dx = std::max({f.x() - point.x, 0.0, point.x - f.maxX()});
    const double dy = std::max({f.y() - point.y, 0.0, point.y - f.maxY()});
    const double distance = std::hypot(dx, dy);
    if (distance < best || (distance == 0 && best == 0)) {
      best = distance;
      nearest = i;
    }
    if (distance == 0) break;
  }
  return nearest;
}

std::optional<KeyboardView::Key> KeyboardView::keyAt(Point point) const {
  // Returned as a copy, so it stays good when the keys are laid out anew.
  if (auto index = keyIndexAt(point)) return keys_[*index];
  return std::nullopt;
}

void KeyboardView::press(const Key& key) {
  auto& keyboard = Keyboard::shared();
  switch (key.action) {
    case Action::Insert:
      keyboard.insertText(key.text);
      // Shift lasts for one letter; the new layout brings the small letters back, in the labels
      // and in the text they insert.
      if (shifted_) {
        shifted_ = false;
        buildKeys();
      }
      break;
    case Action::Space: keyboard.insertText(" "); break;
    case Action::Backspace: keyboard.deleteBackward(); break;
    case Action::Return: keyboard.pressReturn(); break;
    case Action::Shift:
      shifted_ = !shifted_;
      buildKeys();
      break;
    case Action::SwitchPage:
      // The number pad has no key for this action, so the switch goes only between letters and
      // symbols.
      page_ = page_ == Page::Letters ? Page::Symbols : Page::Letters;
      shifted_ = false;
      buildKeys();
      break;
  }
  setNeedsDisplay();
}

void KeyboardView::draw(Context& context, const Rect&) {
  const bool actionReturn = returnKey_ != ReturnKeyType::Default;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Key& key = keys_[i];
    const bool isReturn = key.action == Action::Return;
    Color fill = key.special ? kFunctionKey : kLetterKey;
    Color ink = kLabel;
    if (isReturn && actionReturn) {
      fill = kActionKey;
      ink = Color::white();
    }
    // Comes last so the pressed colour wins over the others; with no key pressed the empty
    // optional equals no index.
    if (pressed_ == i) fill = kPressedKey;
    // Drawn first and one point lower, so only a thin line stays visible under the key.
    context.fillPath(Path::roundedRect(key.frame.offsetBy(0, 1), kCorner), kShadow);
    context.fillPath(Path::roundedRect(key.frame, kCorner), fill);
    // The size counts bytes: the arrow symbols take 3 in UTF-8 and keep the large font, as do "go"
    // and "ABC", while "space" and "return" get the small one.
    const bool word = key.label.size() > 3 && key.action != Action::Insert;
    TextLayout label(key.label, Font("Helvetica", word ? 16 : 22), ink);
    label.setNumberOfLines(1);
    const Size size = label.size();
    context.drawText(label, Point(key.frame.midX() - size.width / 2, key.frame.midY() - size.height / 2));
  }
}

void KeyboardView::touchesBegan(const TouchList& touches, const Event&) {
  if (touches.empty()) return;
  // Only the first touch counts, and nothing is typed yet: the key acts when the finger lifts.
  pressed_ = keyIndexAt(touches.front()->locationInView(this));
  setNeedsDisplay();
}

void KeyboardView::touchesMoved(const TouchList& touches, const Event&) {
  if (touches.empty()) return;
  // The mark follows the finger, so sliding to a neighbour and lifting there types the neighbour.
  const auto now = keyIndexAt(touches.front()->locationInView(this));
  if (now == pressed_) return;
  pressed_ = now;
  setNeedsDisplay();
}

void KeyboardView::touchesEnded(const TouchList& touches, const Event&) {
  const auto index = touches.empty() ? std::nullopt : keyIndexAt(touches.front()->locationInView(this));
  // The index is tested on its own because two empty optionals compare equal. If the keys were
  // laid out anew during the touch, the mark is gone and nothing is typed.
  const bool same = index && index == pressed_;
  pressed_.reset();
  setNeedsDisplay();
  // A copy: pressing a key may lay the keys out anew (shift, the page key).
  if (same) press(Key(keys_[*index]));
}

// Drops the mark without running the key's action.
void KeyboardView::touchesCancelled(const TouchList&, const Event&) {
  pressed_.reset();
  setNeedsDisplay();
}

}  // namespace kit
