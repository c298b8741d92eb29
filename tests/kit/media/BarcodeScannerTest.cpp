/*
 * Checks that scanning gives the right type and text for QR pictures, a JPEG copy of one and
 * EAN-13 bar codes, and nothing where there is no code. The QR codes come from fixture files,
 * while the bar codes are drawn pixel by pixel, so their expected text can be worked out from the
 * digits. One helper joins two pictures into one for the test with several codes. Another reduces
 * scan results to sorted strings, so comparisons made through it do not depend on the order in
 * which symbols are found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "kit/foundation/Paths.h"
#include "kit/media/BarcodeScanner.h"

namespace fs = std::filesystem;
using kit::BarcodeScanner;
using kit::BarcodeSymbol;
using kit::Image;
using kit::ImagePtr;

namespace {

fs::path fixture(const std::string& name) { return testsupport::sourcePath("tests/kit/media/fixtures") / name; }

// Alpha is the top byte, so both are opaque; their colour bytes are equal, so RGB or BGR order
// makes no difference.
constexpr std::uint32_t kWhite = 0xffffffff;
constexpr std::uint32_t kBlack = 0xff000000;

// An EAN-13 bar code for 12 digits (the check digit is added), `module` pixels per bar module.
ImagePtr ean13(const std::string& digits12, int module = 3, int height = 80) {
  // Indexed by digit, seven modules each, 1 for a bar. L and G are the two left-hand forms and R
  // the right-hand one: R is L with its bits inverted, G is R read backwards, as in 0001101,
  // 1110010 and 0100111 for the digit 0.
  static const char* kL[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                             "0110001", "0101111", "0111011", "0110111", "0001011"};
  static const char* kG[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                             "0111001", "0000101", "0010001", "0001001", "0010111"};
  static const char* kR[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                             "1001110", "1010000", "1000100", "1001000", "1110100"};
  // The first digit gets no bars of its own: it is told by which of the next six digits use G
  // instead of L. A leading 6 gives LGGGLL.
  static const char* kParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                  "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  int sum = 0;
  // Weights run 1, 3, 1, 3 from the left. For 690123456789 the sum is 26 + 3 * 34 = 128, so the
  // check digit is 10 - 8 = 2. The outer % 10 turns 10 into 0 when the sum is a multiple of ten.
  for (int i = 0; i < 12; ++i) sum += (digits12[i] - '0') * (i % 2 ? 3 : 1);
  const std::string digits = digits12 + char('0' + (10 - sum % 10) % 10);

  std::string bits = "101";
  const char* parity = kParity[digits[0] - '0'];
  for (int i = 1; i <= 6; ++i) bits += (parity[i - 1] == 'L' ? kL : kG)[digits[i] - '0'];
  bits += "01010";
  for (int i = 7; i <= 12; ++i) bits += kR[digits[i] - '0'];
  bits += "101";

  // Bar code readers need blank space beside the guard bars to find where the code begins and
  // ends. The bars take 3 + 42 + 5 + 42 + 3 = 95 modules, so at 3 pixels each the picture is 285 +
  // 2 * 36 = 357 pixels wide.
  const int quiet = 12 * module;
  const int width = static_cast<int>(bits.size()) * module + 2 * quiet;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, kWhite);
  // Ten rows stay white above and below, so a height of 20 or less would draw no bars at all.
  for (int y = 10; y < height - 10; ++y) {
    for (std::size_t b = 0; b < bits.size(); ++b) {
      if (bits[b] != '1') continue;
      for (int m = 0; m < module; ++m) pixels[y * width + quiet + int(b) * module + m] = kBlack;
    }
  }
  return Image::fromPixels(width, height, std::move(pixels), 1, kit::ImageOrientation::Up, false);
}

// Two pictures next to each other on white, with a gap between them.
ImagePtr sideBySide(const Image& a, const Image& b) {
  const int gap = 40;
  const int width = a.pixelWidth() + gap + b.pixelWidth();
  const int height = std::max(a.pixelHeight(), b.pixelHeight());
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, kWhite);
  // Setting the alpha bits keeps the joined picture opaque whatever alpha the source had. The
  // shorter picture is aligned to the top, with white left below it.
  for (int y = 0; y < a.pixelHeight(); ++y)
    for (int x = 0; x < a.pixelWidth(); ++x) pixels[y * width + x] = a.pixel(x, y) | 0xff000000;
  for (int y = 0; y < b.pixelHeight(); ++y)
    for (int x = 0; x < b.pixelWidth(); ++x) pixels[y * width + a.pixelWidth() + gap + x] = b.pixel(x, y) | 0xff000000;
  return Image::fromPixels(width, height, std::move(pixels), 1, kit::ImageOrientation::Up, false);
}

std::vector<std::string> texts(const std::vector<BarcodeSymbol>& symbols) {
  std::vector<std::string> out;
  for (const auto& s : symbols) out.push_back(s.data);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(BarcodeScanner, DecodesCodePicturesFromFiles) {
  struct Case {
    const char* file;
    const char* text;
  };
  // A web address, Chinese text (UTF-8 must come back unchanged), and a code drawn on a
  // transparent background, which shows on white and must read as such.
  const Case cases[] = {
      {"qr-url.png", "https://example.com/films/42?from=scan"},
      {"qr-text.png", "帧趣坊 电影"},
      {"qr-zh.png", "电影"},
      {"qr-cafe.png", "café"},
      {"qr-transparent.png", "transparent backdrop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto image = Image::fromFile(fixture(c.file).string());
    ASSERT_TRUE(image);
    const auto symbols = BarcodeScanner::scan(*image);
    // Guards symbols[0] below; a wrong count ends the whole test, not just this case.
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].type, "QR-Code");
    EXPECT_EQ(symbols[0].data, c.text);
  }
}

TEST(BarcodeScanner, DecodesAPhotoOfACodeStoredAsJPEG) {
  auto png = Image::fromFile(fixture("qr-url.png").string());
  ASSERT_TRUE(png);
  const auto file = kit::Paths::home() / "scan" / "code.jpg";
  ASSERT_TRUE(kit::Paths::ensureDirectory(file.parent_path()));
  // Lossy compression at 0.6 disturbs the sharp module edges that the PNG has, so the decoder must
  // cope with uneven greys.
  ASSERT_TRUE(png->writeJPEG(file.string(), 0.6));
  auto jpeg = Image::fromFile(file.string());
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(texts(BarcodeScanner::scan(jpeg)), std::vector<std::string>{"https://example.com/films/42?from=scan"});
}

TEST(BarcodeScanner, DecodesABarCode) {
  const auto symbols = BarcodeScanner::scan(ean13("690123456789"));
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0].type, "EAN-13");
  EXPECT_EQ(symbols[0].data, "6901234567892");
}

TEST(BarcodeScanner, ReportsEveryCodeInThePicture) {
  auto qr = Image::fromFile(fixture("qr-text.png").string());
  auto bar = ean13("978020137962");
  ASSERT_TRUE(qr && bar);
  const auto symbols = BarcodeScanner::scan(sideBySide(*qr, *bar));
  EXPECT_EQ(texts(symbols), (std::vector<std::string>{"9780201379624", "帧趣坊 电影"}));
}

TEST(BarcodeScanner, APictureWithoutACodeGivesNothing) {
  // Plain white, a busy stripe pattern that is no code, a single pixel, and no picture at all.
  std::vector<std::uint32_t> stripes(200 * 120);
  // Blocks 7 wide and 5 high, black where the sum divides by 3: the top row has 7 black pixels,
  // then 14 white, and each band of five rows shifts that 7 pixels to the left.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) stripes[y * 200 + x] = ((x / 7 + y / 5) % 3) ? kWhite : kBlack;
  const ImagePtr pictures[] = {
      Image::blank(kit::Size(120, 80), kit::Color(1, 1, 1, 1)),
      Image::fromPixels(200, 120, std::move(stripes), 1, kit::ImageOrientation::Up, false),
      Image::blank(kit::Size(1, 1), kit::Color(0, 0, 0, 1)),
      nullptr,
  };
  for (const auto& picture : pictures) EXPECT_TRUE(BarcodeScanner::scan(picture).empty());
}
