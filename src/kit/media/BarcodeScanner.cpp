#include "kit/media/BarcodeScanner.h"

#include <zbar.h>

#include <cstdint>
#include <memory>

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"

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

// One pass of zbar over the grey picture. With `binary`, QR codes come back as the bytes they
// hold; without it, zbar turns them into UTF-8 from the character set it guesses.
std::vector<BarcodeSymbol> scanGrey(std::vector<std::uint8_t>& grey, int w, int h, bool binary) {
  std::vector<BarcodeSymbol> symbols;
  std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(zbar::zbar_image_scanner_create());
  std::unique_ptr<zbar::zbar_image_t, ImageDeleter> frame(zbar::zbar_image_create());
  if (!scanner || !frame) {
    Log::line("BarcodeScanner: zbar could not start");
    return symbols;
  }
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
  if (binary) zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);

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

}  // namespace

std::vector<BarcodeSymbol> BarcodeScanner::scan(const Image& image) {
  const int w = image.pixelWidth(), h = image.pixelHeight();
  if (w <= 0 || h <= 0) return {};
  auto grey = greyOverWhite(image);

  // zbar's guess of a QR code's character set turns plain UTF-8 into mojibake ("电影" reads as
  // Shift-JIS), so codes are read as bytes and kept as they are when they are UTF-8. Only a code
  // that is not (an older code in Shift-JIS or Latin-1) takes zbar's own conversion.
  std::vector<BarcodeSymbol> symbols = scanGrey(grey, w, h, true);
  std::vector<BarcodeSymbol> converted;
  bool convertedRead = false;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (text::isValidUtf8(symbols[i].data)) continue;
    if (!convertedRead) {
      converted = scanGrey(grey, w, h, false);
      convertedRead = true;
    }
    // The same picture and settings give the same symbols in the same order.
    if (converted.size() == symbols.size() && converted[i].type == symbols[i].type) {
      symbols[i].data = converted[i].data;
    } else {
      symbols[i].data = text::validUtf8(symbols[i].data);
    }
  }
  return symbols;
}

}  // namespace kit
