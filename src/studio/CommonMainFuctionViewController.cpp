/*
 * Runs the screen as a chain: viewDidLoad builds the views and calls loadFilm, whose reply stores
 * the movie and calls formBoard, whose reply fills the thumbnail strip and creates the page view.
 * After that a thumbnail tap swaps the template, a swipe moves currentPage_, and the right button
 * draws the page and hands it to the album and CompositionUploader. Callbacks hold the screen
 * weakly and leave it alone once it is gone. photoeditView_ stays null until a template arrives,
 * so methods that can run earlier test it first.
 */
#include "studio/CommonMainFuctionViewController.h"

#include <string>
#include <utility>

#include "core/JsonRecord.h"
#include "core/WJUtility.h"
#include "kit/graphics/NamedImage.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/WebImage.h"
#include "studio/CompositionUploader.h"
#include "studio/TemplateScreenParts.h"
#include "studio/ThumbnailStrip.h"

namespace {
constexpr double kStripHeight = 92;
constexpr double kStripStep = 75;
constexpr double kMovieStripItemWidth = 70;
}  // namespace

// The cast is unchecked, so sharedViewController() has to return this very object. The result is
// weak so that a pending request does not keep a closed screen alive.
std::weak_ptr<CommonMainFuctionViewController> CommonMainFuctionViewController::weakSelf() {
  return std::static_pointer_cast<CommonMainFuctionViewController>(sharedViewController());
}

// A missing query or key still goes through kit::describe, so loadFilm sends whatever text that
// gives for null; screenShot uses an empty string in the same case.
std::string CommonMainFuctionViewController::movieKey() const {
  return pageQueryData() ? kit::describe(kit::findValue(*pageQueryData(), "key")) : kit::describe(nullptr);
}

void CommonMainFuctionViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The scene's own layout: the page strip on top, its dots, then the thumbnail strip.
  const double W = kit::Screen::main().bounds().width();
  // W is a double, so nothing is truncated: at a width of 414 the page is 414 * 1490 / 1242, about
  // 496.7 high, the dots start there and the strip starts at about 516.7.
  const double pageHeight = W * 1490 / 1242;
  photoScroll_ = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, W, pageHeight));
  photoScroll_->setPagingEnabled(true);
  view()->addSubview(photoScroll_);
  pageContro_ = std::make_shared<kit::PageControl>(kit::Rect(0, pageHeight, W, 20));
  view()->addSubview(pageContro_);
  formBoardScroll_ = std::make_shared<kit::ScrollView>(kit::Rect(0, pageHeight + 20, W, kStripHeight));
  formBoardScroll_->setShowsHorizontalScrollIndicator(false);
  view()->addSubview(formBoardScroll_);

  const std::optional<kit::Value> key =
      pageQueryData() ? std::optional<kit::Value>(kit::valueForKey(*pageQueryData(), "key")) : std::nullopt;
  navTitleLabel()->setText(key && !key->is_null() ? kit::describe(*key) : std::string());
  rightBtn()->setTitle(std::string("保存"));
  formBoardArr_.clear();
  imageArr_.clear();
  currentPage_ = 0;
  loadFilm();
}

void CommonMainFuctionViewController::loadFilm() {
  kit::StatusOverlay::showWithStatus("正在加载电影详情");
  auto weak = weakSelf();
  TemplateScreenParts::request(kMoviePath, kit::Value{{"movieid", movieKey()}}, [weak](const kit::Value& reply) {
    auto screen = weak.lock();
    if (!screen) return;
    kit::StatusOverlay::dismiss();
    screen->commonMainFuctionModelArr_ = JsonRecord::makeArray<CommonMainFuctionModel>(kit::valueForKey(reply, "data"));
    // An empty list has no first movie; the templates come all the same.
    screen->commonMainFuctionModel_ =
        screen->commonMainFuctionModelArr_.empty() ? nullptr : screen->commonMainFuctionModelArr_.front();
    screen->formBoard();
  });
}

void CommonMainFuctionViewController::formBoard() {
  kit::StatusOverlay::showWithStatus("正在加载模板");
  auto weak = weakSelf();
  TemplateScreenParts::request(kTemplatePath, kit::Value::object(), [weak](const kit::Value& reply) {
    auto screen = weak.lock();
    if (!screen) return;
    kit::StatusOverlay::dismiss();
    std::vector<kit::Value> templates;
    const kit::Value& all = kit::valueForKey(reply, "allRecord");
    if (all.is_array())
      for (const auto& record : all)
        if (record.is_object()) templates.push_back(record);
    // The array is appended to, while addformBoard numbers its buttons from 0 for each batch; the
    // two agree when the array was empty before, as viewDidLoad leaves it.
    screen->formBoardArr_.insert(screen->formBoardArr_.end(), templates.begin(), templates.end());
    screen->addformBoard(templates);
    // Without a template there is nothing to lay out.
    if (!templates.empty()) screen->addEditImage(templates.front());
  });
}

void CommonMainFuctionViewController::addformBoard(const std::vector<kit::Value>& templates) {
  const double height = formBoardScroll_->bounds().height();
  auto weak = weakSelf();
  for (std::size_t i = 0; i < templates.size(); ++i) {
    auto item = ThumbnailStrip::add(*formBoardScroll_, i, kStripStep, kMovieStripItemWidth, height,
                                    kit::stringForKey(templates[i], "shortpic"), kit::NamedImage::named("image_holder4"));
    item.button->addTarget(
        std::weak_ptr<void>(weak.lock()),
        [weak](kit::Control& sender) {
          if (auto screen = weak.lock()) screen->changeFormBoard(sender.tag());
        },
        kit::ControlEvents::TouchUpInside);
    if (i + 1 == templates.size()) ThumbnailStrip::fitContent(*formBoardScroll_, item);
  }
}

void CommonMainFuctionViewController::changeFormBoard(std::int64_t tag) {
  // The sign is tested before the cast, as a negative tag would turn into a huge unsigned index.
  if (tag < 0 || static_cast<std::size_t>(tag) >= formBoardArr_.size() || !photoeditView_) return;
  photoeditView_->setDataDic(formBoardArr_[static_cast<std::size_t>(tag)]);
}

void CommonMainFuctionViewController::addEditImage(const kit::Value& firstTemplate) {
  // The page view is created once; a later template reply can add thumbnails but leaves this view
  // and its pages as they are.
  if (flag_) return;
  flag_ = true;
  const double W = kit::Screen::main().bounds().width();
  const double height = photoScroll_->bounds().height();
  const std::size_t pages = librarypicArr_.size();
  photoScroll_->setContentSize({W * pages, height});
  pageContro_->setNumberOfPages(static_cast<int>(pages));
  for (std::size_t i = 0; i < pages; ++i) {
    photoScroll_->addSubview(std::make_shared<kit::ImageView>(kit::Rect(i * W, 0, W, height)));
    // A second view with the same frame is kept out of the scroll view, so screenShot can put it
    // into the page view without pulling a page out of the scroll view.
    imageArr_.push_back(std::make_shared<kit::ImageView>(kit::Rect(i * W, 0, W, height)));
  }
  photoeditView_ = MainFuctionPhotoEditView::viewFromNib();
  photoeditView_->setDataDic(firstTemplate);
  if (pages > 0) photoeditView_->setLibrarypicDic(librarypicArr_.front());
  photoeditView_->setFrame({0, 0, W, height});
  // Added to the root view over the scroll view, with the same frame, so swipes land here and
  // handleSwipes has to move the scroll offset itself.
  view()->addSubview(photoeditView_);

  auto weak = weakSelf();
  const auto swipes = TemplateScreenParts::addSwipes(*photoeditView_, weak.lock(), [weak](kit::SwipeDirection direction) {
    if (auto screen = weak.lock()) screen->handleSwipes(direction);
  });
  leftSwipe_ = swipes.left;
  rightSwipe_ = swipes.right;
}

void CommonMainFuctionViewController::handleSwipes(kit::SwipeDirection direction) {
  // The size is made signed before the subtraction: with no templates last is -1 and a left swipe
  // changes nothing; with 4 it is 3 and currentPage_ stays within 0 to 3.
  const auto last = static_cast<std::int32_t>(formBoardArr_.size()) - 1;
  if (direction == kit::SwipeDirection::Left && currentPage_ < last) ++currentPage_;
  if (direction == kit::SwipeDirection::Right && currentPage_ > 0) --currentPage_;
  if (!librarypicArr_.empty() && static_cast<std::size_t>(currentPage_) < librarypicArr_.size() && photoeditView_)
    photoeditView_->setLibrarypicDic(librarypicArr_[static_cast<std::size_t>(currentPage_)]);
  pageContro_->setCurrentPage(currentPage_);
  photoScroll_->setContentOffset({currentPage_ * kit::Screen::main().bounds().width(), 0}, false);
}

void CommonMainFuctionViewController::rightAction(kit::Responder*) { screenShot(); }

void CommonMainFuctionViewController::screenShot() {
  if (!photoeditView_) return;
  kit::StatusOverlay::showWithStatus("正在处理");
  // The current page's background goes under the page while it is drawn; with no pages there is
  // none, and the page is drawn as it is.
  std::shared_ptr<kit::ImageView> background;
  if (currentPage_ >= 0 && static_cast<std::size_t>(currentPage_) < imageArr_.size()) {
    background = imageArr_[static_cast<std::size_t>(currentPage_)];
    kit::Rect frame = background->frame();
    // The kept views sit side by side, so page 2 at a width of 414 has x = 828 and would fall
    // outside the drawn page.
    frame.origin.x = 0;
    background->setFrame(frame);
    photoeditView_->insertSubview(background, 0);
  }
  const kit::ImagePtr picture = kit::renderToImage(*photoeditView_, kit::Screen::main().scale());
  if (background) background->removeFromSuperview();
  // A failed render gives empty bytes, which the uploader refuses to record, while the album write
  // still runs.
  auto png = std::make_shared<const kit::Bytes>(picture ? picture->encodePNG() : kit::Bytes{});
  auto weak = weakSelf();
  // The movie is the query's "key"; the form carries the user, the movie and the kind.
  const std::string movieid = pageQueryData() && kit::findValue(*pageQueryData(), "key")
                                  ? kit::describe(kit::valueForKey(*pageQueryData(), "key"))
                                  : std::string();
  // Set before the album can answer: its answer comes on the main queue, after this returns.
  auto recorded = std::make_shared<bool>(false);
  *recorded = CompositionUploader::shared().recordThenWrite(png, movieid, [weak, png, movieid, recorded] {
    // The flag is shared because this block can run before recordThenWrite has returned its
    // result: directly inside the call when nothing is recorded, or on the uploader's queue.
    kit::PhotoAlbum::savePNGData(png, [weak, png, movieid, recorded](const auto&, const auto& error) {
      // A picture that did not reach the album is taken back out of the retry list.
      if (error && *recorded) CompositionUploader::shared().drop(png);
      if (auto screen = weak.lock()) screen->imageSaved(png, error.has_value(), *recorded ? movieid : std::string());
    });
  });
}

void CommonMainFuctionViewController::imageSaved(const std::shared_ptr<const kit::Bytes>& png, bool failed,
                                                 const std::string& recordedMovie) {
  if (failed) {
    kit::StatusOverlay::showErrorWithStatus("保存失败");
    return;
  }
  kit::StatusOverlay::dismiss();
  // Calls send() rather than upload(), since the picture is already in the retry list and upload()
  // would append it a second time.
  if (!recordedMovie.empty()) CompositionUploader::shared().send(png, recordedMovie, std::string(), "0", {});
  kit::Value query = kit::Value::object();
  query["image"] = kit::dataValue(*png);
  WJUtility::sharedInstance()->pushControllerWithIdentifier("ShareViewController", std::move(query));
}
