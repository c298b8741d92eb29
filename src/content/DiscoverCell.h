#pragma once

#include <memory>

#include "content/DiscoverRecords.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

// One advert row of the discover page: icon, title, two lines of text and an arrow.
class DiscoverCell : public kit::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "discoverCell";

  DiscoverCell();
  void setData(const DiscoverTableModel& record);
  void layoutSubviews() override;

  const std::shared_ptr<kit::ImageView>& icon() const { return icon_; }
  const std::shared_ptr<kit::Label>& subLbl() const { return subLbl_; }
  const std::shared_ptr<kit::Label>& detailLbl() const { return detailLbl_; }

 private:
  std::shared_ptr<kit::ImageView> icon_;
  std::shared_ptr<kit::Label> subLbl_;
  std::shared_ptr<kit::Label> detailLbl_;
  std::shared_ptr<kit::ImageView> arrowImageView_;
};
