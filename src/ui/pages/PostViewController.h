#pragma once

#include "kit/graphics/Image.h"
#include "kit/ui/ViewController.h"

// The preview of a photo just taken: the photo in a square as wide as the screen, centred, with a
// "back" button in the bottom-left corner. Nothing is saved or posted from here. Main thread only.
class PostViewController : public kit::ViewController {
 public:
  static constexpr double kBackWidth = 80;
  static constexpr double kBackHeight = 40;

  // Set before the view loads.
  const kit::ImagePtr& postImage() const { return postImage_; }
  void setPostImage(kit::ImagePtr image) { postImage_ = std::move(image); }

  void viewDidLoad() override;
  void didReceiveMemoryWarning() override { ViewController::didReceiveMemoryWarning(); }
  // The back button's action: pops this screen, animated.
  void backBtnPressed(kit::View* sender);

 private:
  kit::ImagePtr postImage_;
};
