#pragma once

#include <memory>

#include "kit/media/CaptureSession.h"
#include "kit/ui/ImageView.h"

namespace kit {

enum class VideoGravity { Resize, ResizeAspect, ResizeAspectFill };

// The live picture of a session: the latest frame, filling the view (aspect-fill unless told
// otherwise) and cut at its edges. A zoom is its transform. A front camera's picture shows
// mirrored, as a phone shows it: the person sees themselves as in a mirror, while stills stay as
// the camera sees. Main thread only.
class CaptureVideoPreviewView : public ImageView {
 public:
  explicit CaptureVideoPreviewView(std::shared_ptr<CaptureSession> session, const Rect& frame = {});
  static std::shared_ptr<CaptureVideoPreviewView> make(std::shared_ptr<CaptureSession> session, const Rect& frame);

  const std::shared_ptr<CaptureSession>& session() const { return session_; }
  VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity gravity);
  // Called by the session with each new frame.
  void showFrame(const ImagePtr& frame);
  // Set by the session from the camera it films with: frames show flipped left to right.
  bool isVideoMirrored() const { return mirrored_; }
  void setVideoMirrored(bool mirrored);

  // Black where no frame covers the view.
  void draw(Context& context, const Rect& rect) override;

 private:
  std::shared_ptr<CaptureSession> session_;
  VideoGravity gravity_ = VideoGravity::ResizeAspectFill;
  bool mirrored_ = false;
};

}  // namespace kit
