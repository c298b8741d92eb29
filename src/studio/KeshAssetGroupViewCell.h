#pragma once

#include <memory>
#include <string>

#include "kit/media/AssetsLibrary.h"
#include "kit/ui/TableViewCell.h"

// One album of the picker's list: its poster (78 points high, decoded off the main thread), its
// name, its asset count and a disclosure arrow.
class KeshAssetGroupViewCell : public kit::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "Cell";
  static constexpr double kPosterHeight = 78;
  KeshAssetGroupViewCell(kit::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<kit::AssetsGroup>& assetsGroup() const { return assetsGroup_; }
  void bind(const std::shared_ptr<kit::AssetsGroup>& group);
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }

 private:
  std::shared_ptr<kit::AssetsGroup> assetsGroup_;
  std::string accessibilityLabel_;
};
