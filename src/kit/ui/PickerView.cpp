/*
 * Shows columns of text rows, each column a clipped view that turns by moving its bounds origin.
 * loadComponent() pulls the rows from the data source into labels, layoutWheel() places them and
 * scrollWheel() brings a row into the middle band. A finished pan and a tap both store the
 * selected row, animate the wheel to it and then tell the delegate if the row is new. While
 * panWheel_ names a wheel, layout, selectRow() and taps leave its position to the finger.
 */
#include "kit/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"
#include "kit/ui/Label.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace kit {

namespace {
constexpr double kSnapDuration = 0.25;
const Color kBandLineColor = Color::fromRGB(0xc8c7cc);
}  // namespace

PickerView::PickerView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  pan_ = std::make_shared<PanGestureRecognizer>();
  // The view owns the recognizer and the recognizer holds this lambda, so it captures a bare this
  // rather than a strong reference, which would form a cycle. The check ignores events while the
  // recognizer is attached to another view.
  pan_->addTarget([this](GestureRecognizer& g) {
    if (g.viewPtr() == this) handlePan();
  });
  addGestureRecognizer(pan_);
  tap_ = std::make_shared<TapGestureRecognizer>();
  tap_->addTarget([this](GestureRecognizer& g) {
    if (g.viewPtr() == this && g.state() == GestureRecognizer::State::Ended) handleTap();
  });
  addGestureRecognizer(tap_);
}

PickerView::~PickerView() = default;

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadAllComponents();
}

void PickerView::setRowHeight(double height) {
  // Must stay above zero, because the pan and tap handlers divide by it.
  rowHeight_ = height > 0 ? height : kDefaultRowHeight;
  for (std::size_t c = 0; c < wheels_.size(); ++c) loadComponent(c);
  setNeedsLayout();
}

Size PickerView::sizeThatFits(Size size) const { return {size.width, kDefaultHeight}; }

void PickerView::reloadAllComponents() {
  auto source = dataSource();
  const std::int64_t count = source ? std::max<std::int64_t>(0, source->numberOfComponentsInPickerView(*this)) : 0;
  // Wheels are removed and added at the back, so the remaining ones keep their index and their
  // selected row.
  while (wheels_.size() > static_cast<std::size_t>(count)) {
    wheels_.back().view->removeFromSuperview();
    wheels_.pop_back();
  }
  // A finger on a wheel that is gone turns nothing any more.
  if (panWheel_ && *panWheel_ >= wheels_.size()) panWheel_.reset();
  while (wheels_.size() < static_cast<std::size_t>(count)) {
    Wheel wheel;
    wheel.view = std::make_shared<View>();
    wheel.view->setClipsToBounds(true);
    wheel.view->setUserInteractionEnabled(false);
    addSubview(wheel.view);
    wheels_.push_back(std::move(wheel));
  }
  for (std::size_t c = 0; c < wheels_.size(); ++c) loadComponent(c);
  setNeedsLayout();
  setNeedsDisplay();
}

void PickerView::setRowFont(Font font) {
  rowFont_ = std::move(font);
  for (auto& wheel : wheels_) {
    for (auto& label : wheel.labels) label->setFont(rowFont_);
  }
}

void PickerView::reloadComponent(std::int64_t component) {
  if (component < 0 || static_cast<std::size_t>(component) >= wheels_.size()) return;
  loadComponent(static_cast<std::size_t>(component));
  layoutWheel(static_cast<std::size_t>(component));
}

void PickerView::loadComponent(std::size_t c) {
  Wheel& wheel = wheels_[c];
  auto source = dataSource();
  const auto component = static_cast<std::int64_t>(c);
  // Without a data source the row count is 0, so the title loop below never dereferences the null
  // pointer.
  const std::int64_t rows = source ? std::max<std::int64_t>(0, source->numberOfRowsInComponent(*this, component)) : 0;
  while (wheel.labels.size() > static_cast<std::size_t>(rows)) {
    wheel.labels.back()->removeFromSuperview();
    wheel.labels.pop_back();
  }
  while (wheel.labels.size() < static_cast<std::size_t>(rows)) {
    auto label = std::make_shared<Label>();
    label->setTextAlignment(TextAlignment::Center);
    label->setFont(rowFont_);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    wheel.view->addSubview(label);
    wheel.labels.push_back(std::move(label));
  }
  for (std::int64_t r = 0; r < rows; ++r) {
    wheel.labels[static_cast<std::size_t>(r)]->setText(source->titleForRow(*this, r, component));
  }
  // A new wheel goes from -1 to row 0; row 7 in a wheel cut to 5 rows becomes row 4; a wheel
  // without rows goes back to -1.
  wheel.selected = rows == 0 ? -1 : std::clamp<std::int64_t>(wheel.selected, 0, rows - 1);
  // handlePan() takes the last row as size() - 1, which would wrap around on an empty wheel, so a
  // wheel being panned must have rows.
  if (rows == 0 && panWheel_ == c) panWheel_.reset();
}

// Top of the middle band: a height of 216 with rows of 32 gives (216 - 32) / 2 = 92.
double PickerView::wheelTop() const { return (bounds().height() - rowHeight_) / 2; }

Rect PickerView::rectForComponent(std::int64_t component) {
  if (component < 0 || static_cast<std::size_t>(component) >= wheels_.size()) return {};
  // Sized wheels take their width; the others share what is left.
  auto d = delegate_.lock();
  std::vector<std::optional<double>> widths;
  double fixed = 0;
  std::size_t flexible = 0;
  for (std::size_t c = 0; c < wheels_.size(); ++c) {
    auto w = d ? d->widthForComponent(*this, static_cast<std::int64_t>(c)) : std::nullopt;
    if (w) {
      w = std::max(0.0, *w);
      fixed += *w;
    } else {
      ++flexible;
    }
    widths.push_back(w);
  }
  // In a width of 320 with one wheel sized to 100, two flexible wheels get 110 each. When the
  // sized wheels already fill the width, the share is 0.
  const double share = flexible ? std::max(0.0, bounds().width() - fixed) / static_cast<double>(flexible) : 0;
  double x = 0;
  for (std::size_t c = 0; c < static_cast<std::size_t>(component); ++c) x += widths[c].value_or(share);
  return Rect(x, 0, widths[static_cast<std::size_t>(component)].value_or(share), bounds().height());
}

void PickerView::layoutSubviews() {
  for (std::size_t c = 0; c < wheels_.size(); ++c) layoutWheel(c);
}

void PickerView::layoutWheel(std::size_t c) {
  Wheel& wheel = wheels_[c];
  const Rect frame = rectForComponent(static_cast<std::int64_t>(c));
  // Centre and bounds size are set separately instead of the frame, because the bounds origin
  // carries the scroll position.
  wheel.view->setCenter(frame.center());
  const double top = wheelTop();
  for (std::size_t r = 0; r < wheel.labels.size(); ++r) {
    wheel.labels[r]->setFrame(Rect(0, top + static_cast<double>(r) * rowHeight_, frame.width(), rowHeight_));
  }
  if (panWheel_ != c) scrollWheel(c, static_cast<double>(std::max<std::int64_t>(0, wheel.selected)), false);
  // Read back after scrollWheel() so that only the size changes; the origin just set, or the one
  // the finger has reached, is kept.
  Rect b = wheel.view->bounds();
  b.size = frame.size;
  wheel.view->setBounds(b);
}

// The position is counted in rows and may be fractional: 2.5 with rows of 32 moves the origin to
// 80, halfway between rows 2 and 3.
void PickerView::scrollWheel(std::size_t c, double position, bool animated) {
  const auto& view = wheels_[c].view;
  Rect b = view->bounds();
  b.origin.y = position * rowHeight_;
  if (animated) {
    View::animate(kSnapDuration, [&] { view->setBounds(b); });
  } else {
    view->setBounds(b);
  }
}

std::int64_t PickerView::numberOfRowsInComponent(std::int64_t component) const {
  if (component < 0 || static_cast<std::size_t>(component) >= wheels_.size()) return 0;
  return static_cast<std::int64_t>(wheels_[static_cast<std::size_t>(component)].labels.size());
}

std::int64_t PickerView::selectedRowInComponent(std::int64_t component) const {
  if (component < 0 || static_cast<std::size_t>(component) >= wheels_.size()) return -1;
  return wheels_[static_cast<std::size_t>(component)].selected;
}

void PickerView::selectRow(std::int64_t row, std::int64_t component, bool animated) {
  const std::int64_t rows = numberOfRowsInComponent(component);
  // Also catches a component out of range, since its row count is 0, so the index below is valid.
  if (rows == 0) return;
  const auto c = static_cast<std::size_t>(component);
  wheels_[c].selected = std::clamp<std::int64_t>(row, 0, rows - 1);
  // Under a finger only the stored row changes; the release then overwrites it with the row
  // nearest to where the wheel stopped.
  if (panWheel_ != c) scrollWheel(c, static_cast<double>(wheels_[c].selected), animated);
}

std::string PickerView::titleForRow(std::int64_t row, std::int64_t component) const {
  if (row < 0 || row >= numberOfRowsInComponent(component)) return {};
  return wheels_[static_cast<std::size_t>(component)].labels[static_cast<std::size_t>(row)]->text();
}

void PickerView::handlePan() {
  // The delegate may drop the last reference to this picker, so a strong one is held until the
  // handler returns.
  auto keep = weak_from_this().lock();
  switch (pan_->state()) {
    case GestureRecognizer::State::Began: {
      panWheel_.reset();
      const double x = pan_->locationInView(this).x;
      for (std::size_t c = 0; c < wheels_.size(); ++c) {
        const Rect r = rectForComponent(static_cast<std::int64_t>(c));
        if (x >= r.minX() && x < r.maxX() && !wheels_[c].labels.empty()) {
          panWheel_ = c;
          // A snap still running from an earlier turn is removed before the finger takes over the
          // wheel.
          wheels_[c].view->removeAllAnimations();
          panStartPosition_ = wheels_[c].view->bounds().y() / rowHeight_;
        }
      }
      break;
    }
    case GestureRecognizer::State::Changed: {
      if (!panWheel_) break;
      const auto last = static_cast<double>(wheels_[*panWheel_].labels.size() - 1);
      // Subtracted because dragging down brings earlier rows into the band: from row 3, 48 points
      // down with rows of 32 gives 3 - 1.5 = 1.5.
      const double position = panStartPosition_ - pan_->translationInView(this).y / rowHeight_;
      scrollWheel(*panWheel_, std::clamp(position, 0.0, last), false);
      break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
      if (!panWheel_) break;
      const std::size_t c = *panWheel_;
      // Cleared before the delegate is called, so that a selectRow() from inside the callback
      // moves the wheel again.
      panWheel_.reset();
      const auto rows = static_cast<std::int64_t>(wheels_[c].labels.size());
      const double position = wheels_[c].view->bounds().y() / rowHeight_;
      const auto row = std::clamp<std::int64_t>(std::llround(position), 0, rows - 1);
      const bool changed = row != wheels_[c].selected;
      wheels_[c].selected = row;
      scrollWheel(c, static_cast<double>(row), true);
      // Comes last: the delegate already sees the new row, and it may reload the wheels, so
      // wheels_[c] is not used afterwards.
      if (changed) {
        if (auto d = delegate()) d->didSelectRow(*this, row, static_cast<std::int64_t>(c));
      }
      break;
    }
    default:
      break;
  }
}

void PickerView::handleTap() {
  auto keep = weak_from_this().lock();
  const Point at = tap_->locationInView(this);
  for (std::size_t c = 0; c < wheels_.size(); ++c) {
    const Rect r = rectForComponent(static_cast<std::int64_t>(c));
    if (at.x < r.minX() || at.x >= r.maxX() || wheels_[c].labels.empty() || panWheel_ == c) continue;
    // A row shown above or below the band turns the wheel to it, as a short flick would.
    const auto rows = static_cast<std::int64_t>(wheels_[c].labels.size());
    // Distance in rows from the middle of the band: with a height of 216 and rows of 32 the middle
    // is 108, so a tap at 150 gives 42 / 32 = 1.3 and picks the next row. The clamp turns a tap
    // beyond the last row into that row.
    const double offset = (at.y - wheelTop() - rowHeight_ / 2) / rowHeight_;
    const std::int64_t row = std::clamp<std::int64_t>(wheels_[c].selected + std::llround(offset), 0, rows - 1);
    if (row == wheels_[c].selected) return;
    wheels_[c].selected = row;
    scrollWheel(c, static_cast<double>(row), true);
    if (auto d = delegate()) d->didSelectRow(*this, row, static_cast<std::int64_t>(c));
    return;
  }
}

void PickerView::draw(Context& context, const Rect& rect) {
  View::draw(context, rect);
  // Hairlines above and below the band the chosen rows sit in.
  const double top = wheelTop();
  context.fillRect(Rect(0, top, bounds().width(), 0.5), kBandLineColor);
  // Drawn inside the band's lower edge: a band from 92 to 124 gets lines at 92 and 123.5.
  context.fillRect(Rect(0, top + rowHeight_ - 0.5, bounds().width(), 0.5), kBandLineColor);
}

}  // namespace kit
