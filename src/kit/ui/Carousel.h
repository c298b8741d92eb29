#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Timer.h"
#include "kit/graphics/Image.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/View.h"

namespace kit {

class Carousel;
class ImageView;
class PageControl;
class ScrollView;

// What a carousel tells whoever shows it. Held weakly; every call optional.
class CarouselDelegate {
 public:
  virtual ~CarouselDelegate() = default;
  virtual void carouselDidSelectItem(Carousel&, int /*index*/) {}
  virtual void carouselDidScrollToItem(Carousel&, int /*index*/) {}
};

// Pictures from URLs side by side, one page each, with page dots: swiped by hand or turned every
// few seconds, endlessly (after the last comes the first again, and before the first the last).
// A tap reports the index of the picture shown. Main thread only.
class Carousel : public View {
 public:
  static constexpr double kDefaultInterval = 3;

  Carousel();
  explicit Carousel(const Rect& frame);
  ~Carousel() override;

  void setDelegate(std::weak_ptr<CarouselDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<CarouselDelegate> delegate() const { return delegate_.lock(); }

  // Shows `placeholder` on every page until its picture arrives (and on pages whose picture fails).
  void setImageURLs(std::vector<std::string> urls, ImagePtr placeholder = nullptr);
  const std::vector<std::string>& imageURLs() const { return urls_; }
  // Null: ImageCache::shared(). The cache must outlive the carousel's loads.
  void setImageCache(std::shared_ptr<ImageCache> cache) { cache_ = std::move(cache); }

  // Seconds between automatic turns; 0 turns them off. Turning waits while a finger is down and
  // while the carousel is not in a window.
  double autoScrollInterval() const { return interval_; }
  void setAutoScrollInterval(double seconds);
  bool isAutoScrolling() const { return timer_ != nullptr; }

  int currentIndex() const { return current_; }
  void scrollToIndex(int index, bool animated);
  // Turns to the next picture (the first after the last), animated.
  void scrollToNext();

  const std::shared_ptr<ScrollView>& scrollView() const { return scroll_; }
  const std::shared_ptr<PageControl>& pageControl() const { return pageControl_; }
  // The picture of item `index` (not the wrap-around copies).
  std::shared_ptr<ImageView> imageViewAt(int index) const;

  void layoutSubviews() override;

 protected:
  void didMoveToWindow() override;

 private:
  class ScrollHandler;
  friend class ScrollHandler;

  int count() const { return static_cast<int>(urls_.size()); }
  bool wraps() const { return count() > 1; }
  // Page of the scroll view that shows item `index` (past the leading copy of the last).
  int pageFor(int index) const { return wraps() ? index + 1 : index; }
  void rebuildPages();
  void placePages();
  // Called when the offset changed: follows the page shown, jumps off the copies at rest.
  void didScroll();
  void settle();
  void restartTimer();
  void stopTimer();

  std::weak_ptr<CarouselDelegate> delegate_;
  std::vector<std::string> urls_;
  ImagePtr placeholder_;
  std::shared_ptr<ImageCache> cache_;
  std::shared_ptr<ScrollView> scroll_;
  std::shared_ptr<ScrollHandler> handler_;
  std::shared_ptr<PageControl> pageControl_;
  std::vector<std::shared_ptr<ImageView>> pages_;
  double interval_ = kDefaultInterval;
  std::shared_ptr<Timer> timer_;
  int current_ = 0;
  bool dragging_ = false;
};

}  // namespace kit
