/*
 * Fills a reusable album row in two steps: the texts at once, the poster later from a background
 * queue. Between the two the cell may be bound to another album, so assetsGroup_ serves as the
 * check that the poster still belongs to it.
 */
#include "studio/KeshAssetGroupViewCell.h"

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/LocalizedString.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace {

// Replaces the first placeholder kind found, tried in the order listed: "%d photos" with 12 gives
// "12 photos". A format without one comes back unchanged.
std::string withCount(std::string format, std::size_t count) {
  const std::string number = std::to_string(count);
  for (const char* spec : {"%ld", "%lu", "%d"}) {
    if (auto at = format.find(spec); at != std::string::npos) return format.replace(at, std::string(spec).size(), number);
  }
  return format;
}

}  // namespace

// The requested style is ignored: bind needs the detail label of the Subtitle style.
KeshAssetGroupViewCell::KeshAssetGroupViewCell(kit::TableViewCellStyle, std::string reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)) {}

void KeshAssetGroupViewCell::bind(const std::shared_ptr<kit::AssetsGroup>& group) {
  assetsGroup_ = group;
  const std::size_t count = group ? group->numberOfAssets() : 0;
  textLabel()->setText(group ? group->name() : std::string());
  detailTextLabel()->setText(std::to_string(count));
  setAccessoryType(kit::TableViewCellAccessoryType::DisclosureIndicator);
  accessibilityLabel_ = (group ? group->name() : std::string()) +
                        withCount(kit::localizedString("card_riziv_imagegroup_imagecount", "CardToolLanguage"), count);
  // Clears the poster left by the album this cell showed before.
  imageView()->setImage(nullptr);
  if (!group) return;
  std::weak_ptr<KeshAssetGroupViewCell> weak = std::static_pointer_cast<KeshAssetGroupViewCell>(sharedView());
  kit::DispatchQueue::global()->async([weak, group] {
    auto poster = group->posterImage(static_cast<int>(kPosterHeight * 2));
    // Shown 78 points high whatever its pixel height.
    if (poster) poster = poster->withScale(poster->pixelHeight() / kPosterHeight);
    kit::DispatchQueue::main()->async([weak, group, poster] {
      auto cell = weak.lock();
      if (cell && cell->assetsGroup_ == group) {
        cell->imageView()->setImage(poster);
        cell->setNeedsLayout();
      }
    });
  });
}
