#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpError.h"

namespace kit {

// How a reply body reaches the success callback: as its bytes (a data Value) or parsed as JSON.
enum class ResponseFormat { Raw, Json };

// One HTTP request and, once it has run, its reply: the operation a caller keeps to read the
// reply, to detach its callback or to cancel. Made by `HttpClient`.
//
// Exactly one of the two callbacks runs, once, on the completion queue, unless the request was
// cancelled or its callback detached before that moment: then neither runs, even when the reply
// had already arrived and its delivery was waiting in the queue.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;
  using Success = std::function<void(const std::shared_ptr<HttpRequest>& request, const Value& responseObject)>;
  using Failure = std::function<void(const std::shared_ptr<HttpRequest>& request, const HttpError& error)>;
  enum class State { Ready, Running, Finished };

  // Like the phone platform's: a request fails once no byte has moved for this long.
  static constexpr Clock::Duration kDefaultTimeout = std::chrono::seconds(60);
  // The largest body a reply may have unless the request says otherwise (pictures keep a cap of
  // their own): far above any API reply or page, far below what a phone can spare.
  static constexpr std::size_t kDefaultMaximumBodySize = std::size_t{4} << 20;

  static std::shared_ptr<HttpRequest> create(std::string method, std::string url);
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // --- What goes out. The setters only take effect before `start()`.
  const std::string& method() const { return method_; }
  const std::string& url() const { return url_; }
  const Headers& headers() const { return headers_; }
  // The request header's value ("" when absent); names compare without case.
  std::string header(std::string_view name) const;
  void setHeader(std::string name, std::string value);
  const std::string& body() const { return body_; }
  void setBody(std::string body);
  // How long the request may go without any byte moving, measured on `Clock::current()`.
  Clock::Duration timeout() const { return timeout_; }
  void setTimeout(Clock::Duration timeout);
  // A reply body that grows past this is cut off and the request fails with
  // `HttpError::DataLengthExceedsMaximum`: nothing a server sends is buffered without bound.
  std::size_t maximumBodySize() const { return maximumBodySize_; }
  void setMaximumBodySize(std::size_t bytes);
  ResponseFormat responseFormat() const { return format_; }
  void setResponseFormat(ResponseFormat format);
  // The media types a JSON reply may carry (empty: any). Default: application/json, text/json,
  // text/javascript.
  const std::vector<std::string>& acceptableContentTypes() const { return acceptableTypes_; }
  void setAcceptableContentTypes(std::vector<std::string> types);
  // Whether an HTTPS peer's certificate and host name are checked (default: yes).
  bool verifiesCertificates() const { return verifyPeer_; }
  void setVerifiesCertificates(bool verify);
  // Whether the transport may send the request again by itself when a kept-alive connection it
  // reused closes before any byte of the reply (default: for methods that are safe to repeat).
  // An API that changes state over GET says no: the server may have acted on the lost one.
  bool mayResend() const;
  void setMayResend(bool resend);
  // Where the callbacks run (default: the main queue). Null: on the network thread itself, for
  // callers that only hand the result on.
  std::shared_ptr<DispatchQueue> completionQueue() const;
  void setCompletionQueue(std::shared_ptr<DispatchQueue> queue);

  // --- Callbacks.
  void setCompletion(Success success, Failure failure);
  // Detaches the callbacks (a screen going away): neither will run. Releases what they hold.
  void clearCallback();
  bool hasCallback() const;

  // --- Running.
  // Hands the request to the network thread. Only the first call does anything.
  void start();
  // Stops the request; no callback runs afterwards. A request already delivered is not affected.
  void cancel();

  State state() const;
  bool isFinished() const { return state() == State::Finished; }
  bool isCancelled() const;

  // --- The reply, once finished (empty before).
  int responseStatus() const;
  const std::string& responseBody() const;
  // A reply header's value ("" when absent); names compare without case.
  std::string responseHeader(std::string_view name) const;
  const Headers& responseHeaders() const;
  // What the success callback gets: the body as data, or the parsed JSON. Null on failure.
  Value responseObject() const;
  std::optional<HttpError> error() const;

  // --- Values callers attach to the request (a caller's own callback, a tag), thread-safe.
  // Returns what was attached under `key` before (an empty `std::any` when nothing was), so a
  // caller can take a value off the request in one step.
  std::any setAttachment(const std::string& key, std::any value);
  // An empty `std::any` when nothing is attached under `key`.
  std::any attachment(const std::string& key) const;

  // What the network thread hands back when the transfer is over.
  struct Reply {
    int status = 0;
    std::string body;
    Headers headers;
    Value json;  // JSON replies only
    std::optional<HttpError> error;
  };
  // Called by the network thread: stores the reply and schedules the callback.
  void finish(std::shared_ptr<const Reply> reply);

 private:
  HttpRequest(std::string method, std::string url);
  void deliver();
  bool configurable() const;  // mutex_ held

  const std::string method_;
  const std::string url_;
  Headers headers_;
  std::string body_;
  Clock::Duration timeout_ = kDefaultTimeout;
  std::size_t maximumBodySize_ = kDefaultMaximumBodySize;
  ResponseFormat format_ = ResponseFormat::Raw;
  std::vector<std::string> acceptableTypes_{"application/json", "text/json", "text/javascript"};
  bool verifyPeer_ = true;
  std::optional<bool> mayResend_;

  mutable std::mutex mutex_;
  std::shared_ptr<DispatchQueue> queue_;
  Success success_;
  Failure failure_;
  State state_ = State::Ready;
  bool cancelled_ = false;
  bool delivered_ = false;
  std::shared_ptr<const Reply> reply_;
  std::map<std::string, std::any> attachments_;
};

}  // namespace kit
