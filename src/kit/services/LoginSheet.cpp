/*
 * Builds a modal box in code and turns whatever ends it into one call of the answer callback. A
 * successful show() adds the sheet to the key window and records it in a process-wide weak
 * pointer, by which a second show() is refused. Both buttons lead to finish(), which takes the
 * sheet down and then calls back; the destructor answers for a sheet that never got that far.
 */
#include "kit/services/LoginSheet.h"

#include <utility>

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// Weak, so this record never keeps a sheet alive and a freed sheet no longer blocks the next.
std::weak_ptr<LoginSheet>& shownSheet() {
  static std::weak_ptr<LoginSheet> sheet;
  return sheet;
}

constexpr double kBoxWidth = 270;
constexpr double kBoxHeight = 150;

}  // namespace

LoginSheet::LoginSheet(std::string title, Answer onAnswer)
    : title_(std::move(title)), answer_(std::move(onAnswer)) {
  setBackgroundColor(Color(0, 0, 0, 0.4));
  box_ = std::make_shared<View>(Rect(0, 0, kBoxWidth, kBoxHeight));
  box_->setBackgroundColor(Color(1, 1, 1, 1));
  box_->setCornerRadius(8);
  addSubview(box_);

  titleLabel_ = std::make_shared<Label>(Rect(10, 12, kBoxWidth - 20, 24));
  titleLabel_->setText(title_);
  titleLabel_->setFont(Font::boldSystemFont(16));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  box_->addSubview(titleLabel_);

  nameField_ = std::make_shared<TextField>(Rect(15, 50, kBoxWidth - 30, 36));
  nameField_->setPlaceholder("用户名");
  nameField_->setBorderWidth(1);
  nameField_->setBorderColor(Color(0.8, 0.8, 0.8, 1));
  box_->addSubview(nameField_);

  // Three gaps of 15 come off the width: (270 - 45) / 2 = 112.5, so the second button runs from
  // 142.5 to 255.
  const double buttonWidth = (kBoxWidth - 45) / 2;
  cancelButton_ = std::make_shared<Button>(Rect(15, 100, buttonWidth, 36));
  cancelButton_->setTitle("取消");
  cancelButton_->setTitleColor(Color(0.4, 0.4, 0.4, 1));
  box_->addSubview(cancelButton_);
  loginButton_ = std::make_shared<Button>(Rect(30 + buttonWidth, 100, buttonWidth, 36));
  loginButton_->setTitle("登录");
  loginButton_->setTitleColor(Color(0.1, 0.5, 1, 1));
  box_->addSubview(loginButton_);

  // The buttons live inside the sheet, so `this` outlives their actions.
  cancelButton_->addTarget([this](Control&) { cancel(); }, ControlEvents::TouchUpInside);
  loginButton_->addTarget([this](Control&) { answer(nameField_->text()); }, ControlEvents::TouchUpInside);
}

LoginSheet::~LoginSheet() {
  // A sheet freed unanswered still answers, so a login never hangs.
  if (answer_) {
    auto answer = std::move(answer_);
    answer(std::nullopt);
  }
}

// A refused sheet keeps its callback, and answers with nothing when it is freed.
bool LoginSheet::show() {
  auto window = Window::keyWindow();
  if (!window) {
    Log::line("LoginSheet: no key window to ask \"" + title_ + "\" on");
    return false;
  }
  if (visibleSheet()) {
    Log::line("LoginSheet: another login is being asked for");
    return false;
  }
  setFrame(window->bounds());
  window->addSubview(sharedView());
  setNeedsLayout();
  layoutIfNeeded();
  shownSheet() = std::static_pointer_cast<LoginSheet>(sharedView());
  nameField_->becomeFirstResponder();
  return true;
}

bool LoginSheet::answer(const std::string& userName) {
  const std::string name = text::trim(userName);
  if (name.empty()) return false;
  finish(name);
  return true;
}

void LoginSheet::cancel() { finish(std::nullopt); }

void LoginSheet::finish(const std::optional<std::string>& userName) {
  // Leaving the superview may drop the last owner; this reference keeps the members usable until
  // the call ends.
  auto keepAlive = sharedView();
  if (nameField_->isFirstResponder()) nameField_->resignFirstResponder();
  // Cleared before the callback runs, so the callback can show another sheet at once.
  if (shownSheet().lock().get() == this) shownSheet().reset();
  removeFromSuperview();
  if (answer_) {
    // Emptied before the call, so neither a repeated finish() nor the destructor can answer twice.
    auto answer = std::move(answer_);
    answer_ = nullptr;
    answer(userName);
  }
}

std::shared_ptr<LoginSheet> LoginSheet::visibleSheet() { return shownSheet().lock(); }

void LoginSheet::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  // Centred, then raised by 60: bounds of 375 x 667 at the origin put the box at (52.5, 198.5).
  box_->setFrame(Rect(b.x() + (b.width() - kBoxWidth) / 2, b.y() + (b.height() - kBoxHeight) / 2 - 60, kBoxWidth,
                      kBoxHeight));
}

}  // namespace kit
