/*
 * Decodes JPEG and PNG data into cairo bitmaps wrapped in Image objects, and encodes those bitmaps
 * back to JPEG or PNG. The file and memory loaders end in fromData(), which picks a decoder by the
 * leading bytes, while fromPhotoFile() leaves decoding to PhotoReader. Pixels are 32-bit
 * premultiplied ARGB words in the machine's byte order. Orientation is kept beside the pixels as a
 * tag, so pixel access sees the stored bitmap, while size() and encodePNG() work on the upright
 * picture. The with…() methods share one surface through cairo's reference count. Failures come
 * back as a null image, an empty byte vector or false.
 */
#include "kit/graphics/Image.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "kit/foundation/Log.h"
#include "kit/graphics/PhotoReader.h"
#include "kit/graphics/ShrinkingPngDecoder.h"

namespace kit {

namespace {

// Decoded bitmaps larger than this are refused: a few bytes of header must not make us allocate
// gigabytes.
constexpr long long kMaxPixels = 1LL << 27;
constexpr int kMaxSide = 32767;  // cairo's limit

// The sides are tested before the product, which keeps the multiplication small. At four bytes a
// pixel the cap is 512 MiB: 32767 × 4096 passes, 32767 × 4097 does not.
bool acceptableSize(long long w, long long h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

// Cairo reports a failed allocation through an error surface rather than a null pointer, so the
// status has to be asked. Callers get null instead and own the surface otherwise.
cairo_surface_t* newSurface(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// The stride counts bytes and may exceed four times the width, so the offset is added to the byte
// pointer before the cast to words.
std::uint32_t* rowOf(cairo_surface_t* s, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + static_cast<std::size_t>(y) * cairo_image_surface_get_stride(s));
}

// ---- EXIF ------------------------------------------------------------------------------------

int exifOrientationFromApp1(const unsigned char* data, std::size_t size) {
  // Fourteen bytes are the six-byte prefix plus the eight-byte TIFF header, which makes the fixed
  // reads below fall inside the data. 0 means no orientation was found, as the Exif values start
  // at 1.
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 0;
  const unsigned char* tiff = data + 6;
  const std::size_t n = size - 6;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
  else return 0;
  auto u16 = [&](std::size_t off) -> unsigned {
    return little ? tiff[off] | (tiff[off + 1] << 8) : (tiff[off] << 8) | tiff[off + 1];
  };
  // Each byte is widened before it is shifted, so a high byte of 0x80 or more does not pass
  // through a signed int.
  auto u32 = [&](std::size_t off) -> std::size_t {
    return little ? std::size_t(tiff[off]) | (std::size_t(tiff[off + 1]) << 8) | (std::size_t(tiff[off + 2]) << 16) |
                        (std::size_t(tiff[off + 3]) << 24)
                  : (std::size_t(tiff[off]) << 24) | (std::size_t(tiff[off + 1]) << 16) | (std::size_t(tiff[off + 2]) << 8) |
                        std::size_t(tiff[off + 3]);
  };
  if (u16(2) != 42) return 0;
  // Offsets count from the TIFF header, not from the start of the segment, hence the comparison
  // with n rather than size.
  const std::size_t ifd = u32(4);
  if (ifd + 2 > n) return 0;
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    // An entry takes twelve bytes: tag (2), type (2), count (4) and value (4). A table that claims
    // more entries than the data holds ends the search with 0.
    const std::size_t entry = ifd + 2 + std::size_t(i) * 12;
    if (entry + 12 > n) return 0;
    // 0x0112 is the Orientation tag. Its value is stored inside the entry, and a SHORT fills the
    // first two of the four value bytes in either byte order.
    if (u16(entry) == 0x0112) {
      const unsigned type = u16(entry + 2);
      if (type == 3) return static_cast<int>(u16(entry + 8));  // SHORT
      if (type == 4) return static_cast<int>(u32(entry + 8));  // LONG, seen in some writers
      return 0;
    }
  }
  return 0;
}

// The layout is one that exifOrientationFromApp1() reads back: the directory is at TIFF offset 8,
// its entry at 10 and the value at 18. One byte is enough for the values 1 to 8.
std::vector<unsigned char> exifApp1WithOrientation(int value) {
  // "Exif\0\0", little-endian TIFF header, IFD0 with the one Orientation entry.
  std::vector<unsigned char> d = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                  1, 0,                                   // one entry
                                  0x12, 0x01, 3, 0, 1, 0, 0, 0,           // Orientation, SHORT, count 1
                                  static_cast<unsigned char>(value), 0, 0, 0,
                                  0, 0, 0, 0};                            // no next IFD
  return d;
}

// ---- JPEG ------------------------------------------------------------------------------------

struct JpegError {
  // This must stay the first member: libjpeg holds a pointer to it, and the callbacks cast that
  // pointer back to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // Raised by jpegEmitMessage() and polled by the row loop in decodeJpeg(), since libjpeg itself
  // carries on after a warning.
  bool truncated;
};

// libjpeg requires that error_exit does not return. The message is formatted first, while the
// error details are at hand, then control jumps to the setjmp of the running encode or decode.
void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  // Negative levels are warnings and the others trace messages, which are dropped. A warning other
  // than the end of data is counted and decoding goes on.
  if (level < 0) {
    // Warnings. Running out of data is the one we refuse: libjpeg would pad the rest with grey.
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
      err->truncated = true;
      (*cinfo->err->format_message)(cinfo, err->message);
    }
    cinfo->err->num_warnings++;
  }
}

// libjpeg's default prints to stderr; the empty body keeps it quiet.
void jpegOutputMessage(j_common_ptr) {}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Cairo's pixels are native 32-bit words, so on a little-endian machine blue comes first in
// memory. Decoding straight into that order avoids a second pass to swap channels.
constexpr J_COLOR_SPACE kNativeXRGB = JCS_EXT_BGRX;
[[maybe_unused]] constexpr J_COLOR_SPACE kNativeARGB = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kNativeXRGB = JCS_EXT_XRGB;
[[maybe_unused]] constexpr J_COLOR_SPACE kNativeARGB = JCS_EXT_ARGB;
#endif

// Everything the decoder touches lives here, made before setjmp, so a longjmp out of libjpeg skips
// no destructor.
struct JpegDecode {
  jpeg_decompress_struct cinfo;
  JpegError err;
  // Owned by the job only while decoding: failure paths destroy it and reset it to null, and on
  // success the caller takes it over.
  cairo_surface_t* surface = nullptr;
  std::vector<unsigned char> cmykRow;
  int orientation = 1;
  std::string comment;
  double shrink = 1;  // decoded size over the file's
};

// Returns false with `job.err.message` set on failure.
bool decodeJpeg(JpegDecode& job, const unsigned char* bytes, std::size_t size, DecodeLimit limit) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  cinfo.err = jpeg_std_error(&job.err.mgr);
  job.err.mgr.error_exit = jpegErrorExit;
  job.err.mgr.emit_message = jpegEmitMessage;
  job.err.mgr.output_message = jpegOutputMessage;
  job.err.truncated = false;
  job.err.message[0] = 0;
  // A libjpeg error in the calls below comes back here. The handlers have to be installed before
  // this, as even jpeg_create_decompress can fail. The branch touches only the job, whose fields
  // keep their values across the jump.
  if (setjmp(job.err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (job.surface) cairo_surface_destroy(job.surface), job.surface = nullptr;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
  // libjpeg skips these markers unless told to keep them before the header is read. The limit of
  // 0xffff keeps each one whole.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_save_markers(&cinfo, JPEG_COM, 0xffff);
  jpeg_read_header(&cinfo, TRUE);
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker == JPEG_COM) job.comment.append(reinterpret_cast<const char*>(m->data), m->data_length);
  }
  // A file can hold several APP1 segments, and not all are Exif. Those without an orientation
  // yield 0 and are passed over, so the first one with a value wins.
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) {
      if (int o = exifOrientationFromApp1(m->data, m->data_length)) {
        job.orientation = o;
        break;
      }
    }
  }
  // libjpeg turns YCCK into CMYK but does not turn CMYK into RGB, so these files are read as four
  // inks and combined by hand below.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : kNativeXRGB;
  const JDIMENSION longest = std::max(cinfo.image_width, cinfo.image_height);
  const JDIMENSION shortest = std::min(cinfo.image_width, cinfo.image_height);
  if (limit.longSide > 0 || limit.shortSide > 0) {
    // The decoder scales by eighths as it goes: the smallest one that still gives both sides.
    auto enough = [&](unsigned eighths) {
      // Rounds up as libjpeg does for scaled output. For 4000 × 3000 and a long side of 1000, one
      // eighth gives 500 and two eighths give 1000, so the picture decodes at 1000 × 750. A limit
      // of 0 is met by every size.
      return (longest * eighths + 7) / 8 >= static_cast<JDIMENSION>(std::max(0, limit.longSide)) &&
             (shortest * eighths + 7) / 8 >= static_cast<JDIMENSION>(std::max(0, limit.shortSide));
    };
    // The search stops at eight eighths, so a picture smaller than the limit is decoded at its own
    // size and not enlarged.
    unsigned eighths = 1;
    while (eighths < 8 && !enough(eighths)) ++eighths;
    cinfo.scale_num = eighths;
    cinfo.scale_denom = 8;
  }
  // Checked before decoding starts: progressive files allocate for the whole picture up front.
  jpeg_calc_output_dimensions(&cinfo);
  // The size tested is the scaled one, so a file too large to decode whole can still pass when a
  // limit shrinks it.
  if (!acceptableSize(cinfo.output_width, cinfo.output_height)) {
    std::snprintf(job.err.message, sizeof job.err.message, "unsupported size %ux%u", cinfo.output_width, cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // The text boxes in the comment are in the file's pixels. A width of 4000 decoded to 1000 gives
  // 0.25, the factor that fromData() applies to them.
  job.shrink = cinfo.image_width > 0 ? double(cinfo.output_width) / cinfo.image_width : 1;
  jpeg_start_decompress(&cinfo);
  job.surface = newSurface(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  if (!job.surface) {
    std::snprintf(job.err.message, sizeof job.err.message, "out of memory");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (cmyk) job.cmykRow.resize(std::size_t(cinfo.output_width) * 4);
  // Reading a row advances output_scanline. The truncation flag can already be up before the first
  // row, since a progressive file is read through in jpeg_start_decompress.
  while (cinfo.output_scanline < cinfo.output_height && !job.err.truncated) {
    const int y = static_cast<int>(cinfo.output_scanline);
    std::uint32_t* row = rowOf(job.surface, y);
    if (!cmyk) {
      JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
      jpeg_read_scanlines(&cinfo, rows, 1);
      // libjpeg does not promise a value for the unused byte, while cairo takes it as alpha, so it
      // is set to opaque.
      for (unsigned x = 0; x < cinfo.output_width; ++x) row[x] |= 0xff000000u;
    } else {
      JSAMPROW rows[1] = {job.cmykRow.data()};
      jpeg_read_scanlines(&cinfo, rows, 1);
      // Adobe writes inverted CMYK; either way the ink-free value is 255 after this reading.
      for (unsigned x = 0; x < cinfo.output_width; ++x) {
        const unsigned c = job.cmykRow[x * 4], m = job.cmykRow[x * 4 + 1], yy = job.cmykRow[x * 4 + 2],
                       k = job.cmykRow[x * 4 + 3];
        // With 255 meaning no ink, each colour is its own channel dimmed by black: 255 and 255
        // give 255, 128 and 128 give 64.
        const unsigned r = c * k / 255, g = m * k / 255, b = yy * k / 255;
        row[x] = 0xff000000u | (r << 16) | (g << 8) | b;
      }
    }
  }
  // Checked after the loop as well, because the last row can be the one that runs out of data. The
  // partly filled picture is thrown away.
  if (job.err.truncated) {
    jpeg_destroy_decompress(&cinfo);
    cairo_surface_destroy(job.surface);
    job.surface = nullptr;
    return false;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // The rows were written directly into memory, and cairo has to be told before it next uses the
  // surface.
  cairo_surface_mark_dirty(job.surface);
  return true;
}

struct JpegEncode {
  jpeg_compress_struct cinfo;
  JpegError err;
  std::vector<unsigned char> app1;
  // Starting from null makes jpeg_mem_dest allocate the buffer with malloc. Image::encodeJPEG()
  // frees it whether or not encoding worked.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool encodeJpegInto(JpegEncode& job, cairo_surface_t* surface, int quality, int exifOrientation) {
  jpeg_compress_struct& cinfo = job.cinfo;
  cinfo.err = jpeg_std_error(&job.err.mgr);
  job.err.mgr.error_exit = jpegErrorExit;
  job.err.mgr.emit_message = jpegEmitMessage;
  job.err.mgr.output_message = jpegOutputMessage;
  job.err.truncated = false;
  // Built before setjmp and kept in the job, so a jump out of libjpeg does not pass over a live
  // vector.
  job.app1 = exifApp1WithOrientation(exifOrientation);
  if (setjmp(job.err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &job.buffer, &job.size);
  cinfo.image_width = static_cast<JDIMENSION>(cairo_image_surface_get_width(surface));
  cinfo.image_height = static_cast<JDIMENSION>(cairo_image_surface_get_height(surface));
  cinfo.input_components = 4;
  // Premultiplied words read as colour composited over black, as the platform does for JPEG.
  cinfo.in_color_space = kNativeXRGB;
  // The defaults depend on in_color_space, so that must already be set. They also reset the
  // quality, which is why jpeg_set_quality comes after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg takes extra markers only between the start of compression and the first row. Value 1
  // is upright, which readers assume without a tag, so no marker is written for it.
  if (exifOrientation != 1) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, job.app1.data(), static_cast<unsigned>(job.app1.size()));
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(rowOf(surface, static_cast<int>(cinfo.next_scanline)))};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// ---- PNG -------------------------------------------------------------------------------------

bool isPng(const unsigned char* b, std::size_t n) { return n >= 8 && png_sig_cmp(b, 0, 8) == 0; }
// The length is tested first, so empty input is not read. The bytes are the start-of-image marker
// and the first byte of the marker after it.
bool isJpeg(const unsigned char* b, std::size_t n) { return n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff; }

cairo_surface_t* decodePng(const unsigned char* bytes, std::size_t size, bool& hasAlpha, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) {
    error = image.message;
    return nullptr;
  }
  // Must be read before image.format is overwritten below: until then it describes the file,
  // afterwards the layout asked for.
  hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (!acceptableSize(image.width, image.height)) {
    error = "unsupported size";
    png_image_free(&image);
    return nullptr;
  }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // libpng names its formats by byte order in memory, so BGRA here is an ARGB word on a
  // little-endian machine. It converts palette, grey and 16-bit files to this layout itself.
  image.format = PNG_FORMAT_BGRA;
#else
  image.format = PNG_FORMAT_ARGB;
#endif
  cairo_surface_t* surface = newSurface(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!surface) {
    error = "out of memory";
    png_image_free(&image);
    return nullptr;
  }
  // libpng counts its row stride in components. They are one byte each in this format, so cairo's
  // byte stride can be passed as it is.
  const int stride = cairo_image_surface_get_stride(surface);
  if (!png_image_finish_read(&image, nullptr, cairo_image_surface_get_data(surface), stride, nullptr)) {
    error = image.message;
    png_image_free(&image);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Straight alpha in, premultiplied out.
  for (int y = 0; y < static_cast<int>(image.height); ++y) {
    std::uint32_t* row = rowOf(surface, y);
    for (int x = 0; x < static_cast<int>(image.width); ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      if (a == 255) continue;
      // Adding 127 rounds to the nearest value: 200 at alpha 128 is 25600 + 127, divided by 255,
      // which gives 100. Alpha 0 clears the colour as well, as premultiplied pixels require.
      auto pm = [&](int shift) { return ((((p >> shift) & 0xff) * a + 127) / 255) << shift; };
      row[x] = (a << 24) | pm(16) | pm(8) | pm(0);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// How many times smaller a PNG may be read for `limit`: whole factors, each side still keeping
// what the limit asks of it.
int pngFactor(unsigned width, unsigned height, DecodeLimit limit) {
  const unsigned longest = std::max(width, height), shortest = std::min(width, height);
  // Starts from the largest possible factor, and each limit lowers it. For 4000 × 3000, a long
  // side of 1500 gives 2 and leaves 2000; a short side of 1000 gives 3; with both, 2 wins.
  unsigned factor = longest;
  if (limit.longSide > 0) factor = std::min(factor, longest / static_cast<unsigned>(limit.longSide));
  if (limit.shortSide > 0) factor = std::min(factor, shortest / static_cast<unsigned>(limit.shortSide));
  if (limit.longSide <= 0 && limit.shortSide <= 0) factor = 1;
  // A limit larger than the picture divides to 0, which becomes 1 and means decoding whole.
  return static_cast<int>(std::max(1u, factor));
}

// A PNG decoded whole or, for a picture bigger than `limit` needs, a row at a time into a smaller one.
cairo_surface_t* decodePngWithin(const unsigned char* bytes, std::size_t size, DecodeLimit limit, bool& hasAlpha,
                                 std::string& error) {
  ShrinkingPngDecoder::Header header;
  // An unreadable header gives factor 1, so the data goes on to decodePng(), which reports the
  // error.
  const int factor = ShrinkingPngDecoder::readHeader(bytes, size, header)
                         ? pngFactor(header.width, header.height, limit)
                         : 1;
  if (factor <= 1) return decodePng(bytes, size, hasAlpha, error);
  // The smaller picture is held whole, and an interlaced one's sums four times over: together
  // within what one whole bitmap may take.
  const long long w = std::max(1u, header.width / factor), h = std::max(1u, header.height / factor);
  // The reduced size is tested, not the file's own: a width of 40000 at factor 4 counts as 10000.
  // For an interlaced file the factor of four brings the cap down to 2^25 pixels.
  if (!acceptableSize(w, h) || (header.interlaced && w * h * 4 > kMaxPixels)) {
    error = "unsupported size";
    return nullptr;
  }
  return ShrinkingPngDecoder::decode(bytes, size, factor, hasAlpha, error);
}

double scaleFromFileName(const std::string& path) {
  // The folder part is cut off first, so a dot in a folder name is not taken for the extension.
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2;
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3;
  return 1;
}

}  // namespace

// ---- orientation -----------------------------------------------------------------------------

bool isTransposed(ImageOrientation o) {
  // These four involve a quarter turn, so width and height change places. size() and encodePNG()
  // rely on this to swap the sides.
  return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
         o == ImageOrientation::RightMirrored;
}

// The Exif order differs from a plain count of turns: 1 to 4 keep the sides and 5 to 8 swap them.
// Values outside the range, such as 0 or 9, are read as upright.
ImageOrientation orientationFromExif(int v) {
  switch (v) {
    case 2: return ImageOrientation::UpMirrored;
    case 3: return ImageOrientation::Down;
    case 4: return ImageOrientation::DownMirrored;
    case 5: return ImageOrientation::LeftMirrored;
    case 6: return ImageOrientation::Right;
    case 7: return ImageOrientation::RightMirrored;
    case 8: return ImageOrientation::Left;
    default: return ImageOrientation::Up;
  }
}

// The inverse of orientationFromExif() for 1 to 8; the two tables must change together, or a
// picture saved as JPEG would come back turned.
int exifFromOrientation(ImageOrientation o) {
  switch (o) {
    case ImageOrientation::Up: return 1;
    case ImageOrientation::UpMirrored: return 2;
    case ImageOrientation::Down: return 3;
    case ImageOrientation::DownMirrored: return 4;
    case ImageOrientation::LeftMirrored: return 5;
    case ImageOrientation::Right: return 6;
    case ImageOrientation::RightMirrored: return 7;
    case ImageOrientation::Left: return 8;
  }
  return 1;
}

// W and H are the stored bitmap's sides, before any turn. The offsets move the result back to
// start at (0, 0): Right on 4000 × 3000 sends (0, 0) to (3000, 0) and (4000, 3000) to (0, 4000).
AffineTransform orientationTransform(ImageOrientation o, double W, double H) {
  switch (o) {
    case ImageOrientation::Up: return {1, 0, 0, 1, 0, 0};
    case ImageOrientation::Down: return {-1, 0, 0, -1, W, H};
    case ImageOrientation::Left: return {0, -1, 1, 0, 0, W};        // (u, v) -> (v, W - u)
    case ImageOrientation::Right: return {0, 1, -1, 0, H, 0};       // (u, v) -> (H - v, u)
    case ImageOrientation::UpMirrored: return {-1, 0, 0, 1, W, 0};
    case ImageOrientation::DownMirrored: return {1, 0, 0, -1, 0, H};
    case ImageOrientation::LeftMirrored: return {0, 1, 1, 0, 0, 0};  // (u, v) -> (v, u)
    case ImageOrientation::RightMirrored: return {0, -1, -1, 0, H, W};
  }
  return {};
}

ImageOrientation mirroredOrientation(ImageOrientation o) {
  // Flipping the upright picture left to right: the mirrored form of each orientation and back.
  switch (o) {
    case ImageOrientation::Up: return ImageOrientation::UpMirrored;
    case ImageOrientation::UpMirrored: return ImageOrientation::Up;
    case ImageOrientation::Down: return ImageOrientation::DownMirrored;
    case ImageOrientation::DownMirrored: return ImageOrientation::Down;
    // The sideways pairs cross over. Left maps (u, v) to (v, W - u) in an upright picture H wide;
    // flipping x gives (H - v, W - u), which is RightMirrored and not LeftMirrored.
    case ImageOrientation::Left: return ImageOrientation::RightMirrored;
    case ImageOrientation::RightMirrored: return ImageOrientation::Left;
    case ImageOrientation::Right: return ImageOrientation::LeftMirrored;
    case ImageOrientation::LeftMirrored: return ImageOrientation::Right;
  }
  return ImageOrientation::UpMirrored;
}

// ---- Image -----------------------------------------------------------------------------------

Image::Image(Private, cairo_surface_t* surface, double scale, ImageOrientation orientation, bool hasAlpha)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)),
      scale_(scale > 0 ? scale : 1),
      orientation_(orientation),
      hasAlpha_(hasAlpha) {}

// Each Image holds one reference. Images made by the with…() methods hold their own, so the pixels
// last until the final one is gone.
Image::~Image() {
  if (surface_) cairo_surface_destroy(surface_);
}

namespace {
std::vector<Rect> textBoxesIn(const std::string& comment, double factor);
}  // namespace

ImagePtr Image::fromFile(const std::string& path, double scale, int maxSide) {
  return fromFile(path, scale, DecodeLimit{maxSide, 0});
}

ImagePtr Image::fromFile(const std::string& path, double scale, DecodeLimit limit) {
  // A folder opens as a stream on Linux and only fails (by throwing) once read.
  std::error_code ec;
  // Passing an error code keeps the filesystem calls from throwing, so a missing path ends in a
  // log line and null.
  if (!std::filesystem::is_regular_file(path, ec)) {
    Log::line("Image: cannot open " + path + (std::filesystem::exists(path, ec) ? " (not a file)" : ""));
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::line("Image: cannot open " + path);
    return nullptr;
  }
  std::string bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    Log::line("Image: cannot read " + path);
    return nullptr;
  }
  // The file name is consulted only when the caller gives no scale. It has to happen before
  // fromData(), which would turn a scale of 0 into 1.
  if (scale <= 0) scale = scaleFromFileName(path);
  ImagePtr image =
      fromData(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
               scale, limit);
  // fromData() logs the cause but sees only bytes, so this adds the path.
  if (!image) Log::line("Image: cannot read " + path);
  return image;
}

ImagePtr Image::fromPhotoFile(const std::string& path, DecodeLimit limit) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Log::line("Image: cannot open " + path + (std::filesystem::exists(path, ec) ? " (not a file)" : ""));
    return nullptr;
  }
  PhotoReader::Result read = PhotoReader::read(path, limit);
  if (!read.surface) {
    Log::line("Image: cannot read " + path + ": " + read.error);
    return nullptr;
  }
  // Created as a non-const Image so that the text boxes can be filled in before it is handed out
  // as an ImagePtr. The image takes over the surface, and the orientation stays a tag.
  auto image = std::make_shared<Image>(Private{}, read.surface, 1, orientationFromExif(read.exifOrientation),
                                       read.hasAlpha);
  image->textBoxes_ = textBoxesIn(read.comment, read.shrink);
  return image;
}

namespace {

// "filmframe-text x,y,w,h;…" in a picture's comment: where text is drawn into it, in the file's
// pixels, given back multiplied by `factor`. Anything unreadable is left out.
std::vector<Rect> textBoxesIn(const std::string& comment, double factor) {
  constexpr std::string_view kKey = "filmframe-text ";
  std::vector<Rect> boxes;
  const auto at = comment.find(kKey);
  if (at == std::string::npos) return boxes;
  // Text in front of the key is skipped, so the boxes may follow other words in the comment.
  std::istringstream in(comment.substr(at + kKey.size()));
  std::string box;
  while (std::getline(in, box, ';')) {
    double x = 0, y = 0, w = 0, h = 0;
    // An entry needs four numbers, so "10,20,30" is dropped while its neighbours are kept. The
    // finite test is there because %lf also accepts "inf" and "nan". With factor 0.25,
    // "100,200,400,80" becomes 25, 50, 100, 20.
    if (std::sscanf(box.c_str(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h) == 4 && std::isfinite(x) && std::isfinite(y) &&
        std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
      boxes.emplace_back(x * factor, y * factor, w * factor, h * factor);
    }
  }
  return boxes;
}

}  // namespace

ImagePtr Image::fromData(const std::string& bytes, double scale, int maxSide) {
  return fromData(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), scale,
                  maxSide);
}

ImagePtr Image::fromData(std::span<const std::uint8_t> bytes, double scale, int maxSide) {
  return fromData(bytes, scale, DecodeLimit{maxSide, 0});
}

ImagePtr Image::fromData(std::span<const std::uint8_t> bytes, double scale, DecodeLimit limit) {
  if (scale <= 0) scale = 1;
  const unsigned char* b = bytes.data();
  const std::size_t n = bytes.size();
  if (isJpeg(b, n)) {
    // The job lives outside decodeJpeg()'s frame, because locals changed after setjmp have no
    // dependable value once longjmp returns there. The error message and flag are read from it
    // below.
    auto job = std::make_unique<JpegDecode>();
    if (!decodeJpeg(*job, b, n, limit)) {
      Log::line(std::string("Image: broken JPEG data: ") + (job->err.truncated ? "truncated" : job->err.message));
      return nullptr;
    }
    // The surface moves into the image. JpegDecode has no destructor that releases it, so it is
    // not freed twice.
    auto image = std::make_shared<Image>(Private{}, job->surface, scale, orientationFromExif(job->orientation), false);
    image->textBoxes_ = textBoxesIn(job->comment, job->shrink);
    return image;
  }
  if (isPng(b, n)) {
    std::string error;
    bool hasAlpha = true;
    cairo_surface_t* surface = decodePngWithin(b, n, limit, hasAlpha, error);
    if (!surface) {
      Log::line("Image: broken PNG data: " + error);
      return nullptr;
    }
    return std::make_shared<const Image>(Private{}, surface, scale, ImageOrientation::Up, hasAlpha);
  }
  Log::line("Image: unknown image format (" + std::to_string(n) + " bytes)");
  return nullptr;
}

ImagePtr Image::blank(Size size, Color color, double scale) {
  if (scale <= 0) scale = 1;
  if (size.isEmpty()) return nullptr;
  // The small subtraction absorbs floating-point error: a product of 30.0000000001 gives 30 pixels
  // and not 31, while 31.5 still rounds up to 32.
  const double w = std::ceil(size.width * scale - 1e-9), h = std::ceil(size.height * scale - 1e-9);
  if (!acceptableSize(static_cast<long long>(w), static_cast<long long>(h))) return nullptr;
  cairo_surface_t* s = newSurface(static_cast<int>(w), static_cast<int>(h));
  if (!s) return nullptr;
  const std::uint32_t word = color.premultipliedARGB();
  for (int y = 0; y < static_cast<int>(h); ++y) std::fill_n(rowOf(s, y), static_cast<int>(w), word);
  cairo_surface_mark_dirty(s);
  return std::make_shared<const Image>(Private{}, s, scale, ImageOrientation::Up, color.alpha8() < 255);
}

ImagePtr Image::fromPixels(int w, int h, std::vector<std::uint32_t> pixels, double scale, ImageOrientation orientation,
                           bool hasAlpha) {
  // The count must match exactly, as the copy below takes w words for each of h rows. The words
  // are copied unchanged, so they must already be premultiplied ARGB.
  if (!acceptableSize(w, h) || pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return nullptr;
  cairo_surface_t* s = newSurface(w, h);
  if (!s) return nullptr;
  for (int y = 0; y < h; ++y) std::copy_n(pixels.data() + static_cast<std::size_t>(y) * w, w, rowOf(s, y));
  cairo_surface_mark_dirty(s);
  return std::make_shared<const Image>(Private{}, s, scale, orientation, hasAlpha);
}

ImagePtr Image::fromCairoSurface(cairo_surface_t* surface, double scale, ImageOrientation orientation) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
  // Finishes drawing that cairo may still hold back, before the pixels are read directly. The
  // caller keeps its surface, as the image gets a copy.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  if (!acceptableSize(w, h)) return nullptr;
  cairo_surface_t* s = newSurface(w, h);
  if (!s) return nullptr;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* src = rowOf(surface, y);
    std::uint32_t* dst = rowOf(s, y);
    if (format == CAIRO_FORMAT_RGB24) {
      // The top byte of an RGB24 word is undefined, but in the ARGB32 copy it is alpha, so it is
      // forced to opaque.
      for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xff000000u;
    } else {
      std::copy_n(src, w, dst);
    }
  }
  cairo_surface_mark_dirty(s);
  return std::make_shared<const Image>(Private{}, s, scale, orientation, format == CAIRO_FORMAT_ARGB32);
}

// Takes ownership of a non-null surface in every case: a rejected one is destroyed, so the caller
// must not use or release it after a null result. The pixels are not copied, unlike in
// fromCairoSurface().
ImagePtr Image::adoptCairoSurface(cairo_surface_t* surface, double scale) {
  if (!surface) return nullptr;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
      !acceptableSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface))) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  return std::make_shared<const Image>(Private{}, surface, scale, ImageOrientation::Up, true);
}

// The upright size in points. A 4000 × 3000 bitmap tagged Right at scale 2 measures 1500 × 2000.
Size Image::size() const {
  const double w = width_ / scale_, h = height_ / scale_;
  return isTransposed(orientation_) ? Size{h, w} : Size{w, h};
}

// Coordinates refer to the stored bitmap, with neither orientation nor scale applied. Outside it
// the answer is 0, a transparent pixel.
std::uint32_t Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return rowOf(surface_, y)[x];
}

Color Image::getPixel(int x, int y) const { return Color::fromPremultipliedARGB(pixel(x, y)); }

std::vector<Rect> Image::drawnTextBoxes() const {
  std::vector<Rect> boxes;
  // The boxes are kept in the stored bitmap's pixels and are not turned, so an image that is not
  // upright reports none.
  if (orientation_ != ImageOrientation::Up) return boxes;
  for (const Rect& r : textBoxes_) boxes.emplace_back(r.x() / scale_, r.y() / scale_, r.width() / scale_, r.height() / scale_);
  return boxes;
}

// Rows lie stride() bytes apart, not width words. The pointer is good only while an Image still
// holds the surface.
const std::uint32_t* Image::data() const { return rowOf(surface_, 0); }

int Image::stride() const { return cairo_image_surface_get_stride(surface_); }

// Only the tag changes and no pixel is copied. The added reference is the one that the new image's
// destructor releases.
ImagePtr Image::withOrientation(ImageOrientation orientation) const {
  auto image = std::make_shared<Image>(Private{}, cairo_surface_reference(surface_), scale_, orientation, hasAlpha_);
  image->textBoxes_ = textBoxes_;
  return image;
}

// The text boxes are carried over as they are: they are in pixels, and drawnTextBoxes() divides by
// the new scale. A scale of 0 or less becomes 1 in the constructor.
ImagePtr Image::withScale(double scale) const {
  auto image = std::make_shared<Image>(Private{}, cairo_surface_reference(surface_), scale, orientation_, hasAlpha_);
  image->textBoxes_ = textBoxes_;
  return image;
}

// The pixels stay as they are; the flag decides whether encodePNG() writes RGBA or RGB.
ImagePtr Image::withAlphaFlag(bool hasAlpha) const {
  auto image = std::make_shared<Image>(Private{}, cairo_surface_reference(surface_), scale_, orientation_, hasAlpha);
  image->textBoxes_ = textBoxes_;
  return image;
}

std::vector<std::uint8_t> Image::encodeJPEG(double quality) const {
  // Maps 0.85 to 85. A result of 0 is raised to 1 in the call below.
  const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  auto job = std::make_unique<JpegEncode>();
  std::vector<std::uint8_t> out;
  if (encodeJpegInto(*job, surface_, std::max(q, 1), exifFromOrientation(orientation_))) {
    out.assign(job->buffer, job->buffer + job->size);
  } else {
    Log::line(std::string("Image: JPEG encoding failed: ") + job->err.message);
  }
  // Reached on success and on failure alike. The buffer came from libjpeg's malloc, so it needs
  // free and not delete, and a null pointer does no harm.
  std::free(job->buffer);
  return out;
}

namespace {

// Rows of RGB or RGBA bytes as PNG. The "sub" filter alone and zlib's middle level: adaptive
// filtering tries five filters on every row and costs several times the encoding for a few
// per cent of size, on pictures that go straight to the album and the network.
struct PngWriteJob {
  std::vector<std::uint8_t> out;
  std::string error;
};

void pngWriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  // libpng delivers its output in pieces, in order, so each one is appended.
  job->out.insert(job->out.end(), data, data + length);
}

void pngError(png_structp png, png_const_charp message) {
  // The text is kept before the jump, since libpng does not allow this function to return and
  // writePNGRows() logs it afterwards.
  static_cast<PngWriteJob*>(png_get_error_ptr(png))->error = message ? message : "unknown";
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

}  // namespace

static std::vector<std::uint8_t> writePNGRows(const std::uint8_t* pixels, int width, int height, bool alpha) {
  PngWriteJob job;
  // A first guess to save regrowth, not a limit: 4000 × 3000 reserves 3,001,024 bytes, and the
  // vector grows if more is needed.
  job.out.reserve(static_cast<std::size_t>(width) * height / 4 + 1024);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // If only the info struct failed, the write struct still has to be released; the destroy call
  // accepts null for either.
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    Log::line("Image: PNG encoding failed: out of memory");
    return {};
  }
  // Rows are packed without padding, three or four bytes a pixel, and the caller must supply them
  // that way.
  const std::size_t stride = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    Log::line("Image: PNG encoding failed: " + job.error);
    return {};
  }
  png_set_write_fn(png, &job, pngWriteData, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + stride * static_cast<std::size_t>(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::move(job.out);
}

std::vector<std::uint8_t> Image::encodePNG() const {
  // PNG keeps no orientation: write the upright picture.
  const AffineTransform t = orientationTransform(orientation_, width_, height_);
  const bool transposed = isTransposed(orientation_);
  const int outW = transposed ? height_ : width_, outH = transposed ? width_ : height_;
  // The loop runs over output pixels and looks up where each comes from, so every output pixel is
  // written exactly once.
  const AffineTransform back = t.inverted();  // upright pixel -> bitmap pixel
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(outW) * outH * 4);
  const bool upright = orientation_ == ImageOrientation::Up;
  for (int y = 0; y < outH; ++y) {
    for (int x = 0; x < outW; ++x) {
      std::uint32_t p;
      if (upright) {
        p = pixel(x, y);
      } else {
        // Mapping the pixel's centre keeps the result off the pixel edges. With Down and a width
        // of 4, column 0 maps from 0.5 to 3.5 and floors to 3; mapping its corner would give 4,
        // outside the bitmap.
        const Point src = back.apply(Point{x + 0.5, y + 0.5});
        p = pixel(static_cast<int>(std::floor(src.x)), static_cast<int>(std::floor(src.y)));
      }
      const std::uint32_t a = p >> 24;
      // Undoes the premultiplication, as PNG stores straight alpha. At alpha 128 a stored 100
      // gives (25500 + 64) / 128 = 199, so the 200 it came from is off by one. Alpha 0 is caught
      // before the division, and the cap covers a colour larger than its alpha.
      auto un = [&](int shift) -> std::uint8_t {
        const std::uint32_t c = (p >> shift) & 0xff;
        return a == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      std::uint8_t* d = &rgba[(static_cast<std::size_t>(y) * outW + x) * 4];
      d[0] = un(16), d[1] = un(8), d[2] = un(0), d[3] = static_cast<std::uint8_t>(a);
    }
  }
  const bool alpha = hasAlpha_;
  // The target never passes the source, so going forward overwrites no unread pixel; pixel 1 moves
  // from bytes 4–6 to 3–5, an overlap that needs memmove. The vector keeps its length, and
  // writePNGRows() reads only the packed front part.
  if (!alpha) {
    // Packed in place: each RGB triple moves down over the alpha bytes already passed.
    for (std::size_t i = 0, n = static_cast<std::size_t>(outW) * outH; i < n; ++i) std::memmove(&rgba[i * 3], &rgba[i * 4], 3);
  }
  return writePNGRows(rgba.data(), outW, outH, alpha);
}

namespace {
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Empty bytes mean that encoding failed. Returning before the file is opened leaves an existing
  // one untouched, as opening would cut it to nothing.
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered data, so the state is tested afterwards; a full disk may show up
  // only here.
  out.close();
  if (!out) {
    Log::line("Image: cannot write " + path);
    return false;
  }
  return true;
}
}  // namespace

bool Image::writePNG(const std::string& path) const { return writeFile(path, encodePNG()); }
bool Image::writeJPEG(const std::string& path, double quality) const { return writeFile(path, encodeJPEG(quality)); }

}  // namespace kit
