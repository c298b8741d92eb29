/*
 * Lays five pictures side by side in a paging scroll view and ends the introduction from a start
 * button on the last one. loadView supplies the scroll view, viewDidLoad fills it and adds the dot
 * row, and scrollViewDidScroll keeps the dots in step with the offset. Both end and step lead to
 * the host's callback, which has to be set before the user reaches the button.
 */
#include "ui/views/APPIntroductionPagesViewController.h"

#include <cmath>
#include <string>

#include "kit/foundation/Log.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "ui/categories/UIView+MTDLib.h"

bool APPIntroductionPagesViewController::isSmallScreen() {
  const kit::Screen& screen = kit::Screen::main();
  const kit::Rect bounds = screen.bounds();
  // Compares pixels, not points: 320 x 480 points at scale 2 matches, 320 x 568 does not.
  return std::lround(bounds.width() * screen.scale()) == 640 && std::lround(bounds.height() * screen.scale()) == 960;
}

void APPIntroductionPagesViewController::loadView() {
  ViewController::loadView();
  // A scroll view set by the host is kept but not added here, so the host has to place it in the
  // view itself.
  if (pageScrollView_) return;
  auto content = view();
  pageScrollView_ = std::make_shared<kit::ScrollView>(content->bounds());
  pageScrollView_->setPagingEnabled(true);
  pageScrollView_->setShowsHorizontalScrollIndicator(false);
  pageScrollView_->setShowsVerticalScrollIndicator(false);
  content->addSubview(pageScrollView_);
}

void APPIntroductionPagesViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width(), H = screen.height();
  const bool small = isSmallScreen();
  const double margin = small ? 40 : 20;

  auto self = std::static_pointer_cast<APPIntroductionPagesViewController>(sharedViewController());
  pageScrollView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));
  pageScrollView_->setContentSize({kPageCount * W, 10});

  const auto background = kit::NamedImage::named("轮播bg");
  for (int i = 0; i < kPageCount; ++i) {
    const double pageX = i * W;
    auto backgroundView = std::make_shared<kit::ImageView>(kit::Rect(pageX, 0, W, H));
    backgroundView->setImage(background);
    pageScrollView_->addSubview(backgroundView);

    const bool lastPage = i == kPageCount - 1;
    double pictureHeight = H - 120;
    // Makes room below the picture for the line and the button. On a 320 x 568 screen the picture
    // is 393 high and ends at 443, the line ends at 444 and the button at 499.
    if (lastPage) pictureHeight -= small ? 50 : 55;
    auto picture = std::make_shared<kit::ImageView>(kit::Rect(pageX + margin, 50, W - 2 * margin, pictureHeight));
    picture->setImage(kit::NamedImage::named(std::to_string(i + 1)));
    picture->setUserInteractionEnabled(true);

    if (lastPage) {
      auto separator = std::make_shared<kit::View>(kit::Rect(pageX + 40, MTDLib::bottom(*picture), W - 2 * margin, 1));
      separator->setBackgroundColor(kit::Color::lightGray());
      pageScrollView_->addSubview(separator);

      auto start = std::make_shared<kit::Button>(
          kit::Rect(pageX + margin, MTDLib::bottom(*separator), W - 2 * margin, small ? 49 : 55),
          kit::ButtonType::Custom);
      start->setBackgroundImage(kit::NamedImage::named("go_btn"));
      // The screen owns the scroll view, which owns the button, so a strong capture here would
      // keep the screen alive for good.
      std::weak_ptr<APPIntroductionPagesViewController> weakSelf = self;
      start->addTarget(
          [weakSelf](kit::Control&) {
            if (auto screenSelf = weakSelf.lock()) screenSelf->end();
          },
          kit::ControlEvents::TouchUpInside);
      pageScrollView_->addSubview(start);
    }
    pageScrollView_->addSubview(picture);
  }

  // Added to the screen's view rather than the scroll view, so the dots stay put while the pages
  // move. Five dots of 6 with gaps of 6 take 54 of the 60 points.
  pageControl_ = std::make_shared<MyPageControl>(kit::Rect(W * 0.5 - 30, H - 40, 60, 20), kit::NamedImage::named("c_1"),
                                                 kit::NamedImage::named("c_2"), kPageCount, 6, 6);
  view()->addSubview(pageControl_);
}

void APPIntroductionPagesViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (!pageControl_) return;
  const double pageWidth = scrollView.frame().width();
  if (pageWidth <= 0) return;
  const double x = scrollView.contentOffset().x;
  // The page changes once the offset reaches half a page: with 320-point pages x = 159 gives 0 and
  // x = 160 gives 1.
  const auto page = static_cast<std::int64_t>(std::floor((x - 0.5 * pageWidth) / pageWidth) + 1);
  pageControl_->setCurrentPage(page);
}

void APPIntroductionPagesViewController::end() { finishIntroduction(); }

void APPIntroductionPagesViewController::step(kit::View* /*sender*/) { finishIntroduction(); }

void APPIntroductionPagesViewController::finishIntroduction() {
  // A host that never set the callback gets a log line rather than a crash.
  if (!introductionEnd_) {
    kit::Log::line("APPIntroductionPagesViewController: introduction ended with no introductionEnd set");
    return;
  }
  introductionEnd_();
}
