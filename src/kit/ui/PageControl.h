#pragma once

#include "kit/ui/Control.h"

namespace kit {

// A row of dots, one per page, the current one highlighted. A tap left or right of the middle
// moves one page back or forward and sends ValueChanged.
class PageControl : public Control {
 public:
  static constexpr double kDotDiameter = 7;
  static constexpr double kDotPitch = 16;  // centre to centre
  static constexpr double kHeight = 37;

  PageControl();
  explicit PageControl(const Rect& frame);

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides);
  Color pageIndicatorTintColor() const { return dotColor_; }
  void setPageIndicatorTintColor(Color color);
  Color currentPageIndicatorTintColor() const { return currentDotColor_; }
  void setCurrentPageIndicatorTintColor(Color color);

  static Size sizeForNumberOfPages(int pages);
  // Centre of the dot for `page` in this control's coordinates.
  Point dotCenter(int page) const;

  Size sizeThatFits(Size size) const override;
  void draw(Context& context, const Rect& rect) override;

 protected:
  void endTracking(const Touch* touch, const Event& event) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  Color dotColor_ = Color(1, 1, 1, 0.2);
  Color currentDotColor_ = Color::white();
};

}  // namespace kit
