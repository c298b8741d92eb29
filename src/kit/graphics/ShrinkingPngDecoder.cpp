#include "kit/graphics/ShrinkingPngDecoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace kit {

namespace {

// Everything libpng touches lives here, made before setjmp, so a longjmp out of it skips no
// destructor.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const unsigned char* bytes = nullptr;
  std::size_t size = 0, offset = 0;
  std::string error;
  cairo_surface_t* surface = nullptr;
  std::vector<png_byte> row;
  std::vector<std::uint32_t> sums;

  ~PngJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (surface) cairo_surface_destroy(surface);
  }
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->size - job->offset < length) png_error(png, "truncated");
  std::copy_n(job->bytes + job->offset, length, out);
  job->offset += length;
}

void onError(png_structp png, png_const_charp message) {
  static_cast<PngJob*>(png_get_error_ptr(png))->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

bool start(PngJob& job, const unsigned char* bytes, std::size_t size) {
  job.bytes = bytes;
  job.size = size;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  job.info = job.png ? png_create_info_struct(job.png) : nullptr;
  if (!job.png || !job.info) {
    job.error = "out of memory";
    return false;
  }
  png_set_read_fn(job.png, &job, readFromMemory);
  return true;
}

}  // namespace

bool ShrinkingPngDecoder::readHeader(const unsigned char* bytes, std::size_t size, Header& header) {
  if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return false;
  PngJob job;
  if (!start(job, bytes, size)) return false;
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_read_info(job.png, job.info);
  header.width = png_get_image_width(job.png, job.info);
  header.height = png_get_image_height(job.png, job.info);
  header.interlaced = png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE;
  return true;
}

cairo_surface_t* ShrinkingPngDecoder::decode(const unsigned char* bytes, std::size_t size, int factor,
                                             bool& hasAlpha, std::string& error) {
  PngJob job;
  if (!start(job, bytes, size)) {
    error = job.error;
    return nullptr;
  }
  if (setjmp(png_jmpbuf(job.png))) {
    error = job.error;
    return nullptr;
  }
  png_read_info(job.png, job.info);
  if (png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE) {
    error = "interlaced";
    return nullptr;
  }
  const png_byte colorType = png_get_color_type(job.png, job.info);
  hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
  // Whatever the file holds, eight-bit red, green, blue and alpha come out.
  png_set_expand(job.png);
  png_set_strip_16(job.png);
  png_set_gray_to_rgb(job.png);
  png_set_add_alpha(job.png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(job.png, job.info);

  const png_uint_32 width = png_get_image_width(job.png, job.info), height = png_get_image_height(job.png, job.info);
  const unsigned k = static_cast<unsigned>(std::max(1, factor));
  const int outWidth = static_cast<int>(std::max<png_uint_32>(1, width / k));
  const int outHeight = static_cast<int>(std::max<png_uint_32>(1, height / k));
  job.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWidth, outHeight);
  if (cairo_surface_status(job.surface) != CAIRO_STATUS_SUCCESS) {
    error = "out of memory";
    return nullptr;
  }
  job.row.resize(png_get_rowbytes(job.png, job.info));
  job.sums.assign(static_cast<std::size_t>(outWidth) * 4, 0);
  unsigned char* out = cairo_image_surface_get_data(job.surface);
  const int stride = cairo_image_surface_get_stride(job.surface);
  const std::uint32_t area = k * k;
  // Columns past the last whole square only when the picture is narrower than one.
  const png_uint_32 usedColumns = std::min<png_uint_32>(width, static_cast<png_uint_32>(outWidth) * k);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(job.png, job.row.data(), nullptr);
    const png_uint_32 outRow = y / k;
    if (outRow >= static_cast<png_uint_32>(outHeight)) continue;  // rows past the last whole square
    for (png_uint_32 x = 0; x < usedColumns; ++x) {
      const png_byte* p = &job.row[x * 4];
      const std::uint32_t a = p[3];
      std::uint32_t* sum = &job.sums[(x / k) * 4];
      sum[0] += a;
      sum[1] += (p[0] * a + 127) / 255;
      sum[2] += (p[1] * a + 127) / 255;
      sum[3] += (p[2] * a + 127) / 255;
    }
    if ((y + 1) % k != 0 && y + 1 != height) continue;
    const std::uint32_t count = std::min<std::uint32_t>(area, (y % k + 1) * std::min<png_uint_32>(k, usedColumns));
    auto* words = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(outRow) * stride);
    for (int x = 0; x < outWidth; ++x) {
      const std::uint32_t* sum = &job.sums[static_cast<std::size_t>(x) * 4];
      auto mean = [&](int c) { return (sum[c] + count / 2) / count; };
      words[x] = (mean(0) << 24) | (mean(1) << 16) | (mean(2) << 8) | mean(3);
    }
    std::fill(job.sums.begin(), job.sums.end(), 0);
  }
  png_read_end(job.png, nullptr);
  cairo_surface_mark_dirty(job.surface);
  cairo_surface_t* surface = job.surface;
  job.surface = nullptr;
  return surface;
}

}  // namespace kit
