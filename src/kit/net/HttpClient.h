#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/MultipartForm.h"

namespace kit {

// Makes and starts HTTP requests against a base URL with one set of conventions: how parameters
// are encoded, how replies are decoded, where callbacks run and how long a request may idle.
// All clients share one network thread, so a client is cheap and may be made for a single
// request. Configure it first; after that it may be used from any thread.
//
// Parameters are a dictionary Value (null for none), form-encoded (see FormEncoding.h): in the
// query for GET, in an application/x-www-form-urlencoded body for POST. A status from 200 to 299
// is success; anything else fails with HttpError::BadServerResponse (status and body kept).
class HttpClient {
 public:
  enum class RequestEncoding {
    Form,  // form-encoded parameters
    Json,  // GET: the parameters still go in the query, with a JSON Content-Type header;
           // POST: the parameters as a JSON body
  };

  explicit HttpClient(std::string baseUrl = {});

  const std::string& baseUrl() const { return baseUrl_; }
  RequestEncoding requestEncoding() const { return encoding_; }
  void setRequestEncoding(RequestEncoding encoding) { encoding_ = encoding; }
  ResponseFormat responseFormat() const { return format_; }
  void setResponseFormat(ResponseFormat format) { format_ = format; }
  // Media types a JSON reply may carry (empty: any); see HttpRequest.
  void setAcceptableContentTypes(std::vector<std::string> types) { acceptableTypes_ = std::move(types); }
  // Where callbacks run (default: the main queue; null: the network thread).
  std::shared_ptr<DispatchQueue> completionQueue() const { return queue_; }
  void setCompletionQueue(std::shared_ptr<DispatchQueue> queue) { queue_ = std::move(queue); }
  Clock::Duration timeout() const { return timeout_; }
  void setTimeout(Clock::Duration timeout) { timeout_ = timeout; }
  // The largest reply body of this client's requests (see `HttpRequest::setMaximumBodySize`).
  std::size_t maximumBodySize() const { return maximumBodySize_; }
  void setMaximumBodySize(std::size_t bytes) { maximumBodySize_ = bytes; }
  // Off only for servers with a certificate of their own making (tests, development).
  void setVerifiesCertificates(bool verify) { verifyPeer_ = verify; }
  // A header sent with every request of this client.
  void setHeader(std::string name, std::string value);

  // The base URL followed by `path`; a `path` that is a whole http(s) URL is used as it is.
  std::string urlFor(const std::string& path) const;

  // A request made with this client's settings but not started: set what you need on it, then
  // `setCompletion` and `start`.
  std::shared_ptr<HttpRequest> makeRequest(const std::string& method, const std::string& path,
                                           const Value& params = nullptr) const;
  // A multipart/form-data POST: the parameters as text fields, then `parts`.
  std::shared_ptr<HttpRequest> makeMultipartRequest(const std::string& path, const Value& params,
                                                    std::vector<MultipartPart> parts) const;

  // Made and started at once.
  std::shared_ptr<HttpRequest> get(const std::string& path, const Value& params, HttpRequest::Success success,
                                   HttpRequest::Failure failure) const;
  std::shared_ptr<HttpRequest> post(const std::string& path, const Value& params, HttpRequest::Success success,
                                    HttpRequest::Failure failure) const;
  std::shared_ptr<HttpRequest> postMultipart(const std::string& path, const Value& params,
                                             std::vector<MultipartPart> parts, HttpRequest::Success success,
                                             HttpRequest::Failure failure) const;

  // Fetches `url` and waits for it: the body on a 2xx reply, nothing on any failure. For work
  // already off the main thread (downloading a picture on a background queue). Never call it from
  // a callback that runs on the network thread.
  static std::optional<std::string> loadContents(const std::string& url,
                                                 Clock::Duration timeout = HttpRequest::kDefaultTimeout);

 private:
  std::shared_ptr<HttpRequest> prepare(const std::string& method, const std::string& url) const;

  std::string baseUrl_;
  RequestEncoding encoding_ = RequestEncoding::Form;
  ResponseFormat format_ = ResponseFormat::Raw;
  std::optional<std::vector<std::string>> acceptableTypes_;
  std::shared_ptr<DispatchQueue> queue_;
  Clock::Duration timeout_ = HttpRequest::kDefaultTimeout;
  std::size_t maximumBodySize_ = HttpRequest::kDefaultMaximumBodySize;
  bool verifyPeer_ = true;
  HttpRequest::Headers headers_;
};

}  // namespace kit
