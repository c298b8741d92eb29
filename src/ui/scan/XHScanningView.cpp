/*
 * Draws the scanning overlay, with the line, hint, veil and marks all placed to fit one square
 * window. The constructor sets a first window, adds the line and the hint as subviews and starts
 * the sweep. Later draw() sets clearRect_ again at its lasting place, moves the hint below it and
 * paints the veil, hole, corner marks and outline from it. The line and the hint are made by their
 * getters on first use, so callers need not care which call comes first.
 */
#include "ui/scan/XHScanningView.h"

#include <limits>

#include "kit/graphics/Context.h"
#include "kit/graphics/NamedImage.h"
#include "kit/graphics/Path.h"

namespace {

const kit::Color kLineGreen = kit::Color::fromRGB(0x00FF00);

}  // namespace

XHScanningView::XHScanningView(const kit::Rect& frame) : View(frame), veilColor_(0, 0, 0, 0.5) {
  const double W = frame.width();
  // On a view 375 wide this is a 265-point square at (55, 30). It must be set before
  // QRCodeTipLabel() runs, because the hint takes its place from the window's lower edge: 295 + 30
  // = 325.
  clearRect_ = kit::Rect(kInset, kCreatedTop, W - 2 * kInset, W - 2 * kInset);
  addSubview(scanningImageView());
  addSubview(QRCodeTipLabel());
  scanning();
}

// The line starts at kDrawnTop, not at the top of the first window, so the sweep started once in
// the constructor already fits the window that draw() lays out.
const std::shared_ptr<kit::ImageView>& XHScanningView::scanningImageView() {
  if (!scanningImageView_) {
    scanningImageView_ = std::make_shared<kit::ImageView>(kit::Rect(kInset, kDrawnTop, frame().width() - 2 * kInset, 3));
    scanningImageView_->setBackgroundColor(kLineGreen);
  }
  return scanningImageView_;
}

const std::shared_ptr<kit::Label>& XHScanningView::QRCodeTipLabel() {
  if (!QRCodeTipLabel_) {
    QRCodeTipLabel_ = std::make_shared<kit::Label>(kit::Rect(10, clearRect_.maxY() + 30, frame().width() - 20, 20));
    QRCodeTipLabel_->setText(kHint);
    QRCodeTipLabel_->setNumberOfLines(0);
    QRCodeTipLabel_->setTextColor(kit::Color::white());
    QRCodeTipLabel_->setBackgroundColor(kit::Color::clear());
    QRCodeTipLabel_->setTextAlignment(kit::TextAlignment::Center);
    QRCodeTipLabel_->setFont(kit::Font::systemFont(12));
  }
  return QRCodeTipLabel_;
}

// At 375 wide the distance is 375 - 110 - 3 = 262: the line's top runs from 90 to 352, and its
// lower edge stops at 355, where the drawn window ends.
void XHScanningView::scanning() {
  auto line = scanningImageView();
  const kit::Rect from = line->frame();
  // The line's lower edge ends on the window's lower edge.
  const double distance = frame().width() - 2 * from.x() - from.height();
  View::beginAnimations();
  View::setAnimationDuration(kSweepSeconds);
  View::setAnimationCurve(kit::AnimationCurve::Linear);
  View::setAnimationRepeatCount(std::numeric_limits<float>::max());
  // Without the reversal each cycle starts again at the top instead of running back up.
  View::setAnimationRepeatAutoreverses(false);
  line->setHidden(false);
  line->setFrame(kit::Rect(from.x(), from.y() + distance, from.width(), from.height()));
  View::commitAnimations();
}

// The style is stored before the redraw is requested, since draw() reads it to size the window.
void XHScanningView::transformScanningTypeWithStyle(std::int64_t style) {
  scanningStyle_ = style;
  View::animate(0.3, 0, kit::AnimationOptions::None, [this] { setNeedsDisplay(); });
}

void XHScanningView::pushMyCodeView() {
  if (myCodeBtnActionBlock_) myCodeBtnActionBlock_();
}

void XHScanningView::makeMyCodeButton() {
  // draw() calls this at each drawing in style 0, so a button already made is kept.
  if (myQRCodeButton_) return;
  myQRCodeButton_ = std::make_shared<kit::Button>(kit::Rect(0, QRCodeTipLabel()->frame().maxY() + 60, 80, 20));
  myQRCodeButton_->setCenter({frame().width() / 2, myQRCodeButton_->center().y});
  myQRCodeButton_->setTitle(std::string(kMyCodeTitle));
  myQRCodeButton_->setTitleColor(kit::Color(0.275, 0.491, 1.0, 1.0));
  myQRCodeButton_->setBackgroundColor(kit::Color::clear());
  myQRCodeButton_->titleLabel()->setFont(kit::Font::systemFont(14));
  // The view owns the button and the button owns this action, so a strong pointer here would keep
  // both alive for good.
  std::weak_ptr<XHScanningView> weak = std::static_pointer_cast<XHScanningView>(sharedView());
  myQRCodeButton_->addTarget(
      [weak](kit::Control&) {
        if (auto self = weak.lock()) self->pushMyCodeView();
      },
      kit::ControlEvents::TouchUpInside);
}

void XHScanningView::draw(kit::Context& context, const kit::Rect& rect) {
  // Any style but 0 keeps a side of 0: the window shrinks to a point at (55, 90) and the hint goes
  // to 120.
  double side = 0;
  if (scanningStyle_ == 0) {
    QRCodeTipLabel()->setText(kHint);
    makeMyCodeButton();
    scanningImageView()->setHidden(false);
    side = rect.width() - 2 * kInset;
  }
  clearRect_ = kit::Rect(kInset, kDrawnTop, side, side);
  auto tip = QRCodeTipLabel();
  tip->setFrame(kit::Rect(tip->frame().x(), clearRect_.maxY() + 30, tip->frame().width(), tip->frame().height()));

  // The veil and its hole in a layer of their own: clearing the window must not also clear the
  // camera picture drawn beneath the overlay.
  context.beginTransparencyLayer();
  context.fillRect(rect, veilColor_);
  context.clearRect(clearRect_);
  context.endTransparencyLayer();

  const double left = clearRect_.minX(), top = clearRect_.minY();
  const double right = clearRect_.maxX(), bottom = clearRect_.maxY();
  // Each corner mark at its own size, tucked into its corner of the window.
  const auto corner = [&](const char* name, bool atRight, bool atBottom) {
    const auto mark = kit::NamedImage::named(name);
    // A missing picture leaves its corner unmarked and the rest of the drawing goes on.
    if (!mark) return;
    const kit::Size size = mark->size();
    context.drawImage(mark, kit::Rect(atRight ? right - size.width : left, atBottom ? bottom - size.height : top,
                                      size.width, size.height));
  };
  corner("ScanQR1", false, false);
  corner("ScanQR2", true, false);
  corner("ScanQR3", false, true);
  corner("ScanQR4", true, true);
  // Half a point outside the window on each side: edges at 55 and 320 give an outline from 54.5 to
  // 320.5, so the 0.5-point stroke stays clear of the hole.
  const kit::Rect outline(left - 0.5, top - 0.5, right - left + 1, bottom - top + 1);
  context.strokePath(kit::Path::rect(outline), kit::Color::white(), 0.5);
}
