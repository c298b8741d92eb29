#include "kit/net/HttpEngine.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include <curl/curl.h>

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/ReplyBody.h"

namespace kit {
namespace {

// Like the phone platform, at most a few connections per host; further requests wait for one.
constexpr long kMaxHostConnections = 6;
constexpr long kMaxTotalConnections = 32;
// While transfers run the thread looks at the clock this often, so time-outs also follow a manual
// clock that a test moves.
constexpr int kActivePollMs = 50;
constexpr int kIdlePollMs = 1000;

struct Transfer {
  std::shared_ptr<HttpRequest> request;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  ReplyBody body;
  HttpRequest::Headers responseHeaders;
  Clock::TimePoint lastActivity{};
  Clock::Duration timeout{};
  bool tooLarge = false;
  bool reserved = false;
  curl_off_t downloaded = 0;
  curl_off_t uploaded = 0;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  explicit Transfer(std::size_t maximumBody) : body(maximumBody) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }

  void touch() { lastActivity = Clock::current()->now(); }
};

size_t onBody(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  if (!transfer->reserved) {
    // The announced length (of what arrives on the wire, which a compressed body outgrows) spares
    // the body its growing steps.
    transfer->reserved = true;
    curl_off_t length = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0) transfer->body.reserve(static_cast<std::size_t>(length));
  }
  if (!transfer->body.append(data, bytes)) {
    // Answering fewer bytes than given makes libcurl abort the transfer; the body is already gone.
    transfer->tooLarge = true;
    return 0;
  }
  transfer->touch();
  return bytes;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::string_view line(data, size * count);
  transfer->touch();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: the headers of an earlier (redirect or 100) response are dropped.
    transfer->responseHeaders.clear();
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer->responseHeaders.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return size * count;
}

int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(context);
  if (downloaded != transfer->downloaded || uploaded != transfer->uploaded) {
    transfer->downloaded = downloaded;
    transfer->uploaded = uploaded;
    transfer->touch();
  }
  return 0;
}

std::string mediaType(std::string contentType) {
  const auto semicolon = contentType.find(';');
  if (semicolon != std::string::npos) contentType.resize(semicolon);
  contentType = trimmed(contentType);
  std::transform(contentType.begin(), contentType.end(), contentType.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return contentType;
}

// Requests to this machine never go through a proxy the environment may name.
std::string noProxyList() {
  std::string list;
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name); value && *value) {
      list = value;
      break;
    }
  }
  if (!list.empty()) list += ",";
  return list + "localhost,127.0.0.1,::1";
}

// The reply as the caller will see it: transport errors, then the status, then (for JSON replies)
// the media type and the parse.
std::shared_ptr<HttpRequest::Reply> makeReply(const HttpRequest& request, Transfer& transfer, CURLcode result) {
  auto reply = std::make_shared<HttpRequest::Reply>();
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  reply->status = static_cast<int>(status);
  reply->headers = std::move(transfer.responseHeaders);

  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    transfer.body.release();
    reply->error = HttpError::make(HttpError::DataLengthExceedsMaximum, "resource exceeds maximum size", request.url());
    return reply;
  }
  reply->body = transfer.body.take();
  if (result != CURLE_OK) {
    long osErrno = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &osErrno);
    reply->error = HttpError::fromCurl(result, osErrno, transfer.errorBuffer, request.url());
    return reply;
  }
  if (status < 200 || status > 299) {
    reply->error = HttpError::badStatus(reply->status, reply->body, request.url());
    return reply;
  }
  if (request.responseFormat() != ResponseFormat::Json) return reply;

  const bool blank = reply->body.find_first_not_of(" \t\r\n") == std::string::npos;
  const auto& acceptable = request.acceptableContentTypes();
  if (!blank && !acceptable.empty()) {
    const char* type = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &type);
    const std::string media = mediaType(type ? type : "");
    if (std::find(acceptable.begin(), acceptable.end(), media) == acceptable.end()) {
      reply->error = HttpError::make(HttpError::CannotDecodeContentData,
                                     "unacceptable content type \"" + media + "\"", request.url());
      reply->error->statusCode = reply->status;
      reply->error->responseBody = reply->body;
      return reply;
    }
  }
  // An empty reply is no reply object, not an error.
  if (blank) return reply;
  // The parser takes a NUL byte for the end of the text; JSON never holds one, so such a body is
  // refused rather than read as whatever comes before it.
  if (reply->body.find('\0') == std::string::npos) reply->json = Value::parse(reply->body, nullptr, false);
  else reply->json = Value(Value::value_t::discarded);
  if (reply->json.is_discarded()) {
    reply->json = nullptr;
    reply->error = HttpError::make(HttpError::CannotParseResponse, "reply is not JSON", request.url());
    reply->error->statusCode = reply->status;
    reply->error->responseBody = reply->body;
  }
  return reply;
}

}  // namespace

struct HttpEngine::Impl {
  CURLM* multi = nullptr;
  std::string noProxy = noProxyList();

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<HttpRequest>> toStart;
  // Started before a cancelAll the engine has not acted on yet: they go with it, what is started
  // after it does not.
  std::vector<std::shared_ptr<HttpRequest>> toStartBeforeCancel;
  std::vector<std::shared_ptr<HttpRequest>> toCancel;
  bool cancelEverything = false;
  std::atomic<std::size_t> pending{0};
  bool stopping = false;

  std::thread thread;
  // The process that started the thread: a forked child has the engine but not its thread.
  const pid_t owner = ::getpid();

  // Network thread only (and the exiting thread once the network thread is gone).
  std::map<CURL*, std::unique_ptr<Transfer>> active;

  void begin(const std::shared_ptr<HttpRequest>& request);
  void end(CURL* easy, std::shared_ptr<HttpRequest::Reply> reply);
  void settle(HttpRequest& request, std::shared_ptr<HttpRequest::Reply> reply);
  void complete(CURL* easy, CURLcode result);
  void abort(const HttpRequest* request);
  void abortAll();
  void expireIdle();
};

namespace {
std::atomic<bool> engineStarted{false};
}  // namespace

HttpEngine& HttpEngine::shared() {
  // Never destroyed: requests may still be handed in while the process exits.
  static HttpEngine* engine = [] {
    auto* made = new HttpEngine();
    engineStarted = true;
    return made;
  }();
  return *engine;
}

bool HttpEngine::isStarted() { return engineStarted; }

HttpEngine::HttpEngine() : impl_(std::make_unique<Impl>()) {
  // Sets up TLS, whose own clean-up at exit is registered here, before ours below: so ours runs
  // first and no transfer is left inside TLS code when that clean-up starts.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  impl_->multi = curl_multi_init();
  curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
  curl_multi_setopt(impl_->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, kMaxTotalConnections);
  impl_->thread = std::thread([this] { run(); });
  // A thread still running while exit() destroys the statics would find the clock, the log or
  // what its callbacks hold gone under it.
  std::atexit([] { shared().stop(); });
}

void HttpEngine::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->stopping = true;
  }
  // A forked child never had the thread; a callback on the network thread that calls exit() is
  // that thread, which then never goes back to its loop.
  if (::getpid() != impl_->owner || std::this_thread::get_id() == impl_->thread.get_id()) return;
  curl_multi_wakeup(impl_->multi);
  impl_->thread.join();
  // Unfinished transfers stay as they are: destroying them would run the destructors of what their
  // callbacks hold, in the middle of the process's teardown.
}

void HttpEngine::submit(std::shared_ptr<HttpRequest> request) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->toStart.push_back(std::move(request));
    ++impl_->pending;
  }
  curl_multi_wakeup(impl_->multi);
}

void HttpEngine::cancel(std::shared_ptr<HttpRequest> request) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->toCancel.push_back(std::move(request));
  }
  curl_multi_wakeup(impl_->multi);
}

std::size_t HttpEngine::pendingCount() const { return impl_->pending; }

void HttpEngine::cancelAll() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->cancelEverything = true;
    auto& before = impl_->toStartBeforeCancel;
    before.insert(before.end(), std::make_move_iterator(impl_->toStart.begin()),
                  std::make_move_iterator(impl_->toStart.end()));
    impl_->toStart.clear();
  }
  curl_multi_wakeup(impl_->multi);
}

bool HttpEngine::waitUntilIdle(std::chrono::milliseconds limit) const {
  // Real time, not the app's clock: a test's manual clock does not move while this waits.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (impl_->pending > 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void HttpEngine::run() {
  for (;;) {
    std::vector<std::shared_ptr<HttpRequest>> startsBeforeCancel;
    std::vector<std::shared_ptr<HttpRequest>> starts;
    std::vector<std::shared_ptr<HttpRequest>> cancels;
    bool cancelEverything = false;
    {
      std::lock_guard lock(impl_->mutex);
      if (impl_->stopping) return;
      startsBeforeCancel.swap(impl_->toStartBeforeCancel);
      starts.swap(impl_->toStart);
      cancels.swap(impl_->toCancel);
      std::swap(cancelEverything, impl_->cancelEverything);
    }
    // A cancelAll ends what was asked for before it, even when the engine comes round to it
    // late; a request started meanwhile (the next app's, the next test's) runs.
    for (const auto& request : startsBeforeCancel) impl_->begin(request);
    if (cancelEverything) impl_->abortAll();
    for (const auto& request : starts) impl_->begin(request);
    for (const auto& request : cancels) impl_->abort(request.get());

    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left)) {
      if (message->msg == CURLMSG_DONE) impl_->complete(message->easy_handle, message->data.result);
    }
    impl_->expireIdle();

    int waitMs = impl_->active.empty() ? kIdlePollMs : kActivePollMs;
    long curlMs = -1;
    curl_multi_timeout(impl_->multi, &curlMs);
    if (curlMs >= 0 && curlMs < waitMs) waitMs = static_cast<int>(curlMs);
    curl_multi_poll(impl_->multi, nullptr, 0, waitMs, nullptr);
  }
}

void HttpEngine::Impl::begin(const std::shared_ptr<HttpRequest>& request) {
  if (request->isCancelled()) {
    auto reply = std::make_shared<HttpRequest::Reply>();
    reply->error = HttpError::make(HttpError::Cancelled, {}, request->url());
    settle(*request, std::move(reply));
    return;
  }
  auto transfer = std::make_unique<Transfer>(request->maximumBodySize());
  transfer->request = request;
  transfer->timeout = request->timeout();
  transfer->touch();
  CURL* easy = curl_easy_init();
  if (!easy) {
    auto reply = std::make_shared<HttpRequest::Reply>();
    reply->error = HttpError::make(HttpError::Unknown, "could not make a transfer", request->url());
    settle(*request, std::move(reply));
    return;
  }
  transfer->easy = easy;
  Transfer* t = transfer.get();

  curl_easy_setopt(easy, CURLOPT_URL, request->url().c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
  // Server-supplied URLs (pictures, pages) must never read local files or other schemes.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
  // A reply that announces a larger body fails before any of it is read.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->body.limit()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  const long verify = request->verifiesCertificates() ? 1L : 0L;
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verify);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);

  const std::string& method = request->method();
  // libcurl sends a request again by itself when a reused connection closes before any reply;
  // the server may have acted on it already, so a request that is not safe to repeat goes out
  // on a connection of its own, whose loss ends the transfer instead.
  if (!request->mayResend()) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST" || !request->body().empty()) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // The body belongs to the request, which the transfer holds until it ends.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body().data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body().size()));
    }
  }
  for (const auto& [name, value] : request->headers())
    t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
  // No "Expect: 100-continue" round trip before a body.
  t->headers = curl_slist_append(t->headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

  if (const CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) {
    auto reply = std::make_shared<HttpRequest::Reply>();
    reply->error = HttpError::make(HttpError::Unknown, curl_multi_strerror(added), request->url());
    settle(*request, std::move(reply));
    return;
  }
  active.emplace(easy, std::move(transfer));
}

void HttpEngine::Impl::end(CURL* easy, std::shared_ptr<HttpRequest::Reply> reply) {
  auto found = active.find(easy);
  if (found == active.end()) return;
  std::unique_ptr<Transfer> transfer = std::move(found->second);
  active.erase(found);
  curl_multi_remove_handle(multi, easy);
  settle(*transfer->request, std::move(reply));
}

void HttpEngine::Impl::settle(HttpRequest& request, std::shared_ptr<HttpRequest::Reply> reply) {
  // Counted out only once the completion is on its queue: whoever waits for the engine to be idle
  // and then for the queues to drain must find the completion in one or the other.
  request.finish(std::move(reply));
  --pending;
}

void HttpEngine::Impl::complete(CURL* easy, CURLcode result) {
  auto found = active.find(easy);
  if (found == active.end()) return;
  end(easy, makeReply(*found->second->request, *found->second, result));
}

void HttpEngine::Impl::abort(const HttpRequest* request) {
  for (auto& [easy, transfer] : active) {
    if (transfer->request.get() != request) continue;
    auto reply = std::make_shared<HttpRequest::Reply>();
    reply->error = HttpError::make(HttpError::Cancelled, {}, request->url());
    end(easy, std::move(reply));
    return;
  }
}

void HttpEngine::Impl::abortAll() {
  std::vector<CURL*> all;
  for (const auto& entry : active) all.push_back(entry.first);
  for (CURL* easy : all) {
    auto reply = std::make_shared<HttpRequest::Reply>();
    reply->error = HttpError::make(HttpError::Cancelled, {}, active.at(easy)->request->url());
    end(easy, std::move(reply));
  }
}

void HttpEngine::Impl::expireIdle() {
  if (active.empty()) return;
  const auto now = Clock::current()->now();
  std::vector<CURL*> expired;
  for (const auto& [easy, transfer] : active)
    if (now - transfer->lastActivity >= transfer->timeout) expired.push_back(easy);
  for (CURL* easy : expired) {
    auto& transfer = *active.at(easy);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(transfer.timeout).count();
    auto reply = std::make_shared<HttpRequest::Reply>();
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    reply->status = static_cast<int>(status);
    reply->error = HttpError::make(HttpError::TimedOut, "no data for " + std::to_string(ms) + " ms",
                                   transfer.request->url());
    end(easy, std::move(reply));
  }
}

}  // namespace kit
