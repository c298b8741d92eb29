/*
 * Sends composed pictures to the server, keeping them in a retry list in the user defaults
 * meanwhile. append() stores a picture, send() queues a job, sendNext() posts the whole stored
 * list for one job at a time, and finish() trims the list by the outcome and starts the next job.
 * A picture has to be recorded before send(), because a job whose picture is not in the list
 * counts as delivered. The list, waiting_ and current_ are used without a lock, so calls need to
 * come from one thread; the serial queue flushes the defaults and runs what must follow the flush.
 */
#include "studio/CompositionUploader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/ReplyProcessor.h"
#include "core/WJNetworkManager.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/MultipartForm.h"

namespace {

constexpr const char* kQueueLabel = "filmframe.compositionupload";

// The stored retry list's data items (anything else in it cannot be sent and is dropped).
kit::Value storedList() {
  // A fresh copy: edits reach the store only through storeList().
  kit::Value list = kit::Value::array();
  if (auto stored = kit::UserDefaults::standard().arrayForKey(CompositionUploader::kRetryListKey)) {
    for (auto& item : *stored) {
      if (item.is_binary()) list.push_back(std::move(item));
    }
  }
  return list;
}

// Every save sends the whole list, and a server that keeps refusing to confirm would have it grow
// without end: past the bound the oldest pictures go, the newest always stays.
void bound(kit::Value& list) {
  std::size_t bytes = 0;
  for (const auto& item : list) bytes += item.get_binary().size();
  std::size_t dropped = 0;
  // append() adds at the back, so the front is the oldest. The test for more than one item keeps
  // the newest even if it alone is over the byte limit.
  while (list.size() > 1 && (list.size() > CompositionUploader::kRetryListMaxCount ||
                             bytes > CompositionUploader::kRetryListMaxBytes)) {
    bytes -= list.front().get_binary().size();
    list.erase(list.begin());
    ++dropped;
  }
  if (dropped > 0)
    kit::Log::line("composition upload: retry list full, the oldest " + std::to_string(dropped) +
                   " composition(s) dropped unsent");
}

void storeList(const kit::Value& list) {
  auto& defaults = kit::UserDefaults::standard();
  if (list.empty())
    defaults.removeObjectForKey(CompositionUploader::kRetryListKey);
  else
    defaults.setObject(CompositionUploader::kRetryListKey, list);
}

// Removes the first item equal to `item`, searching from the end when `fromBack`.
bool removeItem(kit::Value& list, const kit::Value& item, bool fromBack) {
  // Items match by content, so a picture saved twice has two equal entries and the direction picks
  // one: in [A, B, A], searching for A removes index 2 from the back and index 0 from the front.
  for (std::size_t n = 0; n < list.size(); ++n) {
    const std::size_t i = fromBack ? list.size() - 1 - n : n;
    if (list[i] == item) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

// "code" as a whole integer: a JSON integer, an integral number, or a text that is nothing but one.
std::optional<std::int64_t> integerCode(const kit::Value& code) {
  if (code.is_number_integer()) return code.get<std::int64_t>();
  if (code.is_number_float()) {
    const double value = code.get<double>();
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
      return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
  }
  if (!code.is_string()) return std::nullopt;
  const std::string& text = code.get_ref<const std::string&>();
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::size_t digits = begin;
  if (digits < end && (text[digits] == '-' || text[digits] == '+')) ++digits;
  // At most 15 digits keeps std::stoll below in range; a lone sign or blank text has no digits and
  // gives no code. The text " -12 " becomes -12.
  if (digits == end || end - digits > 15) return std::nullopt;
  for (std::size_t i = digits; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  return std::stoll(text.substr(begin, end - begin));
}

// What a reply body means. A JSON object is an answer, and one without "code" is an acceptance;
// anything else (a proxy's page, a cut-off body, {"code":"abc"}) says nothing about the pictures
// and counts as a failed transport, so the retry list keeps them.
CompositionUploader::Result readReply(const kit::Value& responseObject) {
  const kit::Value reply = kit::Value::parse(ReplyProcessor::body(responseObject), nullptr, false);
  // The early returns hand back this untouched Result, so its default outcome has to be Failed for
  // the rule above to hold.
  CompositionUploader::Result result;
  if (!reply.is_object()) return result;
  const kit::Value& codeValue = kit::valueForKey(reply, "code");
  const auto code = codeValue.is_null() ? std::optional<std::int64_t>(0) : integerCode(codeValue);
  if (!code) return result;
  result.outcome = *code == 0 ? CompositionUploader::Outcome::Accepted : CompositionUploader::Outcome::Refused;
  result.comment = kit::stringForKey(reply, "comment");
  return result;
}

}  // namespace

CompositionUploader& CompositionUploader::shared() {
  // Lives until the program ends, which the request callbacks rely on, as they capture this as a
  // plain pointer.
  static CompositionUploader uploader;
  return uploader;
}

bool CompositionUploader::uploadsAllowed() {
  auto& defaults = kit::UserDefaults::standard();
  return defaults.stringForKey("isConnectOpen").value_or("YES") == "YES" && defaults.boolForKey("isLogin");
}

bool CompositionUploader::upload(std::shared_ptr<const kit::Bytes> png, std::string movieid, std::string templateId,
                                 std::string type, Completion completion) {
  if (!append(png, movieid)) return false;
  send(std::move(png), std::move(movieid), std::move(templateId), std::move(type), std::move(completion));
  return true;
}

bool CompositionUploader::append(const std::shared_ptr<const kit::Bytes>& png, const std::string& movieid) {
  if (movieid.empty() || !png || png->empty()) {
    kit::Log::line(kMissingParameterLog);
    return false;
  }
  // Written ahead: the list holds the composition before any request can lose it.
  kit::Value list = storedList();
  list.push_back(kit::dataValue(*png));
  bound(list);
  storeList(list);
  return true;
}

bool CompositionUploader::record(const std::shared_ptr<const kit::Bytes>& png, const std::string& movieid,
                                 std::function<void()> then) {
  if (!append(png, movieid)) return false;
  // The list was changed on the caller's thread; only the flush moves to the queue, and the
  // follow-up step runs there after it. When append() refuses, that step is not called.
  kit::DispatchQueue::serial(kQueueLabel)->async([then = std::move(then)] {
    kit::UserDefaults::standard().synchronize();
    if (then) then();
  });
  return true;
}

bool CompositionUploader::recordThenWrite(const std::shared_ptr<const kit::Bytes>& png, const std::string& movieid,
                                          std::function<void()> albumWrite) {
  // albumWrite is passed as a copy, so it is still usable when record() refuses. Either way it
  // runs once: on the queue after the flush, or directly here before this returns false.
  if (uploadsAllowed() && record(png, movieid, albumWrite)) return true;
  albumWrite();
  return false;
}

void CompositionUploader::send(std::shared_ptr<const kit::Bytes> png, std::string movieid, std::string templateId,
                               std::string type, Completion completion) {
  kit::Log::line("composition upload queued: movie " + movieid + ", template " +
                 (templateId.empty() ? std::string("-") : templateId) + ", type " + type);
  // png must not be null, since sendNext() dereferences it.
  waiting_.push_back({std::move(png), std::move(movieid), std::move(templateId), std::move(type),
                      std::move(completion)});
  sendNext();
}

void CompositionUploader::drop(const std::shared_ptr<const kit::Bytes>& png) {
  if (!png) return;
  kit::Value list = storedList();
  if (removeItem(list, kit::dataValue(*png), true)) storeList(list);
}

void CompositionUploader::sendNext() {
  if (current_ || waiting_.empty()) return;
  Job job = std::move(waiting_.front());
  waiting_.pop_front();
  const kit::Value sent = storedList();
  const kit::Value own = kit::dataValue(*job.png);
  // With pictures A and B both recorded, A's request carries the two; once that is accepted, B's
  // turn finds B missing here and completes without a request. finish() then calls sendNext()
  // again, which moves on through waiting_.
  if (std::find(sent.begin(), sent.end(), own) == sent.end()) {
    // An earlier request already delivered it along with its own.
    finish(job, kit::Value::array(), {Outcome::Accepted, {}});
    return;
  }

  auto client = std::make_shared<kit::HttpClient>();
  client->setRequestEncoding(kit::HttpClient::RequestEncoding::Form);
  client->setResponseFormat(kit::ResponseFormat::Raw);
  const std::string userid = kit::UserDefaults::standard().stringForKey("userid").value_or("");
  const kit::Value fields{{"id", userid}, {"movieid", job.movieid}, {"type", job.type}};
  std::vector<kit::MultipartPart> parts;
  parts.reserve(sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto& bytes = sent[i].get_binary();
    parts.push_back(kit::MultipartPart::file("img", std::to_string(i) + ".jpg", "jpg",
                                             std::string(bytes.begin(), bytes.end())));
  }
  auto request = client->makeMultipartRequest(WJNetworkManager::apiServerUrl() + kPath, fields, std::move(parts));
  // Set before the request starts, so a send() made meanwhile only waits in waiting_.
  current_ = request;
  auto shared = std::make_shared<Job>(std::move(job));
  // sent is captured so that finish() can remove just what this request carried, not pictures
  // recorded while it was under way.
  request->setCompletion(
      [this, shared, sent, client](const std::shared_ptr<kit::HttpRequest>&, const kit::Value& responseObject) {
        finish(*shared, sent, readReply(responseObject));
      },
      [this, shared, sent, client](const std::shared_ptr<kit::HttpRequest>&, const kit::HttpError& error) {
        kit::Log::line("composition upload failed: " + error.describe());
        finish(*shared, sent, {Outcome::Failed, {}});
      });
  // The store reaches the disk before the request leaves, off the main thread: the list may
  // hold many pictures.
  kit::DispatchQueue::serial(kQueueLabel)->async([request] {
    kit::UserDefaults::standard().synchronize();
    request->start();
  });
}

void CompositionUploader::finish(const Job& job, const kit::Value& sent, Result result) {
  // Read again, because the list may have changed since the request was built.
  kit::Value list = storedList();
  switch (result.outcome) {
    case Outcome::Accepted:
      // One entry goes for each picture sent, from the front, so an equal picture recorded during
      // the request keeps its own entry at the back.
      for (const auto& item : sent) removeItem(list, item, false);
      storeList(list);
      break;
    case Outcome::Refused:
      // Only this job's picture is given up; the others sent along stay for later requests.
      removeItem(list, kit::dataValue(*job.png), true);
      storeList(list);
      break;
    // The list stays as it is, so a later job's request carries these pictures again.
    case Outcome::Failed:
      break;
  }
  // Cleared before the completion runs, so a send() made from inside it can start at once; the
  // sendNext() below then finds current_ set and returns.
  current_.reset();
  if (job.completion) job.completion(result);
  sendNext();
}
