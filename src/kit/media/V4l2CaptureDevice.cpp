/*
 * Finds the machine's video capture nodes, wraps each as a camera and takes live frames or stills
 * from it. Nodes are listed by number, filtered by asking the driver, then turned into devices.
 * Preview and stills meet in a relay: makeFrameSource() gives it to the source and keeps a weak
 * pointer, and takeFrame() looks there first, opening the node itself only when no live frame is
 * to be had. The mutex guards that pointer and the aperture.
 */
#include "kit/media/V4l2CaptureDevice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "kit/foundation/Log.h"
#include "kit/media/LatestFrameRelay.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/media/V4l2FrameSource.h"
#include "kit/media/V4l2Stream.h"

namespace kit {

namespace {

// The number N of a "videoN" name; -1 for any other name.
long nodeNumber(const std::string& name) {
  // At least one digit must follow "video" and at most seven can (12 characters less 5), so the
  // number fits a long and std::stol cannot throw. "video10" gives 10; "video" and "video1a" give
  // -1.
  if (name.size() <= 5 || name.compare(0, 5, "video") != 0 || name.size() > 12) return -1;
  const std::string digits = name.substr(5);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return std::stol(digits);
}

// A camera adjusts its exposure over its first frames; a still taken on its own waits this many.
constexpr int kSettlingFrames = 5;
constexpr auto kStillPatience = std::chrono::seconds(3);

}  // namespace

// The base class is built before node_, so the default name ("video0" for "/dev/video0") is read
// from node before node is moved away.
V4l2CaptureDevice::V4l2CaptureDevice(std::string node, CaptureDevicePosition position, std::string name)
    : CaptureDevice(name.empty() ? std::filesystem::path(node).filename().string() : std::move(name), position),
      node_(std::move(node)) {
  setHasFlash(false);
}

std::vector<std::string> V4l2CaptureDevice::nodeCandidates(const std::filesystem::path& folder) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  // A folder that cannot be read sets ec and gives an empty list; an error midway ends the loop
  // and keeps the entries found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (const long n = nodeNumber(name); n >= 0) found.emplace_back(n, it->path().string());
  }
  // Pairs compare by number first, so video2 comes before video10, which text order would reverse.
  std::sort(found.begin(), found.end());
  std::vector<std::string> nodes;
  for (auto& [n, path] : found) nodes.push_back(std::move(path));
  return nodes;
}

std::vector<std::string> V4l2CaptureDevice::captureNodes(const std::filesystem::path& folder) {
  std::vector<std::string> nodes = nodeCandidates(folder);
  std::erase_if(nodes, [](const std::string& node) { return !V4l2Stream::isCaptureNode(node); });
  return nodes;
}

std::vector<CaptureDevicePtr> V4l2CaptureDevice::devicesForNodes(const std::vector<std::string>& nodes,
                                                                 const std::string& backCamera) {
  std::vector<CaptureDevicePtr> devices;
  bool backFound = false;
  for (const auto& node : nodes) {
    const std::string file = std::filesystem::path(node).filename().string();
    const bool back = !backCamera.empty() && (backCamera == node || backCamera == file);
    backFound = backFound || back;
    std::string card = V4l2Stream::cardName(node);
    // The file name in brackets tells apart two nodes whose drivers report the same card name.
    std::string name = card.empty() ? file : card + " (" + file + ")";
    devices.push_back(std::make_shared<V4l2CaptureDevice>(
        node, back ? CaptureDevicePosition::Back : CaptureDevicePosition::Front, std::move(name)));
  }
  if (!backCamera.empty() && !backFound) {
    Log::line("camera: FILMFRAME_BACK_CAMERA names no capture node (\"" + backCamera + "\"); every camera faces front");
  }
  return devices;
}

Size V4l2CaptureDevice::cleanAperture() const {
  std::lock_guard lock(mutex_);
  return aperture_;
}

bool V4l2CaptureDevice::canOpen(std::string* error) const {
  // Asks only whether the node may be read and written, without opening it, so a camera in use
  // elsewhere passes too.
  if (::access(node_.c_str(), R_OK | W_OK) == 0) return true;
  if (error) *error = node_ + ": " + std::strerror(errno);
  return false;
}

std::shared_ptr<CaptureFrameSource> V4l2CaptureDevice::makeFrameSource() {
  auto relay = std::make_shared<LatestFrameRelay>();
  {
    std::lock_guard lock(mutex_);
    // A weak pointer, so the device does not keep the relay alive once its users are gone. A later
    // call replaces it, and stills then follow the newer source.
    live_ = relay;
  }
  return std::make_shared<V4l2FrameSource>(node_, Size{kFrameWidth, kFrameHeight}, relay);
}

ImagePtr V4l2CaptureDevice::captureStill(double factor) {
  ImagePtr frame = takeFrame();
  if (!frame) return nullptr;
  {
    // Locked only now because takeFrame() takes the same non-recursive mutex and can wait for
    // seconds. The aperture is the frame's size before zooming.
    std::lock_guard lock(mutex_);
    aperture_ = {double(frame->pixelWidth()), double(frame->pixelHeight())};
  }
  return PictureCaptureDevice::zoomed(frame, factor);
}

ImagePtr V4l2CaptureDevice::takeFrame() {
  std::shared_ptr<LatestFrameRelay> live;
  {
    std::lock_guard lock(mutex_);
    live = live_.lock();
  }
  // While the preview runs it holds the camera: its newest frame is the still.
  if (live) {
    if (ImagePtr frame = live->latest()) return frame;
  }
  std::string error;
  auto stream = V4l2Stream::open(node_, {kFrameWidth, kFrameHeight}, &error);
  if (!stream) {
    // The preview may have just started and hold the camera without a frame yet.
    const auto until = std::chrono::steady_clock::now() + kStillPatience;
    // Without a live relay there is nothing to wait for, and the failure is logged at once.
    while (live && std::chrono::steady_clock::now() < until) {
      if (ImagePtr frame = live->latest()) return frame;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Log::line("camera: no still from " + node_ + " (" + error + ")");
    return nullptr;
  }
  ImagePtr frame;
  int frames = 0;
  const auto until = std::chrono::steady_clock::now() + kStillPatience;
  // Each frame replaces the one before, so the fifth is returned, or the latest one if time runs
  // out or the camera fails earlier. The deadline is checked between waits of up to 500 ms, so
  // this can take about 3.5 seconds.
  while (frames < kSettlingFrames && std::chrono::steady_clock::now() < until) {
    if (ImagePtr next = stream->nextFrame(std::chrono::milliseconds(500), &error)) {
      frame = std::move(next);
      ++frames;
    } else if (!error.empty()) {
      break;
    }
  }
  if (!frame) Log::line("camera: no still from " + node_ + (error.empty() ? std::string(" (no frame came)") : " (" + error + ")"));
  return frame;
}

}  // namespace kit
