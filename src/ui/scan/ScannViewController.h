#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/media/BarcodeReaderView.h"
#include "ui/base/BaseViewController.h"
#include "ui/scan/XHScanningView.h"

// The code-scanning screen: a code reader below the bar with the scanning overlay on it. A code
// holding a web address (http or https) is handed to the system to open and the reader stops (when
// nothing opens it, an error says so and reading resumes after it); any other code is shown in an
// alert, and reading resumes a moment (kRereadPause) after the alert is closed, time to move the
// phone off the code or go back. The home page makes one for each visit. Main thread only.
class ScannViewController : public BaseViewController, public kit::BarcodeReaderViewDelegate {
 public:
  static constexpr const char* kTitle = "二维码扫描";
  static constexpr double kBarHeight = 64;
  // Seconds the reader rests after "确定" closed a code's alert.
  static constexpr double kRereadPause = 2.0;
  static constexpr const char* kLinkNotOpenedText = "无法打开该链接";

  const std::shared_ptr<kit::BarcodeReaderView>& readerView() const { return readerView_; }
  // Made on first use, as tall as the screen less the bar.
  const std::shared_ptr<XHScanningView>& scanningView();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // The reader's crop for the window `scanRect` over a reader of `readerBounds`: the camera image
  // lies a quarter turn against the screen, so the axes swap; the third and fourth numbers are the
  // far edges of the window, not its size.
  static kit::Rect getScanCropWithScanRect(const kit::Rect& scanRect, const kit::Rect& readerBounds);

  void readerViewDidReadSymbols(kit::BarcodeReaderView& reader, const std::vector<kit::BarcodeSymbol>& symbols,
                                const kit::ImagePtr& image) override;

  // Whether a decoded text is an address this screen hands on: http or https with a host, no
  // spaces or control characters.
  static bool isWebAddress(const std::string& text);

 private:
  void resumeReading();
  void linkNotOpened();

  std::shared_ptr<kit::BarcodeReaderView> readerView_;
  std::shared_ptr<XHScanningView> scanningView_;
  bool stoppedByLeaving_ = false;
};
