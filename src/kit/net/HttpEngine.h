#pragma once

#include <cstddef>
#include <memory>

namespace kit {

class HttpRequest;

// The one network thread of the process: it drives every transfer at once through a libcurl multi
// handle (no thread per request), keeps connections for reuse, and enforces the requests'
// time-outs. Requests reach it through `HttpRequest::start` and `cancel`.
class HttpEngine {
 public:
  static HttpEngine& shared();

  void submit(std::shared_ptr<HttpRequest> request);
  void cancel(std::shared_ptr<HttpRequest> request);

  // Transfers under way or waiting to start.
  std::size_t pendingCount() const;

 private:
  HttpEngine();
  struct Impl;
  void run();

  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
