#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Plain lines on stderr. Every line passes through `maskSecrets` first, so a request URL or a
// form that carries a password can be logged as it is.
class Log {
 public:
  static void line(std::string_view text);

  // Replaces the value of every "password", "userPSW" and "access_token" entry ("password=..." in
  // a query or form, "password": "..." in JSON text, password = ...; in a "%@" dictionary, any
  // case) with "***".
  static std::string maskSecrets(std::string_view text);

  using Sink = std::function<void(const std::string&)>;
  // Extra receiver of every line (tests); returns the previous sink. An empty sink restores stderr only.
  static Sink setSink(Sink sink);
};

// Collects the log lines written while it lives (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  Log::Sink previous_;
};

}  // namespace kit
