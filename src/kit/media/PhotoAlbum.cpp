/*
 * Lists, decodes, writes and tidies pictures as plain files, keeping no index: each listing reads
 * the folders anew. A save goes through writeImage or writePNGData into writeEncoded, which checks
 * access, picks a free name and writes. saveImage and savePNGData run those two on the global
 * queue and pass the result to the main queue. The authorisation status gates writing here; the
 * listing calls do not consult it. writeEncoded and sweepUnfinishedWrites depend on the same name
 * pattern, so a change to one needs the other.
 */
#include "kit/media/PhotoAlbum.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <regex>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/Context.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

// Atomic because saves read it on worker threads while another thread may set it.
std::atomic<PhotoAlbum::AuthorizationStatus> gStatus{PhotoAlbum::AuthorizationStatus::Authorized};

std::string lower(std::string text) {
  // The cast to unsigned char matters: bytes of a UTF-8 name can be negative as plain char, and
  // std::tolower is undefined for those.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What phones and desktops store pictures as; a file is read by its bytes whatever this says.
bool isPhotoExtension(const std::string& ext) {
  static constexpr std::string_view kPhotos[] = {".jpg", ".jpeg", ".jpe", ".png",  ".webp", ".heic", ".heif",
                                                 ".hif", ".avif", ".tif", ".tiff", ".gif"};
  return std::find(std::begin(kPhotos), std::end(kPhotos), ext) != std::end(kPhotos);
}
bool isVideoExtension(const std::string& ext) {
  return ext == ".mp4" || ext == ".mov" || ext == ".m4v" || ext == ".avi" || ext == ".mkv" || ext == ".webm";
}

}  // namespace

ImagePtr PhotoAsset::image(int maxSide) const {
  if (isVideo) return nullptr;
  return Image::fromPhotoFile(path.string(), DecodeLimit{std::max(0, maxSide), 0});
}

ImagePtr PhotoAsset::thumbnail(int side) const {
  if (isVideo || side <= 0) return nullptr;
  // Read no larger than the square needs: a camera's photo decoded whole for a grid cell would
  // hold hundreds of megabytes and keep the cell grey for seconds.
  auto picture = Image::fromPhotoFile(path.string(), DecodeLimit{0, side});
  if (!picture) return nullptr;
  const Size size = picture->size();
  if (size.isEmpty()) return nullptr;
  // The larger ratio makes the picture cover the square, and the overhang is cut equally on both
  // sides. A 400 x 300 picture at side 150 gives ratios 0.375 and 0.5; 0.5 draws it 200 x 150 from
  // x = -25. The smaller ratio would leave empty bands.
  const double ratio = std::max(side / size.width, side / size.height);
  const double w = size.width * ratio, h = size.height * ratio;
  Context context(side, side, 1);
  context.drawImage(*picture, Rect((side - w) / 2, (side - h) / 2, w, h), InterpolationQuality::Medium);
  return context.makeImage();
}

fs::path PhotoAlbum::picturesDirectory() {
  // A variable set to nothing counts as unset, here and for HOME below; otherwise the path would
  // become a relative "Pictures". The string GLib returns stays GLib's own, so it is copied into
  // the path and not freed.
  if (const char* home = std::getenv("FILMFRAME_HOME"); home && *home) return fs::path(home) / "Pictures";
  // Where the desktop keeps pictures (user-dirs.dirs, translated names and all), as its own
  // programs ask for it.
  if (const gchar* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES); pictures && *pictures)
    return pictures;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / "Pictures";
  return fs::path("Pictures");
}

fs::path PhotoAlbum::savedPhotosDirectory() { return picturesDirectory() / kSavedPhotosName; }

PhotoAlbum::AuthorizationStatus PhotoAlbum::authorizationStatus() { return gStatus.load(); }
void PhotoAlbum::setAuthorizationStatus(AuthorizationStatus status) { gStatus = status; }
bool PhotoAlbum::isAccessAllowed() {
  const auto status = authorizationStatus();
  return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::NotDetermined;
}
void PhotoAlbum::reset() { gStatus = AuthorizationStatus::Authorized; }

std::vector<PhotoAsset> PhotoAlbum::assetsInFolder(const fs::path& folder, const std::string& groupName) {
  // A camera folder holds tens of thousands of files: each is looked at once, relative to the open
  // folder, and the sort compares numbers and names made once, not paths taken apart each time.
  struct Listed {
    std::int64_t modified;
    std::string name;
    bool video;
  };
  std::vector<Listed> listed;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Besides "." and "..", this drops the dot-prefixed temporaries of saves in progress.
    if (name.empty() || name.front() == '.') continue;
    // Links and entries of unknown type must pass, since some file systems report no type; the
    // fstatat below decides about them.
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    const auto dot = name.rfind('.');
    // The extension runs from the last dot, in lower case: "a.b.JPG" gives ".jpg", and a name
    // without a dot gives an empty string, which matches no list.
    const std::string ext = dot == std::string_view::npos ? std::string() : lower(std::string(name.substr(dot)));
    const bool video = isVideoExtension(ext);
    if (!video && !isPhotoExtension(ext)) continue;
    struct stat info {};
    // Flags of 0 make fstatat follow links, so a link to a picture is listed with its target's
    // time, while a broken link or one to a directory is skipped. A file deleted since readdir saw
    // it fails here and is skipped too.
    if (::fstatat(fd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    const std::int64_t modified = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    listed.push_back(Listed{modified, std::string(name), video});
  }
  ::closedir(dir);
  // Names break ties between equal times, so the order does not depend on how readdir happened to
  // return the entries.
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
  });
  std::vector<PhotoAsset> assets;
  assets.reserve(listed.size());
  // The braces fill PhotoAsset by position, so this must follow the order of its fields.
  for (Listed& item : listed) assets.push_back(PhotoAsset{folder / item.name, item.video, item.modified, groupName});
  return assets;
}

std::vector<PhotoAsset> PhotoAlbum::savedPhotos() { return assetsInFolder(savedPhotosDirectory(), kSavedPhotosName); }

std::vector<PhotoAsset> PhotoAlbum::allAssets() {
  std::vector<PhotoAsset> all = savedPhotos();
  const fs::path pictures = picturesDirectory();
  auto loose = assetsInFolder(pictures, pictures.filename().string());
  all.insert(all.end(), loose.begin(), loose.end());
  std::vector<fs::path> folders;
  std::error_code ec;
  if (fs::is_directory(pictures, ec)) {
    for (const auto& entry : fs::directory_iterator(pictures, ec)) {
      const std::string name = entry.path().filename().string();
      // The saved photos were already listed first, so their folder is left out here to avoid
      // listing them twice.
      if (entry.is_directory(ec) && name != kSavedPhotosName && !name.empty() && name.front() != '.') {
        folders.push_back(entry.path());
      }
    }
  }
  // directory_iterator promises no order, so the albums are sorted to come out the same each time.
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    auto assets = assetsInFolder(folder, folder.filename().string());
    all.insert(all.end(), assets.begin(), assets.end());
  }
  return all;
}

namespace {

// Writes encoded picture bytes under a new time-stamped name with that extension, atomically.
std::optional<fs::path> writeEncoded(std::span<const std::uint8_t> bytes, const char* extension,
                                     std::string* error) {
  auto fail = [error](const std::string& reason) -> std::optional<fs::path> {
    if (error) *error = reason;
    Log::line("PhotoAlbum: " + reason);
    return std::nullopt;
  };
  if (!PhotoAlbum::isAccessAllowed()) return fail(PhotoAlbum::kRefusedText);
  const fs::path folder = PhotoAlbum::savedPhotosDirectory();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Tests the outcome and not the error code of create_directories, so a folder that already
  // existed and one just made are treated alike.
  if (!fs::is_directory(folder, ec)) return fail("cannot make the album folder " + folder.string());

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Saves may run on several threads at once; localtime_r fills a caller's buffer where localtime
  // would share one.
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "IMG_%Y%m%d_%H%M%S", &local);
  static std::mutex namingMutex;
  // Held from the search for a name through the write. Without it, two saves in the same second
  // could both find _0001 free and one would replace the other. As it stands, the second finds the
  // first file there and takes _0002. The lock only covers this process.
  std::lock_guard lock(namingMutex);
  for (int n = 1; n <= 9999; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%04d.%s", stamp, n, extension);
    const fs::path file = folder / name;
    if (fs::exists(file, ec)) continue;
    if (!Paths::writeAtomically(file, bytes, false, true)) return fail("cannot write " + file.string());
    return file;
  }
  return fail("no free file name in " + folder.string());
}

}  // namespace

std::optional<fs::path> PhotoAlbum::writeImage(const ImagePtr& image, std::string* error) {
  if (!image) {
    if (error) *error = "no picture to save";
    Log::line("PhotoAlbum: no picture to save");
    return std::nullopt;
  }
  // Spares the encoding when access is refused. writeEncoded makes the same check before it uses
  // the bytes, and sets the error text and log line for the refusal.
  if (!isAccessAllowed()) return writeEncoded({}, "jpg", error);
  const auto bytes = image->encodeJPEG(0.9);
  if (bytes.empty()) {
    if (error) *error = "cannot encode the picture";
    Log::line("PhotoAlbum: cannot encode the picture");
    return std::nullopt;
  }
  return writeEncoded(std::span<const std::uint8_t>(bytes.data(), bytes.size()), "jpg", error);
}

std::optional<fs::path> PhotoAlbum::writePNGData(std::span<const std::uint8_t> png, std::string* error) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size is tested first because std::equal reads eight bytes from png whatever its length.
  // Only the signature is checked; the rest of the data is not parsed.
  if (png.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin())) {
    if (error) *error = "not a PNG picture";
    Log::line("PhotoAlbum: not a PNG picture");
    return std::nullopt;
  }
  return writeEncoded(png, "png", error);
}

std::size_t PhotoAlbum::sweepUnfinishedWrites() {
  // What writeEncoded names a file, behind the prefix Paths::writeAtomically gives its temporary.
  static const std::regex unfinished(R"(\.IMG_\d{8}_\d{6}_\d{4}\.(png|jpg)\.tmp-[A-Za-z0-9]{6})");
  const fs::path folder = savedPhotosDirectory();
  std::size_t removed = 0;
  std::error_code ec;
  // With an error code given, a missing folder yields an empty loop instead of an exception, and
  // the result is 0.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, unfinished) || !entry.is_regular_file(ec)) continue;
    std::error_code removeError;
    // remove returns false without an error when the file is already gone, which is neither
    // counted nor logged. One failure does not end the sweep.
    if (fs::remove(entry.path(), removeError)) ++removed;
    else if (removeError) Log::line("PhotoAlbum: cannot remove " + entry.path().string() + ": " + removeError.message());
  }
  if (removed > 0) Log::line("PhotoAlbum: removed " + std::to_string(removed) + " unfinished save(s) from " + folder.string());
  return removed;
}

void PhotoAlbum::saveImage(ImagePtr image, SaveCompletion completion) {
  DispatchQueue::global()->async([image = std::move(image), completion = std::move(completion)] {
    std::string error;
    auto file = writeImage(image, &error);
    // Captured by value, because the worker's locals are gone by the time the main queue runs
    // this. The picture is saved even when the completion is empty.
    DispatchQueue::main()->async([file, error, completion] {
      if (!completion) return;
      if (file)
        completion(file, std::nullopt);
      else
        completion(std::nullopt, error);
    });
  });
}

void PhotoAlbum::savePNGData(std::shared_ptr<const Bytes> png, SaveCompletion completion) {
  DispatchQueue::global()->async([png = std::move(png), completion = std::move(completion)] {
    std::string error;
    // The captured shared pointer keeps the bytes alive until the worker has written them. For a
    // null pointer writePNGData is not called, so the error text is set separately below.
    auto file = png ? writePNGData(*png, &error) : std::nullopt;
    if (!png) error = "no picture to save";
    DispatchQueue::main()->async([file, error, completion] {
      if (!completion) return;
      if (file)
        completion(file, std::nullopt);
      else
        completion(std::nullopt, error);
    });
  });
}

}  // namespace kit
