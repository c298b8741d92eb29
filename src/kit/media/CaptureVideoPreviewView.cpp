#include "kit/media/CaptureVideoPreviewView.h"

#include <cairo.h>

#include "kit/graphics/Context.h"

namespace kit {

CaptureVideoPreviewView::CaptureVideoPreviewView(std::shared_ptr<CaptureSession> session, const Rect& frame)
    : ImageView(frame), session_(std::move(session)) {
  setContentMode(ContentMode::AspectFill);
  setClipsToBounds(true);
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

void CaptureVideoPreviewView::showFrame(const ImagePtr& frame) {
  setImage(frame && mirrored_ ? frame->withOrientation(mirroredOrientation(frame->orientation())) : frame);
}

// Takes effect with the next frame, which comes from the camera that asked for it.
void CaptureVideoPreviewView::setVideoMirrored(bool mirrored) { mirrored_ = mirrored; }

void CaptureVideoPreviewView::draw(Context& context, const Rect& rect) {
  const ImagePtr frame = displayedImage();
  // Thirty times a second: a frame that fills the view is copied over what lies under it, with
  // no black drawn first and no blending, since nothing of either would show.
  const bool fills = frame && !frame->hasAlpha() && gravity_ != VideoGravity::ResizeAspect && context.alpha() >= 1 &&
                     cairo_get_operator(context.cairo()) == CAIRO_OPERATOR_OVER;
  if (!fills) {
    context.fillRect(rect, Color::black());
    ImageView::draw(context, rect);
    return;
  }
  cairo_set_operator(context.cairo(), CAIRO_OPERATOR_SOURCE);
  ImageView::draw(context, rect);
  cairo_set_operator(context.cairo(), CAIRO_OPERATOR_OVER);
}

}  // namespace kit
