#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/media/CaptureDevice.h"

namespace kit {

class CaptureSession;
class CaptureVideoPreviewView;
class DispatchQueue;

// A camera opened for a session. Opening may fail (the camera is missing, busy or refused).
class CaptureDeviceInput {
 public:
  // Null with the reason in `error` when the camera cannot be opened.
  static std::shared_ptr<CaptureDeviceInput> deviceInputWithDevice(const CaptureDevicePtr& device,
                                                                   std::string* error = nullptr);
  explicit CaptureDeviceInput(CaptureDevicePtr device) : device_(std::move(device)) {}
  const CaptureDevicePtr& device() const { return device_; }

 private:
  CaptureDevicePtr device_;
};

// The link between the session's camera and the still output: the zoom a still is taken with.
class CaptureConnection {
 public:
  explicit CaptureConnection(CaptureDevicePtr device) : device_(std::move(device)) {}
  const CaptureDevicePtr& device() const { return device_; }
  double videoMaxScaleAndCropFactor() const { return device_->videoMaxScaleAndCropFactor(); }
  double videoScaleAndCropFactor() const { return factor_; }
  // Kept within 1 and the camera's limit.
  void setVideoScaleAndCropFactor(double factor);

 private:
  CaptureDevicePtr device_;
  double factor_ = 1;
};

// Takes JPEG stills from the session's camera. The completion runs on the output's own serial
// queue ("still image output"), never on the main queue: receivers hop there themselves. A capture
// that yields no sample calls it with null and the reason.
class CaptureStillImageOutput {
 public:
  using Completion = std::function<void(ImagePtr sample, const std::optional<std::string>& error)>;

  CaptureStillImageOutput();
  // The connection to the session's video input; null while the session has none.
  std::shared_ptr<CaptureConnection> connectionWithVideo() const;
  void captureStillImageAsynchronouslyFromConnection(const std::shared_ptr<CaptureConnection>& connection,
                                                     Completion completion);

 private:
  friend class CaptureSession;
  void attach(const std::shared_ptr<CaptureSession>& session) { session_ = session; }

  std::weak_ptr<CaptureSession> session_;
  std::shared_ptr<DispatchQueue> queue_;
  mutable std::mutex mutex_;
  mutable std::shared_ptr<CaptureConnection> connection_;
};

// One camera pipeline: inputs, outputs and the previews that show its frames. Configuration and
// start/stop may come from any thread and take effect in the order they were asked for; frames
// reach the previews on the main queue. One video input at a time, as on a phone.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  CaptureSession() = default;
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Groups changes; the frame source follows the inputs at the outermost commit.
  void beginConfiguration();
  void commitConfiguration();

  bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
  void addInput(const std::shared_ptr<CaptureDeviceInput>& input);
  void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs() const;
  void addOutput(const std::shared_ptr<CaptureStillImageOutput>& output);

  void startRunning();
  void stopRunning();
  bool isRunning() const;
  // The camera the session films with now (null without an input).
  CaptureDevicePtr videoDevice() const;

  // Previews register themselves; the latest frame is what they show.
  void addPreview(const std::shared_ptr<CaptureVideoPreviewView>& preview);
  ImagePtr latestFrame() const;

 private:
  // Main thread: makes the source follow the wanted state.
  void applyOnMain();
  void requestApply();
  void deliver(const ImagePtr& frame);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
  std::vector<std::shared_ptr<CaptureStillImageOutput>> outputs_;
  int configurationDepth_ = 0;
  bool wantRunning_ = false;
  ImagePtr latest_;
  // Main-thread state.
  std::shared_ptr<CaptureFrameSource> source_;
  CaptureDevicePtr sourceDevice_;
  std::vector<std::weak_ptr<CaptureVideoPreviewView>> previews_;
};

}  // namespace kit
