#pragma once

#include <cairo.h>

#include "kit/graphics/Context.h"
#include "kit/graphics/Image.h"

namespace kit {

class View;

// Draws `view` and its subtree into `context`, whose user space is taken as the view's bounds
// coordinates (the view's own position and transform are not applied; its alpha, mask, corner
// radius, clipping and border are). What each view shows is its presentation: animations in
// flight are drawn at the Clock's current time. Lays out pending views first.
void renderView(View& view, Context& context);

// The view tree as a picture of the view's bounds size at `scale` pixels per point.
ImagePtr renderToImage(View& view, double scale = 1);

// The view as its window shows it, as a picture of its bounds size at `scale` pixels per point:
// what lies beneath it (its ancestors and the views drawn before it) first, then the view, so
// whatever it leaves clear shows what the screen shows there. Views in front of it are left out.
ImagePtr renderAsShown(View& view, double scale = 1);

// What the window host calls each frame: the root view drawn into a cairo surface it owns
// (`scale` pixels per point), cleared to transparent first unless told not to.
void renderToSurface(View& root, cairo_surface_t* surface, double scale, bool clear = true);

}  // namespace kit
