#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"

namespace kit {

// The local stand-in for a platform's login page: a box over the dimmed key window asking for a
// user name, with "取消" and "登录". The answer is given once: the user name, or nothing when the
// person cancels or the sheet goes away unanswered. Only one sheet shows at a time. Main thread only.
class LoginSheet : public View, public MessageBox {
 public:
  using Answer = std::function<void(const std::optional<std::string>& userName)>;

  LoginSheet(std::string title, Answer onAnswer);
  ~LoginSheet() override;

  // Shows over the key window; false (and a log line) without one or while another sheet shows.
  bool show();
  // What "登录" does with the name typed: answers with it, trimmed, and closes. An empty name is
  // refused (false) and the sheet stays.
  bool answer(const std::string& userName);
  // What "取消" does: answers with nothing and closes.
  void cancel();

  const std::string& title() const { return title_; }
  std::shared_ptr<TextField> nameField() const { return nameField_; }
  std::shared_ptr<Button> loginButton() const { return loginButton_; }
  std::shared_ptr<Button> cancelButton() const { return cancelButton_; }

  // The window waits under the dimmed backdrop for the answer.
  bool blocksScreenBehind() const override { return true; }

  // The sheet on screen now, if any.
  static std::shared_ptr<LoginSheet> visibleSheet();

  void layoutSubviews() override;

 private:
  void finish(const std::optional<std::string>& userName);

  std::string title_;
  Answer answer_;
  std::shared_ptr<View> box_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<TextField> nameField_;
  std::shared_ptr<Button> loginButton_;
  std::shared_ptr<Button> cancelButton_;
};

}  // namespace kit
