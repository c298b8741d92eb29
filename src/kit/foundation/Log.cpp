#include "kit/foundation/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace kit {
namespace {

// Never destroyed: threads that outlive main (the pool's workers) may still log during exit.
std::mutex& sinkMutex() {
  static auto* m = new std::mutex;
  return *m;
}

Log::Sink& currentSink() {
  static auto* sink = new Log::Sink;
  return *sink;
}

}  // namespace

std::string Log::maskSecrets(std::string_view text) {
  // The key in a query or form ("password="), in JSON ("\"password\": ") or in a "%@" dictionary
  // ("password = "), any case. A quoted value is masked up to its closing quote, spaces and
  // escaped quotes included; a bare one up to the next separator. Scanned by hand: log lines can
  // be long and a backtracking regex would recurse once per character of a long value.
  // The stored login password and a social platform's access token are secrets as well.
  static constexpr std::string_view kKeys[] = {"password", "userpsw", "access_token"};
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };

  std::string out;
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string_view kKey;
    for (const auto key : kKeys) {
      if (i + key.size() > text.size()) continue;
      bool isKey = true;
      for (std::size_t k = 0; k < key.size() && isKey; ++k) isKey = lower(text[i + k]) == key[k];
      if (isKey) {
        kKey = key;
        break;
      }
    }
    if (kKey.empty()) {
      ++i;
      continue;
    }
    std::size_t j = i + kKey.size();
    if (j < text.size() && text[j] == '"') ++j;
    while (j < text.size() && isSpace(text[j])) ++j;
    if (j >= text.size() || (text[j] != '=' && text[j] != ':')) {
      i += kKey.size();
      continue;
    }
    ++j;
    while (j < text.size() && isSpace(text[j])) ++j;

    std::size_t valueBegin = j;
    std::size_t valueEnd = j;
    if (j < text.size() && text[j] == '"') {
      valueBegin = ++j;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      valueEnd = std::min(j, text.size());
    } else {
      static constexpr std::string_view kStops = "&\" ,;}\t\r\n";
      while (j < text.size() && kStops.find(text[j]) == std::string_view::npos) ++j;
      valueEnd = j;
    }
    if (valueEnd > valueBegin) {
      out.append(text.substr(copied, valueBegin - copied));
      out.append("***");
      copied = valueEnd;
    }
    i = std::max(valueEnd, i + kKey.size());
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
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
