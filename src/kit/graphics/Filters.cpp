#include "kit/graphics/Filters.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <utility>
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
// Means over the (2r+1) x (2r+1) windows (cut at the picture's edges) of two quantities of each
// of the three interleaved channels of a w x h picture, one row at a time: column sums slide down
// the rows and row prefix sums give each window, so the cost does not depend on r.
template <typename Column, typename Prefix>
class WindowMeans {
 public:
  WindowMeans(int w, int h, int r)
      : w_(w), h_(h), r_(r), n_(static_cast<std::size_t>(w) * 3), colA_(n_, 0), colB_(n_, 0), prefixA_(n_ + 3, 0),
        prefixB_(n_ + 3, 0), meanA_(n_), meanB_(n_), across_(static_cast<std::size_t>(w)) {
    for (int x = 0; x < w; ++x) {
      across_[static_cast<std::size_t>(x)] = 1.0f / float(std::min(w - 1, x + r) - std::max(0, x - r) + 1);
    }
  }

  // The means of the next row. update(added, removed, colA, colB) adds row `added`'s quantities
  // to the 3w column sums and takes row `removed`'s away (-1: none).
  template <typename Update>
  void next(Update update) {
    if (y_ == 0) {
      for (int y = 0; y <= std::min(r_, h_ - 1); ++y) update(y, -1, colA_.data(), colB_.data());
    } else {
      const int added = y_ + r_ < h_ ? y_ + r_ : -1;
      const int removed = y_ - r_ - 1 >= 0 ? y_ - r_ - 1 : -1;
      if (added >= 0 || removed >= 0) update(added, removed, colA_.data(), colB_.data());
    }
    const float down = 1.0f / float(std::min(h_ - 1, y_ + r_) - std::max(0, y_ - r_) + 1);
    for (std::size_t i = 0; i < n_; ++i) {
      prefixA_[i + 3] = prefixA_[i] + Prefix(colA_[i]);
      prefixB_[i + 3] = prefixB_[i] + Prefix(colB_[i]);
    }
    auto edge = [&](int x) {
      const std::size_t lo = static_cast<std::size_t>(std::max(0, x - r_)) * 3;
      const std::size_t hi = static_cast<std::size_t>(std::min(w_ - 1, x + r_) + 1) * 3;
      const float scale = across_[static_cast<std::size_t>(x)] * down;
      for (std::size_t c = 0; c < 3; ++c) {
        meanA_[static_cast<std::size_t>(x) * 3 + c] = float(prefixA_[hi + c] - prefixA_[lo + c]) * scale;
        meanB_[static_cast<std::size_t>(x) * 3 + c] = float(prefixB_[hi + c] - prefixB_[lo + c]) * scale;
      }
    };
    // Where whole windows fit across, element i's window runs from i - 3r to i + 3r.
    const int inner0 = std::min(r_, w_), inner1 = std::max(inner0, w_ - r_);
    for (int x = 0; x < inner0; ++x) edge(x);
    const float scale = down / float(2 * r_ + 1);
    const std::size_t reach = static_cast<std::size_t>(r_) * 3;
    const Prefix* pa = prefixA_.data();
    const Prefix* pb = prefixB_.data();
    float* ma = meanA_.data();
    float* mb = meanB_.data();
    for (std::size_t i = static_cast<std::size_t>(inner0) * 3, end = static_cast<std::size_t>(inner1) * 3; i < end; ++i) {
      ma[i] = float(pa[i + reach + 3] - pa[i - reach]) * scale;
      mb[i] = float(pb[i + reach + 3] - pb[i - reach]) * scale;
    }
    for (int x = inner1; x < w_; ++x) edge(x);
    ++y_;
  }
  const float* meanA() const { return meanA_.data(); }
  const float* meanB() const { return meanB_.data(); }

 private:
  int w_, h_, r_, y_ = 0;
  std::size_t n_;
  std::vector<Column> colA_, colB_;
  std::vector<Prefix> prefixA_, prefixB_;
  std::vector<float> meanA_, meanB_, across_;
};

// The guided filter's lines of a w x h picture of interleaved bytes (three channels) that is its
// own guide: for each pixel and channel the mean, over the windows covering it, of each window's
// line through its values, slope a (0 flat .. 1 edge) and offset b. takeRow(y, a, b) gets them
// row by row.
template <typename TakeRow>
void guidedLines(const std::uint8_t* bytes, int w, int h, int r, TakeRow takeRow) {
  // In a window whose values vary less than this (pores, blotches, sensor noise) a pixel becomes
  // the window's mean; where they vary much more (skin against hair or background) it keeps its
  // value.
  constexpr float kEdgeVariance = 200;  // about 14 levels
  const std::size_t n = static_cast<std::size_t>(w) * 3;
  auto bytesOf = [&](int y) { return bytes + static_cast<std::size_t>(y) * n; };
  // Each window's line; rows are made as the second pass needs them and kept while windows still
  // cover them.
  const std::size_t ringRows = static_cast<std::size_t>(2 * r + 2);
  std::vector<float> slope(ringRows * n), offset(ringRows * n);
  auto ringRow = [&](int y) { return (static_cast<std::size_t>(y) % ringRows) * n; };
  WindowMeans<std::int32_t, std::int64_t> values(w, h, r);
  int made = -1;
  auto makeLinesUpTo = [&](int row) {
    while (made < row) {
      values.next([&](int added, int removed, std::int32_t* sums, std::int32_t* squares) {
        const std::uint8_t* in = added >= 0 ? bytesOf(added) : nullptr;
        const std::uint8_t* out = removed >= 0 ? bytesOf(removed) : nullptr;
        if (in && out) {
          for (std::size_t i = 0; i < n; ++i) {
            sums[i] += std::int32_t(in[i]) - std::int32_t(out[i]);
            squares[i] += std::int32_t(in[i]) * in[i] - std::int32_t(out[i]) * out[i];
          }
        } else if (in) {
          for (std::size_t i = 0; i < n; ++i) {
            sums[i] += in[i];
            squares[i] += std::int32_t(in[i]) * in[i];
          }
        } else {
          for (std::size_t i = 0; i < n; ++i) {
            sums[i] -= out[i];
            squares[i] -= std::int32_t(out[i]) * out[i];
          }
        }
      });
      ++made;
      const float* mean = values.meanA();
      const float* meanOfSquares = values.meanB();
      float* a = slope.data() + ringRow(made);
      float* b = offset.data() + ringRow(made);
      for (std::size_t i = 0; i < n; ++i) {
        const float variance = std::max(0.0f, meanOfSquares[i] - mean[i] * mean[i]);
        a[i] = variance / (variance + kEdgeVariance);
        b[i] = mean[i] - a[i] * mean[i];
      }
    }
  };
  WindowMeans<float, double> lines(w, h, r);
  for (int y = 0; y < h; ++y) {
    lines.next([&](int added, int removed, float* slopes, float* offsets) {
      if (added >= 0) {
        makeLinesUpTo(added);
        const float* a = slope.data() + ringRow(added);
        const float* b = offset.data() + ringRow(added);
        for (std::size_t i = 0; i < n; ++i) {
          slopes[i] += a[i];
          offsets[i] += b[i];
        }
      }
      if (removed >= 0) {
        const float* a = slope.data() + ringRow(removed);
        const float* b = offset.data() + ringRow(removed);
        for (std::size_t i = 0; i < n; ++i) {
          slopes[i] -= a[i];
          offsets[i] -= b[i];
        }
      }
    });
    takeRow(y, lines.meanA(), lines.meanB());
  }
}

}  // namespace

ImagePtr smoothSkin(const ImagePtr& image, double amount, double radius) {
  if (!image) return nullptr;
  amount = std::clamp(amount, 0.0, 1.0);
  if (amount == 0 || radius < 0.5) return image;
  const int w = image->pixelWidth(), h = image->pixelHeight();
  if (w <= 0 || h <= 0) return image;
  const std::size_t n = static_cast<std::size_t>(w) * 3;
  // A guided filter with the picture as its own guide, channel by channel. Its box windows cost
  // the same at every radius, unlike a bilateral filter's, and a window of 3/7 of the radius
  // smooths as much as a bilateral filter's spatial sigma of the radius.
  const int r = std::max(1, static_cast<int>(std::lround(radius * 3 / 7)));
  std::vector<std::uint8_t> rgb(n * static_cast<std::size_t>(h)), alpha(static_cast<std::size_t>(w) * h);
  const auto* bytes = reinterpret_cast<const unsigned char*>(image->data());
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::size_t>(y) * image->stride());
    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * n;
    std::uint8_t* alphas = alpha.data() + static_cast<std::size_t>(y) * w;
    // Photos are opaque: their words are the colours as they are.
    if (std::all_of(row, row + w, [](std::uint32_t p) { return (p >> 24) == 0xff; })) {
      for (int x = 0; x < w; ++x) {
        out[x * 3] = static_cast<std::uint8_t>(row[x] >> 16);
        out[x * 3 + 1] = static_cast<std::uint8_t>(row[x] >> 8);
        out[x * 3 + 2] = static_cast<std::uint8_t>(row[x]);
        alphas[x] = 0xff;
      }
      continue;
    }
    for (int x = 0; x < w; ++x) {
      int rgba[4];
      unpremultiply(row[x], rgba);
      out[x * 3] = static_cast<std::uint8_t>(rgba[0]);
      out[x * 3 + 1] = static_cast<std::uint8_t>(rgba[1]);
      out[x * 3 + 2] = static_cast<std::uint8_t>(rgba[2]);
      alphas[x] = static_cast<std::uint8_t>(rgba[3]);
    }
  }
  // Each pixel lies in many windows: it takes their mean line, blended with itself by `amount`.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  std::vector<std::int32_t> value(n);
  const float keep = float(1 - amount), take = float(amount);
  auto finishRow = [&](int y, const float* a, const float* b) {
    const std::uint8_t* source = rgb.data() + static_cast<std::size_t>(y) * n;
    for (std::size_t i = 0; i < n; ++i) {
      const float smoothed = a[i] * source[i] + b[i];
      value[i] = static_cast<std::int32_t>(std::clamp(keep * source[i] + take * smoothed + 0.5f, 0.0f, 255.0f));
    }
    std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * w;
    const std::uint8_t* alphas = alpha.data() + static_cast<std::size_t>(y) * w;
    if (std::all_of(alphas, alphas + w, [](std::uint8_t v) { return v == 0xff; })) {
      for (int x = 0; x < w; ++x) {
        const std::int32_t* v = value.data() + static_cast<std::size_t>(x) * 3;
        row[x] = 0xff000000u | std::uint32_t(v[0]) << 16 | std::uint32_t(v[1]) << 8 | std::uint32_t(v[2]);
      }
      return;
    }
    for (int x = 0; x < w; ++x) {
      const std::int32_t* v = value.data() + static_cast<std::size_t>(x) * 3;
      row[x] = premultiply(v[0], v[1], v[2], alphas[x]);
    }
  };
  if (r < 3) {
    guidedLines(rgb.data(), w, h, r, finishRow);
  } else {
    // Wide windows: the lines are found on the picture at half size (a quarter of the work) and
    // spread back over the full size; they change slowly, so little is lost.
    const int w2 = (w + 1) / 2, h2 = (h + 1) / 2;
    const std::size_t n2 = static_cast<std::size_t>(w2) * 3;
    std::vector<std::uint8_t> half(n2 * static_cast<std::size_t>(h2));
    for (int y = 0; y < h2; ++y) {
      const std::uint8_t* top = rgb.data() + static_cast<std::size_t>(2 * y) * n;
      const std::uint8_t* bottom = rgb.data() + static_cast<std::size_t>(std::min(2 * y + 1, h - 1)) * n;
      std::uint8_t* to = half.data() + static_cast<std::size_t>(y) * n2;
      for (int x = 0; x < w2; ++x) {
        const std::size_t left = static_cast<std::size_t>(2 * x) * 3;
        const std::size_t right = static_cast<std::size_t>(std::min(2 * x + 1, w - 1)) * 3;
        for (std::size_t c = 0; c < 3; ++c) {
          to[static_cast<std::size_t>(x) * 3 + c] =
              static_cast<std::uint8_t>((top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c] + 2) / 4);
        }
      }
    }
    std::vector<float> slopes(n2 * static_cast<std::size_t>(h2)), offsets(slopes.size());
    guidedLines(half.data(), w2, h2, (r + 1) / 2, [&](int y, const float* a, const float* b) {
      std::copy(a, a + n2, slopes.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * n2));
      std::copy(b, b + n2, offsets.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * n2));
    });
    // Full pixels 2k and 2k + 1 lie a quarter of a half pixel before and after half pixel k.
    std::vector<float> columnA(n2), columnB(n2), rowA(n), rowB(n);
    auto spread = [&](const float* half, float* full) {
      for (int k = 0; k < w2; ++k) {
        const float* before = half + static_cast<std::size_t>(std::max(k - 1, 0)) * 3;
        const float* here = half + static_cast<std::size_t>(k) * 3;
        const float* after = half + static_cast<std::size_t>(std::min(k + 1, w2 - 1)) * 3;
        float* to = full + static_cast<std::size_t>(2 * k) * 3;
        for (int c = 0; c < 3; ++c) to[c] = 0.25f * before[c] + 0.75f * here[c];
        if (2 * k + 1 < w) {
          for (int c = 0; c < 3; ++c) to[3 + c] = 0.75f * here[c] + 0.25f * after[c];
        }
      }
    };
    for (int y = 0; y < h; ++y) {
      const int j = y / 2;
      const int other = y % 2 == 0 ? std::max(j - 1, 0) : std::min(j + 1, h2 - 1);
      const float* a0 = slopes.data() + static_cast<std::size_t>(j) * n2;
      const float* a1 = slopes.data() + static_cast<std::size_t>(other) * n2;
      const float* b0 = offsets.data() + static_cast<std::size_t>(j) * n2;
      const float* b1 = offsets.data() + static_cast<std::size_t>(other) * n2;
      for (std::size_t i = 0; i < n2; ++i) {
        columnA[i] = 0.75f * a0[i] + 0.25f * a1[i];
        columnB[i] = 0.75f * b0[i] + 0.25f * b1[i];
      }
      spread(columnA.data(), rowA.data());
      spread(columnB.data(), rowB.data());
      finishRow(y, rowA.data(), rowB.data());
    }
  }
  return Image::fromPixels(w, h, std::move(out), image->scale(), image->orientation(), image->hasAlpha());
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
