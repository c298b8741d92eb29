// The composer's four texts over the composition: caption, place, date and review. Every layout
// pass puts them back to what the template and the current still say.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/WJUtility.h"
#include "kit/foundation/Text.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "studio/AddressSearchViewController.h"
#include "studio/CommenMainFunc2ViewController.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/NSDate+MTDLib.h"
#include "ui/categories/UIColor+MTDLib.h"
#include "ui/categories/UILabel+StringSize.h"
#include "ui/sheets/ChooseBirtherdayView.h"

namespace {

using TemplateReading::leadingInteger;
using TemplateReading::leadingNumber;

kit::Color templateColor(const std::string& text) { return MTDLib::colorWithHexString(text, 1); }

// A place or date box of fixed points whose mapped top lies near the area's foot ran past it on a
// short screen, where the composition ends: it is lifted to end on the foot.
kit::Rect withinArea(kit::Rect box, double areaHeight) {
  if (box.maxY() > areaHeight) box.origin.y = std::max(0.0, areaHeight - box.height());
  return box;
}

}  // namespace

void CommenMainFunc2ViewController::layoutCompositionTexts() {
  doTaici();
  doDizhi();
  doShijian2();
  doYingping();
  // The place and date buttons are wider than their titles; where a template lays one over the
  // caption, a tap on the caption opened the place search instead of the keyboard.
  if (taiciTextView_) contentView_->bringSubviewToFront(taiciTextView_.get());
  if (taiciEditImgView_) contentView_->bringSubviewToFront(taiciEditImgView_.get());
}

void CommenMainFunc2ViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // A save took the icons away; coming back shows the caption and review afresh.
  if (!taiciEditImgView_) doTaici();
  if (!ypImgView_) doYingping();
}

// --- Caption ---

void CommenMainFunc2ViewController::doTaici() {
  // Every earlier caption box (tag 100) goes, whatever made it.
  for (auto view = contentView_->viewWithTag(kCaptionTag); view; view = contentView_->viewWithTag(kCaptionTag)) {
    view->removeFromSuperview();
  }
  taiciTextView_.reset();
  if (!jzModel_) return;
  shuHangWith(jzModel_->linesword());
}

void CommenMainFunc2ViewController::shuHangWith(const std::string& text) {
  const FormBoardModel& t = formBoardModel_ ? *formBoardModel_ : emptyTemplate();
  const TemplateSpace space = templateSpace();
  const double W = space.screenWidth();
  const double areaHeight = contentView_->bounds().height();
  const double x = space.mapX(leadingNumber(t.linesx()));
  const double y = space.mapY(leadingNumber(t.linesy()));
  const kit::Font font = kit::Font::systemFont(space.mapY(leadingNumber(t.linesfontsize())));

  if (!taiciLab_) {
    taiciLab_ = std::make_shared<kit::Label>();
    taiciLab_->setTag(kCaptionTag);
  }
  taiciLab_->setFrame(kit::Rect(x, y, W - x, kit::Screen::main().bounds().height()));
  taiciLab_->setText("测");
  taiciLab_->setTextColor(templateColor(t.linesfontcolor()));
  taiciLab_->setFont(font);
  oneWordSize_ = StringSize::boundingRectWithSize(*taiciLab_, taiciLab_->bounds().size);
  const double ow = oneWordSize_.width, oh = oneWordSize_.height;

  taiciTextView_ = std::make_shared<kit::TextView>();
  auto weak = weakSelf();
  contentView_->addSubview(taiciTextView_);
  taiciTextView_->setText(text);
  taiciTextView_->setTag(kCaptionTag);
  taiciTextView_->setTextColor(taiciLab_->textColor());
  taiciTextView_->setLineSpacing(0.5);
  taiciTextView_->setFirstLineHeadIndent(0);
  taiciTextView_->setDelegate(std::weak_ptr<kit::TextViewDelegate>(weak.lock()));
  taiciTextView_->setScrollEnabled(false);
  taiciTextView_->setBackgroundColor(kit::Color::clear());

  kit::Rect labelFrame;
  if (leadingNumber(t.linesdirection()) == 1.0f) {
    // Beyond the area's bottom the box would get a negative height; it gets none.
    const double room = std::max(0.0, areaHeight - y);
    const double H = (oh + 1) * kCharactersPerLine < room ? (oh + 1) * kCharactersPerLine : room;
    labelFrame = text.empty() ? kit::Rect(x, y, ow + 1, H + 16) : kit::Rect(x, y, ow, H);
    // A column is wider than the template's character cell: set in from the box's right edge by
    // the line padding, it began left of the box, which cut off the left of every character.
    taiciTextView_->setTextContainerInset({0, -10, 0, -kit::TextView::kLinePadding});
    taiciTextView_->setVertical(true);
  } else {
    const double room = std::max(0.0, W - x - 4);
    const double A = (ow + 1) * kCharactersPerLine < W - x ? (ow + 1) * kCharactersPerLine : room;
    labelFrame = text.empty() ? kit::Rect(x, y, A, oh + 10) : kit::Rect(x, y, A, oh);
    // The template places the box; a row starts at its left edge. A deeper inset would start it
    // left of the box, which cuts off the first character.
    taiciTextView_->setTextContainerInset({0, -kit::TextView::kLinePadding, 0, 0});
    taiciTextView_->setVertical(false);
  }
  taiciLab_->setFrame(labelFrame);
  taiciTextView_->setFrame(labelFrame);
  taiciTextView_->setFont(font);
  taiciTextView_->setReturnKeyType(kit::ReturnKeyType::Done);

  constexpr double kBadge = 20;
  if (taiciEditImgView_) taiciEditImgView_->removeFromSuperview();
  taiciEditImgView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, kBadge, kBadge));
  taiciEditImgView_->setImage(kit::NamedImage::named(kEditIconImage));
  taiciEditImgView_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<kit::TapGestureRecognizer>();
  tap->addTarget(std::weak_ptr<void>(weak.lock()), [weak](kit::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->ypImageTap();
  });
  taiciEditImgView_->addGestureRecognizer(tap);
  contentView_->addSubview(taiciEditImgView_);

  sizeTextBox(*taiciTextView_);
}

void CommenMainFunc2ViewController::placeCaptionBadge() {
  if (!taiciTextView_ || !taiciEditImgView_) return;
  // The badge stands left of the first glyph. A vertical caption's column is set from the box's
  // right edge and, wider than the box, begins left of it: a badge at the box's edge lay over it.
  const kit::Rect box = taiciTextView_->frame();
  double textLeft = box.x();
  if (taiciTextView_->isVertical()) {
    const double column = taiciTextView_->sizeThatFits({0, box.height()}).width;
    textLeft += std::clamp(box.width() - kit::TextView::kLinePadding - column, -kit::TextView::kLinePadding * 2, 0.0);
  }
  constexpr double kGap = 2;
  const kit::Size badge = taiciEditImgView_->frame().size;
  taiciEditImgView_->setFrame(kit::Rect(textLeft - kGap - badge.width, box.y(), badge.width, badge.height));
}

void CommenMainFunc2ViewController::sizeTextBox(kit::TextView& box) {
  const double ow = oneWordSize_.width, oh = oneWordSize_.height;
  const auto length = static_cast<std::int64_t>(kit::text::utf16Length(box.text()));
  // As many lines as the characters fill, at least one: a caption that fills its last line
  // exactly got an empty line more, which ran past the room a template leaves for it. A box cut
  // short (near the area's edge) holds fewer characters per line; one that has room for none
  // still gets one line.
  auto perLine = [&](double extent, double cell) -> std::int64_t {
    if (extent >= cell * kCharactersPerLine) return kCharactersPerLine;
    return cell > 0 ? static_cast<std::int64_t>(std::floor(std::max(0.0, extent) / cell)) : 0;
  };
  auto lines = [&](std::int64_t characters) -> std::int64_t {
    return characters <= 0 ? 1 : std::max<std::int64_t>(1, (length + characters - 1) / characters);
  };
  kit::Rect frame = box.frame();
  // The cells count characters; the text itself may need more: a comma may not begin a line, so
  // the character before it goes along to the next one.
  if (box.isVertical()) {
    const std::int64_t characters = perLine(frame.height(), oh + 1);
    frame.size.width = static_cast<double>(lines(characters)) * (ow + 4);
    if (characters > 0) frame.size.width = std::max(frame.size.width, box.sizeThatFits({0, frame.height()}).width);
    // Columns are added on the left of the first one; a caption near the right edge keeps its
    // last column on the picture instead of running off it.
    const double areaWidth = contentView_->bounds().width();
    if (frame.maxX() > areaWidth) frame.origin.x = std::max(0.0, areaWidth - frame.width());
  } else {
    const std::int64_t characters = perLine(frame.width(), ow + 1);
    frame.size.height = static_cast<double>(lines(characters)) * (oh + 1);
    if (characters > 0 && length > 0) {
      frame.size.height = std::max(frame.size.height, box.sizeThatFits({frame.width(), 0}).height);
    }
  }
  box.setFrame(frame);
  if (&box == taiciTextView_.get()) placeCaptionBadge();
}

// --- Review ---

void CommenMainFunc2ViewController::doYingping() {
  if (auto old = contentView_->viewWithTag(kReviewTag)) old->removeFromSuperview();
  ypTextView_.reset();
  const FormBoardModel& t = formBoardModel_ ? *formBoardModel_ : emptyTemplate();
  if (leadingInteger(t.isreview()) == 0) {
    if (ypImgView_) ypImgView_->removeFromSuperview();
    return;
  }
  const TemplateSpace space = templateSpace();
  const double x = space.mapX(leadingNumber(t.reviewx()));
  const double y = space.mapY(leadingNumber(t.reviewy()));
  auto weak = weakSelf();
  ypTextView_ = std::make_shared<kit::TextView>();
  ypTextView_->setTag(kReviewTag);
  ypTextView_->setBackgroundColor(kit::Color::clear());
  ypTextView_->setFont(kit::Font::systemFont(space.mapX(leadingNumber(t.reviewfontsize()))));
  ypTextView_->setDelegate(std::weak_ptr<kit::TextViewDelegate>(weak.lock()));
  ypTextView_->setReturnKeyType(kit::ReturnKeyType::Done);
  ypTextView_->setScrollEnabled(false);
  ypTextView_->setText("");
  if (!ypImgView_) {
    ypImgView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 20, 20));
    ypImgView_->setImage(kit::NamedImage::named(kEditIconImage));
    ypImgView_->setUserInteractionEnabled(true);
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget(std::weak_ptr<void>(weak.lock()), [weak](kit::GestureRecognizer&) {
      if (auto screen = weak.lock()) screen->ypImageTap();
    });
    ypImgView_->addGestureRecognizer(tap);
  }
  if (leadingInteger(t.reviewdirection()) == 1) {
    ypTextView_->setFrame(kit::Rect(x, y, 50, 100));
    ypTextView_->setTextColor(templateColor(t.reviewfontcolor()));
    ypTextView_->setVertical(true);
    ypImgView_->setFrame(kit::Rect(x, y, 20, 20));
  } else {
    ypTextView_->setFrame(kit::Rect(x, y, 100, 50));
    ypTextView_->setTextColor(kit::Color::black());
    ypTextView_->setVertical(false);
    ypImgView_->setFrame(kit::Rect(0, 0, 20, 20));
  }
  contentView_->addSubview(ypTextView_);
  contentView_->addSubview(ypImgView_);
}

// --- Place and date ---

void CommenMainFunc2ViewController::doDizhi() {
  const FormBoardModel& t = formBoardModel_ ? *formBoardModel_ : emptyTemplate();
  if (!addressBtn_) {
    addressBtn_ = std::make_shared<kit::Button>();
    auto weak = weakSelf();
    addressBtn_->addTarget(
        std::weak_ptr<void>(weak.lock()),
        [weak](kit::Control&) {
          if (auto screen = weak.lock()) screen->chooseAddress();
        },
        kit::ControlEvents::TouchUpInside);
  }
  addressBtn_->removeFromSuperview();
  if (leadingInteger(t.issite()) == 0) return;
  const TemplateSpace space = templateSpace();
  const double x = space.mapX(leadingNumber(t.sitex()));
  const double y = space.mapY(leadingNumber(t.sitey()));
  addressBtn_->setFrame(withinArea(leadingInteger(t.sitedirection()) == 1 ? kit::Rect(x, y, 50, 100) : kit::Rect(x, y, 200, 50),
                                   contentView_->bounds().height()));
  addressBtn_->setTitle(std::string(kDefaultPlace));
  addressBtn_->setTitleColor(templateColor(t.sitefontcolor()));
  addressBtn_->titleLabel()->setFont(kit::Font::systemFont(leadingNumber(t.sitefontsize()) * 0.3));
  contentView_->addSubview(addressBtn_);
}

void CommenMainFunc2ViewController::chooseAddress() { AddressSearchViewController::pushToTitle(addressBtn_); }

void CommenMainFunc2ViewController::doShijian2() {
  const FormBoardModel& t = formBoardModel_ ? *formBoardModel_ : emptyTemplate();
  if (!shijianBtn_) {
    shijianBtn_ = std::make_shared<kit::Button>();
    auto weak = weakSelf();
    shijianBtn_->addTarget(
        std::weak_ptr<void>(weak.lock()),
        [weak](kit::Control&) {
          if (auto screen = weak.lock()) screen->chooseShijain();
        },
        kit::ControlEvents::TouchUpInside);
  }
  shijianBtn_->removeFromSuperview();
  if (leadingInteger(t.istime()) == 0) return;
  const TemplateSpace space = templateSpace();
  const double x = space.mapX(leadingNumber(t.timex()));
  const double y = space.mapY(leadingNumber(t.timey()));
  shijianBtn_->setFrame(withinArea(leadingInteger(t.timedirection()) == 1 ? kit::Rect(x, y, 50, 200) : kit::Rect(x, y, 200, 20),
                                   contentView_->bounds().height()));
  shijianBtn_->setTitle(MTDLib::locationDateYMD());
  shijianBtn_->setTitleColor(templateColor(t.timefontcolor()));
  shijianBtn_->titleLabel()->setFont(kit::Font::systemFont(leadingNumber(t.timefontsize()) * 0.3));
  shijianBtn_->titleLabel()->setText(MTDLib::locationDateYMD());
  kit::Rect frame = shijianBtn_->frame();
  frame.size.width = StringSize::boundingRectWithSize(*shijianBtn_->titleLabel(), frame.size).width;
  shijianBtn_->setFrame(frame);
  contentView_->addSubview(shijianBtn_);
}

void CommenMainFunc2ViewController::chooseShijain() {
  auto sheet = ChooseBirtherdayView::viewFromNib();
  if (!sheet) return;
  sheet->setFrame(kit::Screen::main().bounds());
  std::weak_ptr<kit::Button> button = shijianBtn_;
  sheet->setChangeDate([button](const std::string&, const std::string& date) {
    if (auto b = button.lock()) b->setTitle(date);
  });
  // Sized to the window, the sheet goes where the window's top is: this screen's view starts
  // under the bar and would hang the sheet's foot, its buttons with it, below the window.
  auto navigation = navigationController();
  sheet->showInView(navigation ? navigation->view() : view());
}

// --- Typing ---

bool CommenMainFunc2ViewController::textView(kit::TextView& textView, kit::TextRange range, const std::string& text) {
  if (text == "\n") {
    textView.resignFirstResponder();
    return false;
  }
  if (text.empty()) return true;
  const std::size_t length = kit::text::utf16Length(textView.text());
  if (length >= kMaximumTextLength) {
    showToast(kTooLongText);
    return false;
  }
  // A paste is cut to the characters that still fit: a longer text has no room on any template.
  const std::size_t room = kMaximumTextLength - (length - std::min(range.length, length));
  if (kit::text::utf16Length(text) <= room) return true;
  std::string fitting;
  for (const auto& character : kit::text::graphemes(text)) {
    if (character.utf16.location + character.utf16.length > room) break;
    fitting = text.substr(0, character.bytes.location + character.bytes.length);
  }
  showToast(kTooLongText);
  if (!fitting.empty()) textView.insertText(fitting);
  return false;
}

void CommenMainFunc2ViewController::textViewDidChange(kit::TextView& textView) { fitTextBox(textView); }

void CommenMainFunc2ViewController::textViewDidEndEditing(kit::TextView& textView) { fitTextBox(textView); }

void CommenMainFunc2ViewController::fitTextBox(kit::TextView& textView) {
  // Sized as it is typed: a box sized only when typing ended showed the text past its edge (a new
  // column of a vertical caption pushed the first one half out of sight) until then.
  if (&textView != ypTextView_.get()) {
    sizeTextBox(textView);
    return;
  }
  // The caption's character cells know neither the review's font nor the room its insets take:
  // sized by them, a line of review showed its top half, on screen and in the saved picture.
  kit::Rect frame = textView.frame();
  if (textView.isVertical()) {
    frame.size.width = textView.sizeThatFits({0, frame.height()}).width;
  } else {
    frame.size.height = textView.sizeThatFits({frame.width(), 0}).height;
  }
  textView.setFrame(frame);
}

void CommenMainFunc2ViewController::ypImageTap() {
  if (!taiciTextView_) return;
  taiciTextView_->becomeFirstResponder();
  taiciTextView_->setSelectedRange({kit::text::utf16Length(taiciTextView_->text()), 0});
}

void CommenMainFunc2ViewController::removeEditImageView() {
  if (auto v = viewIfLoaded()) v->endEditing(true);
  if (taiciEditImgView_) taiciEditImgView_->removeFromSuperview();
  if (ypImgView_) ypImgView_->removeFromSuperview();
  taiciEditImgView_.reset();
  ypImgView_.reset();
}

void CommenMainFunc2ViewController::showToast(const std::string& text) {
  const kit::Point centre = view()->center();
  alertView::showAlertNoButtnWithBackgroundColor(*this, kit::Color::gray(), text,
                                                 kit::Rect(centre.x - 100, centre.y - 50, 200, 100));
}
