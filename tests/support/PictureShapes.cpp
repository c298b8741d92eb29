/*
 * Finds pictures that are drawn on screen at a shape other than their own. A table from image
 * pointer to link is built first, from the bundled names and the logged picture requests whose
 * image the memory cache can still return. The views in sight are then walked, and the rectangle a
 * picture is drawn in is compared with the picture's size. Lookup goes by pointer, so a view
 * counts when it shows the very object in the table.
 */
#include "PictureShapes.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <typeinfo>

#include "kit/net/ImageCache.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScreenChecker.h"

namespace testsupport {

namespace {

std::string demangled(const kit::View& view) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? name.get() : typeid(view).name();
}

// The class of the nearest view that is the app's own rather than the platform's (a cell, a
// panel), which names the place a picture is shown; the view's own class under a screen built of
// the platform's views alone.
std::string ownerName(const kit::View& view) {
  for (const kit::View* owner = &view; owner; owner = owner->superviewPtr()) {
    std::string name = demangled(*owner);
    if (name.rfind("kit::", 0) != 0) return name;
  }
  return demangled(view);
}

}  // namespace

PictureShapes stretchedPictures(const std::shared_ptr<kit::Window>& window, const filmframe::server::Server& server,
                                double tolerance, const std::map<const kit::Image*, std::string>& bundled) {
  std::map<const kit::Image*, std::string> links = bundled;
  for (const auto& request : server.requests()) {
    if (request.path.rfind("/pic/", 0) != 0 && request.path.rfind("/tpl/", 0) != 0) continue;
    if (auto image = kit::ImageCache::shared().imageFromMemory(server.baseUrl() + request.target)) {
      // A request's link replaces a bundled name for the same image.
      links[image.get()] = request.target;
    }
  }
  PictureShapes found;
  auto compare = [&](const kit::View& view, const kit::ImagePtr& image, const kit::Rect& drawn) {
    if (!image) return;
    const auto link = links.find(image.get());
    if (link == links.end() || drawn.isEmpty()) return;
    const kit::Size own = image->size();
    if (own.width <= 0 || own.height <= 0) return;
    // Counted after the early returns, so unknown pictures and empty rectangles don't add to the
    // number seen.
    ++found.seen;
    // The quotient is 1 when nothing is distorted: a 100x50 picture drawn at 100x100 gives 1 / 2 =
    // 0.5, which is 0.5 away and reported at the default tolerance of 0.02.
    const double shape = (drawn.width() / drawn.height()) / (own.width / own.height);
    if (std::abs(shape - 1) <= tolerance) return;
    auto points = [](double w, double h) {
      return std::to_string(static_cast<int>(std::lround(w))) + "x" + std::to_string(static_cast<int>(std::lround(h)));
    };
    found.stretched.push_back(ownerName(view) + ": " + link->second + " (" + points(own.width, own.height) +
                              ") drawn " + points(drawn.width(), drawn.height()));
  };
  kit::ScreenChecker checker(window);
  for (const auto& view : checker.viewsInSight()) {
    if (auto imageView = std::dynamic_pointer_cast<kit::ImageView>(view)) {
      const auto image = imageView->displayedImage();
      // The content mode decides the rectangle here, while a button's background below is taken to
      // fill the bounds.
      if (image) compare(*view, image, kit::rectForContentMode(view->contentMode(), image->size(), view->bounds()));
    } else if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) {
      compare(*view, button->currentBackgroundImage(), view->bounds());
    }
  }
  return found;
}

}  // namespace testsupport
