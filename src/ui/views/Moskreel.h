#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Timer.h"
#include "kit/foundation/Value.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Label.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "ui/views/MyPageControl.h"

class MoskreelDelegate {
 public:
  virtual ~MoskreelDelegate() = default;
  // The picture at `index` of the strip was tapped: 1 to n for the real pictures, 0 and n + 1 for
  // the copies at either end.
  virtual void MoskreelDidClicked(std::uint64_t /*index*/) {}
};

// An endless banner strip: a paged row of pictures that turns to the next one every 5 seconds and
// wraps from the last to the first. The strip holds a copy of the last picture before the first
// and a copy of the first after the last, and jumps from a copy to the real picture once a swipe
// lands on one. A picture text starting "http://" is fetched through the image cache (a
// placeholder shows until it arrives); any other text names a bundled picture. Main thread only.
class Moskreel : public kit::View, public kit::ScrollViewDelegate {
 public:
  static constexpr double kTurnInterval = 5;
  static constexpr double kBandHeight = 33;

  // Builds the strip over `imageArray` and starts its timer. Without pictures the view stays bare:
  // no strip, no timer. `flag` 1 asks for square corners. `superController` and `parameter` are
  // kept for the caller and not used.
  static std::shared_ptr<Moskreel> create(const kit::Rect& frame, const std::vector<std::string>& imageArray,
                                          const std::vector<std::string>& titleArray,
                                          const std::shared_ptr<kit::ViewController>& superController,
                                          const kit::Value& parameter, std::int32_t flag);
  explicit Moskreel(const kit::Rect& frame);
  ~Moskreel() override;

  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;

  // A picture's tap recogniser fired.
  void imagePressed(kit::GestureRecognizer& recognizer);
  // Starts the repeating 5-second timer that turns the pages.
  void startTimer();
  // One timer tick: from the real last picture jump back to the copy of it first, then turn.
  void runTimePage();
  // Scrolls, animated, to the next position of the strip.
  void turnPage();

  std::shared_ptr<MoskreelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MoskreelDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<kit::Timer>& updateTimer() const { return updateTimer_; }
  void setUpdateTimer(std::shared_ptr<kit::Timer> timer) { updateTimer_ = std::move(timer); }
  const std::shared_ptr<MyPageControl>& pageControl() const { return myPageControl_; }
  void setPageControl(std::shared_ptr<MyPageControl> control) { myPageControl_ = std::move(control); }

  const std::shared_ptr<kit::ScrollView>& scrollView() const { return scrollView_; }
  const std::vector<std::string>& imageArray() const { return imageArray_; }
  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::shared_ptr<kit::PageControl>& systemPageControl() const { return systemPageControl_; }
  const std::shared_ptr<kit::Label>& noteTitle() const { return noteTitle_; }
  std::int32_t currentPageIndex() const { return currentPageIndex_; }
  kit::Rect viewSize() const { return viewSize_; }

 private:
  void build(const std::vector<std::string>& images, std::int32_t flag);
  // The strip position whose centre is nearest to the current offset.
  std::int64_t nearestPosition() const;
  // The real pictures, without the two copies at the ends.
  std::int64_t pictureCount() const;

  kit::Rect viewSize_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::vector<std::string> imageArray_;
  std::vector<std::string> titleArray_;
  std::shared_ptr<kit::PageControl> systemPageControl_;
  std::weak_ptr<MoskreelDelegate> delegate_;
  std::int32_t currentPageIndex_ = 0;
  std::shared_ptr<kit::Label> noteTitle_;
  kit::Value parameterArr_;
  std::weak_ptr<kit::ViewController> tempController_;
  std::shared_ptr<kit::Timer> updateTimer_;
  std::shared_ptr<MyPageControl> myPageControl_;
};
