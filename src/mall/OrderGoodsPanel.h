#pragma once

#include <memory>
#include <string>

#include "kit/ui/View.h"

class ShopDetailModel;
namespace kit {
class ImageView;
class Label;
class TextView;
}  // namespace kit

// The goods as the two order confirmations show them (a white panel: picture, name, brief,
// points with the points icon, struck market price), and the help panel beneath ("帮助说明："
// and three lines). The screens give the fonts and the placeholder their own layouts name.
class OrderGoodsPanel : public kit::View {
 public:
  struct Style {
    double nameFontSize = 14;  // the name is always measured at 14
    std::string placeholder;
    double helpTitleFontSize = 14;
    std::string helpTitleColor = "333333";
    double helpTitleHeight = 20;
  };

  explicit OrderGoodsPanel(Style style);

  // Fills the panel; nothing shows until it is laid out.
  void fill(const ShopDetailModel& goods, const std::string& pic);
  // Lays the goods panel out at `top` of its superview, `width` wide, and the help panel 10
  // below it; returns the help panel's bottom.
  double layout(double top, double width);

  const std::shared_ptr<kit::View>& helpPanel() const { return helpPanel_; }
  const std::shared_ptr<kit::ImageView>& picture() const { return picture_; }
  const std::shared_ptr<kit::Label>& nameLabel() const { return name_; }
  const std::shared_ptr<kit::Label>& briefLabel() const { return brief_; }
  const std::shared_ptr<kit::Label>& pointLabel() const { return point_; }
  const std::shared_ptr<kit::Label>& priceLabel() const { return price_; }
  const std::shared_ptr<kit::Label>& helpTitle() const { return helpTitle_; }

  static constexpr const char* kHelpText =
      "1.本商品为帧趣坊自营产品\n2.凡帧趣坊自营产品，会有额外积分奖励\n3.用户可在物流官网，通过订单号查询相关物流信息";

 private:
  Style style_;
  std::shared_ptr<kit::ImageView> picture_;
  std::shared_ptr<kit::Label> name_, brief_, point_, price_;
  std::shared_ptr<kit::ImageView> pointIcon_;
  std::shared_ptr<kit::View> helpPanel_;
  std::shared_ptr<kit::Label> helpTitle_;
  std::shared_ptr<kit::TextView> helpText_;
};
