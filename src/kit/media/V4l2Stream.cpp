/*
 * Drives one V4L2 node from opening to RGB frames. open() calls start(), which agrees a format
 * with converter and driver, then either maps and queues buffers and starts streaming, or prepares
 * a buffer for read(). nextFrame() polls, takes the raw data by whichever way was chosen and
 * passes it to convert(), which relies on the sizes start() settled. The destructor undoes
 * whatever part of this was reached, so a failed start needs no cleanup of its own.
 */
#include "kit/media/V4l2Stream.h"

#include <fcntl.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kit {

namespace {

constexpr int kBufferCount = 4;

// ioctl, again while a signal interrupts it.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ::ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

// Reads errno, so it must be called before another system call can overwrite it.
std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool queryCapabilities(int fd, v4l2_capability& caps) {
  std::memset(&caps, 0, sizeof caps);
  return xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
}

// What this node itself does (a camera's metadata node shares the device's capabilities).
std::uint32_t nodeCapabilities(const v4l2_capability& caps) {
  // device_caps is filled in only when the driver sets V4L2_CAP_DEVICE_CAPS; without the flag the
  // general set is all there is to go by.
  return (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
}

}  // namespace

// A node that cannot be opened for reading and writing counts as no capture node. Besides video
// capture it must offer streaming or read(), the two ways start() knows to get frames.
bool V4l2Stream::isCaptureNode(const std::string& node) {
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_capability caps;
  const bool capture = queryCapabilities(fd, caps) && (nodeCapabilities(caps) & V4L2_CAP_VIDEO_CAPTURE) &&
                       (nodeCapabilities(caps) & (V4L2_CAP_STREAMING | V4L2_CAP_READWRITE));
  ::close(fd);
  return capture;
}

std::string V4l2Stream::cardName(const std::string& node) {
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  v4l2_capability caps;
  std::string name;
  if (queryCapabilities(fd, caps)) {
    // The length is bounded by the array, so a name that fills it without a closing zero is not
    // read past its end.
    name.assign(reinterpret_cast<const char*>(caps.card), strnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
  }
  ::close(fd);
  return name;
}

std::unique_ptr<V4l2Stream> V4l2Stream::open(const std::string& node, Size wanted, std::string* error) {
  // The constructor is private, which rules out std::make_unique. Owned from the start, the stream
  // is destroyed on either early return below, which closes whatever was opened.
  std::unique_ptr<V4l2Stream> stream(new V4l2Stream);
  stream->fd_ = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (stream->fd_ < 0) {
    if (error) *error = failure("cannot open " + node);
    return nullptr;
  }
  if (!stream->start(wanted, error)) return nullptr;
  return stream;
}

bool V4l2Stream::start(Size wanted, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  v4l2_capability caps;
  if (!queryCapabilities(fd_, caps)) return fail(failure("not a video device"));
  const std::uint32_t can = nodeCapabilities(caps);
  if (!(can & V4L2_CAP_VIDEO_CAPTURE)) return fail("not a video capture device");
  convert_ = v4lconvert_create(fd_);
  if (!convert_) return fail("the format converter cannot be made");

  // Ask the converter which of the camera's formats gives RGB at the size nearest the wish.
  target_ = std::make_unique<v4l2_format>();
  source_ = std::make_unique<v4l2_format>();
  std::memset(target_.get(), 0, sizeof *target_);
  target_->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  target_->fmt.pix.width = std::uint32_t(wanted.width);
  target_->fmt.pix.height = std::uint32_t(wanted.height);
  target_->fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  target_->fmt.pix.field = V4L2_FIELD_ANY;
  if (v4lconvert_try_format(convert_, target_.get(), source_.get()) != 0) {
    return fail(std::string("no format converts to RGB: ") + v4lconvert_get_error_message(convert_));
  }
  // The driver may change source_ in this call to what it can really do, so the sizes are read
  // back from it afterwards instead of being taken from the wish.
  if (xioctl(fd_, VIDIOC_S_FMT, source_.get()) != 0) return fail(failure("the camera refuses the format"));
  // The camera may have settled on another size; the converter's target follows it.
  target_->fmt.pix.width = source_->fmt.pix.width;
  target_->fmt.pix.height = source_->fmt.pix.height;
  if (v4lconvert_try_format(convert_, target_.get(), nullptr) != 0 || target_->fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) {
    return fail("no conversion to RGB at the camera's size");
  }
  width_ = int(target_->fmt.pix.width);
  height_ = int(target_->fmt.pix.height);
  if (width_ <= 0 || height_ <= 0) return fail("the camera gives empty frames");
  // A row takes at least three bytes a pixel, even if the converter reports a smaller
  // bytesperline: 1280 pixels need 3840 bytes. With 720 rows rgb_ then holds at least 2,764,800
  // bytes.
  stride_ = std::max<std::size_t>(target_->fmt.pix.bytesperline, std::size_t(width_) * 3);
  rgb_.resize(std::max<std::size_t>(target_->fmt.pix.sizeimage, stride_ * std::size_t(height_)));

  if (can & V4L2_CAP_STREAMING) {
    v4l2_requestbuffers request;
    std::memset(&request, 0, sizeof request);
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
      return fail(failure("the camera has no buffers (in use?)"));
    }
    // The driver may grant another number of buffers than was asked for, so the loop goes by the
    // count it wrote back. Buffers are added in index order, which lets nextFrame() use the
    // driver's index to look into buffers_.
    for (std::uint32_t i = 0; i < request.count; ++i) {
      v4l2_buffer buffer;
      std::memset(&buffer, 0, sizeof buffer);
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) return fail(failure("a buffer cannot be queried"));
      void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
      if (start == MAP_FAILED) return fail(failure("a buffer cannot be mapped"));
      // Recorded before it is queued, so that the destructor unmaps it even if queuing fails.
      buffers_.push_back({start, buffer.length});
      if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return fail(failure("a buffer cannot be queued"));
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Buffers are queued before streaming starts, so the driver has somewhere to put the first
    // frames.
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) return fail(failure("the camera does not start"));
    streaming_ = true;
  } else if (can & V4L2_CAP_READWRITE) {
    // Room for four bytes a pixel at least, in case the reported image size is smaller: 3,686,400
    // bytes at 1280 x 720.
    raw_.resize(std::max<std::size_t>(source_->fmt.pix.sizeimage, std::size_t(width_) * std::size_t(height_) * 4));
  } else {
    return fail("the camera can neither stream nor be read");
  }
  return true;
}

// Runs for half-started streams too, hence the checks. Streaming stops before the buffers it fills
// are unmapped, and the descriptor is closed last because the steps before it, the converter
// included, work on it.
V4l2Stream::~V4l2Stream() {
  if (streaming_) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  for (const auto& buffer : buffers_) ::munmap(buffer.start, buffer.length);
  if (convert_) v4lconvert_destroy(convert_);
  if (fd_ >= 0) ::close(fd_);
}

ImagePtr V4l2Stream::nextFrame(std::chrono::milliseconds timeout, std::string* error) {
  // Cleared first, so that null with an empty error tells the caller to try again, and an old
  // message is not taken for a new failure.
  if (error) error->clear();
  pollfd ready{fd_, POLLIN, 0};
  const int polled = ::poll(&ready, 1, int(timeout.count()));
  if (polled == 0 || (polled < 0 && errno == EINTR)) return nullptr;
  if (polled < 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL))) {
    if (error) *error = polled < 0 ? failure("waiting for a frame failed") : "the camera went away";
    return nullptr;
  }
  if (!streaming_) {
    const ssize_t n = ::read(fd_, raw_.data(), raw_.size());
    if (n < 0) {
      // The node is non-blocking, so even after poll() there may be nothing to read; that counts
      // as a time-out, not as a failure.
      if (errno == EAGAIN || errno == EINTR) return nullptr;
      if (error) *error = failure("reading a frame failed");
      return nullptr;
    }
    return convert(raw_.data(), std::size_t(n));
  }
  v4l2_buffer buffer;
  std::memset(&buffer, 0, sizeof buffer);
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  if (xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
    if (errno == EAGAIN) return nullptr;
    if (error) *error = failure("taking a frame failed");
    return nullptr;
  }
  ImagePtr frame;
  // A buffer the driver marks as damaged is not converted, but it still goes back to the queue
  // below.
  if (buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
    const auto& mapped = buffers_[buffer.index];
    // The byte count comes from the driver and is capped at the mapped length, so the converter is
    // not sent past the mapping.
    frame = convert(static_cast<const unsigned char*>(mapped.start), std::min<std::size_t>(buffer.bytesused, mapped.length));
  }
  // Only after convert(), which reads straight from the mapped memory: once queued, the driver may
  // overwrite it. If buffers were not returned, the driver would soon have none left to fill. A
  // failure here sets the error even when a good frame is returned.
  if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0 && error) *error = failure("a buffer cannot be queued again");
  return frame;
}

ImagePtr V4l2Stream::convert(const unsigned char* data, std::size_t size) {
  // A damaged frame (a USB hiccup cuts an MJPEG short) is skipped, not shown.
  const int written = v4lconvert_convert(convert_, source_.get(), target_.get(), const_cast<unsigned char*>(data),
                                         int(size), rgb_.data(), int(rgb_.size()));
  // The last row needs no padding: a 4 x 2 image with a stride of 16 needs 16 + 12 = 28 bytes, not
  // 32. start() has refused heights below 1, so height_ - 1 cannot wrap. The error stays empty,
  // and callers simply retry.
  if (written < 0 || std::size_t(written) < stride_ * std::size_t(height_ - 1) + std::size_t(width_) * 3) return nullptr;
  std::vector<std::uint32_t> pixels(std::size_t(width_) * std::size_t(height_));
  const std::size_t stride = stride_;
  for (int y = 0; y < height_; ++y) {
    const unsigned char* row = rgb_.data() + std::size_t(y) * stride;
    std::uint32_t* out = pixels.data() + std::size_t(y) * std::size_t(width_);
    for (int x = 0; x < width_; ++x, row += 3) {
      // Packs opaque ARGB: red 0x12, green 0x34 and blue 0x56 give 0xff123456. The row padding is
      // dropped, since the output rows are exactly width_ apart.
      out[x] = 0xff000000u | (std::uint32_t(row[0]) << 16) | (std::uint32_t(row[1]) << 8) | row[2];
    }
  }
  return Image::fromPixels(width_, height_, std::move(pixels), 1, ImageOrientation::Up, false);
}

}  // namespace kit
