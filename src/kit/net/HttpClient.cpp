/*
 * Builds HTTP requests from a client's shared settings and starts them. get(), post() and
 * postMultipart() each make a request, attach the callbacks and start it; the make functions get
 * theirs from prepare(), which applies the settings and headers, and then add the query or body.
 * loadContents() stands apart: it uses none of the client's settings and blocks until its result
 * is in.
 */
#include "kit/net/HttpClient.h"

#include <chrono>
#include <future>

#include "kit/net/FormEncoding.h"

namespace kit {
namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Compares exact upper-case names; any other text, "get" included, sends its parameters in the
// body.
bool paramsInQuery(const std::string& method) { return method == "GET" || method == "HEAD" || method == "DELETE"; }

}  // namespace

HttpClient::HttpClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)), queue_(DispatchQueue::main()) {}

// Setting a name again replaces its value in place. Names are compared byte for byte, so a
// different case makes a second entry.
void HttpClient::setHeader(std::string name, std::string value) {
  for (auto& [key, existing] : headers_) {
    if (key == name) {
      existing = std::move(value);
      return;
    }
  }
  headers_.emplace_back(std::move(name), std::move(value));
}

std::string HttpClient::urlFor(const std::string& path) const {
  if (startsWith(path, "http://") || startsWith(path, "https://")) return path;
  // Joined as they are: no slash is added or removed, so the base or the path has to bring it.
  return baseUrl_ + path;
}

std::shared_ptr<HttpRequest> HttpClient::prepare(const std::string& method, const std::string& url) const {
  auto request = HttpRequest::create(method, url);
  request->setTimeout(timeout_);
  request->setMaximumBodySize(maximumBodySize_);
  request->setResponseFormat(format_);
  // When the client has no list of its own, the request keeps the types it was created with.
  if (acceptableTypes_) request->setAcceptableContentTypes(*acceptableTypes_);
  request->setCompletionQueue(queue_);
  request->setVerifiesCertificates(verifyPeer_);
  for (const auto& [name, value] : headers_) request->setHeader(name, value);
  return request;
}

std::shared_ptr<HttpRequest> HttpClient::makeRequest(const std::string& method, const std::string& path,
                                                     const Value& params) const {
  const std::string url = urlFor(path);
  if (paramsInQuery(method)) {
    // No body, so no content type: the JSON form differs from the form one only in what it sends
    // in a body.
    return prepare(method, appendQuery(url, formUrlEncode(params)));
  }
  auto request = prepare(method, url);
  if (encoding_ == RequestEncoding::Json) {
    // prepare() has already applied the client's headers, so a content type set there wins over
    // the default.
    if (request->header("Content-Type").empty()) request->setHeader("Content-Type", "application/json");
    // Null parameters send no JSON body at all, whereas an empty dictionary is still written out.
    // The content type is set in both cases.
    if (!params.is_null()) request->setBody(jsonText(params));
  } else {
    if (request->header("Content-Type").empty())
      request->setHeader("Content-Type", "application/x-www-form-urlencoded");
    request->setBody(formUrlEncode(params));
  }
  return request;
}

std::shared_ptr<HttpRequest> HttpClient::makeMultipartRequest(const std::string& path, const Value& params,
                                                              std::vector<MultipartPart> parts) const {
  MultipartForm form(params, std::move(parts));
  auto request = prepare("POST", urlFor(path));
  request->setBody(form.body());
  // Body and content type come from the same form, because the boundary named in the header must
  // be the one that separates the parts. It is set after prepare() and, unlike in makeRequest(),
  // without looking for a content type of the client's.
  request->setHeader("Content-Type", form.contentType());
  return request;
}

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& path, const Value& params,
                                             HttpRequest::Success success, HttpRequest::Failure failure) const {
  auto request = makeRequest("GET", path, params);
  // Attached before start(), so the callbacks are in place however soon the request ends.
  request->setCompletion(std::move(success), std::move(failure));
  request->start();
  return request;
}

std::shared_ptr<HttpRequest> HttpClient::post(const std::string& path, const Value& params,
                                              HttpRequest::Success success, HttpRequest::Failure failure) const {
  auto request = makeRequest("POST", path, params);
  request->setCompletion(std::move(success), std::move(failure));
  request->start();
  return request;
}

std::shared_ptr<HttpRequest> HttpClient::postMultipart(const std::string& path, const Value& params,
                                                       std::vector<MultipartPart> parts,
                                                       HttpRequest::Success success,
                                                       HttpRequest::Failure failure) const {
  auto request = makeMultipartRequest(path, params, std::move(parts));
  request->setCompletion(std::move(success), std::move(failure));
  request->start();
  return request;
}

// An empty body gives an empty string; nullopt means a failure or a time-out.
std::optional<std::string> HttpClient::loadContents(const std::string& url, Clock::Duration timeout) {
  // Shared with both callbacks, so that a completion arriving after this function has given up
  // still finds a live promise.
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto result = promise->get_future();
  auto request = HttpRequest::create("GET", url);
  request->setTimeout(timeout);
  // No queue is named because this thread blocks below: a completion that had to wait for its
  // queue could not be delivered.
  request->setCompletionQueue(nullptr);
  request->setCompletion(
      [promise](const std::shared_ptr<HttpRequest>& done, const Value&) { promise->set_value(done->responseBody()); },
      [promise](const std::shared_ptr<HttpRequest>&, const HttpError&) { promise->set_value(std::nullopt); });
  request->start();
  // The time-out runs on the app's clock; a manual clock that nobody moves must not hang the
  // caller for ever, so real time bounds the wait as well.
  if (result.wait_for(timeout + std::chrono::seconds(5)) != std::future_status::ready) {
    request->cancel();
    return std::nullopt;
  }
  return result.get();
}

}  // namespace kit
