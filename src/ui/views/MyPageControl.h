#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

class MyPageControlDelegate {
 public:
  virtual ~MyPageControlDelegate() = default;
  // The user tapped the dot at `index`; moving the marker there is up to the delegate.
  virtual void pageControlDidStopAtIndex(std::int64_t /*index*/) {}
};

// A page indicator drawn with pictures: a row of square dots showing the normal picture, the
// highlighted picture laid over the current page's dot. Dot i sits at x = i * (side + gap) and is
// tagged 100 + i. Main thread only.
class MyPageControl : public kit::View {
 public:
  static constexpr std::int64_t kFirstDotTag = 100;

  MyPageControl(const kit::Rect& frame, kit::ImagePtr normalImage, kit::ImagePtr highlightedImage,
                std::int64_t dotsNumber, std::int64_t sideLength, std::int64_t dotsGap);

  // Moves the marker over dot `page` at once. The page is not checked against the number of dots.
  // A control made without either picture keeps its marker where it is.
  void setCurrentPage(std::int64_t page);
  // A dot's tap recogniser fired: reports the dot's index to the delegate.
  void dotsDidTouched(kit::GestureRecognizer& recognizer);

  const kit::ImagePtr& normalDotImage() const { return normalDotImage_; }
  void setNormalDotImage(kit::ImagePtr image) { normalDotImage_ = std::move(image); }
  const kit::ImagePtr& highlightedDotImage() const { return highlightedDotImage_; }
  void setHighlightedDotImage(kit::ImagePtr image) { highlightedDotImage_ = std::move(image); }
  std::int64_t pageNumbers() const { return pageNumbers_; }
  void setPageNumbers(std::int64_t pages) { pageNumbers_ = pages; }
  float dotsSize() const { return dotsSize_; }
  void setDotsSize(float size) { dotsSize_ = size; }
  std::int64_t dotsGap() const { return dotsGap_; }
  void setDotsGap(std::int64_t gap) { dotsGap_ = gap; }
  // Held weakly.
  std::shared_ptr<MyPageControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MyPageControlDelegate> delegate) { delegate_ = std::move(delegate); }
  std::vector<std::shared_ptr<kit::View>>& dotsArray() { return dotsArray_; }
  const std::shared_ptr<kit::ImageView>& highlightedDotImageView() const { return highlightedDotImageView_; }
  void setHighlightedDotImageView(std::shared_ptr<kit::ImageView> view) { highlightedDotImageView_ = std::move(view); }

 private:
  kit::ImagePtr normalDotImage_;
  kit::ImagePtr highlightedDotImage_;
  std::int64_t pageNumbers_ = 0;
  float dotsSize_ = 0;
  std::int64_t dotsGap_ = 0;
  std::weak_ptr<MyPageControlDelegate> delegate_;
  std::vector<std::shared_ptr<kit::View>> dotsArray_;
  std::shared_ptr<kit::ImageView> highlightedDotImageView_;
};
