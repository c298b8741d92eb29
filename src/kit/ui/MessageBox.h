#pragma once

namespace kit {

// Marks a view that tells the person something over a screen (an alert, a toast): it has to be
// the front-most thing where it shows, whole, and centred in the view it sits in. The kit's own
// overlays (status overlay, alert, progress box, action sheet) are known without it; a box of the
// app's own takes it on beside View.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Whether the screen behind takes no touches while the box shows (a question with buttons over
  // a mask), as opposed to a passing note.
  virtual bool blocksScreenBehind() const = 0;
};

}  // namespace kit
