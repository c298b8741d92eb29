#pragma once

#include <memory>
#include <vector>

#include "kit/graphics/Geometry.h"
#include "kit/media/BarcodeScanner.h"
#include "kit/media/CaptureFrameSource.h"
#include "kit/ui/View.h"

namespace kit {

class BarcodeReaderView;
class ImageView;

class BarcodeReaderViewDelegate {
 public:
  virtual ~BarcodeReaderViewDelegate() = default;
  // Codes were read from `image`, in the order the scanner reports them (never empty).
  virtual void readerViewDidReadSymbols(BarcodeReaderView& reader, const std::vector<BarcodeSymbol>& symbols,
                                        const ImagePtr& image) = 0;
};

// A live camera picture that reads the codes in it: it shows each frame of its source and, while
// scanning, decodes it and reports the codes found to its delegate (on the main queue, where the
// frames arrive). Its default source is the machine's camera (the back one first); without one it
// is a picture source with no pictures. Main thread only.
class BarcodeReaderView : public View {
 public:
  enum class TorchMode { Off, On, Auto };

  explicit BarcodeReaderView(const Rect& frame = {});
  ~BarcodeReaderView() override;

  std::shared_ptr<CaptureFrameSource> frameSource() const { return source_; }
  // A reader that is scanning goes on scanning from the new source.
  void setFrameSource(std::shared_ptr<CaptureFrameSource> source);

  void setReaderDelegate(std::weak_ptr<BarcodeReaderViewDelegate> delegate) { delegate_ = std::move(delegate); }
  TorchMode torchMode() const { return torch_; }
  void setTorchMode(TorchMode mode) { torch_ = mode; }
  // The part of the camera's image to read, normalised (0 to 1 on each axis) in the sensor's own
  // orientation, which a camera backend applies; the default reads the whole image. A picture
  // source's frames are upright pictures and are read whole.
  Rect scanCrop() const { return scanCrop_; }
  void setScanCrop(const Rect& crop) { scanCrop_ = crop; }

  void start();
  void stop();
  bool isScanning() const { return scanning_; }

  // What the reader shows: the latest frame.
  const std::shared_ptr<ImageView>& preview() const { return preview_; }

  void layoutSubviews() override;

 private:
  void onFrame(const ImagePtr& frame);
  static std::shared_ptr<CaptureFrameSource> defaultSource();

  std::shared_ptr<CaptureFrameSource> source_;
  std::weak_ptr<BarcodeReaderViewDelegate> delegate_;
  std::shared_ptr<ImageView> preview_;
  TorchMode torch_ = TorchMode::Auto;
  Rect scanCrop_{0, 0, 1, 1};
  bool scanning_ = false;
};

}  // namespace kit
