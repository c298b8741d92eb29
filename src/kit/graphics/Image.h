#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"

namespace kit {

// The eight EXIF orientations, numbered as the phone platform numbers them (0..7). The bitmap is
// stored as the camera wrote it; the orientation says how to turn it to show it upright.
enum class ImageOrientation {
  Up = 0,
  Down = 1,           // turned 180 degrees
  Left = 2,           // turned 90 degrees counter-clockwise
  Right = 3,          // turned 90 degrees clockwise
  UpMirrored = 4,     // flipped left to right
  DownMirrored = 5,   // flipped top to bottom
  LeftMirrored = 6,
  RightMirrored = 7,
};

// Left, Right and their mirrored forms: the bitmap's width is the upright picture's height.
bool isTransposed(ImageOrientation orientation);
// The orientation for an EXIF "Orientation" tag value (1..8); Up for anything else.
ImageOrientation orientationFromExif(int exifValue);
int exifFromOrientation(ImageOrientation orientation);
// Maps bitmap coordinates (pixels, y down) of a `bitmapWidth` x `bitmapHeight` bitmap to the
// upright picture's coordinates (pixels, y down): what drawing the picture upright does.
AffineTransform orientationTransform(ImageOrientation orientation, double bitmapWidth, double bitmapHeight);
// The orientation that shows a bitmap of `orientation` flipped left to right.
ImageOrientation mirroredOrientation(ImageOrientation orientation);

enum class InterpolationQuality { Default, None, Low, Medium, High };

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// How far a decoder may shrink a big picture while it reads it, so the whole picture is never
// held: to the smallest of its steps that still keeps `longSide` pixels on the longer side and
// `shortSide` on the shorter one (0: no demand on that side). A JPEG shrinks by eighths, a PNG by
// whole factors (each pixel the mean of a square of them); a smaller picture decodes whole.
struct DecodeLimit {
  int longSide = 0;
  int shortSide = 0;
};

// An immutable bitmap: premultiplied ARGB32 pixels in cairo's CAIRO_FORMAT_ARGB32 layout (one
// native-endian 32-bit word per pixel, alpha in the top byte), with a scale (pixels per point) and
// an orientation. Safe to share between threads once made.
class Image {
 public:
  // Decoders: JPEG (honouring the EXIF orientation tag) and PNG. Unreadable, broken or truncated
  // data gives nullptr and a log line. A scale of 0 takes it from the file name ("name@2x.png"
  // is 2, "name@3x.png" 3, else 1).
  // With `maxSide`, a JPEG or PNG whose longer side is beyond it decodes straight to the smallest
  // of the decoder's steps that is still at least that long, never holding the whole picture
  // (interlaced PNGs too).
  static ImagePtr fromFile(const std::string& path, double scale = 0, int maxSide = 0);
  static ImagePtr fromData(std::span<const std::uint8_t> bytes, double scale = 1, int maxSide = 0);
  static ImagePtr fromData(const std::string& bytes, double scale = 1, int maxSide = 0);
  // The same with a limit on both sides (see DecodeLimit): a thumbnail that must still cover a
  // square asks for its side on the shorter one.
  static ImagePtr fromFile(const std::string& path, double scale, DecodeLimit limit);
  static ImagePtr fromData(std::span<const std::uint8_t> bytes, double scale, DecodeLimit limit);
  // A photo of the album or the camera roll, at scale 1: any format the system's libvips reads
  // (WebP, HEIF/HEIC, AVIF, TIFF, GIF's first frame, ...) by its bytes whatever its name says, in
  // sRGB, shrunk while it loads to the smallest size that keeps the limit's sides, and decoded
  // within the shared memory budget (see PhotoReader). Unreadable or truncated: nullptr and a log
  // line. The app's own pictures and downloads keep the decoders above, which start faster.
  static ImagePtr fromPhotoFile(const std::string& path, DecodeLimit limit = {});
  // A picture of `size` points filled with `color`; nullptr for an empty size.
  static ImagePtr blank(Size size, Color color, double scale = 1);
  // Wraps premultiplied ARGB32 words, row after row without padding (`pixels.size()` must be
  // width * height, else nullptr). `hasAlpha` false marks an opaque bitmap (every alpha 255).
  static ImagePtr fromPixels(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels,
                             double scale = 1, ImageOrientation orientation = ImageOrientation::Up,
                             bool hasAlpha = true);
  // A copy of an ARGB32 or RGB24 cairo image surface (RGB24 gives an opaque bitmap).
  static ImagePtr fromCairoSurface(cairo_surface_t* surface, double scale = 1,
                                   ImageOrientation orientation = ImageOrientation::Up);
  // Takes over the caller's reference to an ARGB32 image surface nobody draws into any more, its
  // pixels as they are (no copy). Anything else: nullptr, and the reference is released.
  static ImagePtr adoptCairoSurface(cairo_surface_t* surface, double scale = 1);

  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  double scale() const { return scale_; }
  ImageOrientation orientation() const { return orientation_; }
  // In points, as shown upright: the pixel size divided by the scale, width and height exchanged
  // for the transposed orientations.
  Size size() const;
  // Whether the bitmap carries an alpha channel. Decoded JPEGs and opaque PNGs do not.
  bool hasAlpha() const { return hasAlpha_; }

  // Where text is drawn into the picture (a poster's title, a still's subtitle), in points of the
  // picture shown upright; none for a turned picture. A JPEG says so in a comment segment reading
  // "filmframe-text x,y,w,h;x,y,w,h" (pixels of the file): the screen checker keeps the app's own
  // text off it, as it keeps it off other text.
  std::vector<Rect> drawnTextBoxes() const;

  // Raw bitmap access (the stored bitmap, orientation not applied). Out of range reads give 0.
  std::uint32_t pixel(int x, int y) const;
  Color getPixel(int x, int y) const;  // un-premultiplied
  const std::uint32_t* data() const;
  int stride() const;  // bytes per row

  // The bitmap as a cairo image surface, for use as a source only (never draw into it). It lives
  // as long as the image; take a reference (cairo_surface_reference) to keep it longer.
  cairo_surface_t* cairoSurface() const { return surface_; }

  // The same bitmap with another orientation or scale (pixels shared).
  ImagePtr withOrientation(ImageOrientation orientation) const;
  ImagePtr withScale(double scale) const;
  // The same pixels marked as carrying alpha (or not).
  ImagePtr withAlphaFlag(bool hasAlpha) const;

  // Encoders of the stored bitmap; JPEG writes the orientation as an EXIF tag when it is not Up.
  // Quality 0..1. Empty on failure.
  std::vector<std::uint8_t> encodeJPEG(double quality = 0.9) const;
  std::vector<std::uint8_t> encodePNG() const;
  bool writePNG(const std::string& path) const;
  bool writeJPEG(const std::string& path, double quality = 0.9) const;

 private:
  struct Private {};

 public:
  Image(Private, cairo_surface_t* surface, double scale, ImageOrientation orientation, bool hasAlpha);

 private:
  cairo_surface_t* surface_ = nullptr;  // owned reference, ARGB32
  int width_ = 0, height_ = 0;
  double scale_ = 1;
  ImageOrientation orientation_ = ImageOrientation::Up;
  bool hasAlpha_ = true;
  std::vector<Rect> textBoxes_;  // in the bitmap's pixels
};

}  // namespace kit
