#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

// Where the app keeps its files, and the file operations everything else builds on. Folders are
// worked out from the environment at each call (tests point FILMFRAME_HOME elsewhere), and are
// not created until something is written there.
//
// With FILMFRAME_HOME set the layout is the phone app's own under that folder:
//   <home>/Documents, <home>/Library/Preferences, <home>/Library/Caches
// Without it the XDG folders are used: home is $XDG_DATA_HOME/filmframe (~/.local/share/filmframe),
// caches $XDG_CACHE_HOME/filmframe (~/.cache/filmframe).
//
// None of these functions throws; failures are logged and reported in the result.
class Paths {
 public:
  static std::filesystem::path home();
  static std::filesystem::path documents();
  static std::filesystem::path preferences();
  static std::filesystem::path caches();
  // Bundled resources: $FILMFRAME_RESOURCES, else the folder the build names.
  static std::filesystem::path resources();

  // Creates the folder and its parents when missing; true when it exists afterwards.
  static bool ensureDirectory(const std::filesystem::path& dir);

  // Replaces `file` so that, even if the process dies at any moment or the machine loses power,
  // the file afterwards holds either its old content or all of `bytes`: the bytes go to a
  // temporary file beside it, which is flushed to disk, renamed over `file`, and the folder is
  // flushed too. Missing parent folders are created unless `createFolders` is false. New files are
  // readable by the user only, unless `ordinaryMode` gives them what any new file of the user's
  // gets (0666 less the umask): a picture other programs open.
  static bool writeAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                              bool createFolders = true, bool ordinaryMode = false);
  static bool writeAtomically(const std::filesystem::path& file, std::string_view text, bool createFolders = true);
  // The prefix of the temporary files `writeAtomically` makes beside `file` (leftovers of a process
  // killed mid-write carry it).
  static std::string temporaryPrefix(const std::filesystem::path& file);

  // Removes, anywhere under `dir`, the temporary files `writeAtomically` leaves when its process
  // dies mid-write; nothing else. Only while nothing writes there (at start). Returns how many went.
  static std::size_t sweepTemporaryFiles(const std::filesystem::path& dir);

  // The whole file, or nothing when it cannot be read (missing, a folder, no permission).
  static std::optional<Bytes> readFile(const std::filesystem::path& file);
  static std::optional<std::string> readText(const std::filesystem::path& file);

  // The entries of a folder, sorted by name; empty when it is missing or unreadable.
  static std::vector<std::filesystem::path> list(const std::filesystem::path& dir);
  static bool exists(const std::filesystem::path& path);
  // Removes a file or a whole folder; true when nothing is left there.
  static bool remove(const std::filesystem::path& path);
};

}  // namespace kit
