/*
 * Works out the app's folders from the environment and does its file reading, writing, listing and
 * removal. FILMFRAME_HOME wins over the XDG variables, which win over the user's home. Writes go
 * through a temporary file that is renamed into place, and sweepTemporaryFiles recognises
 * leftovers by the name pattern that temporaryPrefix and mkostemp produce together, so the two
 * must change together. Filesystem calls mostly take an error code, which is logged or turned into
 * an empty or false result.
 */
#include "kit/foundation/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/foundation/Log.h"

namespace fs = std::filesystem;

namespace kit {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

fs::path userHome() {
  if (auto home = env("HOME")) return *home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return fs::temp_directory_path();
}

// XDG folders must be absolute; anything else is ignored, as the XDG rules ask.
fs::path xdg(const char* variable, const char* fallbackUnderHome) {
  if (auto value = env(variable); value && fs::path(*value).is_absolute()) return fs::path(*value) / "filmframe";
  return userHome() / fallbackUnderHome / "filmframe";
}

// Owns one descriptor and closes it at the end of its scope. A negative number, as a failed open
// returns, means there is nothing to close.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a failed close can mean lost data).
  bool close() {
    const int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number again after another
    // thread has been given it.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  // One write may take fewer bytes than offered: if 4 of 10 go out, done becomes 4 and the next
  // call offers the remaining 6. An interrupted call is repeated from the same place.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void logFailure(std::string_view what, const fs::path& path, int error) {
  Log::line(std::string("Paths: cannot ") + std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

}  // namespace

fs::path Paths::home() {
  if (auto home = env("FILMFRAME_HOME")) return *home;
  return xdg("XDG_DATA_HOME", ".local/share");
}

fs::path Paths::documents() { return home() / "Documents"; }

fs::path Paths::preferences() { return home() / "Library" / "Preferences"; }

fs::path Paths::caches() {
  if (auto home = env("FILMFRAME_HOME")) return fs::path(*home) / "Library" / "Caches";
  return xdg("XDG_CACHE_HOME", ".cache");
}

fs::path Paths::resources() {
  if (auto dir = env("FILMFRAME_RESOURCES")) return *dir;
#ifdef FILMFRAME_RESOURCE_DIR
  return FILMFRAME_RESOURCE_DIR;
#else
  return fs::current_path() / "resources";
#endif
}

bool Paths::ensureDirectory(const fs::path& dir) {
  if (dir.empty()) return true;
  std::error_code error;
  fs::create_directories(dir, error);
  if (fs::is_directory(dir, error)) return true;
  // ENOTDIR stands in when no error was reported but the path is still not a folder.
  logFailure("create folder", dir, error ? error.value() : ENOTDIR);
  return false;
}

std::string Paths::temporaryPrefix(const fs::path& file) { return "." + file.filename().string() + ".tmp-"; }

std::size_t Paths::sweepTemporaryFiles(const fs::path& dir) {
  // ".<name>.tmp-" and the six characters mkostemp put in place of "XXXXXX".
  const auto isLeftover = [](const std::string& name) {
    const auto marker = name.rfind(".tmp-");
    // For ".a.txt.tmp-Ab12Cd" the marker is at 6 and the length is 6 + 5 + 6 = 17, so it matches.
    // A marker above 1 demands at least one character of the original name after the leading dot.
    return name.size() > 1 && name[0] == '.' && marker != std::string::npos && marker > 1 &&
           name.size() == marker + 5 + 6;
  };
  std::size_t removed = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || !isLeftover(it->path().filename().string())) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) ++removed;
    else if (removeError) logFailure("remove", it->path(), removeError.value());
  }
  if (removed > 0) Log::line("Paths: removed " + std::to_string(removed) + " unfinished write(s) under " + dir.string());
  return removed;
}

namespace {

// The process's umask as the kernel reports it; reading it with umask() would change it for a
// moment under every other thread creating files.
mode_t currentUmask() {
  if (auto status = Paths::readText("/proc/self/status")) {
    const auto at = status->find("\nUmask:");
    // The leading newline ties the match to the start of a line. Seven characters are skipped, and
    // strtoul passes over the blank before the octal digits: "0022" gives 022.
    if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status->c_str() + at + 7, nullptr, 8) & 0777);
  }
  return 022;
}

}  // namespace

bool Paths::writeAtomically(const fs::path& file, std::span<const std::uint8_t> bytes, bool createFolders,
                            bool ordinaryMode) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (createFolders && !ensureDirectory(dir)) return false;

  // The temporary file is made in the target's own folder because a rename replaces a file
  // atomically only within one filesystem.
  std::string temporary = (dir / (temporaryPrefix(file) + "XXXXXX")).string();
  // mkostemp writes the chosen name over the X's, so from here on `temporary` is the real path
  // that is renamed or unlinked.
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    logFailure("create a temporary file for", file, errno);
    return false;
  }
  const auto fail = [&](std::string_view what) {
    // Saved first, since closing and unlinking may change errno before it is logged.
    const int error = errno;
    fd.close();
    ::unlink(temporary.c_str());
    logFailure(what, file, error);
    return false;
  };
  // With a umask of 022 this gives 0666 & ~022 = 0644. It is done before the rename, so the file
  // never appears under its final name with the narrower mode.
  if (ordinaryMode && ::fchmod(fd.get(), 0666 & ~currentUmask()) != 0) return fail("set the mode of");
  if (!writeAll(fd.get(), bytes)) return fail("write");
  // The content must be on disk before the rename; otherwise a power cut could leave the new name
  // pointing at incomplete data.
  if (::fsync(fd.get()) != 0) return fail("flush");
  // If this fails, the close inside `fail` does nothing, because the descriptor has already been
  // given up.
  if (!fd.close()) return fail("close");
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail("replace");

  // The rename itself lives in the folder; without this a power cut could bring the old name back.
  FileDescriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0 || ::fsync(folder.get()) != 0) {
    // The new content is in place; only its survival of a power cut is in doubt.
    logFailure("flush folder", dir, errno);
  }
  return true;
}

bool Paths::writeAtomically(const fs::path& file, std::string_view text, bool createFolders) {
  return writeAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                         createFolders);
}

std::optional<Bytes> Paths::readFile(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  // A folder can be opened for reading, so the type is checked on the open descriptor; only
  // regular files pass.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  Bytes bytes;
  // The size is only a hint for the reservation. Files under /proc report 0 yet have content, so
  // the loop reads until the end.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

std::optional<std::string> Paths::readText(const fs::path& file) {
  auto bytes = readFile(file);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::vector<fs::path> Paths::list(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  // Folder iteration has no defined order; sorting makes the result repeatable.
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool Paths::exists(const fs::path& path) {
  std::error_code error;
  // The link itself is examined, not its target, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(path, error));
}

bool Paths::remove(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) logFailure("remove", path, error.value());
  // Judged by what is left, so a path that was missing from the start also gives true.
  return !exists(path);
}

}  // namespace kit
