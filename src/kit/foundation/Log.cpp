#include "kit/foundation/Log.h"

#include <cstdio>
#include <mutex>
#include <regex>

namespace kit {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

Log::Sink& currentSink() {
  static Log::Sink sink;
  return sink;
}

}  // namespace

std::string Log::maskSecrets(std::string_view text) {
  if (text.find("password") == std::string_view::npos) return std::string(text);
  static const std::regex query(R"((password=)[^&\s"]*)");
  static const std::regex json(R"(("password"\s*[:=]\s*"?)[^"&,;\s}]*)");
  std::string out = std::regex_replace(std::string(text), query, "$1***");
  return std::regex_replace(out, json, "$1***");
}

void Log::line(std::string_view text) {
  const std::string masked = maskSecrets(text);
  Sink sink;
  {
    std::lock_guard lock(sinkMutex());
    sink = currentSink();
  }
  std::fprintf(stderr, "%s\n", masked.c_str());
  if (sink) sink(masked);
}

Log::Sink Log::setSink(Sink sink) {
  std::lock_guard lock(sinkMutex());
  Sink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  previous_ = Log::setSink({});
  // An outer capture keeps receiving the lines too.
  Log::setSink([state = state_, outer = previous_](const std::string& line) {
    {
      std::lock_guard lock(state->mutex);
      state->lines.push_back(line);
    }
    if (outer) outer(line);
  });
}

LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

bool LogCapture::contains(std::string_view fragment) const {
  std::lock_guard lock(state_->mutex);
  for (const auto& l : state_->lines)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace kit
