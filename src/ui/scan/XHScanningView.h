#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kit/graphics/Color.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

// What the code-scanning screen lays over the camera picture: a dimmed veil with a clear square
// window, corner marks and a thin white outline round the window, a green line sweeping down the
// window for ever, and a hint below it. Main thread only.
class XHScanningView : public kit::View {
 public:
  static constexpr double kInset = 55;           // the window's left edge, and its right margin
  static constexpr double kCreatedTop = 30;      // the window's top until the first drawing
  static constexpr double kDrawnTop = 90;        // ... and from then on
  static constexpr double kSweepSeconds = 3;
  static constexpr const char* kHint = "将二维码放入框内，即可自动扫描";
  static constexpr const char* kMyCodeTitle = "我的二维码";

  explicit XHScanningView(const kit::Rect& frame);

  // 0, the code style, is the only one with a window.
  std::int64_t scanningStyle() const { return scanningStyle_; }
  const kit::Rect& clearRect() const { return clearRect_; }
  // The veil over everything outside the window (the view's own background stays clear, so that
  // the window shows what lies beneath).
  kit::Color veilColor() const { return veilColor_; }

  const std::shared_ptr<kit::ImageView>& scanningImageView();
  const std::shared_ptr<kit::Label>& QRCodeTipLabel();
  // Made on the first drawing and never shown.
  const std::shared_ptr<kit::Button>& myQRCodeButton() const { return myQRCodeButton_; }
  void setMyCodeBtnActionBlock(std::function<void()> block) { myCodeBtnActionBlock_ = std::move(block); }

  // Starts the sweep: the line runs from the top of the window to its bottom in 3 s, again and again.
  void scanning();
  // Sets the style and redraws inside a 0.3 s animation.
  void transformScanningTypeWithStyle(std::int64_t style);
  void pushMyCodeView();

  // Lays out the window for the current style (moving it to its drawn place and the hint below
  // it), then veils the view, clears the window and draws its marks.
  void draw(kit::Context& context, const kit::Rect& rect) override;

 private:
  void makeMyCodeButton();

  std::int64_t scanningStyle_ = 0;
  kit::Rect clearRect_;
  kit::Color veilColor_;
  std::shared_ptr<kit::ImageView> scanningImageView_;
  std::shared_ptr<kit::Label> QRCodeTipLabel_;
  std::shared_ptr<kit::Button> myQRCodeButton_;
  std::function<void()> myCodeBtnActionBlock_;
};
