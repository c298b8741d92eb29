#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"

namespace kit {

// Remote pictures on image views and buttons through an ImageCache (the shared one unless told).
//
// The placeholder (nothing when null) shows at once unless the picture is already in memory, in
// which case the picture shows at once and no placeholder flickers. The last request made for a
// view (for a button: for that state and kind of picture) is the only one that may change it, so a
// reused cell never ends up with an earlier URL's picture. A failed load leaves the placeholder.
//
// The completion runs on the main thread, only for the request that is still the view's latest
// when its picture arrives (at once, inside the call, for a picture found in memory). Called off
// the main thread, the whole call moves to the main queue.
using WebImageCompletion = std::function<void(const ImageLoadResult& result)>;

void setImageWithURL(const std::shared_ptr<ImageView>& imageView, const std::string& url,
                     ImagePtr placeholder = nullptr, WebImageCompletion completion = {},
                     ImageCache& cache = ImageCache::shared());

void setImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, ControlState state,
                     ImagePtr placeholder = nullptr, WebImageCompletion completion = {},
                     ImageCache& cache = ImageCache::shared());
void setBackgroundImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, ControlState state,
                               ImagePtr placeholder = nullptr, WebImageCompletion completion = {},
                               ImageCache& cache = ImageCache::shared());

// Whether a picture asked for a view in `root` (or `root` itself) is still on its way: what a look
// at the screen waits for before it judges what pictures show. Main thread only.
bool imageLoadsPendingIn(const View& root);

// Forgets the view's pending request: a picture arriving for it later changes nothing.
void cancelImageLoad(const View& view);
void cancelImageLoad(const Button& button, ControlState state, bool background = false);

}  // namespace kit
