#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"

namespace kit {

// One photo or video of the album.
struct PhotoAsset {
  std::filesystem::path path;
  bool isVideo = false;
  std::int64_t modifiedNanoseconds = 0;  // since the Unix epoch
  // The album (folder) it belongs to; the saved photos are "filmframe".
  std::string groupName;

  // The picture at scale 1, whatever its file name says ("x@2x.jpg" too); null for a video or an
  // unreadable file. Decodes; keep it off the main thread for big pictures. With `maxSide`, a
  // picture of any format is read no larger than needed to keep that many pixels on its longer side.
  ImagePtr image(int maxSide = 0) const;
  // A square thumbnail `side` pixels wide: the picture covering it, centred. A big picture is
  // read straight to about the size the square needs, never whole.
  ImagePtr thumbnail(int side = 150) const;
  friend bool operator==(const PhotoAsset&, const PhotoAsset&) = default;
};

// The photo album: folders under the user's Pictures folder ($FILMFRAME_HOME/Pictures when
// FILMFRAME_HOME is set, else the desktop's Pictures folder as GLib reads it from user-dirs.dirs,
// else ~/Pictures). The app's own saved photos are <pictures>/filmframe; loose files in Pictures
// and every other folder are other albums. Newest
// means the latest modification time (nanoseconds), then the greater file name. Access may be
// refused through the authorisation state (the files' own permissions cannot refuse a root user).
// Listing and decoding may run on any thread; the asynchronous calls report on the main queue.
class PhotoAlbum {
 public:
  enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
  static constexpr const char* kSavedPhotosName = "filmframe";
  static constexpr const char* kRefusedText = "用户拒绝访问相册";

  static std::filesystem::path picturesDirectory();
  static std::filesystem::path savedPhotosDirectory();

  // Authorized unless a test or the host refuses access.
  static AuthorizationStatus authorizationStatus();
  static void setAuthorizationStatus(AuthorizationStatus status);
  static bool isAccessAllowed();

  // Assets of one folder, oldest first (photos and videos; hidden and half-written files left out).
  static std::vector<PhotoAsset> assetsInFolder(const std::filesystem::path& folder, const std::string& groupName);
  // The saved photos, oldest first.
  static std::vector<PhotoAsset> savedPhotos();
  // Every album: saved photos, then the loose files of Pictures, then other folders by name.
  static std::vector<PhotoAsset> allAssets();

  // Writes the picture as a JPEG "IMG_yyyyMMdd_HHmmss_NNNN.jpg" into the saved photos, atomically.
  // Safe on any thread. Returns the file, or nothing with the reason in `error`.
  static std::optional<std::filesystem::path> writeImage(const ImagePtr& image, std::string* error = nullptr);
  // The same off the calling thread; `completion` runs on the main queue with the file or the error.
  using SaveCompletion = std::function<void(const std::optional<std::filesystem::path>& file,
                                            const std::optional<std::string>& error)>;
  static void saveImage(ImagePtr image, SaveCompletion completion);
  // PNG bytes as they are (no decoding, no re-encoding) into the saved photos as
  // "IMG_yyyyMMdd_HHmmss_NNNN.png", atomically; bytes that are not a PNG are refused.
  static std::optional<std::filesystem::path> writePNGData(std::span<const std::uint8_t> png,
                                                           std::string* error = nullptr);
  // The same off the calling thread, completion on the main queue. The caller may keep sharing
  // the bytes (an upload of the same picture).
  static void savePNGData(std::shared_ptr<const Bytes> png, SaveCompletion completion);

  // Removes from the saved photos the temporary files of album writes cut off by a killed process
  // (".IMG_yyyyMMdd_HHmmss_NNNN.png.tmp-XXXXXX", or .jpg): the app's own names only, never a
  // picture of the user's. Only while nothing writes there (at launch). Returns how many went.
  static std::size_t sweepUnfinishedWrites();

  // Back to Authorized (between tests).
  static void reset();
};

}  // namespace kit
