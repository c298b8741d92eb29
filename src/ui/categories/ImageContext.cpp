#include "ui/categories/ImageContext.h"

#include <algorithm>
#include <vector>

#include "kit/ui/Screen.h"

namespace MTDLib {

namespace {

// Open contexts of this thread, innermost last. Shared so that an ImageContext closed early
// (or popped by closeImageContext) still has its bitmap.
std::vector<std::shared_ptr<kit::Context>>& openContexts() {
  thread_local std::vector<std::shared_ptr<kit::Context>> stack;
  return stack;
}

std::shared_ptr<kit::Context> makeContext(kit::Size size, bool opaque, double scale) {
  if (scale <= 0) scale = kit::Screen::main().scale();
  auto context = std::make_shared<kit::Context>(kit::Context::forSize(size, scale, opaque));
  // A bitmap without alpha has nothing to show through: what is not drawn is black.
  if (opaque) context->fillRect(kit::Rect({0, 0}, context->size()), kit::Color::black());
  return context;
}

}  // namespace

ImageContext::ImageContext(kit::Size size, bool opaque, double scale) : context_(makeContext(size, opaque, scale)) {
  openContexts().push_back(context_);
}

ImageContext::~ImageContext() { close(); }

kit::ImagePtr ImageContext::image() const { return context_->makeImage(); }

void ImageContext::close() {
  auto& stack = openContexts();
  const auto it = std::find(stack.begin(), stack.end(), context_);
  if (it != stack.end()) stack.erase(it);
}

bool ImageContext::isOpen() const {
  const auto& stack = openContexts();
  return std::find(stack.begin(), stack.end(), context_) != stack.end();
}

void openImageContext(kit::Size size, bool opaque, double scale) {
  openContexts().push_back(makeContext(size, opaque, scale));
}

void closeImageContext() {
  auto& stack = openContexts();
  if (!stack.empty()) stack.pop_back();
}

kit::Context* currentImageContext() {
  const auto& stack = openContexts();
  return stack.empty() ? nullptr : stack.back().get();
}

kit::ImagePtr imageFromCurrentImageContext() {
  const kit::Context* context = currentImageContext();
  return context ? context->makeImage() : nullptr;
}

}  // namespace MTDLib
