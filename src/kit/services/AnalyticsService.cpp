/*
 * Records usage events as JSON objects, either appended to a log file under the app home or kept
 * in memory for tests. Both services drop events until a well-formed application key has set their
 * started flag, and one mutex per object guards that flag together with the output. Crash-report
 * settings are recorded whether or not the service has started.
 */
#include "kit/services/AnalyticsService.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

namespace kit {

namespace {

Value startLine(const std::string& appKey, int reportPolicy, const std::string& channelId) {
  return {{"kind", "start"}, {"appKey", appKey}, {"reportPolicy", reportPolicy}, {"channel", channelId}};
}

}  // namespace

bool AnalyticsService::isValidAppKey(const std::string& appKey) {
  if (appKey.size() != 24) return false;
  for (unsigned char c : appKey) {
    // isxdigit accepts 'A' to 'F' too, so isupper turns those away. The character is unsigned
    // because both functions are undefined for negative values other than EOF.
    if (!std::isxdigit(c) || std::isupper(c)) return false;
  }
  return true;
}

std::filesystem::path LocalAnalyticsService::logFile() {
  return Paths::home() / "Library" / "Analytics" / "events.log";
}

void LocalAnalyticsService::startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId) {
  if (!isValidAppKey(appKey)) {
    Log::line("analytics: the application key \"" + appKey + "\" is not 24 lowercase hexadecimal digits; not started");
    return;
  }
  {
    // The lock ends with this block because append takes the same non-recursive mutex; holding it
    // across that call would deadlock.
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  append(startLine(appKey, reportPolicy, channelId));
}

void LocalAnalyticsService::setCrashReportEnabled(bool enabled) {
  append({{"kind", "crashReports"}, {"enabled", enabled}});
}

void LocalAnalyticsService::event(const std::string& eventId, const Value& attributes) {
  if (!isStarted()) {
    Log::line("analytics: event \"" + eventId + "\" before start, dropped");
    return;
  }
  append({{"kind", "event"}, {"event", eventId}, {"attributes", attributes}});
}

bool LocalAnalyticsService::isStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

// Builds the text before locking, then creates the directory, opens and writes under the lock. A
// failure is logged and the line is lost; the caller gets no sign of it.
void LocalAnalyticsService::append(Value line) {
  const auto file = logFile();
  // Whole lines go out in one write on an append-only descriptor, so concurrent events never
  // interleave inside a line.
  const std::string text = jsonText(line) + "\n";
  std::lock_guard lock(mutex_);
  if (!Paths::ensureDirectory(file.parent_path())) {
    Log::line("analytics: cannot create " + file.parent_path().string());
    return;
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::line("analytics: cannot open " + file.string());
    return;
  }
  const ssize_t written = ::write(fd, text.data(), text.size());
  // A short count is logged like an error, with no second attempt at the rest.
  if (written != static_cast<ssize_t>(text.size())) Log::line("analytics: could not append to " + file.string());
  ::close(fd);
}

void ScriptedAnalyticsService::startWithAppkey(const std::string& appKey, int reportPolicy,
                                               const std::string& channelId) {
  // Here one lock can span the whole method, since nothing called under it locks again.
  std::lock_guard lock(mutex_);
  if (!isValidAppKey(appKey)) return;
  started_ = true;
  lines_.push_back(startLine(appKey, reportPolicy, channelId));
}

void ScriptedAnalyticsService::setCrashReportEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  lines_.push_back({{"kind", "crashReports"}, {"enabled", enabled}});
}

void ScriptedAnalyticsService::event(const std::string& eventId, const Value& attributes) {
  std::lock_guard lock(mutex_);
  if (started_) lines_.push_back({{"kind", "event"}, {"event", eventId}, {"attributes", attributes}});
}

bool ScriptedAnalyticsService::isStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

// Copied under the lock, so the caller's list stays as it is while other threads go on recording.
std::vector<Value> ScriptedAnalyticsService::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace kit
