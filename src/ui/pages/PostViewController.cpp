/*
 * Builds the preview once, when the view loads: the photo if one was set, then the back button,
 * whose tap pops this screen from its navigation controller.
 */
#include "ui/pages/PostViewController.h"

#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"

void PostViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto content = view();
  const kit::Rect frame = content->frame();
  const double W = frame.width(), H = frame.height();

  if (postImage_) {
    // Aspect fill in a clipped square: the photo's overflow beyond the square is cut off.
    auto photo = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, W));
    photo->setImage(postImage_);
    photo->setClipsToBounds(true);
    photo->setContentMode(kit::ContentMode::AspectFill);
    photo->setCenter(content->center());
    content->addSubview(photo);
  }

  // Sits flush with the bottom edge: in a view 667 high it starts at y 627.
  auto back = std::make_shared<kit::Button>(kit::Rect(0, H - kBackHeight, kBackWidth, kBackHeight),
                                            kit::ButtonType::System);
  back->setTitle("back");
  // The view tree holds the button and the button its handler, so a strong pointer here would keep
  // the controller alive in a cycle.
  std::weak_ptr<PostViewController> weak = std::static_pointer_cast<PostViewController>(sharedViewController());
  back->addTarget(
      [weak](kit::Control& sender) {
        if (auto self = weak.lock()) self->backBtnPressed(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  content->addSubview(back);
}

void PostViewController::backBtnPressed(kit::View* /*sender*/) {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
