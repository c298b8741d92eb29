#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

// Usage analytics. Thread-safe: events may be recorded from any thread.
class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;

  // Starts with the application key (24 lowercase hexadecimal digits), the report policy
  // (0 real time, 1 batch at launch) and the channel ("" for the default one). An unusable key
  // leaves the service stopped, with a log line; events recorded then are dropped.
  virtual void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId) = 0;
  virtual void setCrashReportEnabled(bool enabled) = 0;
  virtual void event(const std::string& eventId, const Value& attributes = Value::object()) = 0;
  virtual bool isStarted() const = 0;

  static bool isValidAppKey(const std::string& appKey);
};

// Analytics that appends one JSON line per start, setting and event to
// <home>/Library/Analytics/events.log.
class LocalAnalyticsService : public AnalyticsService {
 public:
  static std::filesystem::path logFile();

  void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId) override;
  void setCrashReportEnabled(bool enabled) override;
  void event(const std::string& eventId, const Value& attributes = Value::object()) override;
  bool isStarted() const override;

 private:
  void append(Value line);

  mutable std::mutex mutex_;
  bool started_ = false;
};

// Analytics for tests: keeps the lines it would have written.
class ScriptedAnalyticsService : public AnalyticsService {
 public:
  void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId) override;
  void setCrashReportEnabled(bool enabled) override;
  void event(const std::string& eventId, const Value& attributes = Value::object()) override;
  bool isStarted() const override;
  std::vector<Value> lines() const;

 private:
  mutable std::mutex mutex_;
  bool started_ = false;
  std::vector<Value> lines_;
};

}  // namespace kit
