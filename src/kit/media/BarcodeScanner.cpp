#include "kit/media/BarcodeScanner.h"

#include <zbar.h>

#include <cstdint>
#include <memory>

#include "kit/foundation/Log.h"

namespace kit {

namespace {

struct ScannerDeleter {
  void operator()(zbar::zbar_image_scanner_t* s) const { zbar::zbar_image_scanner_destroy(s); }
};
struct ImageDeleter {
  void operator()(zbar::zbar_image_t* i) const { zbar::zbar_image_destroy(i); }
};

// Grey levels (BT.601 luma) of the stored bitmap, composited over white.
std::vector<std::uint8_t> greyOverWhite(const Image& image) {
  const int w = image.pixelWidth(), h = image.pixelHeight();
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = image.pixel(x, y);
      const unsigned a = p >> 24;
      // Premultiplied: adding (255 - alpha) puts the pixel over white.
      const unsigned r = ((p >> 16) & 0xff) + 255 - a;
      const unsigned g = ((p >> 8) & 0xff) + 255 - a;
      const unsigned b = (p & 0xff) + 255 - a;
      grey[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
    }
  }
  return grey;
}

}  // namespace

std::vector<BarcodeSymbol> BarcodeScanner::scan(const Image& image) {
  std::vector<BarcodeSymbol> symbols;
  const int w = image.pixelWidth(), h = image.pixelHeight();
  if (w <= 0 || h <= 0) return symbols;

  std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(zbar::zbar_image_scanner_create());
  std::unique_ptr<zbar::zbar_image_t, ImageDeleter> frame(zbar::zbar_image_create());
  if (!scanner || !frame) {
    Log::line("BarcodeScanner: zbar could not start");
    return symbols;
  }
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);

  auto grey = greyOverWhite(image);
  zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(frame.get(), static_cast<unsigned>(w), static_cast<unsigned>(h));
  // zbar reads the buffer in place; `grey` outlives the frame's use of it below.
  zbar::zbar_image_set_data(frame.get(), grey.data(), grey.size(), nullptr);

  if (zbar::zbar_scan_image(scanner.get(), frame.get()) < 0) {
    Log::line("BarcodeScanner: zbar failed on a " + std::to_string(w) + " x " + std::to_string(h) + " picture");
    return symbols;
  }
  for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(frame.get()); s; s = zbar::zbar_symbol_next(s)) {
    const char* data = zbar::zbar_symbol_get_data(s);
    symbols.push_back({zbar::zbar_get_symbol_name(zbar::zbar_symbol_get_type(s)),
                       data ? std::string(data, zbar::zbar_symbol_get_data_length(s)) : std::string()});
  }
  return symbols;
}

}  // namespace kit
