#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kit {

enum class ButtonType {
  Custom,  // white titles, nothing drawn by itself
  System,  // titles in the tint colour, dimmed while pressed
};

// A control with a title and an image (side by side, image first) over an optional background
// image, each chosen per state. A state without its own value falls back to selected or
// highlighted (when in those states) and then to normal.
class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom);
  explicit Button(const Rect& frame, ButtonType type = ButtonType::Custom);
  static std::shared_ptr<Button> buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
  std::optional<std::string> titleForState(ControlState state) const;
  std::string currentTitle() const;
  void setTitleColor(std::optional<Color> color, ControlState state = ControlState::Normal);
  std::optional<Color> titleColorForState(ControlState state) const;
  Color currentTitleColor() const;
  void setImage(ImagePtr image, ControlState state = ControlState::Normal);
  ImagePtr imageForState(ControlState state) const;
  ImagePtr currentImage() const;
  void setBackgroundImage(ImagePtr image, ControlState state = ControlState::Normal);
  ImagePtr backgroundImageForState(ControlState state) const;
  ImagePtr currentBackgroundImage() const;

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets);

  // The views that show the title and the image (for fonts, alignment, content modes).
  std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ImageView> imageView() const { return imageView_; }

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void draw(Context& context, const Rect& rect) override;

 protected:
  void stateDidChange() override;
  void tintColorDidChange() override { updateAppearance(); }
  void didMoveToSuperview() override { updateAppearance(); }

 private:
  template <typename T>
  static std::optional<T> lookup(const std::map<unsigned, T>& table, ControlState state);
  void updateAppearance();

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgroundImages_;
  EdgeInsets contentInsets_, titleInsets_, imageInsets_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
};

}  // namespace kit
