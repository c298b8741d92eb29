/*
 * Builds and runs a screen that composes a poster from a movie still, the user's photo and a
 * template's overlay picture. Opening is a chain: the views are made, the movie reply fills the
 * stills and starts the template load, and the templates bring the first layout pass and the
 * thumbnail strip. A later change of template or movie sets the current model first and then runs
 * `editImageAreaWithPhoto`, which reads it; a new photo or still goes into its cell without
 * recomputing the cells' frames. Callbacks hold the screen weakly, so a late reply cannot touch a
 * screen that is gone.
 */
#include "studio/CommenMainFunc2ViewController.h"

#include <chrono>
#include <string>
#include <utility>

#include "camera/VIRChangeUserImageView.h"
#include "core/D3Util.h"
#include "core/JsonRecord.h"
#include "core/LSUserModel.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebImage.h"
#include "kit/ui/Window.h"
#include "studio/StudioPhoto.h"
#include "studio/TemplateCache.h"
#include "studio/TemplateScreenParts.h"
#include "studio/ThumbnailStrip.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/UILabel+StringSize.h"

namespace {

using TemplateReading::leadingInteger;
using TemplateReading::leadingNumber;

// The bar above the screen's view: positions the layout gives on the whole screen sit this much
// higher in the view, which starts below it.
constexpr double kBarBottom = 64;
// Has two roles in the strip: the distance between items without automatic downloads, and the
// unscaled picture width with them.
constexpr double kTemplateStripItemWidth = 75;
constexpr double kStripGap = 5;
// Five less than the 75-point step it is used with, which leaves the same gap as `kStripGap`.
constexpr double kSingleRecordWidth = 70;
constexpr double kDownArrowSide = 30;
constexpr const char* kThumbnailBackground = "主功能-缩略图遮罩";
constexpr const char* kPlaceholderImage = "banner默认图";

// The suffix 1 fields describe the still's cell and the suffix 2 fields, in `photoShape`, the
// photo's. The braces fill `ShapeFields` by position, so both functions must keep its member
// order.
TemplateSpace::ShapeFields stillShape(const FormBoardModel& t) {
  return {t.juzhaoleixing(), t.sjdiyi1(), t.sjdier1(), t.sjdisan1(), t.yxzhongxin1(), t.yxbanjing1()};
}

TemplateSpace::ShapeFields photoShape(const FormBoardModel& t) {
  return {t.paizhaoleixing(), t.sjdiyi2(), t.sjdier2(), t.sjdisan2(), t.yxzhongxin2(), t.yxbanjing2()};
}

// Insets the picture by 2 on the left and 1 at top and bottom; the right edges stay flush. A
// button at (75, 0) sized 70 x 60 gives (77, 1) sized 68 x 58, and 77 + 68 is again 145.
kit::Rect thumbnailFrame(const kit::Rect& button) {
  return {button.x() + 2, button.y() + 1, button.width() - 2, button.height() - 2};
}

// Centres a fixed 30-point square on the button, whatever the button's size: a button at (75, 0)
// sized 70 x 60 has its middle at (110, 30), so the arrow starts at (95, 15).
kit::Rect downArrowFrame(const kit::Rect& button) {
  return {button.midX() - kDownArrowSide / 2, button.midY() - kDownArrowSide / 2, kDownArrowSide, kDownArrowSide};
}

}  // namespace

// Stands in while `formBoardModel_` is null, so the layout and tap code can read fields without a
// null check. The object is made on the first call and lives until the program exits, which keeps
// returned references valid.
const FormBoardModel& CommenMainFunc2ViewController::emptyTemplate() {
  static const FormBoardModel empty;
  return empty;
}

CommenMainFunc2ViewController::~CommenMainFunc2ViewController() {
  // Takes out the photo and keyboard observers that `viewDidLoad` registered under this object.
  kit::NotificationCenter::defaultCenter().removeObservers(this);
  // The strip lives in the key window, not in this screen's view; it leaves with the screen.
}

// What the callbacks capture instead of `this`. They lock it before touching the screen, so a
// view, a queued block or a pending request does not keep the screen alive.
std::weak_ptr<CommenMainFunc2ViewController> CommenMainFunc2ViewController::weakSelf() {
  return std::static_pointer_cast<CommenMainFunc2ViewController>(sharedViewController());
}

// Made anew on each call from the screen width and the vertical scale, so the layout steps have no
// stored geometry to keep in step.
TemplateSpace CommenMainFunc2ViewController::templateSpace() const {
  return TemplateSpace(kit::Screen::main().bounds().width(), WJUtility::sharedInstance()->autoSizeScaleY());
}

// --- Opening ---

void CommenMainFunc2ViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  flag_ = true;
  std::weak_ptr<CommenMainFunc2ViewController> weak = weakSelf();
  // Registered for the screen's whole life, not just while it is visible, because the photo comes
  // back while another screen may be in front.
  kit::NotificationCenter::defaultCenter().addObserver(
      std::weak_ptr<void>(weak.lock()), kPhotoNotification, [weak](const kit::Notification& notification) {
        if (auto screen = weak.lock()) screen->photoArrived(notification);
      });

  rightBtn()->setTitle(std::string(kSaveTitle));
  moreButton_ = std::make_shared<kit::Button>(kit::Rect(0, 0, 20, 20));
  moreButton_->setImage(kit::NamedImage::named("ic_select_movie"));
  moreButton_->imageView()->setContentMode(kit::ContentMode::AspectFit);
  // Stays hidden until `movieLoaded` has a title to put it beside and movies to offer.
  moreButton_->setHidden(true);
  moreButton_->addTarget(
      std::weak_ptr<void>(weak.lock()),
      [weak](kit::Control&) {
        if (auto screen = weak.lock()) screen->moreButtonClick();
      },
      kit::ControlEvents::TouchUpInside);
  navTitleLabel()->addSubview(moreButton_);

  // Must come before `loadMovie`: the replies put pictures into `contentView_` and thumbnails into
  // `formBoardScroll_`, and both are made here.
  setupScreenLayout();
  loadMovie();
  kit::NotificationCenter::defaultCenter().addObserver(
      std::weak_ptr<void>(weak.lock()), kit::kKeyboardWillShowNotification, [weak](const kit::Notification& n) {
        if (auto screen = weak.lock()) screen->keyboardWillShowFor(n);
      });
  kit::NotificationCenter::defaultCenter().addObserver(
      std::weak_ptr<void>(weak.lock()), kit::kKeyboardWillHideNotification, [weak](const kit::Notification& n) {
        if (auto screen = weak.lock()) screen->keyboardWillHideFor(n);
      });
}

void CommenMainFunc2ViewController::setupScreenLayout() {
  const double W = kit::Screen::main().bounds().width();
  const double H = kit::Screen::main().bounds().height();
  const float sX = WJUtility::sharedInstance()->autoSizeScaleX();
  const float sY = WJUtility::sharedInstance()->autoSizeScaleY();
  const TemplateSpace space = templateSpace();
  std::weak_ptr<CommenMainFunc2ViewController> weak = weakSelf();

  // The area starts right at the bar's lower edge, which is 0 in this view's coordinates. The
  // cells, the background and the overlay all live inside it, so template positions are relative
  // to its top-left corner.
  contentView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, kBarBottom - kBarBottom, W, space.areaHeight()));
  contentView_->setBackgroundColor(kit::Color::clear());
  contentView_->setClipsToBounds(true);
  view()->addSubview(contentView_);
  freeBgView_ = std::make_shared<kit::ImageView>(contentView_->bounds());
  contentView_->addSubview(freeBgView_);
  // Added before the cells exist, so cells made later land above it; `resetViewByJzRect` brings it
  // back to the front.
  bringPosterView_ = std::make_shared<kit::ImageView>(contentView_->bounds());
  bringPosterView_->setBackgroundColor(kit::Color::clear());
  contentView_->addSubview(bringPosterView_);

  const double areaBottom = kBarBottom + space.areaHeight();  // on the whole screen
  // Starts 2 points above the area's lower edge and is inserted at index 0, so the area's own
  // content covers that overlap and the rest shows below. With an area 436 high its top is 64 +
  // 436 - 2 - 64 = 434.
  shadowView_ = std::make_shared<kit::ImageView>(kit::Rect(0, areaBottom - 2 - kBarBottom, W, 10));
  shadowView_->setImage(kit::NamedImage::named(MoreMoviesStrip::kShadowImage));
  view()->insertSubview(shadowView_, 0);

  const double side = 44 * sY;
  // Centres a block `92 * sY` high in the space under the area. With H = 667, `sY` = 1 and
  // `areaBottom` = 500, this is 500 + (667 - 500 - 92) / 2 = 537.5 on the whole screen, and 473.5
  // in the view once the bar is taken off.
  const double changguiY = areaBottom + (H - areaBottom - 92 * sY) / 2;
  const auto row = TemplateScreenParts::addKindRow(*view(), kit::Rect(22 * sX, changguiY - kBarBottom, side, side), sX, sY);
  changguiButton_ = row.changgui;
  quweiButton_ = row.quwei;
  quweiButton_->addTarget(
      std::weak_ptr<void>(weak.lock()),
      [weak](kit::Control&) {
        if (auto screen = weak.lock()) screen->quweiClick();
      },
      kit::ControlEvents::TouchUpInside);
  formBoardScroll_ = row.strip;
}

void CommenMainFunc2ViewController::loadMovie() {
  // Stays up until `movieLoaded` dismisses it; the template load then puts up its own text.
  kit::StatusOverlay::showWithStatus(kLoadingMovieText);
  kit::Value params = kit::Value::object();
  if (pageQueryData()) {
    // The page's query spells the key `movieId` but the request spells it `movieid`. When the
    // query has no such key the request goes out without one.
    if (const kit::Value* movieId = kit::findValue(*pageQueryData(), "movieId")) params["movieid"] = *movieId;
  }
  std::weak_ptr<CommenMainFunc2ViewController> weak = weakSelf();
  TemplateScreenParts::request(kMoviePath, params, [weak](const kit::Value& reply) {
    if (auto screen = weak.lock()) screen->movieLoaded(reply);
  });
}

void CommenMainFunc2ViewController::movieLoaded(const kit::Value& reply) {
  kit::StatusOverlay::dismiss();
  // The first movie of the reply becomes the current one; the whole list is kept for the "more
  // movies" strip, where `chooseMovie` picks from it by index.
  commonMainFuctionModelArr_ = JsonRecord::makeArray<CommonMainFuctionModel>(kit::valueForKey(reply, "data"));
  if (!commonMainFuctionModelArr_.empty()) {
    commonMainFuctionModel_ = commonMainFuctionModelArr_.front();
    navTitleLabel()->setText(commonMainFuctionModel_->name());
    moreButton_->setHidden(false);
    placeMoreButton(15);
  }
  // With no movie the still list becomes empty, and the templates are loaded all the same, so the
  // screen still gets a layout and a strip.
  jzArr_ = commonMainFuctionModel_ ? commonMainFuctionModel_->jz() : std::vector<std::shared_ptr<JuZhao>>{};
  if (!jzArr_.empty()) jzModel_ = jzArr_.front();
  // Started after the still is set, because the first layout pass, run when the templates arrive,
  // takes the still's address from `jzModel_`.
  loadFormBoardData();
}

// --- Templates ---

void CommenMainFunc2ViewController::loadFormBoardData() {
  kit::StatusOverlay::showWithStatus(kLoadingTemplatesText);
  // Offline the cached templates are laid out at once, within this call. `templateGeneralData_` is
  // not set on this path, and without it `changeFormBoard` skips its caching step.
  if (!D3Util::isConnectNetwork()) {
    auto templates = TemplateCache::readAll();
    kit::StatusOverlay::dismiss();
    templatesLoaded(std::move(templates));
    return;
  }
  std::weak_ptr<CommenMainFunc2ViewController> weak = weakSelf();
  LSUserModel::sharedUserModel()->GetOrvelDataMethod2(
      kTemplatePath, kit::Value::object(),
      [weak](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
             const std::shared_ptr<kit::HttpRequest>&) {
        // A failed load leaves the templates and the composition as they were. The error replaces
        // the loading text, and this happens before the screen is looked up, so it shows even when
        // the screen has gone.
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        auto screen = weak.lock();
        if (!screen) return;
        kit::StatusOverlay::dismiss();
        // Kept so that a later tap on a thumbnail can cache that record. This copy and the parsing
        // below must both come before `reply` is moved into the background block, which leaves the
        // local value unusable.
        screen->templateGeneralData_ = reply;
        auto templates = JsonRecord::makeArray<FormBoardModel>(kit::valueForKey(reply, "allRecord"));
        // The writer works on its own copy of the reply and never touches the screen.
        kit::DispatchQueue::global()->async([reply = std::move(reply)] {
          TemplateCache::writeAfterLoad(reply, TemplateCache::isAutoDownLoadFormBoard());
        });
        // Does not wait for the cache writer: the layout works from the parsed templates, not from
        // the files.
        screen->templatesLoaded(std::move(templates));
      });
}

void CommenMainFunc2ViewController::templatesLoaded(std::vector<std::shared_ptr<FormBoardModel>> templates) {
  formBoardArr_ = std::move(templates);
  // The first template is made current before the layout pass, which reads it. An empty list
  // leaves `formBoardModel_` alone, and while that is null the pass uses the empty template.
  if (!formBoardArr_.empty()) formBoardModel_ = formBoardArr_.front();
  editImageAreaWithPhoto(selectPhotoImg_);
  addformBoard(formBoardArr_);
}

void CommenMainFunc2ViewController::addformBoard(const std::vector<std::shared_ptr<FormBoardModel>>& templates) {
  // Decides the strip's measures as well as what is shown: with automatic downloads the picture
  // width follows the horizontal scale, without them it is fixed.
  const bool automatic = TemplateCache::isAutoDownLoadFormBoard();
  const float sX = WJUtility::sharedInstance()->autoSizeScaleX();
  const double height = formBoardScroll_->bounds().height();
  std::weak_ptr<CommenMainFunc2ViewController> weak = weakSelf();
  // Stays empty when there are no templates, and the content size is then left as it was.
  std::optional<ThumbnailStrip::Item> last;
  for (std::size_t i = 0; i < templates.size(); ++i) {
    // Without automatic downloads only the first thumbnail and those already cached show; the
    // others show the download arrow until tapped.
    const bool shown = automatic || i == 0 || TemplateCache::hasFileForIndex(i);
    // Both modes leave 5 points between items. With `sX` = 1.2, automatic mode steps by 5 + 90 =
    // 95 with pictures 90 wide; the other mode steps by 75 with pictures 70 wide. An item that is
    // not shown gets no picture address, so nothing is fetched for it.
    auto item = ThumbnailStrip::add(*formBoardScroll_, i, automatic ? kStripGap + kTemplateStripItemWidth * sX : kTemplateStripItemWidth,
                                    automatic ? kTemplateStripItemWidth * sX : kSingleRecordWidth, height,
                                    shown ? templates[i]->shortpic() : std::string(),
                                    kit::NamedImage::named(kPlaceholderImage));
    item.button->addTarget(
        std::weak_ptr<void>(weak.lock()),
        [weak](kit::Control& sender) {
          if (auto screen = weak.lock()) screen->changeFormBoard(static_cast<kit::Button&>(sender));
        },
        kit::ControlEvents::TouchUpInside);
    // Lets `changeFormBoard` find the picture that belongs to a tapped button: the item at index 3
    // gets tag 203. Automatic mode needs no tag, since its thumbnails are shown from the start.
    if (!automatic) item.picture->setTag(kThumbnailTagBase + static_cast<std::int64_t>(i));
    if (!shown) {
      // The frame is taken from the button, whose size does not depend on what the picture shows;
      // `changeFormBoard` later enlarges the picture from the same button frame.
      item.picture->setFrame(downArrowFrame(item.button->frame()));
      item.picture->setImage(kit::NamedImage::named("ic_down"));
    }
    last = item;
  }
  if (last) ThumbnailStrip::fitContent(*formBoardScroll_, *last);
}

void CommenMainFunc2ViewController::changeFormBoard(kit::Button& button) {
  // The button's tag is its template's index. The negative test must come first, as a negative
  // value cast to `std::size_t` would turn into a huge one.
  const std::int64_t index = button.tag();
  if (index < 0 || static_cast<std::size_t>(index) >= formBoardArr_.size()) return;
  const auto i = static_cast<std::size_t>(index);
  // Index 0 is left out because its thumbnail is shown in both modes. For the others a tap stores
  // the record in the cache, then replaces the arrow with the real thumbnail at full size.
  if (index >= 1 && templateGeneralData_) {
    if (auto thumbnail = std::dynamic_pointer_cast<kit::ImageView>(formBoardScroll_->viewWithTag(kThumbnailTagBase + index))) {
      TemplateCache::cacheRecord(kit::valueForKey(*templateGeneralData_, "allRecord"), i);
      thumbnail->setFrame(thumbnailFrame(button.frame()));
      kit::setImageWithURL(thumbnail, formBoardArr_[i]->shortpic(), kit::NamedImage::named(kPlaceholderImage));
    }
  }
  formBoardModel_ = formBoardArr_[i];
  const bool still = leadingInteger(formBoardModel_->isstills()) != 0;
  // The layout pass skips a cell the template does not use and so would leave the previous
  // template's cell visible. Showing and hiding is therefore settled here, before that pass.
  imageJzEditView()->setHidden(!still);
  const bool photo = leadingInteger(formBoardModel_->isphotograph()) != 0;
  imagePhotoView()->setHidden(!photo);
  // The camera icon sits in the overlay view, not in the photo cell, so hiding the cell does not
  // hide it.
  if (!photo && xiangjiImgView_) xiangjiImgView_->setHidden(true);
  // Another frame for the same composition: what the person typed stays. Editing ends first, so
  // the keyboard's last word lands in the box before its text is taken over.
  if (auto v = viewIfLoaded()) v->endEditing(true);
  // The optional tells a caption box that does not exist from one the user has emptied: an emptied
  // caption is put back as empty, while an empty review is not put back and keeps whatever the
  // layout pass gave it.
  const std::optional<std::string> caption = taiciTextView_ ? std::optional(taiciTextView_->text()) : std::nullopt;
  const std::string review = ypTextView_ ? ypTextView_->text() : std::string();
  editImageAreaWithPhoto(selectPhotoImg_);
  if (caption && taiciTextView_) {
    taiciTextView_->setText(*caption);
    // The box was sized for the text it had during the layout pass, so it is measured again for
    // the restored text.
    sizeTextBox(*taiciTextView_);
  }
  if (ypTextView_ && !review.empty()) {
    ypTextView_->setText(review);
    fitTextBox(*ypTextView_);
  }
}

// --- Layout ---

const std::shared_ptr<RizivImageEditView>& CommenMainFunc2ViewController::imageJzEditView() {
  // Needs `contentView_`, so it cannot be called before `setupScreenLayout`. The new cell covers
  // the whole area until `resetViewByJzRect` gives it the template's frame.
  if (!imageJzEditView_) {
    imageJzEditView_ = RizivImageEditView::create(contentView_->bounds());
    imageJzEditView_->setClipsToBounds(true);
    imageJzEditView_->setBackgroundColor(kit::Color::clear());
    // Held weakly: the screen owns the cell, and a strong pointer back would keep both alive.
    imageJzEditView_->setTapDelegate(std::weak_ptr<RizivImageEditViewDelegate>(weakSelf().lock()));
    imageJzEditView_->setTapType(kStillTapType);
    contentView_->addSubview(imageJzEditView_);
  }
  return imageJzEditView_;
}

const std::shared_ptr<RizivImageEditView>& CommenMainFunc2ViewController::imagePhotoView() {
  if (!imagePhotoView_) {
    imagePhotoView_ = RizivImageEditView::create(contentView_->bounds());
    imagePhotoView_->setClipsToBounds(true);
    imagePhotoView_->setBackgroundColor(kit::Color::clear());
    imagePhotoView_->setTapDelegate(std::weak_ptr<RizivImageEditViewDelegate>(weakSelf().lock()));
    // The tap type is how `rizivImageEditView` tells the two cells apart, since both report to the
    // same delegate method.
    imagePhotoView_->setTapType(kPhotoTapType);
    contentView_->addSubview(imagePhotoView_);
  }
  return imagePhotoView_;
}

void CommenMainFunc2ViewController::editImageAreaWithPhoto(const kit::ImagePtr& photo) {
  // The order matters: the overlay and cells are placed first, then the texts that lie over them.
  // The pass reads the current template and still from the members, so callers set those
  // beforehand; the photo is the one input passed in.
  const FormBoardModel& t = formBoardModel_ ? *formBoardModel_ : emptyTemplate();
  const TemplateSpace space = templateSpace();
  const kit::Rect jzRect = space.mapRect(t.stillsx(), t.stillsy(), t.stillswidth(), t.stillsheight());
  const kit::Rect photoRect =
      space.mapRect(t.photographx(), t.photography(), t.photographwidth(), t.photographheight());
  std::optional<std::string> jzImgUrl;
  // Stays empty when the template has no still or no still has been chosen.
  if (leadingNumber(t.isstills()) == 1.0f && jzModel_) jzImgUrl = jzModel_->pic();
  // A template has two overlay pictures: `basemap1` while there is no photo and `basemap2` once
  // there is one. `photoArrived` makes the same switch without a full pass.
  kit::setImageWithURL(bringPosterView_, photo ? t.basemap2() : t.basemap1());
  resetViewByJzRect(jzRect, photoRect, jzImgUrl, photo);
  layoutCompositionTexts();
}

void CommenMainFunc2ViewController::showMessages(const std::vector<std::string>& messages) {
  for (const auto& message : messages) kit::StatusOverlay::showErrorWithStatus(message);
}

void CommenMainFunc2ViewController::resetViewByJzRect(const kit::Rect& jzRect, const kit::Rect& photoRect,
                                                       const std::optional<std::string>& jzImgUrl,
                                                       const kit::ImagePtr& photoimg) {
  const FormBoardModel& t = formBoardModel_ ? *formBoardModel_ : emptyTemplate();
  const TemplateSpace space = templateSpace();
  if (leadingInteger(t.isstills()) == 1) {
    // The shape is worked out from the cell's size alone, not its position, and must be redone for
    // each template because both the size and the shape fields may differ.
    const auto shape = space.cellShape(stillShape(t), jzRect.size);
    showMessages(shape.messages);
    auto& cell = imageJzEditView();
    cell->setFrame(jzRect);
    cell->setTag(0);
    cell->setRealCellArea(shape.path);
    cell->setImageViewWithImageUrl(jzImgUrl.value_or(""));
  }
  if (leadingInteger(t.isphotograph()) == 1) {
    const auto shape = space.cellShape(photoShape(t), photoRect.size);
    showMessages(shape.messages);
    auto& cell = imagePhotoView();
    cell->setFrame(photoRect);
    cell->setTag(1);
    cell->setRealCellArea(shape.path);
    if (photoimg) {
      if (xiangjiImgView_) xiangjiImgView_->setHidden(true);
      cell->setImageViewData(photoimg);
    } else {
      // Replaces whatever the cell held, so the camera icon placed over it is not drawn on top of
      // an old photo.
      cell->setImageViewData(kit::NamedImage::named("透明.png"));
      if (!xiangjiImgView_) {
        xiangjiImgView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 40, 40));
        bringPosterView_->addSubview(xiangjiImgView_);
      }
      xiangjiImgView_->setImage(kit::NamedImage::named("uc_main_photo"));
      // The centre is in `contentView_` coordinates while the icon is a child of the overlay. The
      // two agree because the overlay's frame starts at (0, 0) of the same area. The cell's frame
      // must already be set.
      xiangjiImgView_->setCenter(cell->center());
      xiangjiImgView_->setHidden(false);
    }
  }
  // Cells made during this pass were added above the overlay; without this they would cover the
  // template's picture instead of showing through its openings.
  contentView_->bringSubviewToFront(bringPosterView_.get());
  const kit::Size size = contentView_->frame().size;
  // Content as large as the visible frame leaves no distance to scroll, so the composition stays
  // in place under the overlay.
  contentView_->setContentSize(size);
  bringPosterView_->setFrame(kit::Rect({0, 0}, size));
}

// --- Photo and still ---

void CommenMainFunc2ViewController::rizivImageEditView(RizivImageEditView& view, kit::GestureRecognizer&) {
  const FormBoardModel& t = formBoardModel_ ? *formBoardModel_ : emptyTemplate();
  // The cell's type and the current template's flag must both match, so a tap on a cell the
  // template does not use opens nothing.
  if (view.tapType() == kStillTapType && leadingInteger(t.isstills()) == 1) {
    openStillPicker();
  } else if (view.tapType() == kPhotoTapType && leadingInteger(t.isphotograph()) == 1) {
    openPhotoSource();
  }
}

void CommenMainFunc2ViewController::openPhotoSource() {
  // The sheet's choices end in the filter camera, whose hand-back ("useEditedImage") is what
  // fills the photo cell; the sheet itself reports nothing to this screen.
  auto navigation = WJUtility::sharedInstance()->currentNavigationController();
  // The shared current controller comes first and this screen's own is the fallback. The sheet is
  // laid over the controller's view, so it covers the navigation bar as well.
  if (!navigation) navigation = navigationController();
  if (!navigation) {
    kit::Log::line("photo source sheet: no navigation controller to show it in");
    return;
  }
  auto sheet = VIRChangeUserImageView::viewFromNib();
  sheet->setFrame(kit::Screen::main().bounds());
  sheet->setType(3);
  sheet->showInView(navigation->view());
}

void CommenMainFunc2ViewController::photoArrived(const kit::Notification& notification) {
  kit::ImagePtr photo = StudioPhoto::photoFromUserInfo(notification);
  const bool frontCamera = StudioPhoto::isFrontCamera(notification);
  // The picture is mirrored inside its cell; mirroring the cell itself would also turn its
  // window and leave a triangle's opening beside the overlay's hole.
  if (photo && frontCamera) photo = StudioPhoto::mirrored(photo);
  // False after a front-camera photo, true after any other.
  flag_ = !frontCamera;
  // Kept so that later passes, after a change of template or movie, place the same photo again; it
  // is stored after mirroring and must not be mirrored twice.
  selectPhotoImg_ = photo;
  if (xiangjiImgView_) xiangjiImgView_->setHidden(true);
  const FormBoardModel& t = formBoardModel_ ? *formBoardModel_ : emptyTemplate();
  // Just the overlay and the cell's picture change here. No layout pass runs, so the cell keeps
  // its frame and opening.
  kit::setImageWithURL(bringPosterView_, t.basemap2());
  imagePhotoView()->setImageViewData(photo);
}

void CommenMainFunc2ViewController::openStillPicker() {
  auto picker = std::make_shared<MoviewPosterViewController>();
  picker->setDelegate(std::weak_ptr<MoviewPosterViewControllerDelegate>(weakSelf().lock()));
  // The picker answers with an index into this list, which `moviewPosterViewControllerDelegate`
  // looks up in `jzArr_` again.
  picker->setDataSorce(jzArr_);
  picker->setTitle(commonMainFuctionModel_ ? commonMainFuctionModel_->name() : std::string());
  if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

void CommenMainFunc2ViewController::moviewPosterViewControllerDelegate(MoviewPosterViewController&,
                                                                       std::int64_t jzArrIndex) {
  if (jzArrIndex < 0 || static_cast<std::size_t>(jzArrIndex) >= jzArr_.size()) return;
  auto still = jzArr_[static_cast<std::size_t>(jzArrIndex)];
  // Set before the download starts, because `placeDownloadedStill` compares against it. If still A
  // is chosen and then B, A's picture arrives while `jzModel_` is B and is dropped.
  jzModel_ = still;
  std::weak_ptr<CommenMainFunc2ViewController> weak = weakSelf();
  const std::string url = still->pic();
  // Fetching and decoding run off the main queue so the screen keeps responding; the result goes
  // back to the main queue, where views may be changed.
  kit::DispatchQueue::global()->async([weak, still, url] {
    kit::ImagePtr image;
    if (auto bytes = kit::HttpClient::loadContents(url)) image = kit::Image::fromData(*bytes);
    kit::DispatchQueue::main()->async([weak, still, image] {
      if (auto screen = weak.lock()) screen->placeDownloadedStill(still, image);
    });
  });
}

void CommenMainFunc2ViewController::placeDownloadedStill(const std::shared_ptr<JuZhao>& still, kit::ImagePtr image) {
  // A download that ends after another still was chosen would put its picture under the other
  // still's caption.
  if (still != jzModel_) return;
  imageJzEditView()->setImageViewData(std::move(image));
  // The texts are laid out again because the still has changed, even though the cells' frames have
  // not.
  layoutCompositionTexts();
}

// --- Movies ---

void CommenMainFunc2ViewController::placeMoreButton(double extra) {
  // The button leaves the shared bar with this screen (viewWillDisappear) and comes back when it
  // appears again.
  moreButtonExtra_ = extra;
  // The stored `extra` lets `viewDidAppear` put the button back at the same distance: 15 after the
  // first load, 10 after a movie was chosen from the strip.
  TemplateScreenParts::placeBesideTitle(moreButton_, navTitleLabel(), extra);
}

void CommenMainFunc2ViewController::moreButtonClick() {
  // The button works as a toggle: a second tap closes the strip.
  if (moreMovies_.isOpen()) {
    closeMoreMovies();
    return;
  }
  // The save button is hidden while the strip is open, and `closeMoreMovies` brings it back, so
  // the strip should be closed through that method and not directly.
  rightBtn()->setHidden(true);
  std::vector<std::string> posters;
  // One poster per movie in list order, so the index of a tapped poster is also the index
  // `chooseMovie` needs.
  for (const auto& movie : commonMainFuctionModelArr_) posters.push_back(movie->smallpic());
  std::weak_ptr<CommenMainFunc2ViewController> weak = weakSelf();
  moreMovies_.open(posters, std::weak_ptr<void>(weak.lock()),
                   {[weak](std::size_t index) {
                      if (auto screen = weak.lock()) screen->chooseMovie(index);
                    },
                    [weak] {
                      auto screen = weak.lock();
                      if (!screen) return;
                      screen->closeMoreMovies();
                      WJUtility::sharedInstance()->pushControllerWithIdentifier("PiankuViewController", std::nullopt);
                    },
                    [weak] {
                      if (auto screen = weak.lock()) screen->closeMoreMovies();
                    }});
}

void CommenMainFunc2ViewController::closeMoreMovies() {
  // Also runs when the strip was never opened, for instance each time the screen disappears.
  if (rightBtn()) rightBtn()->setHidden(false);
  moreMovies_.close();
}

void CommenMainFunc2ViewController::chooseMovie(std::size_t index) {
  if (index >= commonMainFuctionModelArr_.size()) return;
  commonMainFuctionModel_ = commonMainFuctionModelArr_[index];
  // The title is set before the button is placed, because the button's position depends on the
  // title label.
  navTitleLabel()->setText(commonMainFuctionModel_->name());
  placeMoreButton(10);
  jzArr_ = commonMainFuctionModel_->jz();
  if (!jzArr_.empty()) jzModel_ = jzArr_.front();
  // The photo already taken is kept and laid out again with the new movie's still.
  editImageAreaWithPhoto(selectPhotoImg_);
  closeMoreMovies();
}

void CommenMainFunc2ViewController::quweiClick() {
  if (!commonMainFuctionModel_ || commonMainFuctionModel_->qwmb().empty()) {
    const double W = kit::Screen::main().bounds().width();
    const float sX = WJUtility::sharedInstance()->autoSizeScaleX();
    const float sY = WJUtility::sharedInstance()->autoSizeScaleY();
    // Shown when no movie is loaded or the movie has no `qwmb` entries. The box is centred across:
    // with W = 375 and `sX` = 1 its left edge is (375 - 193) / 2 = 91.
    alertView::showAlertNoButtnWithBackgroundColor(*this, kit::Color::fromHex("666666").withAlpha(0.7),
                                                   kNoFunTemplatesText,
                                                   kit::Rect((W - 193 * sX) / 2, 300 * sY, 193 * sX, 73));
    return;
  }
  WJUtility::sharedInstance()->pushControllerWithIdentifier(
      "MainFuctionViewController", kit::Value{{"movieId", commonMainFuctionModel_->movieId()}, {"isToRoot", "1"}});
}

// --- Leaving ---

void CommenMainFunc2ViewController::backAction(kit::Responder*) {
  // Requests are cancelled before the screen is left, so their replies do not come in during or
  // after the way back.
  cancelAllrequest();
  TemplateScreenParts::goBack(*this);
}

void CommenMainFunc2ViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // `viewWillDisappear` took the button out of the title, so it is added again here. Before the
  // movie has loaded there is no title to place it beside, and `movieLoaded` does it instead.
  if (commonMainFuctionModel_) placeMoreButton(moreButtonExtra_);
}

void CommenMainFunc2ViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // The title label belongs to the shared bar; left there, the button would show on the next
  // screen.
  if (moreButton_) moreButton_->removeFromSuperview();
  // The strip hangs in the key window, so it would stay over the next screen if it were not closed
  // here.
  closeMoreMovies();
  if (viewIfLoaded()) viewIfLoaded()->endEditing(true);
}
