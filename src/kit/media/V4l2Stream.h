#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"

struct v4lconvert_data;
struct v4l2_format;

namespace kit {

// Frames from one video capture node, converted to RGB by libv4lconvert whatever the camera
// sends (YUYV, MJPEG...). Opening takes the camera; it is released when the stream goes. One
// thread at a time.
class V4l2Stream {
 public:
  // The node opened and streaming at the size nearest `wanted`; null with a reason otherwise.
  static std::unique_ptr<V4l2Stream> open(const std::string& node, Size wanted, std::string* error);
  ~V4l2Stream();
  V4l2Stream(const V4l2Stream&) = delete;
  V4l2Stream& operator=(const V4l2Stream&) = delete;

  // The size of the frames as they come (landscape on a webcam).
  Size frameSize() const { return {double(width_), double(height_)}; }
  // The next frame, waiting up to `timeout`; null on a time-out, a damaged frame or a failure
  // (`error` says which; empty for a time-out or a damaged frame, which a caller just retries).
  ImagePtr nextFrame(std::chrono::milliseconds timeout, std::string* error);

  // Whether the node is a video capture device (asked of the driver; false for anything else).
  static bool isCaptureNode(const std::string& node);
  // The driver's name for the camera ("" when it cannot be asked).
  static std::string cardName(const std::string& node);

 private:
  V4l2Stream() = default;
  bool start(Size wanted, std::string* error);
  ImagePtr convert(const unsigned char* data, std::size_t size);

  struct Buffer {
    void* start = nullptr;
    std::size_t length = 0;
  };
  int fd_ = -1;
  v4lconvert_data* convert_ = nullptr;
  bool streaming_ = false;  // mmap buffers; else read()
  std::vector<Buffer> buffers_;
  std::vector<unsigned char> raw_, rgb_;
  int width_ = 0, height_ = 0;
  std::size_t stride_ = 0;
  // The format agreed with the camera and the one asked of the converter.
  std::unique_ptr<v4l2_format> source_, target_;
};

}  // namespace kit
