/*
 * Builds a single window by hand: a title, a status line, two buttons that change that line, a
 * zoomable picture drawn in code, a text field and a scrolling list of rows. create() makes the
 * object and then build() lays out the views from the given bounds, once. After that, control
 * comes back only through the button handlers, which write to the status label, and through the
 * scroll view's question about which view to zoom.
 */
#include "shell/DemoScreen.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

namespace shell {
namespace {

using kit::Color;
using kit::Point;
using kit::Rect;
using kit::Size;

constexpr double kMargin = 16;
const Color kAccent = Color::fromRGB(0xE8453C);
const Color kInk = Color::fromRGB(0x222222);

// A film-strip picture made in code: a warm gradient, a sun, hills and sprocket holes.
kit::ImagePtr makePicture(Size size, double scale) {
  // Painted from back to front, each shape over the ones before: sky, sun, hills, then the holes.
  kit::Context ctx = kit::Context::forSize(size, scale);
  const Rect all(0, 0, size.width, size.height);
  ctx.fillLinearGradient(kit::Path::rect(all), {0, 0}, Color::fromRGB(0xFFB347), {0, size.height},
                         Color::fromRGB(0x6A3093));
  // The sun's diameter, not its radius, as it becomes the sides of the ellipse's box: a 343 x 150
  // picture gets 150 * 0.22 = 33.
  const double sun = std::min(size.width, size.height) * 0.22;
  ctx.fillPath(kit::Path::ellipse(Rect(size.width * 0.62, size.height * 0.18, sun, sun)), Color::fromRGB(0xFFF4C2));
  kit::Path hills;
  hills.moveTo({0, size.height * 0.75});
  hills.curveTo({size.width * 0.3, size.height * 0.45}, {size.width * 0.55, size.height * 0.95},
                {size.width, size.height * 0.62});
  // Down the right side and back along the bottom, so that the area under the curve is filled.
  hills.lineTo({size.width, size.height});
  hills.lineTo({0, size.height});
  hills.close();
  ctx.fillPath(hills, Color(0.1, 0.2, 0.15, 0.85));
  const double hole = 8;
  // Holes are as wide as the gaps between them, and one that would reach the right edge is left
  // out: at width 343 the last starts at 326 and ends at 334.
  for (double x = 6; x + hole < size.width; x += 2 * hole) {
    ctx.fillPath(kit::Path::roundedRect(Rect(x, 4, hole, hole * 0.7), 2), Color(1, 1, 1, 0.8));
    ctx.fillPath(kit::Path::roundedRect(Rect(x, size.height - 4 - hole * 0.7, hole, hole * 0.7), 2),
                 Color(1, 1, 1, 0.8));
  }
  return ctx.makeImage();
}

std::shared_ptr<kit::Button> makeButton(const Rect& frame, const std::string& title, int tag) {
  auto button = kit::View::create<kit::Button>(frame, kit::ButtonType::Custom);
  button->setTitle(title);
  button->setTitleColor(Color::white());
  button->setTitleColor(Color(1, 1, 1, 0.6), kit::ControlState::Highlighted);
  button->setBackgroundColor(kAccent);
  button->setCornerRadius(8);
  button->setTag(tag);
  return button;
}

}  // namespace

// The object must already belong to a shared_ptr when build() runs, because build() calls
// weak_from_this(), which would give an empty pointer inside the constructor.
std::shared_ptr<DemoScreen> DemoScreen::create(const kit::Rect& bounds) {
  std::shared_ptr<DemoScreen> screen(new DemoScreen());
  screen->build(bounds);
  return screen;
}

// Heights are fixed and stacked from the top: title 20 to 60, status 62 to 86, buttons 94 to 138,
// picture 150 to 300, field 312 to 352, list from 364. Making one taller means moving all those
// below it.
void DemoScreen::build(const kit::Rect& bounds) {
  const double w = bounds.width(), h = bounds.height();
  const double inner = std::max(w - 2 * kMargin, 1.0);
  window_ = std::make_shared<kit::Window>(bounds);
  window_->setBackgroundColor(Color::white());

  auto title = kit::View::create<kit::Label>(Rect(kMargin, 20, inner, 40));
  title->setText(kTitle);
  title->setFont(kit::Font::boldSystemFont(22));
  title->setTextColor(kInk);
  title->setTextAlignment(kit::TextAlignment::Center);
  title->setTag(kTitleTag);
  window_->addSubview(title);

  status_ = kit::View::create<kit::Label>(Rect(kMargin, 62, inner, 24));
  status_->setText(kStatusIdle);
  status_->setFont(kit::Font::systemFont(15));
  status_->setTextColor(Color::darkGray());
  status_->setTextAlignment(kit::TextAlignment::Center);
  status_->setTag(kStatusTag);
  window_->addSubview(status_);

  // Two equal buttons with 12 points between them: at width 375, `inner` is 343 and `half` 165.5,
  // so the right one runs from 193.5 to 359, which leaves the same 16 point margin as on the left.
  const double half = (inner - 12) / 2;
  left_ = makeButton(Rect(kMargin, 94, half, 44), "左边", kLeftButtonTag);
  right_ = makeButton(Rect(kMargin + half + 12, 94, half, 44), "右边", kRightButtonTag);
  // The handlers hold the label weakly, so they neither keep it alive nor touch it once it is
  // gone; a tap then does nothing.
  std::weak_ptr<kit::Label> status = status_;
  left_->addTarget(
      [status](kit::Control&) {
        if (auto s = status.lock()) s->setText(kStatusLeft);
      },
      kit::ControlEvents::TouchUpInside);
  right_->addTarget(
      [status](kit::Control&) {
        if (auto s = status.lock()) s->setText(kStatusRight);
      },
      kit::ControlEvents::TouchUpInside);
  window_->addSubview(left_);
  window_->addSubview(right_);

  // The picture sits in a pane that zooms with two fingers (Ctrl+wheel in the window).
  const Rect paneFrame(kMargin, 150, inner, 150);
  pane_ = kit::View::create<kit::ScrollView>(paneFrame);
  pane_->setTag(kPicturePaneTag);
  // Without this delegate the pane could not ask viewForZoomingInScrollView() what to scale.
  pane_->setDelegate(weak_from_this());
  pane_->setClipsToBounds(true);
  pane_->setCornerRadius(10);
  pane_->setMinimumZoomScale(1);
  pane_->setMaximumZoomScale(4);
  // Content and pane have the same size, as has the picture, so at zoom 1 it fills the pane
  // exactly and there is nothing to scroll.
  pane_->setContentSize(paneFrame.size);
  pane_->setShowsHorizontalScrollIndicator(false);
  pane_->setShowsVerticalScrollIndicator(false);
  picture_ = std::make_shared<kit::ImageView>(Rect(0, 0, paneFrame.width(), paneFrame.height()));
  picture_->setImage(makePicture(paneFrame.size, kit::Screen::main().scale()));
  picture_->setTag(kPictureTag);
  pane_->addSubview(picture_);
  window_->addSubview(pane_);

  field_ = kit::View::create<kit::TextField>(Rect(kMargin, 312, inner, 40));
  field_->setBorderStyle(kit::TextBorderStyle::RoundedRect);
  field_->setPlaceholder("在这里输入文字");
  field_->setTag(kTextFieldTag);
  window_->addSubview(field_);

  const double listTop = 364;
  // The list takes what height is left, and a window shorter than 364 points gives it 0 rather
  // than a negative height.
  list_ = kit::View::create<kit::ScrollView>(Rect(0, listTop, w, std::max(h - listTop, 0.0)));
  list_->setTag(kListTag);
  list_->setClipsToBounds(true);
  list_->setBackgroundColor(Color::fromRGB(0xF4F4F6));
  // This has to match the rows laid out below, which sit one under another without gaps from 0 to
  // kRowCount * kRowHeight.
  list_->setContentSize({w, kRowCount * kRowHeight});
  list_->setAlwaysBounceVertical(true);
  for (int i = 0; i < kRowCount; ++i) {
    auto row = kit::View::create(Rect(0, i * kRowHeight, w, kRowHeight));
    row->setBackgroundColor(i % 2 ? Color::white() : Color::fromRGB(0xFAFAFB));
    // Positions inside a row are relative to the row, hence 0 and not i * kRowHeight.
    auto label = kit::View::create<kit::Label>(Rect(kMargin, 0, inner, kRowHeight));
    label->setText("第 " + std::to_string(i + 1) + " 行 · Row " + std::to_string(i + 1));
    label->setFont(kit::Font::systemFont(16));
    label->setTextColor(kInk);
    row->addSubview(label);
    // The line starts at the text's margin but runs to the right edge: kMargin + (w - kMargin) =
    // w. It lies inside the row's last half point, so the next row does not cover it.
    auto separator = kit::View::create(Rect(kMargin, kRowHeight - 0.5, w - kMargin, 0.5));
    separator->setBackgroundColor(Color::lightGray());
    row->addSubview(separator);
    list_->addSubview(row);
  }
  window_->addSubview(list_);
}

// Scroll views are told apart by address: the picture pane zooms its picture, and for another one,
// such as the list, the answer is null.
std::shared_ptr<kit::View> DemoScreen::viewForZoomingInScrollView(kit::ScrollView& scrollView) {
  return &scrollView == pane_.get() ? std::static_pointer_cast<kit::View>(picture_) : nullptr;
}

}  // namespace shell
