#pragma once

#include <memory>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
}

// The home page's mosaic of movie tiles: blocks of twelve tiles of two sizes, three columns and
// six rows each, every tile with a soft shadow frame. A tap opens the regular composer for the
// tile's movie. Works on the reply's raw records ("showpic", "movieid").
class HomeView : public kit::View {
 public:
  HomeView();

  // Tile width c, tile height d and block height T for a screen width.
  struct Units {
    int c;
    int d;
    int blockHeight;
  };
  static Units unitsForWidth(double screenWidth);
  // The frame of tile `index` (block index / 12, slot index % 12).
  static kit::Rect tileFrame(std::size_t index, const Units& units);

  // Replaces the records; nothing is drawn until the next placement.
  void setDataArr(const kit::Value& records);
  const kit::Value& dataArr() const { return imageUrlArr_; }
  // Sets the frame (0, top, screen width, height) and rebuilds the tiles into `view`.
  void showInView(kit::View& view, float top);
  // Opens the composer for the tile behind the button.
  void pushToMainFuction(const kit::Button& sender);

  const std::vector<std::shared_ptr<kit::ImageView>>& imageViewArr() const { return imageViewArr_; }
  int count() const { return count_; }

 private:
  void rebuild();

  kit::Value imageUrlArr_ = kit::Value::array();
  std::vector<std::shared_ptr<kit::ImageView>> imageViewArr_;
  int count_ = 0;
};
