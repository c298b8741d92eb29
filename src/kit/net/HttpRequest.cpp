/*
 * Carries one request from its settings to its callback and keeps the reply for later readers.
 * Settings are accepted while the state is Ready; start() moves it to Running and passes the
 * request to HttpEngine, finish() stores the reply and moves it to Finished, and deliver() hands
 * the result to one callback. cancel() can step in until deliver() has taken the callbacks. State
 * changes happen under one non-recursive mutex, so engine calls, callbacks and the destruction of
 * callbacks wait until it is released.
 */
#include "kit/net/HttpRequest.h"

#include <algorithm>
#include <cctype>

#include "kit/foundation/Log.h"
#include "kit/net/HttpEngine.h"

namespace kit {
namespace {

// The size test comes first because std::equal reads b for the whole length of a. std::tolower is
// undefined for negative values, which a plain char above 127 can become, hence the casts.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns a copy of the first match, so if a name occurs twice in the list, the second value is
// not reachable this way.
std::string find(const HttpRequest::Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return {};
}

// A static, so that responseBody() can return a reference before a reply is stored; a temporary
// would dangle.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

const HttpRequest::Headers& emptyHeaders() {
  static const HttpRequest::Headers empty;
  return empty;
}

}  // namespace

std::shared_ptr<HttpRequest> HttpRequest::create(std::string method, std::string url) {
  return std::shared_ptr<HttpRequest>(new HttpRequest(std::move(method), std::move(url)));
}

HttpRequest::HttpRequest(std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)), queue_(DispatchQueue::main()) {}

// A refused setting is logged here, so the setters just skip their write. start() changes state_
// under the same mutex, so a setting is either in place before the request runs or dropped; this
// is why deliver() can read format_ without the lock.
bool HttpRequest::configurable() const {
  if (state_ == State::Ready) return true;
  Log::line("HttpRequest: settings changed after start are ignored (" + url_ + ")");
  return false;
}

std::string HttpRequest::header(std::string_view name) const { return find(headers_, name); }

void HttpRequest::setHeader(std::string name, std::string value) {
  std::lock_guard lock(mutex_);
  if (!configurable()) return;
  // An existing header keeps its place and spelling: with "Accept" in the list, setting "accept"
  // changes the value and the name stays "Accept".
  for (auto& [key, existing] : headers_) {
    if (sameName(key, name)) {
      existing = std::move(value);
      return;
    }
  }
  headers_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::setBody(std::string body) {
  std::lock_guard lock(mutex_);
  if (configurable()) body_ = std::move(body);
}

void HttpRequest::setTimeout(Clock::Duration timeout) {
  std::lock_guard lock(mutex_);
  if (configurable()) timeout_ = timeout;
}

void HttpRequest::setMaximumBodySize(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (configurable()) maximumBodySize_ = bytes;
}

void HttpRequest::setResponseFormat(ResponseFormat format) {
  std::lock_guard lock(mutex_);
  if (configurable()) format_ = format;
}

void HttpRequest::setAcceptableContentTypes(std::vector<std::string> types) {
  std::lock_guard lock(mutex_);
  if (configurable()) acceptableTypes_ = std::move(types);
}

void HttpRequest::setVerifiesCertificates(bool verify) {
  std::lock_guard lock(mutex_);
  if (configurable()) verifyPeer_ = verify;
}

bool HttpRequest::mayResend() const {
  std::lock_guard lock(mutex_);
  // An explicit choice wins over the method. Without one the comparison is exact: "GET" gives
  // true, "get" and "POST" give false.
  if (mayResend_) return *mayResend_;
  for (const char* safe : {"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"})
    if (method_ == safe) return true;
  return false;
}

void HttpRequest::setMayResend(bool resend) {
  std::lock_guard lock(mutex_);
  if (configurable()) mayResend_ = resend;
}

std::shared_ptr<DispatchQueue> HttpRequest::completionQueue() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

void HttpRequest::setCompletionQueue(std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  if (configurable()) queue_ = std::move(queue);
}

// Does not ask configurable(), so callbacks can be replaced while the request runs, until delivery
// or a cancel. The old ones are declared before the lock and so destroyed after it is released, as
// their destructors may call back into this request.
void HttpRequest::setCompletion(Success success, Failure failure) {
  Success oldSuccess;
  Failure oldFailure;
  std::lock_guard lock(mutex_);
  if (delivered_ || cancelled_) return;
  oldSuccess = std::exchange(success_, std::move(success));
  oldFailure = std::exchange(failure_, std::move(failure));
}

void HttpRequest::clearCallback() {
  // The callbacks may hold the last reference to their owner; they go outside the lock.
  Success success;
  Failure failure;
  std::lock_guard lock(mutex_);
  success = std::move(success_);
  failure = std::move(failure_);
  // A moved-from std::function has an unspecified value, so both are set to null for hasCallback()
  // to answer false.
  success_ = nullptr;
  failure_ = nullptr;
}

bool HttpRequest::hasCallback() const {
  std::lock_guard lock(mutex_);
  return success_ || failure_;
}

void HttpRequest::start() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Ready) return;
    // Set before the lock is released, so of two simultaneous calls only one reaches submit().
    state_ = State::Running;
  }
  HttpEngine::shared().submit(shared_from_this());
}

void HttpRequest::cancel() {
  Success success;
  Failure failure;
  bool running = false;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || delivered_) return;
    cancelled_ = true;
    success = std::move(success_);
    failure = std::move(failure_);
    success_ = nullptr;
    failure_ = nullptr;
    // No transfer exists yet to report back, so the request finishes itself with a Cancelled
    // reply, and a later start() finds it no longer Ready. When Running, the reply is left to
    // finish().
    if (state_ == State::Ready) {
      auto reply = std::make_shared<Reply>();
      reply->error = HttpError::make(HttpError::Cancelled, {}, url_);
      reply_ = std::move(reply);
      state_ = State::Finished;
    }
    running = state_ == State::Running;
  }
  if (running) HttpEngine::shared().cancel(shared_from_this());
}

HttpRequest::State HttpRequest::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool HttpRequest::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

int HttpRequest::responseStatus() const {
  std::lock_guard lock(mutex_);
  return reply_ ? reply_->status : 0;
}

const std::string& HttpRequest::responseBody() const {
  // The reply never changes once stored, so the reference stays valid as long as the request.
  std::lock_guard lock(mutex_);
  return reply_ ? reply_->body : emptyText();
}

std::string HttpRequest::responseHeader(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return reply_ ? find(reply_->headers, name) : std::string();
}

const HttpRequest::Headers& HttpRequest::responseHeaders() const {
  std::lock_guard lock(mutex_);
  return reply_ ? reply_->headers : emptyHeaders();
}

Value HttpRequest::responseObject() const {
  std::lock_guard lock(mutex_);
  // Null before the reply arrives, too.
  if (!reply_ || reply_->error) return nullptr;
  if (format_ == ResponseFormat::Json) return reply_->json;
  return Value::binary(Bytes(reply_->body.begin(), reply_->body.end()));
}

std::optional<HttpError> HttpRequest::error() const {
  std::lock_guard lock(mutex_);
  return reply_ ? reply_->error : std::nullopt;
}

std::any HttpRequest::setAttachment(const std::string& key, std::any value) {
  std::lock_guard lock(mutex_);
  // A new key gets an empty slot here. Storing an empty value keeps the key in the map, but
  // attachment() then answers as for an unknown key.
  auto& slot = attachments_[key];
  // Whatever the old value holds is released by the caller, outside the lock.
  return std::exchange(slot, std::move(value));
}

std::any HttpRequest::attachment(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = attachments_.find(key);
  return found == attachments_.end() ? std::any() : found->second;
}

void HttpRequest::finish(std::shared_ptr<const Reply> reply) {
  std::shared_ptr<DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    // The first reply wins; replacing it would break references handed out by responseBody().
    if (state_ == State::Finished) return;
    state_ = State::Finished;
    reply_ = std::move(reply);
    if (cancelled_) return;
    queue = queue_;
  }
  // Read without the lock, which works because reply_ is not replaced once the state is Finished.
  // The reply must not be null.
  if (reply_->error) Log::line(method_ + " " + url_ + " failed with error " + reply_->error->describe());
  auto self = shared_from_this();
  if (queue) {
    // The captured pointer keeps the request alive until the queue reaches it, even if the caller
    // has let go.
    queue->async([self] { self->deliver(); });
    return;
  }
  // On the network thread: a throwing callback must not take every other transfer down with it.
  try {
    deliver();
  } catch (const std::exception& e) {
    Log::line(method_ + " " + url_ + ": callback threw: " + e.what());
  } catch (...) {
    Log::line(method_ + " " + url_ + ": callback threw");
  }
}

void HttpRequest::deliver() {
  Success success;
  Failure failure;
  std::shared_ptr<const Reply> reply;
  {
    std::lock_guard lock(mutex_);
    // Checked here, on the completion queue, so that a cancel or a detach that came after the
    // reply but before this turn still silences the callback.
    if (cancelled_ || delivered_) return;
    // Set even when no callback is attached, so a later setCompletion() is ignored.
    delivered_ = true;
    success = std::move(success_);
    failure = std::move(failure_);
    success_ = nullptr;
    failure_ = nullptr;
    reply = reply_;
  }
  auto self = shared_from_this();
  if (reply->error) {
    if (failure) failure(self, *reply->error);
  } else if (success) {
    if (format_ == ResponseFormat::Json)
      success(self, reply->json);
    else
      success(self, Value::binary(Bytes(reply->body.begin(), reply->body.end())));
  }
}

}  // namespace kit
