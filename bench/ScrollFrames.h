#pragma once

#include <cairo.h>
#include <time.h>

#include <algorithm>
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
  std::chrono::nanoseconds scrolling{}, still{};
};

// CPU time of the calling thread: a frame's budget is the main thread's, and the time the machine
// gives other programs in the middle of a frame is not the frame's.
inline std::chrono::nanoseconds mainThreadTime() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// One round of the scrolling benchmarks: `frames` steps of 23 points down `scroll` (back to the top
// past `bottom`, carried on from `offset`), `shown` laid out and drawn after each, and as many
// frames of `still` laid out again and drawn, the reference. They take turns a dozen frames at a
// time: on a machine busy with other builds a whole round of one kind may meet a busier moment
// than the other, while a dozen frames of each still run warm as in a real scroll or rest.
inline void scrollRound(kit::ScrollView& scroll, kit::View& shown, kit::View& still, double bottom, double& offset,
                        BenchSurface& surface, double scale, ScrollTimes& times, int frames = 120) {
  constexpr int kTurn = 12;
  for (int done = 0; done < frames; done += kTurn) {
    const int n = std::min(kTurn, frames - done);
    const auto t0 = mainThreadTime();
    for (int f = 0; f < n; ++f) {
      offset += 23;
      if (offset > bottom) offset = 0;
      scroll.setContentOffset({0, offset});
      shown.layoutIfNeeded();
      kit::renderToSurface(shown, surface.surface, scale);
    }
    const auto t1 = mainThreadTime();
    for (int f = 0; f < n; ++f) {
      still.setNeedsLayout();
      still.layoutIfNeeded();
      kit::renderToSurface(still, surface.surface, scale);
    }
    const auto t2 = mainThreadTime();
    times.scrolling += t1 - t0;
    times.still += t2 - t1;
  }
}

// The scrolled frame's cost over the still one's; 0 before anything was measured.
inline double scrollRatio(const ScrollTimes& times) {
  return times.still.count() > 0 ? double(times.scrolling.count()) / double(times.still.count()) : 0;
}
