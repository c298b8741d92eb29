/*
 * Connects a camera to preview views and to still capture. Callers on any thread record what they
 * want (inputs, running or not) under mutex_, and requestApply brings applyOnMain to the main
 * thread, which makes or drops the live source to match. Frames then go from the source through
 * deliver to the previews. Stills take another path: the output gets a connection for the
 * session's camera and captures on its own serial queue.
 */
#include "kit/media/CaptureSession.h"

#include <algorithm>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/MainThread.h"
#include "kit/media/CaptureVideoPreviewView.h"

namespace kit {

// Returns null when there is no camera or it cannot be opened; in the second case the reason comes
// from the device's canOpen.
std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::deviceInputWithDevice(const CaptureDevicePtr& device,
                                                                             std::string* error) {
  if (!device) {
    if (error) *error = "no camera";
    return nullptr;
  }
  if (!device->canOpen(error)) return nullptr;
  return std::make_shared<CaptureDeviceInput>(device);
}

void CaptureConnection::setVideoScaleAndCropFactor(double factor) {
  // The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when the
  // bounds cross. With a limit of 4, a factor of 6 becomes 4 and 0.5 becomes 1.
  factor_ = std::clamp(factor, 1.0, std::max(1.0, videoMaxScaleAndCropFactor()));
}

CaptureStillImageOutput::CaptureStillImageOutput() : queue_(DispatchQueue::serial("still image output")) {}

// The connection is kept while the camera stays the same, so a zoom factor set on it lasts from
// one call to the next. Another camera gets a fresh connection.
std::shared_ptr<CaptureConnection> CaptureStillImageOutput::connectionWithVideo() const {
  auto session = session_.lock();
  const CaptureDevicePtr device = session ? session->videoDevice() : nullptr;
  std::lock_guard lock(mutex_);
  if (!device) {
    connection_.reset();
    return nullptr;
  }
  if (!connection_ || connection_->device() != device) connection_ = std::make_shared<CaptureConnection>(device);
  return connection_;
}

// The running state, device and factor are read here, at the time of the call; a later stop or
// zoom does not alter a still already queued. The completion runs on the output's queue, not the
// main one, and gets either a picture or an error text.
void CaptureStillImageOutput::captureStillImageAsynchronouslyFromConnection(
    const std::shared_ptr<CaptureConnection>& connection, Completion completion) {
  auto session = session_.lock();
  const bool running = session && session->isRunning();
  const CaptureDevicePtr device = connection ? connection->device() : nullptr;
  const double factor = connection ? connection->videoScaleAndCropFactor() : 1;
  queue_->async([running, device, factor, completion = std::move(completion)] {
    if (!completion) return;
    if (!device) return completion(nullptr, std::string("no video connection"));
    if (!running) return completion(nullptr, std::string("the session is not running"));
    ImagePtr still = device->captureStill(factor);
    if (!still) return completion(nullptr, std::string("the camera gave no picture"));
    completion(std::move(still), std::nullopt);
  });
}

CaptureSession::~CaptureSession() {
  if (!source_) return;
  source_->setFrameHandler({});
  if (isMainThread()) {
    source_->stop();
  } else {
    // Sources live on the main thread; the last one to hold the session may not.
    DispatchQueue::main()->async([source = std::move(source_)] { source->stop(); });
  }
}

void CaptureSession::beginConfiguration() {
  std::lock_guard lock(mutex_);
  // Counted so that configurations can nest: after two begins, the first commit lowers the depth
  // from 2 to 1 and applies nothing, and the second reaches 0 and applies.
  ++configurationDepth_;
}

void CaptureSession::commitConfiguration() {
  {
    // The inner scope releases mutex_ before requestApply, which on the main thread runs
    // applyOnMain directly, and that takes mutex_ itself.
    std::lock_guard lock(mutex_);
    if (configurationDepth_ > 0) --configurationDepth_;
    if (configurationDepth_ > 0) return;
  }
  requestApply();
}

// A session holds one input at a time; to change cameras, remove the old input before adding the
// new one.
bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
  if (!input) return false;
  std::lock_guard lock(mutex_);
  return inputs_.empty();
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input) {
  if (!canAddInput(input)) {
    Log::line("CaptureSession: cannot add the input");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    inputs_.push_back(input);
    if (configurationDepth_ > 0) return;
  }
  requestApply();
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
  {
    std::lock_guard lock(mutex_);
    std::erase(inputs_, input);
    // Inside a configuration the change waits for the commit. Removing one camera and adding
    // another between begin and commit thus replaces the source in a single step.
    if (configurationDepth_ > 0) return;
  }
  requestApply();
}

std::vector<std::shared_ptr<CaptureDeviceInput>> CaptureSession::inputs() const {
  std::lock_guard lock(mutex_);
  return inputs_;
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureStillImageOutput>& output) {
  if (!output) return;
  // shared_from_this requires the session to be owned by a shared_ptr already. Outputs play no
  // part in choosing the live source, so no apply follows.
  output->attach(shared_from_this());
  std::lock_guard lock(mutex_);
  outputs_.push_back(output);
}

void CaptureSession::startRunning() {
  {
    std::lock_guard lock(mutex_);
    wantRunning_ = true;
  }
  requestApply();
}

void CaptureSession::stopRunning() {
  {
    std::lock_guard lock(mutex_);
    wantRunning_ = false;
  }
  requestApply();
}

// Tells what was asked for, not whether frames arrive: it is true right after startRunning, even
// before a source exists or without an input.
bool CaptureSession::isRunning() const {
  std::lock_guard lock(mutex_);
  return wantRunning_;
}

CaptureDevicePtr CaptureSession::videoDevice() const {
  std::lock_guard lock(mutex_);
  return inputs_.empty() ? nullptr : inputs_.back()->device();
}

void CaptureSession::addPreview(const std::shared_ptr<CaptureVideoPreviewView>& preview) {
  KIT_ASSERT_MAIN_THREAD();
  previews_.push_back(preview);
  // Front camera pictures are mirrored, as in a mirror. Before a source exists the preview starts
  // unmirrored, and applyOnMain corrects it when it makes one.
  preview->setVideoMirrored(sourceDevice_ && sourceDevice_->position() == CaptureDevicePosition::Front);
  if (auto frame = latestFrame()) preview->showFrame(frame);
}

ImagePtr CaptureSession::latestFrame() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

void CaptureSession::requestApply() {
  // On the main thread the change has taken effect when this returns; elsewhere it is queued,
  // holding the session weakly so that a waiting request does not keep it alive.
  if (isMainThread()) return applyOnMain();
  // Every request reads the state wanted when it runs, so requests from several threads end in
  // the state asked for last.
  std::weak_ptr<CaptureSession> weak = weak_from_this();
  DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->applyOnMain();
  });
}

void CaptureSession::applyOnMain() {
  bool running;
  CaptureDevicePtr device;
  {
    std::lock_guard lock(mutex_);
    // A request queued earlier may run in the middle of a configuration; it can be dropped, since
    // the final commit makes a new one.
    if (configurationDepth_ > 0) return;
    running = wantRunning_;
    device = inputs_.empty() ? nullptr : inputs_.back()->device();
  }
  // The old source is stopped and released before another is made, so the session does not hold
  // two at once. If the camera is unchanged and still wanted, the source keeps running
  // undisturbed.
  if (source_ && (!running || device != sourceDevice_)) {
    source_->stop();
    source_->setFrameHandler({});
    source_.reset();
    sourceDevice_.reset();
  }
  if (running && device && !source_) {
    source_ = device->makeFrameSource();
    sourceDevice_ = device;
    std::erase_if(previews_, [](const auto& weak) { return weak.expired(); });
    // Mirroring is set before the source starts, so the first frame of a new camera already
    // appears the right way round.
    for (const auto& weak : previews_) {
      if (auto preview = weak.lock()) preview->setVideoMirrored(device->position() == CaptureDevicePosition::Front);
    }
    if (source_) {
      // The source lives no longer than the session, which detaches it on the way out.
      source_->setFrameHandler([this](const ImagePtr& frame) { deliver(frame); });
      source_->start();
    }
  }
}

void CaptureSession::deliver(const ImagePtr& frame) {
  {
    // latestFrame may be asked for from another thread, so latest_ is guarded; previews_ is used
    // on the main thread only and takes no lock.
    std::lock_guard lock(mutex_);
    latest_ = frame;
  }
  std::erase_if(previews_, [](const auto& weak) { return weak.expired(); });
  // Walks a copy, so the loop stays valid if showing a frame leads to a change of previews_.
  const auto previews = previews_;
  for (const auto& weak : previews) {
    if (auto preview = weak.lock()) preview->showFrame(frame);
  }
}

}  // namespace kit
