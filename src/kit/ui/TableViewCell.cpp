/*
 * Builds a table row from lazily made parts and places them by style. Accessors create a label or
 * image view on first use and ask for layout, and `layoutSubviews` then gives the parts that exist
 * their frames. Selection and highlight are two flags that `updateSelectionAppearance` merges into
 * one shown state for the labels, the image and the selected background. From back to front the
 * cell stacks the background, the selected background and the content view, and `drawOverlay` adds
 * the separator.
 */
#include "kit/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"
#include "kit/ui/Screen.h"

namespace kit {
namespace {

constexpr double kSelectionFadeDuration = 0.25;
constexpr double kAccessoryGap = 10;
// The x where a Value2 title ends, not its width: with no image the title starts at 15 and is 76
// wide.
constexpr double kValue2TitleWidth = 91;
const Color kDetailGray = Color::fromRGB(0x8e8e93);
const Color kSelectedGray = Color::fromRGB(0xd9d9d9);

// The chevron, tick and info circle the standard accessories draw.
class AccessoryGlyph : public View {
 public:
  // Touches are off so that the glyph does not take taps meant for the row. The cell reads the
  // width set here to reserve room, and afterwards only moves the glyph.
  explicit AccessoryGlyph(TableViewCellAccessoryType type) : type_(type) {
    setUserInteractionEnabled(false);
    setFrame(Rect({0, 0}, sizeFor(type)));
  }

  static Size sizeFor(TableViewCellAccessoryType type) {
    switch (type) {
      case TableViewCellAccessoryType::DisclosureIndicator:
        return {8, 13};
      case TableViewCellAccessoryType::Checkmark:
        return {14, 11};
      case TableViewCellAccessoryType::DetailButton:
        return {22, 22};
      case TableViewCellAccessoryType::DetailDisclosureButton:
        // Circle, gap and chevron add up to 45, and `draw` relies on the same split: the circle
        // fills the first 22 and the chevron starts 8 before the right edge, at 37.
        return {22 + 15 + 8, 22};
      case TableViewCellAccessoryType::None:
        break;
    }
    return {};
  }

  void draw(Context& context, const Rect& rect) override {
    const Color tint = tintColor();
    // The end points lie 1 in from the left, top and bottom of the 8 by 13 box, which leaves room
    // for half of the stroke's width of 2.
    const auto chevron = [&](double x, double midY) {
      Path p;
      p.moveTo({x + 1, midY - 5.5});
      p.lineTo({x + 6.5, midY});
      p.lineTo({x + 1, midY + 5.5});
      context.strokePath(p, Color::fromRGB(0xc7c7cc), 2);
    };
    const auto info = [&](Rect r) {
      // The inset of half the line width keeps the 1-wide outline inside the 22-wide circle.
      context.strokePath(Path::ellipse(r.insetBy(0.5, 0.5)), tint, 1);
      context.fillRect(Rect(r.midX() - 1, r.midY() - 2, 2, 7), tint);
      context.fillPath(Path::ellipse(Rect(r.midX() - 1.25, r.midY() - 6, 2.5, 2.5)), tint);
    };
    switch (type_) {
      case TableViewCellAccessoryType::DisclosureIndicator:
        chevron(rect.x(), rect.midY());
        break;
      case TableViewCellAccessoryType::Checkmark: {
        Path p;
        p.moveTo({rect.x() + 1, rect.y() + 5.5});
        p.lineTo({rect.x() + 5, rect.maxY() - 1.5});
        p.lineTo({rect.maxX() - 1, rect.y() + 1});
        context.strokePath(p, tint, 2);
        break;
      }
      case TableViewCellAccessoryType::DetailButton:
        info(Rect(rect.x(), rect.y(), 22, 22));
        break;
      case TableViewCellAccessoryType::DetailDisclosureButton:
        info(Rect(rect.x(), rect.y(), 22, 22));
        chevron(rect.maxX() - 8, rect.midY());
        break;
      case TableViewCellAccessoryType::None:
        break;
    }
  }

 private:
  TableViewCellAccessoryType type_;
};

}  // namespace

// The content view is made here and not on demand, because the label and image accessors add to it
// unchecked and the selected background is inserted relative to it.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, kDefaultHeight)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::white());
  contentView_ = std::make_shared<View>(bounds());
  addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

// Calling this creates the label, so code in this class that only wants to know whether there is
// one tests `textLabel_` instead.
std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    switch (style_) {
      case TableViewCellStyle::Value2:
        textLabel_->setFont(Font::boldSystemFont(12));
        textLabel_->setTextColor(Color::fromRGB(0x007aff));
        textLabel_->setTextAlignment(TextAlignment::Right);
        break;
      default:
        textLabel_->setFont(Font::systemFont(17));
        break;
    }
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    switch (style_) {
      case TableViewCellStyle::Value1:
        detailTextLabel_->setFont(Font::systemFont(17));
        detailTextLabel_->setTextColor(kDetailGray);
        detailTextLabel_->setTextAlignment(TextAlignment::Right);
        break;
      case TableViewCellStyle::Value2:
        detailTextLabel_->setFont(Font::systemFont(12));
        break;
      // Only Subtitle gets here, since Default has already returned.
      default:
        detailTextLabel_->setFont(Font::systemFont(12));
        break;
    }
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    // Index 0 keeps the image behind the labels, whichever of them was made first.
    contentView_->insertSubview(imageView_, 0);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (view == backgroundView_) return;
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts it under the selected background, which would otherwise be covered while the row
  // is selected.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

// With selection style None nothing is created, so the result is a view set earlier or null. Gray
// and Default both get the grey view.
std::shared_ptr<View> TableViewCell::selectedBackgroundView() {
  if (!selectedBackgroundView_ && selectionStyle_ != TableViewCellSelectionStyle::None) {
    auto view = std::make_shared<View>();
    view->setBackgroundColor(selectionStyle_ == TableViewCellSelectionStyle::Blue ? Color::fromRGB(0x007aff)
                                                                                   : kSelectedGray);
    setSelectedBackgroundView(std::move(view));
  }
  return selectedBackgroundView_;
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (view == selectedBackgroundView_) return;
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_) {
    // Above the background, below the content.
    insertSubviewBelow(selectedBackgroundView_, contentView_.get());
    // Frame and alpha are set at once because no layout is requested here, and the view may arrive
    // while the row is already selected or highlighted.
    selectedBackgroundView_->setFrame(bounds());
    const bool shown = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    selectedBackgroundView_->setAlpha(shown ? 1 : 0);
  }
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  if (type == accessoryType_) return;
  accessoryType_ = type;
  if (standardAccessory_) standardAccessory_->removeFromSuperview();
  standardAccessory_.reset();
  // At most one of `accessoryView_` and `standardAccessory_` is set. Under a custom view the type
  // is only remembered, and `setAccessoryView(nullptr)` later makes the glyph from it.
  if (type != TableViewCellAccessoryType::None && !accessoryView_) {
    standardAccessory_ = std::make_shared<AccessoryGlyph>(type);
    addSubview(standardAccessory_);
  }
  setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  if (view == accessoryView_) return;
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) {
    if (standardAccessory_) standardAccessory_->removeFromSuperview();
    standardAccessory_.reset();
    addSubview(accessoryView_);
  } else if (accessoryType_ != TableViewCellAccessoryType::None) {
    standardAccessory_ = std::make_shared<AccessoryGlyph>(accessoryType_);
    addSubview(standardAccessory_);
  }
  setNeedsLayout();
}

// Applied at once, so changing to None on a selected row hides its background while `selected_`
// stays true.
void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  updateSelectionAppearance(false);
}

void TableViewCell::setSelected(bool selected, bool animated) {
  if (selected == selected_) return;
  selected_ = selected;
  updateSelectionAppearance(animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  updateSelectionAppearance(animated);
}

// Works from both flags together, so a row that is deselected while still highlighted keeps its
// background.
void TableViewCell::updateSelectionAppearance(bool animated) {
  const bool shown = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (textLabel_) textLabel_->setHighlighted(shown);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(shown);
  if (imageView_) imageView_->setHighlighted(shown);
  // The accessor, which may create the view, is used only for showing. Hiding reads the member, so
  // a row that was never selected does not get a background just to hide it.
  auto background = shown ? selectedBackgroundView() : selectedBackgroundView_;
  if (!background) return;
  background->setFrame(bounds());
  const double alpha = shown ? 1 : 0;
  // An equal alpha is not enough to stop here: while a fade is running, an unanimated call must
  // still go on to remove it.
  if (background->alpha() == alpha && !background->hasAnimations()) return;
  if (animated) {
    // Starting from the current state lets a fade that is reversed halfway continue from the alpha
    // on screen instead of jumping.
    View::animate(kSelectionFadeDuration, 0, AnimationOptions::BeginFromCurrentState | AnimationOptions::AllowUserInteraction,
                  [&] { background->setAlpha(alpha); });
  } else {
    background->removeAllAnimations();
    background->setAlpha(alpha);
  }
}

// Kept apart from the table's inset, so later calls to `setSeparatorAppearance` do not overwrite
// it. Passing nullopt returns to the table's value.
void TableViewCell::setSeparatorInset(std::optional<EdgeInsets> inset) {
  separatorInset_ = inset;
  setNeedsDisplay();
}

void TableViewCell::setSeparatorAppearance(TableViewCellSeparatorStyle style, Color color, EdgeInsets inset) {
  if (style == separatorStyle_ && color == separatorColor_ && inset == tableSeparatorInset_) return;
  separatorStyle_ = style;
  separatorColor_ = color;
  tableSeparatorInset_ = inset;
  setNeedsDisplay();
}

// Sets the flags directly, so overrides of `setSelected` and `setHighlighted` are not called, and
// one unanimated update ends any fade still running. Texts, image and accessory stay as the last
// row left them, so whoever fills the cell must set or clear each of them.
void TableViewCell::prepareForReuse() {
  selected_ = false;
  highlighted_ = false;
  updateSelectionAppearance(false);
}

double TableViewCell::accessoryWidth() const {
  if (accessoryView_) return accessoryView_->frame().width();
  if (standardAccessory_) return standardAccessory_->frame().width();
  return 0;
}

// The order matters: the accessory's width fixes the content width, the image then fixes where
// text starts, and the labels share what is left. In a 320-wide cell with an 8-wide chevron, the
// chevron goes to x 297, the content view is 287 wide and text has 272 from x 15. Without an
// accessory the content is 320 wide and text has 290.
void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  const double w = b.width(), h = b.height();
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);

  const double aw = accessoryWidth();
  if (auto accessory = accessoryView_ ? accessoryView_ : standardAccessory_) {
    const Size s = accessory->frame().size;
    accessory->setFrame(Rect(w - kMargin - s.width, std::round((h - s.height) / 2), s.width, s.height));
  }
  const double contentWidth = aw > 0 ? std::max(0.0, w - kMargin - aw - kAccessoryGap) : w;
  contentView_->setFrame(Rect(0, 0, contentWidth, h));

  double x = kMargin;
  if (imageView_ && imageView_->image()) {
    Size s = imageView_->image()->size();
    // Images taller than the row are scaled down in proportion, and smaller ones keep their size.
    // A 100 by 88 image in a 44-high row becomes 50 by 44, and text then starts at 80.
    if (s.height > h) s = {s.width * h / s.height, h};
    imageView_->setFrame(Rect(kMargin, std::round((h - s.height) / 2), s.width, s.height));
    x = kMargin + s.width + kMargin;
  } else if (imageView_) {
    imageView_->setFrame(Rect());
  }
  // With an accessory the content view already stops 10 short of it, so no further margin is taken
  // off.
  const double right = contentWidth - (aw > 0 ? 0 : kMargin);
  const double room = std::max(0.0, right - x);
  switch (style_) {
    case TableViewCellStyle::Default:
      if (textLabel_) textLabel_->setFrame(Rect(x, 0, room, h));
      break;
    // The detail is measured first and may take all the room; the title gets the rest. With 290 of
    // room and an 80-wide detail, the title is 204 wide after the gap of 6.
    case TableViewCellStyle::Value1: {
      double detailWidth = 0;
      if (detailTextLabel_) {
        detailWidth = std::min(room, detailTextLabel_->sizeThatFits({room, h}).width);
        detailTextLabel_->setFrame(Rect(right - detailWidth, 0, detailWidth, h));
      }
      if (textLabel_) {
        const double gap = detailWidth > 0 ? 6 : 0;
        textLabel_->setFrame(Rect(x, 0, std::max(0.0, room - detailWidth - gap), h));
      }
      break;
    }
    case TableViewCellStyle::Value2: {
      // The smaller value keeps the title inside a narrow cell. Normally the title ends at 91 and
      // the detail starts at 97.
      const double titleRight = std::min(right, kValue2TitleWidth);
      if (textLabel_) textLabel_->setFrame(Rect(x, 0, std::max(0.0, titleRight - x), h));
      if (detailTextLabel_) {
        const double dx = titleRight + 6;
        detailTextLabel_->setFrame(Rect(dx, 0, std::max(0.0, right - dx), h));
      }
      break;
    }
    case TableViewCellStyle::Subtitle: {
      // An empty label counts as zero high, so the other one is centred alone. With heights 20 and
      // 14 in a 44-high row, the title starts at 5 and the detail at 25.
      const double th = textLabel_ && !textLabel_->text().empty() ? textLabel_->sizeThatFits({room, h}).height : 0;
      const double dh =
          detailTextLabel_ && !detailTextLabel_->text().empty() ? detailTextLabel_->sizeThatFits({room, h}).height : 0;
      const double top = std::round((h - th - dh) / 2);
      if (textLabel_) textLabel_->setFrame(Rect(x, top, room, th));
      if (detailTextLabel_) detailTextLabel_->setFrame(Rect(x, top + th, room, dh));
      break;
    }
  }
}

void TableViewCell::drawOverlay(Context& context, const Rect& rect) {
  if (separatorStyle_ == TableViewCellSeparatorStyle::None) return;
  // One device pixel in points, 0.5 on a screen of scale 2, so the line stays as thin as the
  // screen allows.
  const double px = 1.0 / Screen::main().scale();
  const EdgeInsets inset = effectiveSeparatorInset();
  const double width = rect.width() - inset.left - inset.right;
  // Insets that use up the whole width leave no line at all, so a large inset hides the separator
  // of a single row.
  if (width <= 0) return;
  context.fillRect(Rect(rect.x() + inset.left, rect.maxY() - px, width, px), separatorColor_);
}

}  // namespace kit
