#pragma once

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace testsupport {

// A file of the source tree (fixtures, corpora). ctest names the tree in FILMFRAME_SOURCE_DIR;
// __FILE__ cannot be used, since the compiler cache makes it relative to the build folder.
inline std::filesystem::path sourcePath(std::string_view relative) {
  const char* root = std::getenv("FILMFRAME_SOURCE_DIR");
  return std::filesystem::path(root && *root ? root : ".") / relative;
}

}  // namespace testsupport
