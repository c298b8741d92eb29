#include "kit/graphics/NamedImage.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

namespace kit {

namespace {

struct Cache {
  std::mutex mutex;
  std::map<std::string, ImagePtr> images;
  std::vector<std::string> missing;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

bool hasExtension(const std::string& name) {
  auto endsWith = [&](const char* ext) {
    const std::string e(ext);
    return name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
  };
  return endsWith(".png") || endsWith(".jpg");
}

}  // namespace

ImagePtr NamedImage::named(const std::string& name) {
  if (name.empty()) return nullptr;
  // A few bundles keep their pictures in a folder of their own, asked for by that fixed prefix.
  std::filesystem::path folder = Paths::resources() / "images";
  std::string file = name;
  for (const char* bundle : {kAssetPickerImages}) {
    const std::string prefix = std::string(bundle) + "/";
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      folder = Paths::resources() / bundle;
      file = name.substr(prefix.size());
      break;
    }
  }
  // Each folder is flat: a separator (or a NUL, which ends the name the system sees) could only
  // point somewhere else, and names may come from server data.
  if (file.find_first_of(std::string_view("/\0", 2)) != std::string::npos || file == "." || file == "..") {
    Log::line("NamedImage: \"" + name + "\" is no picture name of the bundle");
    return nullptr;
  }
  auto& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.images.find(name); it != c.images.end()) return it->second;
  }
  std::vector<std::string> candidates;
  if (hasExtension(file)) {
    candidates = {file};
  } else {
    candidates = {file + "@2x.png", file + ".png", file + ".jpg"};
  }
  for (const auto& candidate : candidates) {
    const auto path = folder / candidate;
    if (!Paths::exists(path)) continue;
    if (auto image = Image::fromFile(path.string())) {
      std::lock_guard lock(c.mutex);
      c.images[name] = image;
      return image;
    }
  }
  std::lock_guard lock(c.mutex);
  if (std::find(c.missing.begin(), c.missing.end(), name) == c.missing.end()) c.missing.push_back(name);
  return nullptr;
}

std::vector<std::string> NamedImage::takeMissingNames() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  return std::exchange(c.missing, {});
}

void NamedImage::clearCache() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.images.clear();
}

}  // namespace kit
