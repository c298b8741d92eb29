#pragma once

#include <string>
#include <vector>

#include "kit/graphics/Image.h"

namespace kit {

// One decoded code: its kind as zbar names it ("QR-Code", "EAN-13", "CODE-128", ...) and its text.
struct BarcodeSymbol {
  std::string type;
  std::string data;
};

// Finds and decodes the QR codes and bar codes in a picture (zbar, default symbol types).
// Transparent parts of the picture count as white, the way it shows on a white page. Each call
// uses its own zbar scanner, so scanners may run on several threads at once.
class BarcodeScanner {
 public:
  // The symbols found, in the order zbar reports them; empty for a picture without a code.
  static std::vector<BarcodeSymbol> scan(const Image& image);
  static std::vector<BarcodeSymbol> scan(const ImagePtr& image) { return image ? scan(*image) : std::vector<BarcodeSymbol>{}; }
};

}  // namespace kit
