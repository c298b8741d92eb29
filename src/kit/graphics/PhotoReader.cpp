#include "kit/graphics/PhotoReader.h"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/graphics/DecodeBudget.h"
#include "kit/graphics/LargeDecodeThread.h"

namespace kit {

namespace {

// The same bounds the other decoders keep: a few bytes of header must not make us allocate
// gigabytes, and cairo takes no side beyond 32767.
constexpr long long kMaxReadPixels = 1LL << 27;
constexpr int kMaxReadSide = 32767;
// Decodes that hold more than this (a progressive camera photo's coefficients) run one at a time
// on the large-decode thread.
constexpr std::size_t kLargeDecodeBytes = 16u << 20;

bool startVips() {
  static bool started = [] {
    if (VIPS_INIT("filmframe") != 0) {
      Log::line("PhotoReader: libvips does not start: " + std::string(vips_error_buffer()));
      vips_error_clear();
      return false;
    }
    // Its operation cache would keep decoded photos alive behind the app's own caches, and the
    // app reads each file once per size anyway.
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    // Decodes already run on several of the app's threads; each one's own pool stays small.
    vips_concurrency_set(1);
    // How the process keeps the memory of decodes is the large-decode thread's to set.
    LargeDecodeThread::shared();
    return true;
  }();
  return started;
}

std::string takeVipsError() {
  char* text = vips_error_buffer_copy();
  std::string message = text ? text : "";
  g_free(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  if (message.empty()) message = "unreadable";
  return message;
}

struct Unref {
  void operator()(VipsImage* image) const {
    if (image) g_object_unref(image);
  }
};
using VipsPtr = std::unique_ptr<VipsImage, Unref>;

int intField(VipsImage* image, const char* name, int fallback) {
  int value = fallback;
  if (vips_image_get_typeof(image, name) && vips_image_get_int(image, name, &value) != 0) value = fallback;
  return value;
}

std::string stringField(VipsImage* image, const char* name) {
  const char* value = nullptr;
  if (vips_image_get_typeof(image, name) && vips_image_get_string(image, name, &value) == 0 && value) return value;
  return {};
}

// The comment segments of a JPEG: this libvips does not hand them out. They stand among the
// markers before the first scan, so only the file's head is walked.
std::string jpegComments(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[4];
  if (!in.read(reinterpret_cast<char*>(head), 2) || head[0] != 0xFF || head[1] != 0xD8) return {};
  std::string comments;
  while (in.read(reinterpret_cast<char*>(head), 4)) {
    if (head[0] != 0xFF) break;
    const int marker = head[1];
    if (marker == 0xDA || marker == 0xD9) break;  // the scan, or the end
    const std::size_t length = (std::size_t(head[2]) << 8) | head[3];
    if (length < 2) break;
    if (marker == 0xFE) {
      std::string text(length - 2, '\0');
      if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) break;
      comments += text;
    } else {
      in.seekg(static_cast<std::streamoff>(length - 2), std::ios::cur);
    }
  }
  return comments;
}

// What a decode holds at its peak: the bitmap it hands over, and a progressive JPEG's whole
// coefficient buffer (two bytes a sample at the file's size, whatever the output scale) or an
// interlaced picture read whole before it can shrink.
std::size_t decodeCost(VipsImage* header, const std::string& loader, long long outWidth, long long outHeight) {
  const long long w = header->Xsize, h = header->Ysize;
  long long cost = outWidth * outHeight * 4;
  if (loader.rfind("jpegload", 0) == 0 && intField(header, "jpeg-multiscan", 0)) {
    const bool fullColour = stringField(header, "jpeg-chroma-subsample").rfind("4:4:4", 0) == 0;
    cost += w * h * (fullColour ? 6 : 3);
  } else if (intField(header, "interlaced", 0)) {
    cost += w * h * std::max(3, header->Bands);
  }
  return static_cast<std::size_t>(cost);
}

struct Sink {
  cairo_surface_t* surface = nullptr;
  int bands = 3;
};

// Rows of sRGB bytes (grey, grey and alpha, RGB or RGBA) into premultiplied native ARGB words.
int writeRows(VipsRegion* region, VipsRect* area, void* state) {
  auto* sink = static_cast<Sink*>(state);
  unsigned char* base = cairo_image_surface_get_data(sink->surface);
  const int stride = cairo_image_surface_get_stride(sink->surface);
  const int bands = sink->bands;
  const bool alpha = bands == 2 || bands == 4;
  for (int y = area->top; y < area->top + area->height; ++y) {
    const auto* p = reinterpret_cast<const unsigned char*>(VIPS_REGION_ADDR(region, area->left, y));
    auto* out = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * stride) + area->left;
    for (int x = 0; x < area->width; ++x, p += bands) {
      std::uint32_t r, g, b, a = 255;
      if (bands >= 3) r = p[0], g = p[1], b = p[2];
      else r = g = b = p[0];
      if (alpha) a = p[bands - 1];
      if (a < 255) {
        r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
      }
      out[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return 0;
}

// A JPEG opened shrunk by the largest eighth that keeps `outWidth` x `outHeight`, its decode
// started on the calling thread: libvips would start it on one of its own workers, and a
// progressive photo's coefficients would then live in whichever worker's heap, not in the one the
// large-decode thread keeps warm. Null when it cannot be.
VipsPtr loadJpegHere(const std::string& path, VipsImage* header, long long outWidth, long long outHeight) {
  if (stringField(header, "vips-loader").rfind("jpegload", 0) != 0) return nullptr;
  int shrink = 8;
  while (shrink > 1 && ((header->Xsize + shrink - 1) / shrink < outWidth || (header->Ysize + shrink - 1) / shrink < outHeight))
    shrink /= 2;
  VipsPtr loaded(vips_image_new_from_file(path.c_str(), "shrink", shrink, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                          VIPS_FAIL_ON_TRUNCATED, nullptr));
  if (!loaded) return nullptr;
  VipsRegion* region = vips_region_new(loaded.get());
  VipsRect first{0, 0, 1, 1};
  const bool started = region && vips_region_prepare(region, &first) == 0;
  if (region) g_object_unref(region);
  return started ? std::move(loaded) : nullptr;
}

// Decodes the picture `header` opened, shrunk by `factor` to `outWidth` x `outHeight`, into `result`.
// `onThisThread`: the decode's own work runs on the calling thread as far as libvips lets it.
void decodeInto(PhotoReader::Result& result, VipsPtr header, const std::string& path, double factor,
                long long outWidth, long long outHeight, std::size_t cost, bool onThisThread) {
  const long long width = header->Xsize;
  DecodeBudget::Hold hold(DecodeBudget::shared(), cost);
  VipsPtr picture;
  if (factor < 1) {
    VipsImage* shrunk = nullptr;
    // Kept in the file's own orientation, which the image carries; shrunk while it loads where the
    // format allows (JPEG by eighths, WebP and HEIF at any size).
    int failed;
    if (VipsPtr loaded = onThisThread ? loadJpegHere(path, header.get(), outWidth, outHeight) : nullptr) {
      failed = vips_thumbnail_image(loaded.get(), &shrunk, static_cast<int>(outWidth), "height",
                                    static_cast<int>(outHeight), "no_rotate", TRUE, "size", VIPS_SIZE_DOWN, nullptr);
    } else {
      // The loader's options ride on the name, as this libvips takes them for a thumbnail.
      const std::string withOptions = path + "[fail_on=truncated]";
      failed = vips_thumbnail(withOptions.c_str(), &shrunk, static_cast<int>(outWidth), "height",
                              static_cast<int>(outHeight), "no_rotate", TRUE, "size", VIPS_SIZE_DOWN, nullptr);
    }
    if (failed) {
      result.error = takeVipsError();
      return;
    }
    picture.reset(shrunk);
  } else {
    picture = std::move(header);
  }
  if (picture->Type != VIPS_INTERPRETATION_sRGB || picture->BandFmt != VIPS_FORMAT_UCHAR) {
    VipsImage* converted = nullptr;
    if (vips_colourspace(picture.get(), &converted, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
      result.error = takeVipsError();
      return;
    }
    picture.reset(converted);
    if (picture->BandFmt != VIPS_FORMAT_UCHAR) {
      VipsImage* cast = nullptr;
      if (vips_cast_uchar(picture.get(), &cast, nullptr) != 0) {
        result.error = takeVipsError();
        return;
      }
      picture.reset(cast);
    }
  }
  if (picture->Bands > 4) {
    VipsImage* first = nullptr;
    if (vips_extract_band(picture.get(), &first, 0, "n", 4, nullptr) != 0) {
      result.error = takeVipsError();
      return;
    }
    picture.reset(first);
  }

  Sink sink;
  sink.bands = picture->Bands;
  sink.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture->Xsize, picture->Ysize);
  if (cairo_surface_status(sink.surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(sink.surface);
    result.error = "out of memory";
    return;
  }
  cairo_surface_flush(sink.surface);
  if (vips_sink_disc(picture.get(), writeRows, &sink) != 0) {
    cairo_surface_destroy(sink.surface);
    result.error = takeVipsError();
    return;
  }
  cairo_surface_mark_dirty(sink.surface);
  result.surface = sink.surface;
  // As the file says: a picture with an alpha channel keeps the flag even where it is all opaque.
  result.hasAlpha = sink.bands == 2 || sink.bands == 4;
  result.shrink = static_cast<double>(picture->Xsize) / static_cast<double>(width);
}

}  // namespace

PhotoReader::Result PhotoReader::read(const std::string& path, DecodeLimit limit) {
  Result result;
  if (!startVips()) {
    result.error = "no picture reader";
    return result;
  }
  // The loader is chosen by the file's bytes; a truncated file fails instead of padding with grey.
  VipsPtr header(vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                          VIPS_FAIL_ON_TRUNCATED, nullptr));
  if (!header) {
    result.error = takeVipsError();
    return result;
  }
  const long long width = header->Xsize, height = header->Ysize;
  if (width <= 0 || height <= 0) {
    result.error = "empty picture";
    return result;
  }
  const std::string loader = stringField(header.get(), "vips-loader");
  result.exifOrientation = std::clamp(vips_image_get_orientation(header.get()), 1, 8);

  // The smallest size that still keeps both sides the limit asks for.
  const double longest = static_cast<double>(std::max(width, height));
  const double shortest = static_cast<double>(std::min(width, height));
  double factor = 1;
  if (limit.longSide > 0 || limit.shortSide > 0)
    factor = std::min(1.0, std::max(limit.longSide > 0 ? limit.longSide / longest : 0.0,
                                    limit.shortSide > 0 ? limit.shortSide / shortest : 0.0));
  const long long outWidth = std::max(1LL, static_cast<long long>(std::ceil(width * factor - 1e-9)));
  const long long outHeight = std::max(1LL, static_cast<long long>(std::ceil(height * factor - 1e-9)));
  if (outWidth > kMaxReadSide || outHeight > kMaxReadSide || outWidth * outHeight > kMaxReadPixels) {
    result.error = "unsupported size " + std::to_string(outWidth) + "x" + std::to_string(outHeight);
    return result;
  }

  // What needs tens of megabytes to decode runs where the last such decode left its memory.
  const std::size_t cost = decodeCost(header.get(), loader, outWidth, outHeight);
  if (cost >= kLargeDecodeBytes) {
    LargeDecodeThread::shared().run(
        [&] { decodeInto(result, std::move(header), path, factor, outWidth, outHeight, cost, true); });
  } else {
    decodeInto(result, std::move(header), path, factor, outWidth, outHeight, cost, false);
  }
  if (result.surface && loader.rfind("jpegload", 0) == 0) result.comment = jpegComments(path);
  return result;
}

}  // namespace kit
