#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

namespace kit {

class HttpRequest;

// The one network thread of the process: it drives every transfer at once through a libcurl multi
// handle (no thread per request), keeps connections for reuse, and enforces the requests'
// time-outs. Requests reach it through `HttpRequest::start` and `cancel`.
//
// The engine lives until the process ends, and its thread stops when the process exits (before
// any static object it or a callback on it might use is destroyed): transfers still under way then
// are left unfinished and no callback of theirs runs.
class HttpEngine {
 public:
  static HttpEngine& shared();
  // Whether anything has used the network yet, without starting the engine.
  static bool isStarted();

  void submit(std::shared_ptr<HttpRequest> request);
  void cancel(std::shared_ptr<HttpRequest> request);

  // Transfers under way or waiting to start.
  std::size_t pendingCount() const;

  // Ends every transfer under way or waiting to start, each failing as cancelled, so that whoever
  // owns what their callbacks hold can go away after `waitUntilIdle`: an app (or a test) ending
  // with downloads in flight.
  void cancelAll();
  // Waits up to `limit` of real time until no transfer is left; false when some still are.
  bool waitUntilIdle(std::chrono::milliseconds limit) const;

 private:
  HttpEngine();
  struct Impl;
  void run();
  // At exit: ends the network thread and waits for it.
  void stop();

  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
