#pragma once

#include <cairo.h>

#include <chrono>

#include "kit/graphics/Geometry.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ScrollView.h"

// An image surface of `size` points at `scale`, that the frames are drawn into.
struct BenchSurface {
  BenchSurface(kit::Size size, double scale)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width * scale), int(size.height * scale))) {}
  ~BenchSurface() { cairo_surface_destroy(surface); }
  BenchSurface(const BenchSurface&) = delete;
  BenchSurface& operator=(const BenchSurface&) = delete;
  cairo_surface_t* surface;
};

// The time the scrolled frames and their still reference took, summed over the rounds.
struct ScrollTimes {
  std::chrono::steady_clock::duration scrolling{}, still{};
};

// One round of the scrolling benchmarks: `frames` steps of 23 points down `scroll` (back to the top
// past `bottom`, carried on from `offset`), `shown` laid out and drawn after each; then as many
// frames of `still` laid out again and drawn, the reference.
inline void scrollRound(kit::ScrollView& scroll, kit::View& shown, kit::View& still, double bottom, double& offset,
                        BenchSurface& surface, double scale, ScrollTimes& times, int frames = 120) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    offset += 23;
    if (offset > bottom) offset = 0;
    scroll.setContentOffset({0, offset});
    shown.layoutIfNeeded();
    kit::renderToSurface(shown, surface.surface, scale);
  }
  const auto t1 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    still.setNeedsLayout();
    still.layoutIfNeeded();
    kit::renderToSurface(still, surface.surface, scale);
  }
  const auto t2 = std::chrono::steady_clock::now();
  times.scrolling += t1 - t0;
  times.still += t2 - t1;
}

// The scrolled frame's cost over the still one's; 0 before anything was measured.
inline double scrollRatio(const ScrollTimes& times) {
  return times.still.count() > 0 ? double(times.scrolling.count()) / double(times.still.count()) : 0;
}
