#include "studio/ThumbnailStrip.h"

#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/WebImage.h"

namespace ThumbnailStrip {

Item add(kit::ScrollView& strip, std::size_t index, double step, double width, double height, const std::string& url,
         const kit::ImagePtr& placeholder) {
  Item item;
  item.button = std::make_shared<kit::Button>(kit::Rect(index * step, 0, width, height));
  item.button->setBackgroundImage(kit::NamedImage::named("主功能-缩略图遮罩"));
  item.button->setTag(static_cast<std::int64_t>(index));
  strip.addSubview(item.button);
  const kit::Rect b = item.button->frame();
  item.picture = std::make_shared<kit::ImageView>(kit::Rect(b.x() + 2, b.y() + 1, b.width() - 2, b.height() - 2));
  // A template's thumbnail is a frame whose edges are its design: shown whole at its own shape,
  // whatever the box's shape at this phone's width.
  item.picture->setContentMode(kit::ContentMode::AspectFit);
  item.picture->setUserInteractionEnabled(false);
  kit::setImageWithURL(item.picture, url, placeholder);
  strip.addSubview(item.picture);
  return item;
}

void fitContent(kit::ScrollView& strip, const Item& last) {
  const kit::Rect b = last.button->frame();
  strip.setContentSize({b.maxX() + 5, b.height()});
}

}  // namespace ThumbnailStrip
