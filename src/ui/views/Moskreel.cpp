/*
 * Runs a banner that seems endless by scrolling over n pictures plus a copy at each end. create
 * stores the inputs and build lays out the strip, the dot rows and the timer. Each tick goes
 * through runTimePage to turnPage, while a finished swipe is corrected in
 * scrollViewDidEndDecelerating. Both paths depend on positions 1 to n being the real pictures and
 * 0 and n + 1 the copies. scrollViewDidScroll records the position in currentPageIndex_, which the
 * swipe correction reads afterwards.
 */
#include "ui/views/Moskreel.h"

#include <chrono>
#include <cmath>

#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebImage.h"

namespace {

constexpr const char* kWebPrefix = "http://";
constexpr const char* kPlaceholder = "image_holder8";

// Searching backwards from position 0 can match only at the very start, so the prefix further
// inside a text does not count. The match is case-sensitive.
bool isWebPicture(const std::string& text) { return text.rfind(kWebPrefix, 0) == 0; }

}  // namespace

std::shared_ptr<Moskreel> Moskreel::create(const kit::Rect& frame, const std::vector<std::string>& imageArray,
                                           const std::vector<std::string>& titleArray,
                                           const std::shared_ptr<kit::ViewController>& superController,
                                           const kit::Value& parameter, std::int32_t flag) {
  auto strip = std::make_shared<Moskreel>(frame);
  // build takes the first and last picture without checking, which is undefined for an empty list,
  // so it must not be reached without pictures.
  if (imageArray.empty()) return strip;
  strip->parameterArr_ = parameter;
  strip->tempController_ = superController;
  strip->titleArray_ = titleArray;
  // Run after make_shared rather than in the constructor, because build needs a shared pointer to
  // the strip for its weak captures.
  strip->build(imageArray, flag);
  return strip;
}

Moskreel::Moskreel(const kit::Rect& frame) : View(frame) {}

Moskreel::~Moskreel() {
  // The timer only knows the strip weakly; stopping it here keeps it from ticking on for nothing.
  if (updateTimer_) updateTimer_->invalidate();
}

void Moskreel::build(const std::vector<std::string>& images, std::int32_t flag) {
  setUserInteractionEnabled(true);
  imageArray_.reserve(images.size() + 2);
  // Pictures A, B, C become C, A, B, C, A. A single picture A becomes A, A, A, so the wrap works
  // for one as well.
  imageArray_.push_back(images.back());
  imageArray_.insert(imageArray_.end(), images.begin(), images.end());
  imageArray_.push_back(images.front());
  // The pictures are laid out at this width, and scrollViewDidEndDecelerating multiplies by the
  // same width to find its jump targets.
  viewSize_ = frame();

  const double w = viewSize_.width(), h = viewSize_.height();
  const auto count = static_cast<double>(imageArray_.size());
  std::weak_ptr<Moskreel> weakSelf = std::static_pointer_cast<Moskreel>(sharedView());

  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, w, h));
  scrollView_->setPagingEnabled(true);
  scrollView_->setClipsToBounds(true);
  scrollView_->setContentSize({count * w, h});
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(weakSelf.lock()));

  const auto placeholder = kit::NamedImage::named(kPlaceholder);
  for (std::size_t i = 0; i < imageArray_.size(); ++i) {
    auto picture = std::make_shared<kit::ImageView>(kit::Rect(static_cast<double>(i) * w, 0, w, h));
    // The tag is the strip position, which imagePressed reads back as the index it reports.
    picture->setTag(static_cast<std::int64_t>(i));
    picture->setContentMode(kit::ContentMode::AspectFill);
    picture->setClipsToBounds(true);
    picture->setUserInteractionEnabled(true);
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    // The strip owns its pictures and, through them, the recognisers; a strong capture would be a
    // cycle and the destructor would never stop the timer.
    tap->addTarget([weakSelf](kit::GestureRecognizer& recognizer) {
      if (auto self = weakSelf.lock()) self->imagePressed(recognizer);
    });
    picture->addGestureRecognizer(std::move(tap));
    if (flag == 1) {
      picture->setCornerRadius(0);
      scrollView_->setCornerRadius(0);
    }
    const std::string& text = imageArray_[i];
    if (isWebPicture(text)) {
      kit::setImageWithURL(picture, text, placeholder);
    } else {
      picture->setImage(kit::NamedImage::named(text));
    }
    scrollView_->addSubview(std::move(picture));
  }
  // Starts on the first real picture, as position 0 holds the copy of the last. If this reports a
  // scroll, myPageControl_ does not exist yet, which is why scrollViewDidScroll tests it.
  scrollView_->setContentOffset({w, 0});
  addSubview(scrollView_);

  const double screenWidth = kit::Screen::main().bounds().width();
  const double frameWidth = frame().width();
  auto band = std::make_shared<kit::View>(kit::Rect(0, bounds().height() - kBandHeight, bounds().width(), kBandHeight));
  band->setBackgroundColor(kit::Color::clear());
  addSubview(band);

  const int pages = static_cast<int>(images.size());
  // As wide as the screen and ending at the strip's right edge; x is 0 when the strip is itself as
  // wide as the screen.
  systemPageControl_ = std::make_shared<kit::PageControl>(kit::Rect(frameWidth - screenWidth, 6, screenWidth, 20));
  systemPageControl_->setNumberOfPages(pages);
  systemPageControl_->setCurrentPage(0);
  band->addSubview(systemPageControl_);

  // The dot pictures name no bundled picture, so this row shows nothing and its marker stays put.
  myPageControl_ = std::make_shared<MyPageControl>(kit::Rect(frameWidth - screenWidth + 10, 16, screenWidth, 30),
                                                   kit::NamedImage::named(""), kit::NamedImage::named(""), pages, 6, 6);
  band->addSubview(myPageControl_);

  // Made for a caption that is never shown.
  noteTitle_ = std::make_shared<kit::Label>(kit::Rect(5, 6, frameWidth - screenWidth - 15, 20));
  noteTitle_->setBackgroundColor(kit::Color::clear());
  noteTitle_->setFont(kit::Font::systemFont(13));
  noteTitle_->setText(titleArray_.empty() ? std::string() : titleArray_.front());

  startTimer();
}

void Moskreel::startTimer() {
  // Stops an earlier timer first, since two running at once would turn the pages twice per
  // interval.
  if (updateTimer_) updateTimer_->invalidate();
  std::weak_ptr<Moskreel> weakSelf = std::static_pointer_cast<Moskreel>(sharedView());
  const auto interval =
      std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kTurnInterval));
  updateTimer_ = kit::Timer::scheduled(interval, true, [weakSelf](kit::Timer& timer) {
    auto self = weakSelf.lock();
    if (!self) {
      timer.invalidate();
      return;
    }
    self->runTimePage();
  });
}

// Switches at half a page: with a width of 320, x = 479 gives 1 and x = 480 gives 2. A width of
// zero gives 0 instead of a division by zero. Callers check scrollView_ first, as it is null on a
// bare strip.
std::int64_t Moskreel::nearestPosition() const {
  const double p = scrollView_->frame().width();
  if (p <= 0) return 0;
  const double x = scrollView_->contentOffset().x;
  return static_cast<std::int64_t>(std::floor((x - 0.5 * p) / p) + 1);
}

void Moskreel::scrollViewDidScroll(kit::ScrollView& /*scrollView*/) {
  if (!scrollView_) return;
  const std::int64_t e = nearestPosition();
  // Position n is stored as 1. The swipe correction acts only on 0 and n + 1, so this causes no
  // jump.
  currentPageIndex_ = e == pictureCount() ? 1 : static_cast<std::int32_t>(e);
  // Over a copy the marker keeps its place. With three pictures, positions 1, 2 and 3 give dots 0,
  // 1 and 2, while 0 and 4 are passed over.
  if (e >= 1 && myPageControl_ && currentPageIndex_ != myPageControl_->pageNumbers() + 1) {
    myPageControl_->setCurrentPage(e - 1);
  }
}

void Moskreel::scrollViewDidEndDecelerating(kit::ScrollView& /*scrollView*/) {
  if (!scrollView_) return;
  const double w = viewSize_.width();
  const auto n = static_cast<std::int64_t>(imageArray_.size()) - 2;
  // A copy and its original look the same, so the unanimated jump does not show. With three
  // pictures 320 wide, position 0 goes to offset 960 and position 4 to 320. If the first jump
  // updates currentPageIndex_ through scrollViewDidScroll, it becomes 1, so the second test does
  // not fire as well.
  if (currentPageIndex_ == 0) scrollView_->setContentOffset({static_cast<double>(n) * w, 0}, false);
  if (currentPageIndex_ == n + 1) scrollView_->setContentOffset({w, 0}, false);
}

std::int64_t Moskreel::pictureCount() const { return static_cast<std::int64_t>(imageArray_.size()) - 2; }

void Moskreel::runTimePage() {
  if (!scrollView_) return;
  // The real last picture: go round through its copy at the start. Counted by pictures, since a
  // strip may be given fewer titles than pictures (or none).
  if (nearestPosition() == pictureCount()) {
    // With three pictures, a tick at position 3 moves to 0, which shows the same picture, and
    // turnPage then slides on to 1, the first. The jump has to come before the turn and without
    // animation.
    scrollView_->setContentOffset({0, 0}, false);
  }
  turnPage();
}

void Moskreel::turnPage() {
  if (!scrollView_) return;
  const kit::Point offset = scrollView_->contentOffset();
  // Has no end check of its own; runTimePage goes back to the start before turning from the last
  // picture.
  scrollView_->setContentOffset({offset.x + scrollView_->frame().width(), offset.y}, true);
}

void Moskreel::imagePressed(kit::GestureRecognizer& recognizer) {
  auto target = delegate();
  const kit::View* picture = recognizer.viewPtr();
  // A tap is dropped when the weakly held delegate is gone or the recogniser has no view.
  if (!target || !picture) return;
  target->MoskreelDidClicked(static_cast<std::uint64_t>(picture->tag()));
}
