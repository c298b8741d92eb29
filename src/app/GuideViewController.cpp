/*
 * Lays three full-screen pictures side by side in a paging scroll view, with a clear button over
 * the third. A tap runs removeGuideView, which only tells the delegate; taking the guide off the
 * screen is left to it. The delegate is held weakly, so its owner must keep it alive or the tap
 * does nothing.
 */
#include "app/GuideViewController.h"

#include <string>

#include "kit/graphics/NamedImage.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"

void GuideViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width(), H = screen.height();
  auto self = std::static_pointer_cast<GuideViewController>(sharedViewController());

  scrollView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, W, H));
  scrollView_->setContentSize({kPageCount * W, H});
  scrollView_->setPagingEnabled(true);
  scrollView_->setBounces(false);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));

  for (int page = 0; page < kPageCount; ++page) {
    auto picture = std::make_shared<kit::ImageView>(kit::Rect(page * W, 0, W, H));
    // Picture names count from 1 while pages count from 0: page 0 shows 引导页-1 and page 2 shows
    // 引导页-3.
    picture->setImage(kit::NamedImage::named("引导页-" + std::to_string(page + 1)));
    scrollView_->addSubview(picture);
  }

  // The third picture draws the button's face; the button itself is a clear touch area over it.
  enterButton_ = std::make_shared<kit::Button>(kit::Rect(0, 0, kButtonSide, kButtonSide));
  // 2.5 * W is the middle of the third page in content coordinates. With W = 320 and H = 568 the
  // centre is (800, 428), so the touch area spans 730 to 870 across and 358 to 498 down.
  enterButton_->setCenter({2.5 * W, H - kButtonSide});
  enterButton_->setBorderColor(kit::Color::clear());
  enterButton_->setBorderWidth(1);
  enterButton_->setTitle(std::string());
  enterButton_->setTitleColor(kit::Color::blue());
  enterButton_->setBackgroundColor(kit::Color::clear());
  // The screen owns the button, so a strong capture here would form a cycle and keep both alive.
  std::weak_ptr<GuideViewController> weakSelf = self;
  enterButton_->addTarget(
      [weakSelf](kit::Control& sender) {
        if (auto guide = weakSelf.lock()) guide->removeGuideView(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  scrollView_->addSubview(enterButton_);

  view()->addSubview(scrollView_);
}

void GuideViewController::removeGuideView(kit::Responder*) {
  if (auto delegate = guideDelegate()) delegate->clickRemoveGuideViewButton(*this);
}
