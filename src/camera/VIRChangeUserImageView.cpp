/*
 * A sheet that slides up from the bottom with two choices and a cancel button; type_ decides what
 * the choices do. Type 1 hands a fixed text to changeImage_, types 2 and 3 bring a photo to the
 * Vuskaro screen, and other types scale the picked photo to a square, upload it and hand it to
 * changeImage_ once the server accepts it. The picker reports back to the sheet, and the upload
 * goes on after the sheet has left the screen, so its asynchronous steps hold a shared pointer to
 * it.
 */
#include "camera/VIRChangeUserImageView.h"

#include "camera/Vuskaro.h"
#include "camera/VuskaroViewController.h"
#include "core/ReplyProcessor.h"
#include "core/WJBaseModel.h"
#include "core/WJNetworkManager.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/Context.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "ui/categories/NSString+MTDLib.h"

namespace {

double screenHeight() { return kit::Screen::main().bounds().height(); }
double screenWidth() { return kit::Screen::main().bounds().width(); }

constexpr const char* kUploadFailedText = "头像上传失败";

}  // namespace

VIRChangeUserImageView::VIRChangeUserImageView() : kit::View(kit::Screen::main().bounds()) {
  bgView_ = std::make_shared<kit::View>(bounds());
  bgView_->setBackgroundColor(kit::Color::black());
  bgView_->setAlpha(kBackdropAlpha);
  addSubview(bgView_);
  functionView_ = std::make_shared<kit::View>(kit::Rect(0, bounds().height() - kPanelHeight, bounds().width(), kPanelHeight));
  functionView_->setBackgroundColor(kit::Color::clear());
  addSubview(functionView_);
  bgView1_ = std::make_shared<kit::View>();
  bgView1_->setBackgroundColor(kit::Color::white());
  bgView1_->setCornerRadius(5);
  bgView1_->setClipsToBounds(true);
  functionView_->addSubview(bgView1_);
  // The tag is more than an identity: outside type 1 it is passed on as the picker's source type,
  // 1 for taking a photo and 0 for the album, so it must match those values.
  auto makeChoice = [this](std::int64_t tag) {
    auto button = std::make_shared<kit::Button>();
    button->setTag(tag);
    button->setTitleColor(kit::Color::fromHex("030303"));
    // A plain this is captured because the sheet owns its buttons; a shared pointer here would
    // make a cycle that keeps the sheet alive.
    button->addTarget(
        [this](kit::Control& sender) { actions(static_cast<kit::Button*>(&sender)); },
        kit::ControlEvents::TouchUpInside);
    bgView1_->addSubview(button);
    return button;
  };
  btn1_ = makeChoice(1);
  btn2_ = makeChoice(0);
  cancelBtn_ = std::make_shared<kit::Button>();
  cancelBtn_->setTitle(std::string("取消"));
  cancelBtn_->setTitleColor(kit::Color::fromHex("030303"));
  cancelBtn_->setBackgroundColor(kit::Color::white());
  cancelBtn_->setCornerRadius(5);
  cancelBtn_->addTarget([this](kit::Control&) { cancel(); }, kit::ControlEvents::TouchUpInside);
  functionView_->addSubview(cancelBtn_);
  // Comes last, since it writes to both choice buttons.
  applyTitles();
}

VIRChangeUserImageView::~VIRChangeUserImageView() = default;

std::shared_ptr<VIRChangeUserImageView> VIRChangeUserImageView::viewFromNib() {
  // The first call registers the class under the nib name; later calls find it there.
  if (!kit::Nib::hasNib(kNibName)) kit::Nib::registerNib<VIRChangeUserImageView>(kNibName);
  return kit::Nib::instantiateAs<VIRChangeUserImageView>(kNibName);
}

void VIRChangeUserImageView::setType(std::int32_t type) {
  type_ = type;
  applyTitles();
}

void VIRChangeUserImageView::applyTitles() {
  // Every type but 1 shares the photo titles, including types 2 and 3, whose taps lead elsewhere.
  if (type_ == 1) {
    btn1_->setTitle(std::string(kMale));
    btn2_->setTitle(std::string(kFemale));
  } else {
    btn1_->setTitle(std::string("拍照"));
    btn2_->setTitle(std::string("从相册选择"));
  }
}

void VIRChangeUserImageView::layoutSubviews() {
  const kit::Rect b = bounds();
  bgView_->setFrame(b);
  // Only x and size are reset. The panel's y belongs to the slide in showInView and close, and a
  // layout pass that set it would make the panel jump.
  kit::Rect panel = functionView_->frame();
  panel.origin.x = 0;
  panel.size = {b.width(), kPanelHeight};
  functionView_->setFrame(panel);
  const double inset = 10;
  // Two rows of 50 with a gap of 1 make 101; the cancel button starts 10 below, at 111. On a sheet
  // 320 wide the rows are 300 wide.
  bgView1_->setFrame(kit::Rect(inset, 0, b.width() - 2 * inset, 101));
  btn1_->setFrame(kit::Rect(0, 0, b.width() - 2 * inset, 50));
  btn2_->setFrame(kit::Rect(0, 51, b.width() - 2 * inset, 50));
  cancelBtn_->setFrame(kit::Rect(inset, 111, b.width() - 2 * inset, 50));
}

void VIRChangeUserImageView::showInView(const std::shared_ptr<kit::View>& view) {
  if (!view) {
    kit::Log::line("VIRChangeUserImageView: no view to show in");
    return;
  }
  const double height = screenHeight();
  // The starting state is set before the sheet is added: a clear backdrop, and the panel just
  // below the screen's lower edge.
  bgView_->setAlpha(0);
  functionView_->setFrame(kit::Rect(0, height, bounds().width(), kPanelHeight));
  view->addSubview(sharedView());
  // The animation gets its own references to the two views, so it does not need to hold the sheet.
  auto backdrop = bgView_;
  auto panel = functionView_;
  kit::View::animate(kAnimationDuration, [backdrop, panel, height] {
    backdrop->setAlpha(kBackdropAlpha);
    kit::Rect f = panel->frame();
    f.origin.y = height - f.height();
    panel->setFrame(f);
  });
}

void VIRChangeUserImageView::close(bool animated) {
  if (!animated) {
    removeFromSuperview();
    return;
  }
  // The animation holds the sheet until it has slid away.
  auto self = std::static_pointer_cast<VIRChangeUserImageView>(sharedView());
  const double height = screenHeight();
  kit::View::animate(
      kAnimationDuration,
      [self, height] {
        self->bgView_->setAlpha(0);
        kit::Rect f = self->functionView_->frame();
        f.origin.y = height;
        self->functionView_->setFrame(f);
      },
      [self](bool) { self->removeFromSuperview(); });
}

void VIRChangeUserImageView::cancel(kit::Responder*) { close(true); }
void VIRChangeUserImageView::remove(kit::Responder*) { close(true); }

void VIRChangeUserImageView::presentPicker(int sourceType, bool editing) {
  if (!kit::ImagePickerController::isSourceTypeAvailable(sourceType)) {
    // No camera here: say so and keep the sheet for the album.
    kit::StatusOverlay::showErrorWithStatus(kNoCameraText);
    return;
  }
  // Looked up before a picker is made, so without a screen to present from cameraUI_ keeps its
  // earlier value and the sheet stays.
  auto top = WJUtility::sharedInstance()->currentTopViewController();
  if (!top) {
    kit::Log::line("VIRChangeUserImageView: no screen to present the picker from");
    return;
  }
  cameraUI_ = std::make_shared<kit::ImagePickerController>();
  cameraUI_->setAllowsEditing(editing);
  // Read no larger than the filter camera works with (the avatar, 2W square, needs less): a
  // camera's photo read whole holds hundreds of megabytes.
  cameraUI_->setMaximumImageSide(VuskaroViewController::kLargestPhotoSide);
  cameraUI_->setSourceType(static_cast<kit::ImagePickerSourceType>(sourceType));
  cameraUI_->setDelegate(std::static_pointer_cast<VIRChangeUserImageView>(sharedView()));
  top->presentViewController(cameraUI_, true);
}

void VIRChangeUserImageView::actions(kit::Button* sender) {
  if (!sender) return;
  const auto tag = sender->tag();
  if (type_ == 1) {
    // Neither the callback nor the removal may destroy the sheet while this method still runs, as
    // either could drop the last other reference.
    auto keepAlive = sharedView();
    // A text with a null image marks a choice; the upload reports the other way round, with an
    // empty text and an image.
    if (changeImage_) changeImage_(tag == 1 ? kMale : kFemale, nullptr);
    removeFromSuperview();
    return;
  }
  // Type 3 opens the Vuskaro screen directly for its first button; its second goes on to the
  // picker below.
  if (type_ == 3 && tag == 1) {
    auto keepAlive = sharedView();
    auto camera = Vuskaro::make();
    camera->setDelegate({});
    removeFromSuperview();
    if (auto navigation = WJUtility::sharedInstance()->currentNavigationController()) {
      navigation->pushViewController(camera, true);
    }
    return;
  }
  // Editing in the picker is offered for every type that gets here except 3.
  presentPicker(static_cast<int>(tag), type_ != 3);
}

kit::ImagePtr VIRChangeUserImageView::imageWithImageSimple(const kit::ImagePtr& image, kit::Size size) {
  // A missing image or an empty size gives null, which uploadImage later turns into the failure
  // message.
  if (!image || size.isEmpty()) return nullptr;
  kit::Context context(static_cast<int>(size.width), static_cast<int>(size.height), 1);
  // The picture fills the whole target without keeping its proportions: 300 by 200 drawn into 640
  // by 640 is stretched in height.
  context.drawImage(*image, kit::Rect(0, 0, size.width, size.height), kit::InterpolationQuality::High);
  auto drawn = context.makeImage();
  // The new bitmap takes over the source's alpha flag.
  return drawn ? drawn->withAlphaFlag(image->hasAlpha()) : nullptr;
}

void VIRChangeUserImageView::imagePickerControllerDidFinishPicking(kit::ImagePickerController& picker,
                                                                   const kit::ImagePtr& image,
                                                                   const kit::ImagePickingInfo&) {
  // Taken before removeFromSuperview, which may release the last other reference to the sheet.
  auto self = std::static_pointer_cast<VIRChangeUserImageView>(sharedView());
  if (type_ == 2 || type_ == 3) {
    // Up since the tap (or since now, for a camera shot).
    kit::StatusOverlay::showWithStatus(kReadingText);
    removeFromSuperview();
    // The push waits until the picker is gone. The block needs only the photo, and it clears the
    // reading message even when there is no navigation controller.
    picker.dismissViewControllerAnimated(true, [image] {
      auto camera = Vuskaro::initWithImage(image);
      if (auto navigation = WJUtility::sharedInstance()->currentNavigationController()) {
        navigation->pushViewController(camera, true);
      }
      kit::StatusOverlay::dismiss();
    });
    return;
  }
  picker.dismissViewControllerAnimated(true);
  // Set before the work is queued, because uploadImage reads the name from this member.
  imageFileName_ = MTDLib::randomStr() + ".JPG";
  removeFromSuperview();
  kit::StatusOverlay::showWithStatus(kUploadingText);
  // Drawn off the main thread; the upload (which holds the sheet) starts once it is ready.
  const double side = 2 * screenWidth();
  // The side was worked out before leaving the main thread: a screen 320 wide gives a 640 by 640
  // picture.
  kit::DispatchQueue::global()->async([self, image, side] {
    kit::ImagePtr stretched = imageWithImageSimple(image, {side, side});
    // Back to the main queue, since uploadImage drives the status overlay.
    kit::DispatchQueue::main()->async([self, stretched] { self->uploadImage(stretched); });
  });
}

void VIRChangeUserImageView::imagePickerControllerDidCancel(kit::ImagePickerController& picker) {
  // Only the picker closes; the sheet stays up for another choice.
  picker.dismissViewControllerAnimated(true);
}

// Every road says so from the tap: a camera's big photo takes a moment to read, and an avatar's
// upload message only follows once it is read.
void VIRChangeUserImageView::imagePickerControllerDidBeginReading(kit::ImagePickerController&) {
  kit::StatusOverlay::showWithStatus(kReadingText);
}

void VIRChangeUserImageView::imagePickerControllerDidFailReading(kit::ImagePickerController&) {
  // Takes down the message shown when reading began, as no finished pick will follow to replace
  // it.
  kit::StatusOverlay::dismiss();
}

void VIRChangeUserImageView::uploadImage(const kit::ImagePtr& image) {
  // Also replaces the uploading message, which would otherwise stay up after a failed scaling.
  if (!image) {
    kit::StatusOverlay::showErrorWithStatus(kUploadFailedText);
    return;
  }
  const auto jpeg = image->encodeJPEG(1.0);
  const std::string userId = kit::UserDefaults::standard().stringForKey("userid").value_or("");
  auto client = std::make_shared<kit::HttpClient>(WJNetworkManager::apiServerUrl());
  // The body is asked for raw because ReplyProcessor unpacks it in the success block.
  client->setResponseFormat(kit::ResponseFormat::Raw);
  std::vector<kit::MultipartPart> parts{
      kit::MultipartPart::file("avatar", imageFileName_, "image/jpeg", std::string(jpeg.begin(), jpeg.end()))};
  // The request's blocks hold the sheet: the upload outlives it on screen.
  auto self = std::static_pointer_cast<VIRChangeUserImageView>(sharedView());
  // Both blocks capture the client too, as the local pointer is gone once this method returns.
  client->postMultipart(
      kUploadPath, kit::Value{{"id", userId}}, std::move(parts),
      [self, image, client](const std::shared_ptr<kit::HttpRequest>&, const kit::Value& responseObject) {
        const kit::Value reply = ReplyProcessor::process(ReplyProcessor::body(responseObject));
        kit::Log::line(kit::describe(reply));
        // Reaching the server is not enough: only an object whose code is "0" counts as success. A
        // code of "1" with an empty comment shows the fixed failure text.
        if (!reply.is_object() || kit::stringForKey(reply, "code") != "0") {
          // A refusal is a failure: the user reads why and the old avatar stays.
          const std::string comment = reply.is_object() ? kit::stringForKey(reply, "comment") : std::string();
          kit::StatusOverlay::showErrorWithStatus(comment.empty() ? kUploadFailedText : comment);
          return;
        }
        kit::StatusOverlay::dismiss();
        // The caller receives the scaled square that was uploaded, not the photo as picked.
        if (self->changeImage_) self->changeImage_("", image);
      },
      [client](const std::shared_ptr<kit::HttpRequest>&, const kit::HttpError& error) {
        // The network state is read when the failure arrives and helps word the error; an empty
        // wording falls back to the fixed text.
        const ApiError worded =
            WJBaseModel::wordedError(error, WJNetworkManager::sharedManager()->isNetworkAviliable());
        kit::Log::line(worded.describe());
        kit::StatusOverlay::showErrorWithStatus(worded.domain.empty() ? kUploadFailedText : worded.domain);
      });
}
