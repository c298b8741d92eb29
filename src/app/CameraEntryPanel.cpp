/*
 * Lays out four buttons above a result picture and a caption, and brings back what the camera or a
 * sheet produces. The first button opens the camera, whose shot goes on to a preview screen; the
 * others open a sheet of a given type. Edited pictures return through the "useEditedImage"
 * notification and sheet results through a closure, and both end in showResult(). The home
 * controller is held weakly, and the buttons do nothing once it is gone.
 */
#include "app/CameraEntryPanel.h"

#include <string>

#include "camera/VIRChangeUserImageView.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewController.h"
#include "ui/pages/PostViewController.h"

std::shared_ptr<CameraEntryPanel> CameraEntryPanel::make(const kit::Rect& frame,
                                                         const std::shared_ptr<kit::ViewController>& home) {
  auto panel = std::make_shared<CameraEntryPanel>(frame);
  panel->home_ = home;
  // Kept out of the constructor because build() needs a shared handle to the panel, which exists
  // only after make_shared has returned.
  panel->build();
  return panel;
}

CameraEntryPanel::CameraEntryPanel(const kit::Rect& frame) : kit::View(frame) {}

CameraEntryPanel::~CameraEntryPanel() {
  if (handBackToken_) kit::NotificationCenter::defaultCenter().removeObserver(handBackToken_);
}

void CameraEntryPanel::build() {
  const double width = bounds().width();
  const char* titles[] = {kCameraTitle, kAvatarTitle, kSexTitle, kPhotoTitle};
  std::weak_ptr<CameraEntryPanel> weak = std::static_pointer_cast<CameraEntryPanel>(sharedView());
  // Four buttons share the width left by five gaps of 10. At a width of 370 each is 80 wide, they
  // start at 10, 100, 190 and 280, and the last ends at 360.
  const double buttonWidth = (width - 50) / 4;
  for (int i = 0; i < 4; ++i) {
    auto button = std::make_shared<kit::Button>(kit::Rect(10 + i * (buttonWidth + 10), 0, buttonWidth, 40));
    button->setTitle(std::string(titles[i]));
    button->setTitleColor(kit::Color::white());
    button->setBackgroundColor(kit::Color::fromHex("84ccc9"));
    button->setCornerRadius(6);
    button->addTarget(
        [weak, i](kit::Control&) {
          auto self = weak.lock();
          if (!self) return;
          // Button indexes are not sheet types: 0 opens the camera, 1 maps to type 0, 2 to type 1
          // and 3 to type 3.
          if (i == 0)
            self->btnPressed();
          else
            self->showSheet(i == 1 ? 0 : (i == 2 ? 1 : 3));
        },
        kit::ControlEvents::TouchUpInside);
    addSubview(button);
  }
  resultView_ = std::make_shared<kit::ImageView>(kit::Rect((width - 120) / 2, 50, 120, 120));
  resultView_->setContentMode(kit::ContentMode::AspectFit);
  resultView_->setClipsToBounds(true);
  addSubview(resultView_);
  resultLabel_ = std::make_shared<kit::Label>(kit::Rect(10, 172, width - 20, 24));
  resultLabel_->setTextAlignment(kit::TextAlignment::Center);
  resultLabel_->setFont(kit::Font::systemFont(13));
  resultLabel_->setTextColor(kit::Color::fromHex("666666"));
  addSubview(resultLabel_);

  handBackToken_ = kit::NotificationCenter::defaultCenter().addObserver(
      "useEditedImage", [weak](const kit::Notification& n) {
        auto self = weak.lock();
        if (!self) return;
        // Either entry may be absent and then gives a null pointer. A missing picture leaves the
        // previous one on screen, and a missing flag reads as "0", not mirrored.
        const auto* image = n.get<kit::ImagePtr>("Key");
        const auto* front = n.get<std::string>("isFontCamera");
        const std::string isFront = front ? *front : "0";
        self->showResult(image ? *image : nullptr, isFront == "1", "isFontCamera " + isFront);
      });
}

void CameraEntryPanel::showResult(const kit::ImagePtr& image, bool mirrored, const std::string& text) {
  if (image) resultView_->setImage(image);
  // Set on every call, so the mirroring of one front camera picture does not carry over to the
  // next result.
  resultView_->setTransform(mirrored ? kit::AffineTransform::scale(-1, 1) : kit::AffineTransform::identity());
  resultLabel_->setText(text);
}

void CameraEntryPanel::btnPressed() {
  auto home = home_.lock();
  if (!home) return;
  auto camera = std::make_shared<SCNavigationController>();
  camera->setScNaigationDelegate(std::static_pointer_cast<CameraEntryPanel>(sharedView()));
  camera->showCameraWithParentController(home);
}

void CameraEntryPanel::didTakePicture(SCNavigationController& navigation, const kit::ImagePtr& image) {
  auto preview = std::make_shared<PostViewController>();
  preview->setPostImage(image);
  // Pushed on the camera's own stack, so going back from the preview returns to the camera.
  navigation.pushViewController(preview, true);
}

void CameraEntryPanel::showSheet(int type) {
  auto home = home_.lock();
  auto navigation = home ? home->navigationController() : nullptr;
  // The sheet is shown in the navigation controller's view, so a home outside a navigation stack
  // shows none.
  if (!navigation) return;
  auto sheet = VIRChangeUserImageView::viewFromNib();
  sheet->setFrame(kit::Screen::main().bounds());
  sheet->setType(type);
  // Type 3 gets no callback, so that sheet reports nothing to this panel directly.
  if (type != 3) {
    std::weak_ptr<CameraEntryPanel> weak = std::static_pointer_cast<CameraEntryPanel>(sharedView());
    // Type 1 shows the text the sheet passes; type 0 ignores it and shows a fixed message.
    sheet->setChangeImage([weak, type](const std::string& text, const kit::ImagePtr& image) {
      if (auto self = weak.lock()) self->showResult(image, false, type == 1 ? text : std::string("头像已上传"));
    });
  }
  sheet->showInView(navigation->view());
}
