#include "kit/graphics/Filters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <vector>

#include "kit/foundation/Log.h"

namespace kit::Filters {

namespace {

inline int clampByte(float v) {
  const int i = static_cast<int>(v);  // toward zero
  return i >= 256 ? 255 : (i < 0 ? 0 : i);
}

inline void unpremultiply(std::uint32_t p, int rgba[4]) {
  const int a = static_cast<int>(p >> 24);
  rgba[3] = a;
  for (int k = 0; k < 3; ++k) {
    const int c = static_cast<int>((p >> (16 - 8 * k)) & 0xff);
    rgba[k] = a == 0 ? 0 : (a == 255 ? c : std::min(255, (c * 255 + a / 2) / a));
  }
}

inline std::uint32_t premultiply(int r, int g, int b, int a) {
  if (a == 255) return 0xff000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
  auto pm = [a](int c) { return std::uint32_t((c * a + 127) / 255); };
  return (std::uint32_t(a) << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
}

}  // namespace

ColorMatrix identityMatrix() {
  return {1, 0, 0, 0, 0,  //
          0, 1, 0, 0, 0,  //
          0, 0, 1, 0, 0,  //
          0, 0, 0, 1, 0};
}

std::array<int, 4> applyColorMatrix(const std::array<int, 4>& in, const ColorMatrix& m) {
  const float R = static_cast<float>(in[0]), G = static_cast<float>(in[1]), B = static_cast<float>(in[2]),
              A = static_cast<float>(in[3]);
  std::array<int, 4> out{};
  for (int k = 0; k < 4; ++k) {
    const float* row = &m[static_cast<std::size_t>(k) * 5];
    float v = R * row[0];
    v = v + G * row[1];
    v = v + B * row[2];
    v = v + A * row[3];
    v = v + row[4];
    out[static_cast<std::size_t>(k)] = clampByte(v);
  }
  return out;
}

namespace {

void premultipliedScalar(const std::uint32_t* in, std::uint32_t* out, std::size_t count, const ColorMatrix& m) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = in[i];
    const std::array<int, 4> rgba{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                                  static_cast<int>(p & 0xff), static_cast<int>(p >> 24)};
    const auto r = applyColorMatrix(rgba, m);
    out[i] = 0xff000000u | (std::uint32_t(r[0]) << 16) | (std::uint32_t(r[1]) << 8) | std::uint32_t(r[2]);
  }
}

#if defined(__SSE2__)
// One pixel per vector, lanes in memory order (B, G, R, A). Each lane computes its channel with
// the same single-precision steps in the same order as the scalar loop; the saturating packs do
// the clamping. Exactness needs the multiplies and adds unfused (built with -ffp-contract=off).
void premultipliedSse2(const std::uint32_t* in, std::uint32_t* out, std::size_t count, const ColorMatrix& m) {
  __m128 column[5];
  for (int j = 0; j < 5; ++j) {
    column[j] = _mm_setr_ps(m[10 + j], m[5 + j], m[0 + j], m[15 + j]);
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (std::size_t i = 0; i < count; ++i) {
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(in[i]));
    const __m128 v = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
    const __m128 r = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 g = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 b = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 a = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 acc = _mm_mul_ps(r, column[0]);
    acc = _mm_add_ps(acc, _mm_mul_ps(g, column[1]));
    acc = _mm_add_ps(acc, _mm_mul_ps(b, column[2]));
    acc = _mm_add_ps(acc, _mm_mul_ps(a, column[3]));
    acc = _mm_add_ps(acc, column[4]);
    const __m128i ints = _mm_cvttps_epi32(acc);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(ints, zero), zero);
    out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(packed, opaque)));
  }
}
#endif

}  // namespace

void applyColorMatrixPremultiplied(const std::uint32_t* in, std::uint32_t* out, std::size_t count,
                                   const ColorMatrix& matrix, bool vectorised) {
#if defined(__SSE2__)
  if (vectorised) return premultipliedSse2(in, out, count, matrix);
#else
  (void)vectorised;
#endif
  premultipliedScalar(in, out, count, matrix);
}

ImagePtr applyColorMatrix(const ImagePtr& image, const ColorMatrix& matrix, MatrixAlpha alphaMode) {
  if (!image) return nullptr;
  const int w = image->pixelWidth(), h = image->pixelHeight();
  if (alphaMode == MatrixAlpha::PremultipliedOpaque) {
    std::vector<std::uint32_t> words(static_cast<std::size_t>(w) * h);
    const auto* bytes = reinterpret_cast<const unsigned char*>(image->data());
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::size_t>(y) * image->stride());
      applyColorMatrixPremultiplied(row, words.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w),
                                    matrix);
    }
    return Image::fromPixels(w, h, std::move(words), image->scale(), image->orientation(), false);
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  const auto* base = reinterpret_cast<const unsigned char*>(image->data());
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(y) * image->stride());
    std::uint32_t* dst = out.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      int rgba[4];
      unpremultiply(row[x], rgba);
      const auto r = applyColorMatrix(std::array<int, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}, matrix);
      dst[x] = alphaMode == MatrixAlpha::Opaque ? premultiply(r[0], r[1], r[2], 255) : premultiply(r[0], r[1], r[2], r[3]);
    }
  }
  return Image::fromPixels(w, h, std::move(out), image->scale(), image->orientation(),
                           alphaMode == MatrixAlpha::Keep && image->hasAlpha());
}

namespace {

// The image's straight colours as an 8-bit BGR matrix and its alpha bytes.
void splitImage(const Image& image, cv::Mat& bgr, std::vector<std::uint8_t>& alpha) {
  const int w = image.pixelWidth(), h = image.pixelHeight();
  bgr.create(h, w, CV_8UC3);
  alpha.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    auto* d = bgr.ptr<std::uint8_t>(y);
    for (int x = 0; x < w; ++x) {
      int rgba[4];
      unpremultiply(image.pixel(x, y), rgba);
      d[x * 3] = static_cast<std::uint8_t>(rgba[2]);
      d[x * 3 + 1] = static_cast<std::uint8_t>(rgba[1]);
      d[x * 3 + 2] = static_cast<std::uint8_t>(rgba[0]);
      alpha[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(rgba[3]);
    }
  }
}

ImagePtr joinImage(const Image& like, const cv::Mat& bgr, const std::vector<std::uint8_t>& alpha) {
  const int w = like.pixelWidth(), h = like.pixelHeight();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* s = bgr.ptr<std::uint8_t>(y);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      out[i] = premultiply(s[x * 3 + 2], s[x * 3 + 1], s[x * 3], alpha[i]);
    }
  }
  return Image::fromPixels(w, h, std::move(out), like.scale(), like.orientation(), like.hasAlpha());
}

}  // namespace

ImagePtr smoothSkin(const ImagePtr& image, double amount, double radius) {
  if (!image) return nullptr;
  amount = std::clamp(amount, 0.0, 1.0);
  if (amount == 0 || radius < 0.5) return image;
  cv::Mat bgr;
  std::vector<std::uint8_t> alpha;
  splitImage(*image, bgr, alpha);
  // The filter costs grow with the square of the diameter; beyond this the result hardly changes.
  const int diameter = std::min(2 * static_cast<int>(std::lround(radius)) + 1, 31);
  cv::Mat smoothed;
  try {
    // A colour sigma of about 30 levels keeps edges between skin and hair or background, while
    // the blotches and pores inside skin, which differ by less, are averaged away.
    cv::bilateralFilter(bgr, smoothed, diameter, 30.0, radius);
  } catch (const cv::Exception& e) {
    Log::line(std::string("Filters: smoothing failed: ") + e.what());
    return image;
  }
  cv::Mat mixed;
  cv::addWeighted(smoothed, amount, bgr, 1 - amount, 0, mixed);
  return joinImage(*image, mixed, alpha);
}

ImagePtr brightness(const ImagePtr& image, double value) {
  if (!image) return nullptr;
  value = std::clamp(value, -1.0, 1.0);
  const int delta = static_cast<int>(std::lround(value * 255));
  const int w = image->pixelWidth(), h = image->pixelHeight();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int rgba[4];
      unpremultiply(image->pixel(x, y), rgba);
      auto c = [&](int v) { return std::clamp(v + delta, 0, 255); };
      out[static_cast<std::size_t>(y) * w + x] = premultiply(c(rgba[0]), c(rgba[1]), c(rgba[2]), rgba[3]);
    }
  }
  return Image::fromPixels(w, h, std::move(out), image->scale(), image->orientation(), image->hasAlpha());
}

}  // namespace kit::Filters
