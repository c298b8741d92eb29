/*
 * Lays out a photo page from a template record: a background picture with up to six elements on
 * it, each with its own switch, position and style keys. setDataDic() stores the record, reads the
 * switches and then runs one placing method per element, which removes the old element before
 * adding the new one, so templates can be swapped on a living page. Template coordinates refer to
 * a page 1242 wide and are scaled to the screen. Taps on the photo, address and date buttons open
 * a chooser, and the photo and date choosers write their result back through weak references.
 */
#include "studio/MainFuctionPhotoEditView.h"

#include <string>
#include <vector>

#include "camera/VIRChangeUserImageView.h"
#include "core/WJUtility.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextView.h"
#include "kit/ui/WebImage.h"
#include "studio/AddressSearchViewController.h"
#include "studio/N5NVerticalTextView.h"
#include "studio/TemplateSpace.h"
#include "ui/categories/NSDate+MTDLib.h"
#include "ui/categories/UIColor+MTDLib.h"
#include "ui/sheets/ChooseBirtherdayView.h"

namespace {

// The keys each box copies from the template, as the server sent them.
const std::vector<const char*> kStillKeys = {"stillsheight", "stillsorder", "stillswidth", "stillsx", "stillsy"};
// In this list "photography" is the vertical position, "photograph" plus "y", matching
// "photographx".
const std::vector<const char*> kPhotoKeys = {"photographheight", "photographorder", "photographwidth", "photographx",
                                             "photography"};
const std::vector<const char*> kCaptionKeys = {"linesdirection", "linesfontcolor", "linesfontsize", "linesorder",
                                               "linesword", "linesx", "linesy"};
const std::vector<const char*> kPlaceKeys = {"sitedirection", "sitefontcolor", "sitefontsize", "siteorder", "sitex", "sitey"};
const std::vector<const char*> kDateKeys = {"timedirection", "timefontcolor", "timefontsize", "timeorder", "timex", "timey"};
const std::vector<const char*> kReviewKeys = {"reviewdirection", "reviewfontcolor", "reviewfontsize", "revieworder",
                                              "reviewx", "reviewy"};

// Builds a new object holding exactly the listed keys, whatever else the record contains.
kit::Value copyKeys(const kit::Value& from, const std::vector<const char*>& keys) {
  kit::Value box = kit::Value::object();
  // A record without a key gets the empty text, which reads as 0 and a switched-off element.
  for (const char* key : keys) box[key] = kit::findValue(from, key) ? kit::valueForKey(from, key) : kit::Value(std::string());
  return box;
}

// Just the value 1 switches an element on; 0, 2 and other numbers leave it off.
bool switchedOn(const kit::Value& dic, const char* key) { return kit::intValue(kit::valueForKey(dic, key)) == 1; }

}  // namespace

std::shared_ptr<MainFuctionPhotoEditView> MainFuctionPhotoEditView::viewFromNib() {
  const double W = kit::Screen::main().bounds().width();
  // The page fills the screen's width and keeps the template's 1242 to 1490 proportion: a width of
  // 414 gives a height of about 496.7. No nib is loaded here; the view is built in code.
  return std::make_shared<MainFuctionPhotoEditView>(kit::Rect(0, 0, W, W * 1490 / 1242));
}

MainFuctionPhotoEditView::MainFuctionPhotoEditView(const kit::Rect& frame) : kit::View(frame) {
  setClipsToBounds(true);
  photoBGView_ = std::make_shared<kit::ImageView>(bounds());
  // The background goes in first and so lies under the film photo; template elements are added
  // later and lie above both.
  addSubview(photoBGView_);
  filmPhotoImage_ = std::make_shared<kit::ImageView>(bounds());
  addSubview(filmPhotoImage_);
}

// The button and sheet callbacks capture this weak pointer, so a callback that outlives the page
// finds null and does nothing.
std::weak_ptr<MainFuctionPhotoEditView> MainFuctionPhotoEditView::weakSelf() {
  return std::static_pointer_cast<MainFuctionPhotoEditView>(sharedView());
}

// Factor from template units to points: a screen 414 wide gives 1/3, so a template x of 300 lands
// at 100.
double MainFuctionPhotoEditView::scale() { return kit::Screen::main().bounds().width() / 1242.0; }

double MainFuctionPhotoEditView::number(const char* key) const {
  // withinReach is applied before the narrowing to float, because converting a double outside
  // float's range has no defined result. The value is still in template units; callers multiply by
  // scale().
  return static_cast<float>(TemplateReading::withinReach(kit::doubleValue(kit::valueForKey(tempDic_, key))));
}

const std::shared_ptr<kit::ImageView>& MainFuctionPhotoEditView::juzhaoImageView() {
  // Made on first use and then kept, so the still can receive its picture before a template has
  // placed it, and the same view serves later templates.
  if (!juzhaoImageView_) {
    juzhaoImageView_ = std::make_shared<kit::ImageView>(kit::Rect());
    juzhaoImageView_->setBackgroundColor(kit::Color::blue());
  }
  return juzhaoImageView_;
}

const std::shared_ptr<kit::Button>& MainFuctionPhotoEditView::paizhaoBtn() {
  if (!paizhaoBtn_) {
    paizhaoBtn_ = std::make_shared<kit::Button>();
    // The page owns this button and the button owns the callback, so a strong capture would be a
    // cycle that keeps the page alive. The address and date buttons follow the same pattern.
    auto weak = weakSelf();
    paizhaoBtn_->addTarget(
        [weak](kit::Control&) {
          if (auto page = weak.lock()) page->cameraAction();
        },
        kit::ControlEvents::TouchUpInside);
  }
  return paizhaoBtn_;
}

const std::shared_ptr<kit::Button>& MainFuctionPhotoEditView::addressBtn() {
  if (!addressBtn_) {
    // The target is added inside the creation branch; outside it, each call of this getter would
    // add another one and a tap would open several search screens.
    addressBtn_ = std::make_shared<kit::Button>();
    auto weak = weakSelf();
    addressBtn_->addTarget(
        [weak](kit::Control&) {
          if (auto page = weak.lock()) page->chooseAddress();
        },
        kit::ControlEvents::TouchUpInside);
  }
  return addressBtn_;
}

const std::shared_ptr<kit::Button>& MainFuctionPhotoEditView::shijianBtn() {
  // As with the other buttons, one object serves all templates, so chooseShijain() can hold on to
  // it while its sheet is open.
  if (!shijianBtn_) {
    shijianBtn_ = std::make_shared<kit::Button>();
    auto weak = weakSelf();
    shijianBtn_->addTarget(
        [weak](kit::Control&) {
          if (auto page = weak.lock()) page->chooseShijain();
        },
        kit::ControlEvents::TouchUpInside);
  }
  return shijianBtn_;
}

const std::shared_ptr<kit::Label>& MainFuctionPhotoEditView::shijianLabel() {
  if (!shijianLabel_) {
    shijianLabel_ = std::make_shared<kit::Label>(kit::Rect());
    // Zero means no fixed limit on lines, so a long text can wrap within the label's box.
    shijianLabel_->setNumberOfLines(0);
    shijianLabel_->setTextColor(kit::Color::lightGray());
  }
  return shijianLabel_;
}

const std::shared_ptr<kit::Label>& MainFuctionPhotoEditView::yingpingLabel() {
  if (!yingpingLabel_) {
    yingpingLabel_ = std::make_shared<kit::Label>(kit::Rect());
    yingpingLabel_->setNumberOfLines(0);
    yingpingLabel_->setBackgroundColor(kit::Color(0.6, 0.4, 0.2, 1));
    yingpingLabel_->setTextColor(kit::Color::lightGray());
  }
  return yingpingLabel_;
}

void MainFuctionPhotoEditView::setDataDic(const kit::Value& dataDic) {
  // Anything but an object is replaced by an empty one, so the lookups below find no keys, the
  // switches read as off and the old elements are removed.
  tempDic_ = dataDic.is_object() ? dataDic : kit::Value::object();
  filmPhotoImage_->setContentMode(kit::ContentMode::AspectFit);
  kit::setImageWithURL(photoBGView_, kit::stringForKey(tempDic_, "basemap1"));
  photoBGView_->setContentMode(kit::ContentMode::AspectFit);

  // The switches have to be read before the placing methods run, since each of those decides by
  // its flag whether to add its element.
  juzhao_ = switchedOn(tempDic_, "isstills");
  paizhao_ = switchedOn(tempDic_, "isphotograph");
  taici_ = switchedOn(tempDic_, "islines");
  dizhi_ = switchedOn(tempDic_, "issite");
  shijian_ = switchedOn(tempDic_, "istime");
  yingping_ = switchedOn(tempDic_, "isreview");
  juzhaoRectDic_ = copyKeys(tempDic_, kStillKeys);
  paizhaoRectDic_ = copyKeys(tempDic_, kPhotoKeys);
  taiciRectDic_ = copyKeys(tempDic_, kCaptionKeys);
  dizhiRectDic_ = copyKeys(tempDic_, kPlaceKeys);
  shijianRectDic_ = copyKeys(tempDic_, kDateKeys);
  yingpingRectDic_ = copyKeys(tempDic_, kReviewKeys);

  // The order is also the stacking order: where elements overlap, a later one covers an earlier
  // one, with the still at the bottom and the review on top. Each method runs even when its
  // element is off, because that is how the element of a previous template gets removed.
  doJuzhao();
  doPaizhao();
  doTaici();
  doDizhi();
  doShijian2();
  doYingping();
}

void MainFuctionPhotoEditView::setLibrarypicDic(const kit::Value& librarypicDic) {
  // Goes through the getter, so it works before or after setDataDic(). doJuzhao() changes just the
  // frame and the parent, so the picture survives a change of template. The named image is passed
  // as the placeholder.
  kit::setImageWithURL(juzhaoImageView(), kit::stringForKey(librarypicDic, "pic"), kit::NamedImage::named("banner默认图"));
}

void MainFuctionPhotoEditView::doJuzhao() {
  auto& still = juzhaoImageView();
  // Taken out before the switch is tested, so a template without a still also clears the one left
  // by the last template.
  still->removeFromSuperview();
  if (!juzhao_) return;
  const double f = scale();
  // Position and size both scale here, unlike the text elements, whose boxes have a fixed size. On
  // a 414-wide screen a still of 600 by 300 becomes 200 by 100.
  still->setFrame({number("stillsx") * f, number("stillsy") * f, number("stillswidth") * f, number("stillsheight") * f});
  addSubview(still);
}

void MainFuctionPhotoEditView::doPaizhao() {
  auto& photo = paizhaoBtn();
  photo->removeFromSuperview();
  if (!paizhao_) return;
  const double f = scale();
  // As for the still, all four numbers are scaled, so the button covers the template's photo area
  // on any screen width.
  photo->setFrame({number("photographx") * f, number("photography") * f, number("photographwidth") * f,
                   number("photographheight") * f});
  // Sets the button's own image and leaves its background alone, so a photo chosen earlier stays
  // behind the icon when a new template arrives.
  photo->setImage(kit::NamedImage::named("xiangji"));
  addSubview(photo);
}

void MainFuctionPhotoEditView::doTaici() {
  // No field holds the caption, so it is found again by its tag. Both forms below carry that tag;
  // without it the next template would add a second caption over the first.
  if (auto old = viewWithTag(kCaptionTag)) old->removeFromSuperview();
  if (!taici_) return;
  const double f = scale();
  const double x = TemplateReading::withinReach(kit::doubleValue(kit::valueForKey(tempDic_, "linesx"))) * f;
  const double y = TemplateReading::withinReach(kit::doubleValue(kit::valueForKey(tempDic_, "linesy"))) * f;
  const std::string word = kit::stringForKey(tempDic_, "linesword");
  // Direction 1 selects the vertical text view in a tall 50 by 100 box; other values give the
  // ordinary text view in a 100 by 50 box. The position is scaled and the box is not.
  if (kit::intValue(kit::valueForKey(tempDic_, "linesdirection")) == 1) {
    auto vertical = N5NVerticalTextView::create({x, y, 50, 100});
    vertical->insertText(word);
    // Text views normally accept input; switching interaction off makes the caption plain display
    // and keeps it from taking touches.
    vertical->setUserInteractionEnabled(false);
    vertical->setTag(kCaptionTag);
    addSubview(vertical);
    return;
  }
  auto text = std::make_shared<kit::TextView>(kit::Rect(x, y, 100, 50));
  // Font sizes are in template units too: a size of 42 on a 414-wide screen becomes 14 points.
  text->setFont(kit::Font::systemFont(TemplateReading::withinReach(kit::doubleValue(kit::valueForKey(tempDic_, "linesfontsize"))) * f));
  text->setText(word);
  text->setTag(kCaptionTag);
  text->setUserInteractionEnabled(false);
  text->setBackgroundColor(kit::Color::clear());
  text->setTextColor(kit::Color::black());
  addSubview(text);
}

void MainFuctionPhotoEditView::doDizhi() {
  auto& place = addressBtn();
  place->removeFromSuperview();
  if (!dizhi_) return;
  const double f = scale();
  const bool vertical = kit::intValue(kit::valueForKey(tempDic_, "sitedirection")) == 1;
  // The origin follows the template, but the box is fixed in points: 50 by 100 when vertical, 200
  // by 50 otherwise, wider than the date's box.
  place->setFrame({number("sitex") * f, number("sitey") * f, vertical ? 50.0 : 200.0, vertical ? 100.0 : 50.0});
  // Reads the stored address each time the template is applied; with none stored the title is
  // empty.
  place->setTitle(kit::UserDefaults::standard().stringForKey("key_currentAddress").value_or(""));
  place->setTitleColor(MTDLib::colorWithHexString(kit::stringForKey(tempDic_, "sitefontcolor"), 1.0));
  place->titleLabel()->setFont(kit::Font::systemFont(number("sitefontsize") * f));
  addSubview(place);
}

// The tappable form of the date, and the one setDataDic() uses; doShijian() draws the same date as
// a plain label.
void MainFuctionPhotoEditView::doShijian2() {
  auto& date = shijianBtn();
  date->removeFromSuperview();
  if (!shijian_) return;
  const double f = scale();
  const bool vertical = kit::intValue(kit::valueForKey(tempDic_, "timedirection")) == 1;
  date->setFrame({number("timex") * f, number("timey") * f, vertical ? 50.0 : 100.0, vertical ? 100.0 : 50.0});
  // Applying a template sets the title afresh, so a date the user picked on the sheet is replaced.
  date->setTitle(MTDLib::locationDateYMD());
  date->setTitleColor(MTDLib::colorWithHexString(kit::stringForKey(tempDic_, "timefontcolor"), 1.0));
  date->titleLabel()->setFont(kit::Font::systemFont(number("timefontsize") * f));
  // The template's y is where the date stands, as on the regular composer: centred in its taller
  // box, a date near the template's foot fell below the page and out of sight.
  date->setContentVerticalAlignment(kit::ContentVerticalAlignment::Top);
  addSubview(date);
}

// Reads the same keys and uses the same box as doShijian2(), so running both would lay one date
// over the other. The label has no touch target and does not open the date sheet.
void MainFuctionPhotoEditView::doShijian() {
  auto& date = shijianLabel();
  date->removeFromSuperview();
  if (!shijian_) return;
  const double f = scale();
  const bool vertical = kit::intValue(kit::valueForKey(tempDic_, "timedirection")) == 1;
  date->setFrame({number("timex") * f, number("timey") * f, vertical ? 50.0 : 100.0, vertical ? 100.0 : 50.0});
  date->setText(MTDLib::locationDateYMD());
  date->setTextColor(MTDLib::colorWithHexString(kit::stringForKey(tempDic_, "timefontcolor"), 1.0));
  date->setFont(kit::Font::systemFont(number("timefontsize") * f));
  addSubview(date);
}

void MainFuctionPhotoEditView::doYingping() {
  auto& review = yingpingLabel();
  review->removeFromSuperview();
  if (!yingping_) return;
  const double f = scale();
  const bool vertical = kit::intValue(kit::valueForKey(tempDic_, "reviewdirection")) == 1;
  // The origin is scaled while the box stays at 50 by 100 or 100 by 50, chosen by the direction
  // key as for the date.
  review->setFrame({number("reviewx") * f, number("reviewy") * f, vertical ? 50.0 : 100.0, vertical ? 100.0 : 50.0});
  review->setText(kit::stringForKey(tempDic_, "revieworder"));
  addSubview(review);
}

// Passes the field rather than calling the getter. It is null until addressBtn() has run, which
// the button tap that leads here guarantees.
void MainFuctionPhotoEditView::chooseAddress() { AddressSearchViewController::pushToTitle(addressBtn_); }

void MainFuctionPhotoEditView::chooseShijain() {
  auto sheet = ChooseBirtherdayView::viewFromNib();
  // When the sheet cannot be made, the date stays as it is.
  if (!sheet) return;
  sheet->setFrame(kit::Rect(0, 0, kit::Screen::main().bounds().width(), kit::Screen::main().bounds().height()));
  // The callback needs just the button, not the page. Held weakly, a button that is gone by the
  // time a date is chosen is skipped.
  std::weak_ptr<kit::Button> button = shijianBtn_;
  // The first text is ignored and the second becomes the title. Neither the template record nor
  // any field is changed, so the button's title is the one place here that holds the picked date.
  sheet->setChangeDate([button](const std::string&, const std::string& date) {
    if (auto b = button.lock()) b->setTitle(date);
  });
  sheet->showInView(sharedView());
}

void MainFuctionPhotoEditView::cameraAction() {
  auto navigation = WJUtility::sharedInstance()->currentNavigationController();
  // Without a navigation controller there is no view to carry the sheet, so the tap has no effect.
  if (!navigation) return;
  auto sheet = VIRChangeUserImageView::viewFromNib();
  sheet->setFrame(kit::Rect(0, 0, kit::Screen::main().bounds().width(), kit::Screen::main().bounds().height()));
  sheet->setType(2);
  auto weak = weakSelf();
  sheet->setChangeImage([weak](const std::string&, const kit::ImagePtr& image) {
    // Locked once and held for the whole callback, so the page cannot be destroyed between storing
    // the image and showing it.
    auto page = weak.lock();
    if (!page) return;
    page->cameraBtnImage_ = image;
    // Used as the background, so the button's own icon stays a separate layer; the field above
    // keeps the chosen picture as well.
    page->paizhaoBtn()->setBackgroundImage(image);
  });
  // Shown in the navigation controller's view rather than in this page, which clips its subviews
  // and is sized to the template, not the screen.
  sheet->showInView(navigation->view());
}
