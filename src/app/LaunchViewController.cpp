/*
 * Shows the cached activity picture over the whole screen, then tells the delegate to go on to the
 * home screen. Without the hasActivityKey flag in the user defaults it hands over as soon as it
 * appears. With it there are two ways on: the timer after kShowSeconds, or a tap, which also
 * leaves a request in the defaults for the home screen. isBack_ keeps the timer from handing over
 * again after a tap.
 */
#include "app/LaunchViewController.h"

#include <chrono>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

LaunchViewController::LaunchViewController() { setNibName(kNibName); }

void LaunchViewController::viewDidAppear(bool animated) {
  kit::ViewController::viewDidAppear(animated);
  kit::Log::line("加载启动页面");
  // True means the timer may still hand over; clickButton sets it to false.
  isBack_ = true;
  kit::Log::line("1111166661");

  auto content = view();
  // The colours show only where no picture covers them.
  auto backdrop = std::make_shared<kit::ImageView>(content->bounds());
  backdrop->setBackgroundColor(kit::Color::red());
  content->setBackgroundColor(kit::Color::green());
  content->addSubview(backdrop);

  auto& defaults = kit::UserDefaults::standard();
  // With no activity to show, the page hands over before any picture, button or timer is made.
  if (!defaults.boolForKey("hasActivityKey")) {
    backToHomeViewController();
    return;
  }

  auto picture = std::make_shared<kit::ImageView>(content->bounds());
  picture->setBackgroundColor(kit::Color::yellow());
  picture->setUserInteractionEnabled(true);
  auto button = std::make_shared<kit::Button>(content->bounds());
  auto self = std::static_pointer_cast<LaunchViewController>(sharedViewController());
  std::weak_ptr<LaunchViewController> weakSelf = self;
  button->addTarget(
      [weakSelf](kit::Control& sender) {
        if (auto page = weakSelf.lock()) page->clickButton(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  kit::Log::line("11111177777");

  picture->setImage(kit::Image::fromFile((kit::Paths::caches() / "activity.jpg").string()));
  content->addSubview(picture);
  button->setBackgroundColor(kit::Color::clear());
  // Added after the picture, so the clear button lies on top and takes a tap anywhere on it.
  content->addSubview(button);

  // The timer holds the page until it fires, even when a tap has replaced it as the root.
  kit::RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kShowSeconds)), [self] {
        if (!self->isBack_) return;
        kit::Log::line("111111");
        self->backToHomeViewController();
      });
}

void LaunchViewController::clickButton(kit::Responder*) {
  auto& defaults = kit::UserDefaults::standard();
  // The flag is stored before the delegate is called, because the home screen reads it while
  // appearing, which the handover may bring about at once.
  defaults.setBool("fromLaunchToWeb", true);
  defaults.synchronize();
  isBack_ = false;
  backToHomeViewController();
}

void LaunchViewController::backToHomeViewController() {
  // With no living delegate nothing happens and the page stays up.
  if (auto delegate = this->delegate()) delegate->fromLaunchVCtoHomeVC();
}
