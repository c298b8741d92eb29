#include "kit/media/CaptureVideoPreviewView.h"

namespace kit {

CaptureVideoPreviewView::CaptureVideoPreviewView(std::shared_ptr<CaptureSession> session, const Rect& frame)
    : ImageView(frame), session_(std::move(session)) {
  setContentMode(ContentMode::AspectFill);
  setClipsToBounds(true);
  setBackgroundColor(Color::black());
  setUserInteractionEnabled(false);
}

std::shared_ptr<CaptureVideoPreviewView> CaptureVideoPreviewView::make(std::shared_ptr<CaptureSession> session,
                                                                       const Rect& frame) {
  auto view = std::make_shared<CaptureVideoPreviewView>(session, frame);
  if (session) session->addPreview(view);
  return view;
}

void CaptureVideoPreviewView::setVideoGravity(VideoGravity gravity) {
  gravity_ = gravity;
  setContentMode(gravity == VideoGravity::Resize         ? ContentMode::ScaleToFill
                 : gravity == VideoGravity::ResizeAspect ? ContentMode::AspectFit
                                                         : ContentMode::AspectFill);
}

void CaptureVideoPreviewView::showFrame(const ImagePtr& frame) { setImage(frame); }

}  // namespace kit
