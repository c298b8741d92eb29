#include "kit/media/BarcodeReaderView.h"

#include <string>

#include "kit/foundation/Log.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/PictureFrameSource.h"
#include "kit/ui/ImageView.h"

namespace kit {

BarcodeReaderView::BarcodeReaderView(const Rect& frame)
    : View(frame), preview_(std::make_shared<ImageView>(Rect(0, 0, frame.width(), frame.height()))) {
  setBackgroundColor(Color::black());
  setClipsToBounds(true);
  preview_->setContentMode(ContentMode::AspectFill);
  addSubview(preview_);
  setFrameSource(defaultSource());
}

std::shared_ptr<CaptureFrameSource> BarcodeReaderView::defaultSource() {
  // A scanner looks away from the person holding it: the back camera first, as the other camera
  // screens open it.
  if (const auto device = CaptureDevice::defaultDevice()) {
    std::string why;
    if (device->canOpen(&why)) return device->makeFrameSource();
    Log::line("BarcodeReaderView: cannot open " + device->localizedName() + ": " + why);
  }
  return std::make_shared<PictureFrameSource>();
}

BarcodeReaderView::~BarcodeReaderView() {
  if (source_) {
    source_->stop();
    source_->setFrameHandler({});
  }
}

void BarcodeReaderView::setFrameSource(std::shared_ptr<CaptureFrameSource> source) {
  if (source_) {
    source_->stop();
    source_->setFrameHandler({});
  }
  source_ = std::move(source);
  if (!source_) return;
  // The source lives no longer than this view (which detaches it when it goes), so it may call back
  // into it directly.
  source_->setFrameHandler([this](const ImagePtr& frame) { onFrame(frame); });
  if (scanning_) source_->start();
}

void BarcodeReaderView::start() {
  scanning_ = true;
  if (source_) source_->start();
}

void BarcodeReaderView::stop() {
  scanning_ = false;
  if (source_) source_->stop();
}

void BarcodeReaderView::layoutSubviews() { preview_->setFrame(bounds()); }

void BarcodeReaderView::onFrame(const ImagePtr& frame) {
  preview_->setImage(frame);
  if (!scanning_ || !frame) return;
  auto symbols = BarcodeScanner::scan(*frame);
  if (symbols.empty()) return;
  if (auto delegate = delegate_.lock()) delegate->readerViewDidReadSymbols(*this, symbols, frame);
}

}  // namespace kit
