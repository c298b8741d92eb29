#include "kit/ui/WebImage.h"

#include <cstdint>
#include <map>
#include <utility>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"

namespace kit {
namespace {

// Which request each view (and button slot) waits for. Main thread only. An entry lives while its
// request is pending; the generation tells a late answer from the current one, also when a new
// view was made at the address of one that went away.
using SlotKey = std::pair<const void*, unsigned>;

struct Binding {
  std::uint64_t generation = 0;
  std::weak_ptr<View> view;  // whose picture it is: where on screen a load is still awaited
};

std::map<SlotKey, Binding>& bindings() {
  static auto* table = new std::map<SlotKey, Binding>;
  return *table;
}

std::uint64_t nextGeneration() {
  static std::uint64_t counter = 0;
  return ++counter;
}

unsigned buttonSlot(ControlState state, bool background) {
  return (static_cast<unsigned>(state) << 1) | (background ? 1u : 0u);
}

// Runs the request for one slot: `apply` puts a picture (or the placeholder) on the view while it
// is alive; `alive` says whether it still is.
void bindSlot(SlotKey key, std::weak_ptr<View> target, const std::string& url, ImagePtr placeholder,
          WebImageCompletion completion, ImageCache& cache, std::function<void(ImagePtr)> apply) {
  if (auto image = url.empty() ? nullptr : cache.imageFromMemory(url)) {
    bindings().erase(key);
    apply(image);
    if (completion) completion(ImageLoadResult{url, image, ImageSource::Memory, std::nullopt});
    return;
  }
  const std::uint64_t generation = nextGeneration();
  bindings()[key] = Binding{generation, target};
  apply(placeholder);
  cache.load(url, [key, generation, target = std::move(target), apply = std::move(apply),
                   completion = std::move(completion)](const ImageLoadResult& result) {
    auto found = bindings().find(key);
    if (found == bindings().end() || found->second.generation != generation) return;
    bindings().erase(found);
    if (target.expired()) return;
    if (result.image) apply(result.image);
    if (completion) completion(result);
  });
}

bool onMainThread() { return RunLoop::main().isCurrentThread(); }

}  // namespace

void setImageWithURL(const std::shared_ptr<ImageView>& imageView, const std::string& url, ImagePtr placeholder,
                     WebImageCompletion completion, ImageCache& cache) {
  if (!imageView) return;
  if (!onMainThread()) {
    // The caller's cache object may be gone before the main queue gets to this; its state is not.
    DispatchQueue::main()->async([imageView, url, placeholder, completion, cache = cache.handle()] {
      setImageWithURL(imageView, url, placeholder, completion, *cache);
    });
    return;
  }
  std::weak_ptr<ImageView> weak = imageView;
  bindSlot(SlotKey{imageView.get(), 0}, weak, url, std::move(placeholder), std::move(completion), cache,
       [weak](ImagePtr image) {
         if (auto view = weak.lock()) view->setImage(std::move(image));
       });
}

namespace {

void setButtonPicture(const std::shared_ptr<Button>& button, const std::string& url, ControlState state,
                      bool background, ImagePtr placeholder, WebImageCompletion completion, ImageCache& cache) {
  if (!button) return;
  if (!onMainThread()) {
    DispatchQueue::main()->async(
        [button, url, state, background, placeholder, completion, cache = cache.handle()] {
          setButtonPicture(button, url, state, background, placeholder, completion, *cache);
        });
    return;
  }
  std::weak_ptr<Button> weak = button;
  bindSlot(SlotKey{button.get(), buttonSlot(state, background)}, weak, url, std::move(placeholder),
       std::move(completion), cache, [weak, state, background](ImagePtr image) {
         auto target = weak.lock();
         if (!target) return;
         if (background)
           target->setBackgroundImage(std::move(image), state);
         else
           target->setImage(std::move(image), state);
       });
}

}  // namespace

void setImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, ControlState state,
                     ImagePtr placeholder, WebImageCompletion completion, ImageCache& cache) {
  setButtonPicture(button, url, state, false, std::move(placeholder), std::move(completion), cache);
}

void setBackgroundImageWithURL(const std::shared_ptr<Button>& button, const std::string& url, ControlState state,
                               ImagePtr placeholder, WebImageCompletion completion, ImageCache& cache) {
  setButtonPicture(button, url, state, true, std::move(placeholder), std::move(completion), cache);
}

bool imageLoadsPendingIn(const View& root) {
  for (const auto& [key, binding] : bindings()) {
    const auto view = binding.view.lock();
    if (view && (view.get() == &root || view->isDescendantOf(&root))) return true;
  }
  return false;
}

void cancelImageLoad(const View& view) { bindings().erase(SlotKey{&view, 0}); }

void cancelImageLoad(const Button& button, ControlState state, bool background) {
  bindings().erase(SlotKey{&button, buttonSlot(state, background)});
}

}  // namespace kit
