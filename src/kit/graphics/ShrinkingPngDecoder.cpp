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
  // Interlace handling stays off: an interlaced picture then comes as its seven passes, each a
  // smaller picture of its own, whose pixels are added to the squares they fall in.
  const bool interlaced = png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE;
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
  // A plain picture finishes its squares a row of them at a time; the passes of an interlaced one
  // touch every square again, so it keeps a sum for each (a few times the smaller picture's size).
  const std::size_t rowOfSums = static_cast<std::size_t>(outWidth) * 4;
  job.sums.assign(interlaced ? rowOfSums * static_cast<std::size_t>(outHeight) : rowOfSums, 0);
  unsigned char* out = cairo_image_surface_get_data(job.surface);
  const int stride = cairo_image_surface_get_stride(job.surface);
  // Columns past the last whole square only when the picture is narrower than one; rows likewise.
  const png_uint_32 usedColumns = std::min<png_uint_32>(width, static_cast<png_uint_32>(outWidth) * k);
  const std::uint32_t count = std::min<png_uint_32>(k, height) * std::min<png_uint_32>(k, usedColumns);
  auto finish = [&](png_uint_32 outRow, std::uint32_t* sums) {
    auto* words = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(outRow) * stride);
    for (int x = 0; x < outWidth; ++x) {
      const std::uint32_t* sum = &sums[static_cast<std::size_t>(x) * 4];
      auto mean = [&](int c) { return (sum[c] + count / 2) / count; };
      words[x] = (mean(0) << 24) | (mean(1) << 16) | (mean(2) << 8) | mean(3);
    }
  };
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    if (rows == 0 || columns == 0) continue;  // libpng skips an empty pass too
    const png_uint_32 firstRow = interlaced ? PNG_PASS_START_ROW(pass) : 0;
    const png_uint_32 rowStep = interlaced ? PNG_PASS_ROW_OFFSET(pass) : 1;
    const png_uint_32 firstColumn = interlaced ? PNG_PASS_START_COL(pass) : 0;
    const png_uint_32 columnStep = interlaced ? PNG_PASS_COL_OFFSET(pass) : 1;
    for (png_uint_32 i = 0; i < rows; ++i) {
      png_read_row(job.png, job.row.data(), nullptr);
      const png_uint_32 y = firstRow + i * rowStep;
      const png_uint_32 outRow = y / k;
      if (outRow >= static_cast<png_uint_32>(outHeight)) continue;  // rows past the last whole square
      std::uint32_t* sums = interlaced ? &job.sums[outRow * rowOfSums] : job.sums.data();
      for (png_uint_32 j = 0, x = firstColumn; j < columns && x < usedColumns; ++j, x += columnStep) {
        const png_byte* p = &job.row[j * 4];
        const std::uint32_t a = p[3];
        std::uint32_t* sum = &sums[(x / k) * 4];
        sum[0] += a;
        sum[1] += (p[0] * a + 127) / 255;
        sum[2] += (p[1] * a + 127) / 255;
        sum[3] += (p[2] * a + 127) / 255;
      }
      if (interlaced || ((y + 1) % k != 0 && y + 1 != height)) continue;
      finish(outRow, sums);
      std::fill(job.sums.begin(), job.sums.end(), 0);
    }
  }
  if (interlaced) {
    for (int outRow = 0; outRow < outHeight; ++outRow) {
      finish(static_cast<png_uint_32>(outRow), &job.sums[static_cast<std::size_t>(outRow) * rowOfSums]);
    }
  }
  png_read_end(job.png, nullptr);
  cairo_surface_mark_dirty(job.surface);
  cairo_surface_t* surface = job.surface;
  job.surface = nullptr;
  return surface;
}

}  // namespace kit
