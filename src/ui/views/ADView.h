#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/View.h"

class ADViewDelegate {
 public:
  virtual ~ADViewDelegate() = default;
  // Open the advert's link; nullopt when the advert record had none.
  virtual void toAdWebViewControllerWithUrlString(const std::optional<std::string>& urlString) = 0;
};

// The advert laid over the whole home page: a picture with a short text from an advert record. It
// fades in when shown and fades out and leaves its superview when closed. A tap on the advert asks
// the delegate to open the advert's link; the overlay stays until the delegate takes it away.
// Filling does not show it and showing does not fill it. Main thread only.
class ADView : public kit::View, public kit::MessageBox {
 public:
  // The page behind takes no touches until the advert is closed or followed.
  bool blocksScreenBehind() const override { return true; }

  static constexpr const char* kNibName = "ADView";
  static constexpr double kFadeDuration = 0.2;
  static constexpr double kCornerRadius = 10;

  // The first view of the "ADView" nib, laid out and wired. The stock layout is registered under
  // that name on first use unless a nib of that name is registered already.
  static std::shared_ptr<ADView> viewFromNib();

  // Fills the overlay from an advert record ("showpic", "tip", "weburl"); only the link is kept.
  void setAdDic(const kit::Value& record);
  // Adds the overlay to `view` (in front of what is there) and fades it in from transparent.
  void showInView(kit::View& view);
  // The close control's action: fades out, then leaves the superview (finished or not).
  void close(kit::View* sender);
  // The advert control's action: hands the link to the delegate.
  void adDetail(kit::View* sender);

  const std::shared_ptr<kit::ImageView>& adImage() const { return adImage_; }
  void setAdImage(std::shared_ptr<kit::ImageView> view) { adImage_ = std::move(view); }
  const std::shared_ptr<kit::Label>& adText() const { return adText_; }
  void setAdText(std::shared_ptr<kit::Label> label) { adText_ = std::move(label); }
  // Held weakly, like the nib's outlet.
  std::shared_ptr<kit::ImageView> adBg() const { return adBg_.lock(); }
  void setAdBg(std::weak_ptr<kit::ImageView> view) { adBg_ = std::move(view); }
  const std::optional<std::string>& webUrl() const { return webUrl_; }
  void setWebUrl(std::optional<std::string> url) { webUrl_ = std::move(url); }
  // Held weakly.
  std::shared_ptr<ADViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ADViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The nib's controls, for whoever drives the overlay by touch.
  const std::shared_ptr<kit::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<kit::Button>& adButton() const { return adButton_; }

  void layoutSubviews() override;

 private:
  // The stock nib: dimmed backdrop, a rounded card with the picture and its text, an invisible
  // control over the picture for the advert and a close control at the card's top-right corner.
  static std::shared_ptr<kit::View> makeFromStockNib();

  std::shared_ptr<kit::ImageView> adImage_;
  std::shared_ptr<kit::Label> adText_;
  std::weak_ptr<kit::ImageView> adBg_;
  std::optional<std::string> webUrl_;
  std::weak_ptr<ADViewDelegate> delegate_;
  std::shared_ptr<kit::Button> closeButton_;
  std::shared_ptr<kit::Button> adButton_;
};
