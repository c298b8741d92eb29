#include "kit/ui/SearchBar.h"

#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"

namespace kit {
namespace {

// The magnifier a phone's search field shows before its text, drawn as strokes so it stays sharp
// at every screen scale.
class MagnifierView : public View {
 public:
  MagnifierView() : View(Rect(0, 0, SearchBar::kGlyphInset + SearchBar::kGlyphSize + SearchBar::kGlyphGap, SearchBar::kGlyphSize)) {
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::clear());
  }

  void draw(Context& context, const Rect&) override {
    const double size = SearchBar::kGlyphSize, x = SearchBar::kGlyphInset;
    const double ring = size * 0.62;
    const double line = 1.6;
    context.strokePath(Path::ellipse(Rect(x + line / 2, line / 2, ring, ring)), kGlyphColor, line);
    Path handle;
    const double corner = x + line / 2 + ring * 0.85;
    handle.moveTo(Point(corner, corner - x));
    handle.lineTo(Point(x + size - line / 2, size - line / 2));
    context.strokePath(handle, kGlyphColor, line * 1.3);
  }

 private:
  static constexpr Color kGlyphColor = Color{0.557, 0.557, 0.576, 1};  // 8e8e93, the placeholder's grey
};

}  // namespace

SearchBar::SearchBar(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::fromHex("c9c9ce"));
  field_ = std::make_shared<TextField>();
  field_->setBackgroundColor(Color::white());
  field_->setCornerRadius(5);
  field_->setReturnKeyType(ReturnKeyType::Search);
  // The magnifier, and the text after it rather than flush against the field's edge.
  field_->setLeftView(std::make_shared<MagnifierView>());
  field_->setLeftViewMode(TextFieldViewMode::Always);
  addSubview(field_);
  cancel_ = std::make_shared<Button>(Rect(), ButtonType::Custom);
  cancel_->setTitle(std::string(kCancelTitle));
  cancel_->setTitleColor(Color::fromHex("007aff"));
  cancel_->setHidden(true);
  addSubview(cancel_);
}

// The field and button call back into the bar, which needs its own shared pointer for that, so
// the wiring waits until the bar is given a delegate or laid out, whichever comes first.
void SearchBar::ensureWired() {
  if (wired_) return;
  auto self = std::static_pointer_cast<SearchBar>(weak_from_this().lock());
  if (!self) return;
  wired_ = true;
  field_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(self));
  std::weak_ptr<SearchBar> weakSelf = self;
  cancel_->addTarget(
      weakSelf, [weakSelf](Control&) {
        auto bar = weakSelf.lock();
        if (!bar) return;
        if (auto delegate = bar->delegate()) delegate->searchBarCancelButtonClicked(*bar);
      },
      ControlEvents::TouchUpInside);
}

void SearchBar::setDelegate(std::weak_ptr<SearchBarDelegate> delegate) {
  delegate_ = std::move(delegate);
  ensureWired();
}

std::string SearchBar::text() const { return field_->text(); }
void SearchBar::setText(std::string text) { field_->setText(std::move(text)); }
void SearchBar::setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
void SearchBar::setKeyboardType(KeyboardType type) { field_->setKeyboardType(type); }
void SearchBar::setReturnKeyType(ReturnKeyType type) { field_->setReturnKeyType(type); }

void SearchBar::setShowsCancelButton(bool shows) {
  showsCancel_ = shows;
  cancel_->setHidden(!shows);
  setNeedsLayout();
}

void SearchBar::layoutSubviews() {
  ensureWired();
  const Rect b = bounds();
  const double cancelWidth = showsCancel_ ? kCancelButtonWidth : 0;
  field_->setFrame(Rect(8, 6, b.width() - 16 - cancelWidth, b.height() - 12));
  cancel_->setFrame(Rect(b.width() - cancelWidth - 4, 0, cancelWidth, b.height()));
}

void SearchBar::textFieldDidBeginEditing(TextField&) {
  if (auto delegate = this->delegate()) delegate->searchBarTextDidBeginEditing(*this);
}

bool SearchBar::textField(TextField&, TextRange, const std::string&) {
  // The field changes after this returns; the delegate hears the new text then.
  std::weak_ptr<Responder> weak = weak_from_this();
  RunLoop::main().post([weak] {
    auto bar = std::static_pointer_cast<SearchBar>(weak.lock());
    if (!bar) return;
    if (auto delegate = bar->delegate()) delegate->searchBarTextDidChange(*bar, bar->text());
  });
  return true;
}

bool SearchBar::textFieldShouldReturn(TextField&) {
  if (auto delegate = this->delegate()) delegate->searchBarSearchButtonClicked(*this);
  return false;
}

}  // namespace kit
