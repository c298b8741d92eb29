/*
 * Lays out movie pictures in a repeating pattern of twelve slots and turns taps on them into
 * composer openings. Records are stored first and drawn later: setDataArr keeps them, then
 * showInView places the view and rebuilds every subview from them. A record's index ties the parts
 * together, as it picks the slot, the entry in imageViewArr_ and the button's tag, which leads a
 * tap back to the record.
 */
#include "content/HomeView.h"

#include <array>
#include <cmath>

#include "content/ContentRoutes.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebImage.h"

namespace {

enum class Size { Small, Large };
struct Slot {
  int xc, xk;  // x = xc * c + xk
  int yd, yk;  // y = yd * d + yk
  Size size;
};
// Positions count whole cells plus the 8-point gaps before them. The ten small slots and two large
// ones of four cells each fill the 18 cells of a 3 by 6 block exactly, so moving one slot means
// moving others.
constexpr std::array<Slot, 12> kSlots = {{{0, 8, 0, 8, Size::Small},
                                          {0, 8, 1, 16, Size::Small},
                                          {1, 16, 0, 8, Size::Large},
                                          {0, 8, 2, 24, Size::Small},
                                          {1, 16, 2, 24, Size::Small},
                                          {2, 24, 2, 24, Size::Small},
                                          {0, 8, 3, 32, Size::Large},
                                          {2, 24, 3, 32, Size::Small},
                                          {2, 24, 4, 40, Size::Small},
                                          {0, 8, 5, 48, Size::Small},
                                          {1, 16, 5, 48, Size::Small},
                                          {2, 24, 5, 48, Size::Small}}};

std::shared_ptr<kit::ImageView> strip(const kit::Rect& frame, const char* image) {
  auto view = std::make_shared<kit::ImageView>(frame);
  view->setImage(kit::NamedImage::named(image));
  return view;
}

}  // namespace

HomeView::HomeView() { setBackgroundColor(kit::Color::clear()); }

HomeView::Units HomeView::unitsForWidth(double screenWidth) {
  // The 32 is four gaps of 8: both edges and the two between columns. A width of 375 gives c =
  // floor(343 / 3) = 114.
  const int c = static_cast<int>(std::floor((screenWidth - 32) / 3));
  // Integer arithmetic, so the product must come first: 114 * 106 / 95 is 127, while 114 / 95 *
  // 106 would be 106. The block height is then 6 * 127 + 56 = 818.
  const int d = c * 106 / 95;
  return {c, d, 6 * d + 56};
}

kit::Rect HomeView::tileFrame(std::size_t index, const Units& u) {
  const Slot& slot = kSlots[index % 12];
  const int block = static_cast<int>(index / 12);
  // A large tile spans two cells and the gap between them. At width 375, index 14 is slot 2 of
  // block 1: x = 114 + 16 = 130, y = 8 + 818 = 826, size 236 by 262.
  const double side = slot.size == Size::Small ? 1 : 2;
  return kit::Rect(slot.xc * u.c + slot.xk, slot.yd * u.d + slot.yk + block * u.blockHeight,
                   side * u.c + (side - 1) * 8, side * u.d + (side - 1) * 8);
}

void HomeView::setDataArr(const kit::Value& records) {
  // Anything but a list becomes an empty one, so rebuild can count and index without checking the
  // type.
  imageUrlArr_ = records.is_array() ? records : kit::Value::array();
}

void HomeView::showInView(kit::View& view, float top) {
  const double width = kit::Screen::main().bounds().width();
  // Must come before rebuild, which keeps this origin and width and replaces just the height.
  setFrame(kit::Rect(0, top, width, frame().height()));
  rebuild();
  view.addSubview(sharedView());
}

void HomeView::rebuild() {
  count_ = static_cast<int>(imageUrlArr_.size());
  // Walks a copy of the list, because removing a view changes the original during the loop.
  for (const auto& sub : std::vector<std::shared_ptr<kit::View>>(subviews())) sub->removeFromSuperview();
  imageViewArr_.clear();
  const Units units = unitsForWidth(kit::Screen::main().bounds().width());
  const auto placeholder = kit::NamedImage::named("image_holder4");
  for (int i = 0; i < count_; ++i) {
    auto tile = std::make_shared<kit::ImageView>(tileFrame(static_cast<std::size_t>(i), units));
    tile->setBackgroundColor(kit::Color::white());
    kit::setImageWithURL(tile, kit::stringForKey(imageUrlArr_[static_cast<std::size_t>(i)], "showpic"), placeholder);
    imageViewArr_.push_back(tile);
    addSubview(tile);
  }
  // The buttons belong to this view, so a strong pointer in their handlers would keep it alive in
  // a cycle.
  std::weak_ptr<kit::View> weakSelf = sharedView();
  // A second pass, so that the buttons are added after all the pictures and lie above them.
  for (int i = 0; i < count_; ++i) {
    auto button = std::make_shared<kit::Button>(imageViewArr_[static_cast<std::size_t>(i)]->frame(), kit::ButtonType::Custom);
    button->setTag(i);
    button->addTarget(
        weakSelf,
        [weakSelf](kit::Control& sender) {
          if (auto self = std::static_pointer_cast<HomeView>(weakSelf.lock())) {
            self->pushToMainFuction(static_cast<kit::Button&>(sender));
          }
        },
        kit::ControlEvents::TouchUpInside);
    addSubview(button);
  }
  // All top strips first, then the bottom, left and right ones.
  for (int side = 0; side < 4; ++side) {
    // Strips are 5 thick in gaps of 8, so those of neighbouring tiles overlap by 2; the pass order
    // decides which is on top.
    for (const auto& tile : imageViewArr_) {
      const kit::Rect f = tile->frame();
      switch (side) {
        case 0: addSubview(strip(kit::Rect(f.x(), f.y() - 5, f.width(), 5), "影片展示-touying-top")); break;
        case 1: addSubview(strip(kit::Rect(f.x(), f.maxY(), f.width(), 5), "影片展示-touying-bottom")); break;
        case 2: addSubview(strip(kit::Rect(f.x() - 5, f.y(), 5, f.height()), "影片展示-touying-left")); break;
        default: addSubview(strip(kit::Rect(f.maxX(), f.y(), 5, f.height()), "影片展示-touying-right")); break;
      }
    }
  }
  const double height = imageViewArr_.empty() ? 0 : imageViewArr_.back()->frame().maxY() + 8;
  setFrame(kit::Rect(frame().x(), frame().y(), frame().width(), height));
}

void HomeView::pushToMainFuction(const kit::Button& sender) {
  const auto index = static_cast<std::size_t>(sender.tag());
  // The records may have been replaced by a shorter list since the buttons were built, so an old
  // tag can point past the end.
  if (index >= imageUrlArr_.size()) return;
  ContentRoutes::openComposer(kit::describe(kit::valueForKey(imageUrlArr_[index], "movieid")), "1");
}
