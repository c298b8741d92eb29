#include "ui/scan/ScannViewController.h"

#include <algorithm>
#include <cctype>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"

const std::shared_ptr<XHScanningView>& ScannViewController::scanningView() {
  if (!scanningView_) {
    const kit::Size screen = kit::Screen::main().bounds().size;
    scanningView_ = std::make_shared<XHScanningView>(kit::Rect(0, 0, screen.width, screen.height - kBarHeight));
    scanningView_->setMyCodeBtnActionBlock([] {});
  }
  return scanningView_;
}

void ScannViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);

  // The reader fills the screen below the 64-point bar. A screen's view here already starts below
  // the bar, so the reader sits at the top of the view; it is as tall as the screen less the bar.
  const kit::Rect frame = view()->frame();
  readerView_ = std::make_shared<kit::BarcodeReaderView>(kit::Rect(0, 0, frame.width(), frame.height() - kBarHeight));
  readerView_->addSubview(scanningView());
  readerView_->setReaderDelegate(std::dynamic_pointer_cast<ScannViewController>(sharedViewController()));
  readerView_->setTorchMode(kit::BarcodeReaderView::TorchMode::Off);
  // The window as the overlay was made; its first drawing moves it, but the crop stays.
  const kit::Rect window = scanningView()->clearRect();
  view()->addSubview(readerView_);
  readerView_->setScanCrop(getScanCropWithScanRect(window, readerView_->bounds()));
  readerView_->start();
}

void ScannViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (!stoppedByLeaving_ || !readerView_) return;
  stoppedByLeaving_ = false;
  readerView_->start();
}

void ScannViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // The camera is let go with the screen: a reader left running would go on reading codes
  // nobody sees, and hold the camera from the next screen that opens it.
  if (!readerView_ || !readerView_->isScanning()) return;
  readerView_->stop();
  stoppedByLeaving_ = true;
}

kit::Rect ScannViewController::getScanCropWithScanRect(const kit::Rect& scanRect, const kit::Rect& readerBounds) {
  const double x = scanRect.x(), y = scanRect.y(), w = scanRect.width(), h = scanRect.height();
  const double Wb = readerBounds.width(), Hb = readerBounds.height();
  return kit::Rect(y / Hb, 1 - (x + w) / Wb, (y + h) / Hb, 1 - x / Wb);
}

// Nothing on this machine took the address (no browser, or no opener at all): the person is told
// instead of facing a still screen, and once the message has gone the reader reads again, so the
// screen stays of use.
void ScannViewController::linkNotOpened() {
  kit::StatusOverlay::showErrorWithStatus(kLinkNotOpenedText);
  std::weak_ptr<ScannViewController> weak = std::static_pointer_cast<ScannViewController>(sharedViewController());
  const double shown = kit::StatusOverlay::displayDurationForString(kLinkNotOpenedText);
  kit::DispatchQueue::main()->after(kit::Clock::seconds(std::max(shown, kRereadPause)), [weak] {
    if (auto screen = weak.lock()) screen->resumeReading();
  });
}

bool ScannViewController::isWebAddress(const std::string& text) {
  std::string lower(text.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t rest = 0;
  if (lower.rfind("http://", 0) == 0) {
    rest = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    rest = 8;
  } else {
    return false;
  }
  if (rest >= text.size() || text[rest] == '/') return false;  // no host
  return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

void ScannViewController::readerViewDidReadSymbols(kit::BarcodeReaderView& reader,
                                                   const std::vector<kit::BarcodeSymbol>& symbols,
                                                   const kit::ImagePtr&) {
  reader.stop();
  if (symbols.empty()) return;
  const std::string& text = symbols.front().data;
  if (isWebAddress(text)) {
    // The address goes to the opener as it is, one argument, never through a shell.
    std::weak_ptr<ScannViewController> weakScreen =
        std::static_pointer_cast<ScannViewController>(sharedViewController());
    kit::Application::sharedApplication().openURL(text, [weakScreen](bool opened) {
      auto screen = weakScreen.lock();
      if (!opened && screen) screen->linkNotOpened();
    });
    return;
  }
  // Anything else is only shown: a scanned code must not start whatever it names.
  kit::Log::line("ScannViewController: a code that is no web address is shown, not opened");
  auto alert = std::make_shared<kit::AlertView>("", text, std::weak_ptr<kit::AlertViewDelegate>{}, "确定");
  std::weak_ptr<ScannViewController> weak = std::static_pointer_cast<ScannViewController>(sharedViewController());
  alert->show([weak](int) {
    // The code is most likely still in view: read at once, it would bring the alert straight
    // back and the person could neither move on nor reach the back button.
    kit::DispatchQueue::main()->after(kit::Clock::seconds(kRereadPause), [weak] {
      if (auto screen = weak.lock()) screen->resumeReading();
    });
  });
}

void ScannViewController::resumeReading() {
  if (!readerView_) return;
  if (!view()->window()) {
    // Gone from the screen meanwhile: reading starts again when the screen is back.
    stoppedByLeaving_ = true;
    return;
  }
  readerView_->start();
}
