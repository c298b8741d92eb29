#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kit/graphics/Image.h"

namespace kit {

// A 4x5 colour matrix over straight (not premultiplied) RGBA in 0..255: row k gives output channel
// k (R, G, B, A) = m[k][0]*R + m[k][1]*G + m[k][2]*B + m[k][3]*A + m[k][4].
using ColorMatrix = std::array<float, 20>;

namespace Filters {

ColorMatrix identityMatrix();

enum class MatrixAlpha {
  Keep,    // the alpha row of the matrix gives the result's alpha
  Opaque,  // the result carries no alpha: colours as computed, alpha 255 (transparent areas
           // come out as the colour the matrix gives for (0, 0, 0, 0))
  PremultipliedOpaque,  // the matrix reads the stored premultiplied components as they are (no
                        // un-premultiplying) and the result carries no alpha (alpha 255), as the
                        // bitmap loops of the phone's photo filters do
};

// Every pixel through the matrix, computed in single precision in the order
// ((R*m0 + G*m1) + B*m2) + A*m3 + m4, truncated toward zero and clamped to 0..255. Pixels are
// un-premultiplied before and premultiplied after, so translucent pixels keep their colour.
// nullptr for no image. The result keeps the image's pixel size, scale and orientation.
ImagePtr applyColorMatrix(const ImagePtr& image, const ColorMatrix& matrix, MatrixAlpha alpha = MatrixAlpha::Keep);
// The same on one straight RGBA pixel (0..255 each), for tests and callers with their own loops.
std::array<int, 4> applyColorMatrix(const std::array<int, 4>& rgba, const ColorMatrix& matrix);
// One run of PremultipliedOpaque over `count` ARGB32 words, `in` to `out` (they may be the same).
// `vectorised` picks the SIMD loop where the machine has one; both loops give the same words.
void applyColorMatrixPremultiplied(const std::uint32_t* in, std::uint32_t* out, std::size_t count,
                                   const ColorMatrix& matrix, bool vectorised = true);

// Skin smoothing: an edge-keeping filter that smooths about as much as a bilateral filter of
// spatial sigma `radius` pixels and colour sigma 30 levels, at a cost that does not grow with the
// radius, blended with the original by `amount` (0 = unchanged, 1 = fully smoothed). Alpha is kept.
ImagePtr smoothSkin(const ImagePtr& image, double amount, double radius);

// Adds `brightness` (-1..1) to every colour component, as the common brightness filter does.
ImagePtr brightness(const ImagePtr& image, double brightness);

}  // namespace Filters
}  // namespace kit
