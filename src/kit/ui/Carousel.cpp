/*
 * Shows one more picture at each end than there are items, so that paging past either end looks
 * endless. Scroll events reach the carousel through ScrollHandler: each offset change updates the
 * current index and the dots, and coming to rest on an end copy jumps to the real page. A
 * repeating timer drives the same path by animating to the next page, and stops while a finger
 * drags or no window is present. The current index, not the scroll offset, is what layout and
 * automatic turns start from.
 */
#include "kit/ui/Carousel.h"

#include <chrono>
#include <cmath>

#include "kit/ui/ImageView.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebImage.h"

namespace kit {

// The carousel's ears on its scroll view (which holds its delegate weakly and may, in someone's
// hands, outlive the carousel: then this hears nothing more).
class Carousel::ScrollHandler : public ScrollViewDelegate {
 public:
  explicit ScrollHandler(Carousel& carousel) : carousel_(&carousel) {}
  void forget() { carousel_ = nullptr; }
  void tapped() {
    if (!carousel_ || carousel_->urls_.empty()) return;
    // Holds the carousel for the length of the call, since the delegate may drop the last other
    // reference to it.
    auto keep = carousel_->weak_from_this().lock();
    if (auto d = carousel_->delegate()) d->carouselDidSelectItem(*carousel_, carousel_->current_);
  }
  void scrollViewDidScroll(ScrollView&) override {
    if (carousel_) carousel_->didScroll();
  }
  void scrollViewWillBeginDragging(ScrollView&) override {
    if (!carousel_) return;
    carousel_->dragging_ = true;
    carousel_->stopTimer();
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    if (!carousel_) return;
    carousel_->dragging_ = false;
    // With momentum left, settling waits for the end of deceleration; jumping now would cut the
    // glide short.
    if (!decelerate) carousel_->settle();
    carousel_->restartTimer();
  }
  void scrollViewDidEndDecelerating(ScrollView&) override {
    if (carousel_) carousel_->settle();
  }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override {
    if (carousel_) carousel_->settle();
  }

 private:
  // Not owning. The carousel's destructor clears it through forget(), so each callback tests it
  // first.
  Carousel* carousel_;
};

Carousel::Carousel() : Carousel(Rect()) {}

Carousel::Carousel(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  scroll_ = std::make_shared<ScrollView>(bounds());
  scroll_->setPagingEnabled(true);
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setShowsVerticalScrollIndicator(false);
  handler_ = std::make_shared<ScrollHandler>(*this);
  scroll_->setDelegate(handler_);
  auto tap = std::make_shared<TapGestureRecognizer>();
  // The closure holds the handler weakly, so a tap that comes after the handler has gone does
  // nothing.
  tap->addTarget(handler_, [handler = std::weak_ptr<ScrollHandler>(handler_)](GestureRecognizer& g) {
    if (g.state() != GestureRecognizer::State::Recognized) return;
    if (auto h = handler.lock()) h->tapped();
  });
  scroll_->addGestureRecognizer(tap);
  addSubview(scroll_);
  pageControl_ = std::make_shared<PageControl>();
  pageControl_->setHidesForSinglePage(true);
  pageControl_->setUserInteractionEnabled(false);
  addSubview(pageControl_);
}

Carousel::~Carousel() {
  stopTimer();
  // The scroll view may outlive this carousel in someone's hands; it must not call back.
  handler_->forget();
}

void Carousel::setImageURLs(std::vector<std::string> urls, ImagePtr placeholder) {
  urls_ = std::move(urls);
  placeholder_ = std::move(placeholder);
  // Reset before the layout below, because placePages scrolls to the page of current_.
  current_ = 0;
  rebuildPages();
  pageControl_->setNumberOfPages(count());
  pageControl_->setCurrentPage(0);
  setNeedsLayout();
  layoutIfNeeded();
  restartTimer();
}

// With three URLs the pages show items 2, 0, 1, 2, 0: the copies sit at pages 0 and 4, and item i
// at page i + 1. A single URL gets one page and no copies.
void Carousel::rebuildPages() {
  for (auto& page : pages_) page->removeFromSuperview();
  pages_.clear();
  if (urls_.empty()) return;
  std::vector<int> items;
  if (wraps()) items.push_back(count() - 1);
  for (int i = 0; i < count(); ++i) items.push_back(i);
  if (wraps()) items.push_back(0);
  ImageCache& cache = cache_ ? *cache_ : ImageCache::shared();
  for (int item : items) {
    auto view = std::make_shared<ImageView>();
    view->setContentMode(ContentMode::AspectFill);
    view->setClipsToBounds(true);
    scroll_->addSubview(view);
    setImageWithURL(view, urls_[static_cast<std::size_t>(item)], placeholder_, {}, cache);
    pages_.push_back(std::move(view));
  }
}

std::shared_ptr<ImageView> Carousel::imageViewAt(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  // pages_ holds the copies as well, so the index is shifted by pageFor; item 0 of three is page
  // 1.
  return pages_[static_cast<std::size_t>(pageFor(index))];
}

void Carousel::layoutSubviews() {
  scroll_->setFrame(bounds());
  placePages();
  const Size dots = PageControl::sizeForNumberOfPages(count());
  pageControl_->setFrame(Rect((bounds().width() - dots.width) / 2, bounds().height() - dots.height,
                              dots.width, dots.height));
}

void Carousel::placePages() {
  const Size size = bounds().size;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    pages_[i]->setFrame(Rect(double(i) * size.width, 0, size.width, size.height));
  }
  scroll_->setContentSize({double(pages_.size()) * size.width, size.height});
  // A layout pass during a swipe must not pull the offset away from the finger or the glide. At
  // rest, the offset is set anew so that a changed width still shows the same item.
  if (!scroll_->isDragging() && !scroll_->isDecelerating()) {
    scroll_->setContentOffset({pageFor(current_) * size.width, 0});
  }
}

// The nearest page counts as shown, so the index changes halfway: at width 320 an offset of 500 is
// 1.56 pages, which rounds to page 2, item 1 of several.
void Carousel::didScroll() {
  const double width = bounds().width();
  if (width <= 0 || urls_.empty()) return;
  int page = static_cast<int>(std::lround(scroll_->contentOffset().x / width));
  int index = page;
  // Maps copies to their items. With three items page 0 gives (-1 % 3 + 3) % 3 = 2 and page 4
  // gives 0; adding count() is needed because % keeps the minus sign.
  if (wraps()) index = ((page - 1) % count() + count()) % count();
  if (index < 0 || index >= count()) return;
  pageControl_->setCurrentPage(index);
  // A jump from a copy to its original gives the same index, so the delegate does not hear of it
  // twice.
  if (index != current_) {
    current_ = index;
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) d->carouselDidScrollToItem(*this, index);
  }
}

void Carousel::settle() {
  // Resting on a copy at either end: jump to the picture it copies, which looks the same.
  const double width = bounds().width();
  if (!wraps() || width <= 0) return;
  const double x = scroll_->contentOffset().x;
  const int page = static_cast<int>(std::lround(x / width));
  if (page == 0 || page == count() + 1) scroll_->setContentOffset({pageFor(current_) * width, 0});
}

void Carousel::scrollToIndex(int index, bool animated) {
  if (index < 0 || index >= count()) return;
  scroll_->setContentOffset({pageFor(index) * bounds().width(), 0}, animated);
  if (!animated) settle();
}

void Carousel::scrollToNext() {
  if (!wraps()) return;
  // Land on the copy of the first after the last, so the turn goes forward; settling then jumps.
  settle();
  scroll_->setContentOffset({(pageFor(current_) + 1) * bounds().width(), 0}, true);
}

void Carousel::setAutoScrollInterval(double seconds) {
  // Negative values, and NaN too, fail the comparison and become 0, which means no timer.
  interval_ = seconds > 0 ? seconds : 0;
  restartTimer();
}

void Carousel::didMoveToWindow() {
  if (window()) {
    restartTimer();
  } else {
    stopTimer();
  }
}

void Carousel::restartTimer() {
  // Stopping first leaves at most one timer and starts the full interval again, so a drag is
  // followed by a whole pause.
  stopTimer();
  if (interval_ <= 0 || !wraps() || !window() || dragging_) return;
  std::weak_ptr<View> weak = sharedView();
  const auto every = std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(interval_));
  // The timer holds the carousel weakly, so a running timer does not keep it alive.
  timer_ = Timer::scheduled(every, true, [weak](Timer&) {
    if (auto self = std::static_pointer_cast<Carousel>(weak.lock())) self->scrollToNext();
  });
}

void Carousel::stopTimer() {
  if (!timer_) return;
  timer_->invalidate();
  // Cleared as well as invalidated, since isAutoScrolling() judges by this pointer alone.
  timer_.reset();
}

}  // namespace kit
