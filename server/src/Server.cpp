/*
 * Runs a loopback HTTP server that answers from a data folder and a state store, and lets a test
 * steer and inspect it through Server's methods or control URLs. HttpListener passes a request to
 * handle(), which logs it, takes any fault planned for its path and goes on through answer() to
 * normalReply(), where the first matching route replies. keptPicture() is a shorter way for
 * pictures already made. Requests hold stateMutex shared, and resetState() takes it alone to
 * rebuild the store and the services on it. Fixed replies have a mutex of their own.
 */
#include "filmframe/server/Server.h"

#include <malloc.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "AccountService.h"
#include "ClientQuota.h"
#include "ContentService.h"
#include "DataFolder.h"
#include "FaultTable.h"
#include "HttpListener.h"
#include "JsonText.h"
#include "MallService.h"
#include "MultipartForm.h"
#include "MemberService.h"
#include "OrderService.h"
#include "PictureService.h"
#include "RequestLog.h"
#include "ServiceReply.h"
#include "StateStore.h"
#include "TemplatePictures.h"
#include "UploadService.h"
#include "UrlCodec.h"

namespace filmframe::server {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kControlPrefix = "/__control/";
// Serves both as the address listened on and as the host in baseUrl(), so the links written into
// replies lead back to this machine.
constexpr const char* kHost = "127.0.0.1";

// Request bodies: forms are small; the two picture uploads carry photos. Larger ones are refused
// from their headers, before a byte of the body is read.
constexpr std::size_t kFormLimit = std::size_t{2} << 20;
// 16 << 20 is 16,777,216 bytes, eight times the 2,097,152 of a form.
constexpr std::size_t kUploadLimit = std::size_t{16} << 20;
// The window of the per-address quotas of codes and new accounts.
constexpr auto kQuotaWindow = std::chrono::seconds(600);

// The listener calls this with the path alone, so a new route that takes photos has to be named
// here or its bodies stop at kFormLimit.
std::size_t bodyLimit(const std::string& path) {
  return path == "/user/updateAvatar" || UploadService::handles(path) ? kUploadLimit : kFormLimit;
}

using Reply = ServerReply;

Reply plainReply(int status, std::string contentType, std::string body) {
  Reply reply;
  reply.status = status;
  reply.contentType = std::move(contentType);
  reply.body = std::move(body);
  return reply;
}

// An indent of -1 puts everything on one line. With its default handler nlohmann's dump() throws
// on broken UTF-8; `replace` writes U+FFFD for the bad bytes instead.
std::string dumpJson(const nlohmann::json& value) {
  // Texts that came from a request may hold broken UTF-8; they must not stop the reply.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply jsonReply(nlohmann::json value, int status = 200) { return plainReply(status, kJson, dumpJson(value)); }

bool startsWith(const std::string& text, const std::string& prefix) {
  // compare() clips to the text's length, so a text shorter than the prefix is simply unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The part after the first '?' without a fragment, still encoded: "/a?x=1#top" gives "x=1". A
// target with no '?' gives an empty string.
std::string queryOf(const std::string& target) {
  const std::size_t mark = target.find('?');
  if (mark == std::string::npos) return {};
  std::string query = target.substr(mark + 1);
  if (const std::size_t hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  return query;
}

std::optional<long long> parseInteger(const std::string& text) {
  // Twelve digits reach at most 999,999,999,999, so the sum below cannot overflow a long long.
  // Signs and spaces are refused as well: "-1" and " 5" both give nothing.
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Builds a fault from the parameters of the "fault" control command. On a bad value it returns
// nothing and `error` holds the text for the client; parameters left out keep the defaults of
// Fault.
std::optional<Fault> faultFromParams(const std::map<std::string, std::string>& params,
                                     std::string& error) {
  Fault fault;
  auto integer = [&](const char* key, long long low, long long high, auto& out) {
    auto it = params.find(key);
    // A missing or empty parameter counts as success and leaves `out` as it was.
    if (it == params.end() || it->second.empty()) return true;
    auto value = parseInteger(it->second);
    if (!value || *value < low || *value > high) {
      error = std::string(key) + " must be a whole number from " + std::to_string(low) + " to " +
              std::to_string(high);
      return false;
    }
    // `out` is a reference, so its type is decayed before the cast. The range test above comes
    // first, so the cast sees only values between `low` and `high`.
    out = static_cast<std::decay_t<decltype(out)>>(*value);
    return true;
  };
  long long delay = 0;
  // The chain stops at the first bad value, so `error` names that one: "status=99" gives "status
  // must be a whole number from 100 to 599".
  if (!integer("delay", 0, 600000, delay) || !integer("status", 100, 599, fault.status) ||
      !integer("times", 0, 1000000, fault.times)) {
    return std::nullopt;
  }
  fault.delay = std::chrono::milliseconds(delay);
  if (auto it = params.find("action"); it != params.end() && !it->second.empty()) {
    const std::string& action = it->second;
    if (action == "reply")
      fault.action = Fault::Action::Reply;
    else if (action == "close")
      fault.action = Fault::Action::Close;
    else if (action == "notjson")
      fault.action = Fault::Action::NotJson;
    else if (action == "truncate")
      fault.action = Fault::Action::Truncated;
    else if (action == "endless")
      fault.action = Fault::Action::Endless;
    else if (action == "closeafter")
      fault.action = Fault::Action::CloseAfter;
    else {
      error = "action must be reply, close, closeafter, notjson, truncate or endless";
      return std::nullopt;
    }
  }
  if (auto it = params.find("body"); it != params.end()) fault.body = it->second;
  if (auto it = params.find("location"); it != params.end()) fault.location = it->second;
  return fault;
}

}  // namespace

// What a Server owns. Members are built in the order they are declared and destroyed in reverse,
// and that order matters: `data` needs `options`, `pictures` keeps a reference to `data`, and the
// services work on `*state`. Impl stays at one address behind Server's unique_ptr, which those
// references and the listener's callbacks rely on.
struct Server::Impl {
  explicit Impl(Options o)
      : options(std::move(o)),
        data(options.dataDir),
        pictures(data),
        codeQuota(options.codesPerAddress, kQuotaWindow, options.clock),
        numberQuota(options.codesPerNumber, kQuotaWindow, options.clock),
        accountQuota(options.accountsPerAddress, kQuotaWindow, options.clock) {
    // Runs once every member exists. A store that cannot be opened leaves `state` null and the
    // reason in `stateError`, which start() reports.
    openState();
  }

  // Opens the store and builds the services on it, for the constructor and again for resetState(),
  // which must hold stateMutex alone because the old services are destroyed here.
  void openState() {
    // Users go before what they use: `mall` was given `*orders`, and every service was given
    // `*state`. The old store is closed before another is opened.
    mall.reset();
    uploads.reset();
    orders.reset();
    members.reset();
    accounts.reset();
    state.reset();
    // The code given in the options wins; without one, a string "smsCode" in config.json is taken;
    // otherwise it stays empty.
    std::string code = options.smsCode.value_or("");
    const auto config = data.loadJson("config.json");
    if (!options.smsCode && config && config->is_object() && config->contains("smsCode") &&
        (*config)["smsCode"].is_string()) {
      code = (*config)["smsCode"].get<std::string>();
    }
    state = StateStore::open(options.state,
                             data.loadJson("accounts.json").value_or(nlohmann::json::array()),
                             stateError, options.passwordCost);
    // Without a store all the service pointers stay null, which is why Server's accessors test
    // them.
    if (!state) return;
    accounts = std::make_unique<AccountService>(*state, code, options.clock);
    members = std::make_unique<MemberService>(*state);
    // Services that place orders take `*orders` (OrderService::placeOrder).
    orders = std::make_unique<OrderService>(
        *state, data.loadJson("mall/members.json").value_or(nlohmann::json::object()));
    uploads = std::make_unique<UploadService>(*state);
    // Built last, since it takes `*orders`, which must exist by then.
    mall = std::make_unique<MallService>(*state, *orders, data, code, options.clock);
  }

  // The port is 0 before start() and after stop(), so a link is of use only while the server runs.
  std::string baseUrl() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(port);
  }

  Reply handle(const ServerRequest& request);
  // A picture already made, answered and recorded as handle() would; nothing for any other
  // request, or while a fault, a fixed reply or a reset could change what handle() answers.
  std::optional<Reply> keptPicture(const ServerRequest& request);
  void handleControl(const ServerRequest& request, Reply& response);
  // Nothing when a multipart body is broken.
  std::optional<RecordedRequest> record(const ServerRequest& request) const;
  // The request's answer once its fault's delay has passed.
  Reply answer(const ServerRequest& request, const std::map<std::string, std::string>& params,
               const std::vector<RecordedFile>& files, const std::optional<Fault>& fault);
  Reply normalReply(const std::string& path, const std::map<std::string, std::string>& params,
                    const std::vector<RecordedFile>& files, const std::string& address);
  // An account or member path's reply, within the address's quota of codes and new accounts.
  nlohmann::json accountReply(const std::string& path, const std::map<std::string, std::string>& params,
                              const std::vector<RecordedFile>& files, const std::string& address);

  Options options;
  DataFolder data;
  PictureService pictures;
  RequestLog log;
  FaultTable faults;
  // Held shared while a request is answered, alone while the state is opened again.
  std::shared_mutex stateMutex;
  // Declared before the services so that it is destroyed after them.
  std::unique_ptr<StateStore> state;
  std::string stateError;
  std::unique_ptr<AccountService> accounts;
  std::unique_ptr<MemberService> members;
  std::unique_ptr<OrderService> orders;
  std::unique_ptr<UploadService> uploads;
  std::unique_ptr<MallService> mall;
  ContentService content;
  // Three separate counts over the same window: codes by client address, codes by mobile number,
  // and new accounts by client address.
  ClientQuota codeQuota;
  ClientQuota numberQuota;
  ClientQuota accountQuota;

  // Guards `replies`. stateMutex is not enough for that, as requests hold it shared and several
  // may touch the map at once.
  mutable std::mutex repliesMutex;
  std::map<std::string, nlohmann::json> replies;

  std::unique_ptr<HttpListener> http;
  // Atomic because requests read it through baseUrl() while start() or stop() may write it on
  // another thread.
  std::atomic<int> port{0};

};

// Copies the request into a form that can be logged and searched, with its query, form fields and
// files decoded. It changes nothing in the server, so handle() and keptPicture() both use it.
std::optional<RecordedRequest> Server::Impl::record(const ServerRequest& request) const {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path;
  recorded.target = request.target;
  recorded.query = formEncodedMap(queryOf(request.target));
  recorded.time = std::chrono::system_clock::now();
  recorded.headers = request.headers;
  const std::string contentType = request.header("Content-Type").value_or("");
  // Only the start is compared, as a charset may follow the type.
  if (startsWith(contentType, "application/x-www-form-urlencoded")) {
    recorded.form = formEncodedMap(request.body);
  }
  if (const auto boundary = MultipartForm::boundaryOf(contentType)) {
    auto parts = MultipartForm::parse(request.body, *boundary);
    if (!parts) return std::nullopt;
    for (auto& part : *parts) {
      // A part without a filename is an ordinary field, and a later one of the same name replaces
      // the earlier; a part with a filename is an upload.
      if (part.filename.empty()) {
        recorded.form[part.name] = std::move(part.content);
      } else {
        recorded.files.push_back({part.name, part.filename, part.contentType, std::move(part.content)});
      }
    }
  } else {
    // A form-encoded body is kept both raw and decoded. A multipart one is kept only as its parts,
    // so its record has an empty body and a "bodySize" of 0.
    recorded.body = request.body;
  }
  return recorded;
}

// Takes a share of the quotas before the work is done and gives it back when the reply shows that
// no code was sent and no account made. Paths that neither send codes nor make accounts leave
// `quota` null and skip all of that.
nlohmann::json Server::Impl::accountReply(const std::string& path,
                                          const std::map<std::string, std::string>& params,
                                          const std::vector<RecordedFile>& files, const std::string& address) {
  ClientQuota* quota = nullptr;
  if (path == "/user/sendYzm" || path == "/user/wjmmSendYzm") {
    quota = &codeQuota;
  } else if (path == "/user/regist" || (path == "/user/thirdLogin" && !params.count("uid") &&
                                         !accounts->hasSocialAccount(param(params, "type"), param(params, "open_id")))) {
    // A platform account already known logs in whatever the quota.
    quota = &accountQuota;
  }
  // A code's number has its own share, taken first: a client asking one number's codes again and
  // again spends that number's, not the address every client on the machine shares.
  const std::string mobile = quota == &codeQuota ? param(params, "mobile") : std::string();
  const auto busy = failure("操作过于频繁，请稍后再试");
  // A request without a mobile number skips the number's quota and is held only to the address's.
  if (!mobile.empty() && !numberQuota.take(mobile)) return busy;
  if (quota && !quota->take(address)) {
    // The number's share was already taken, and a request refused for its address must not use it
    // up.
    if (!mobile.empty()) numberQuota.giveBack(mobile);
    return busy;
  }
  // The count belongs to this thread, and the service runs on it too, so a difference afterwards
  // means that a write of this very request was refused.
  const unsigned refusedBefore = StateStore::refusedWritesOnThisThread();
  nlohmann::json reply = AccountService::handles(path) ? accounts->reply(path, params, files)
                                                       : members->reply(path, params);
  // Must come before `counted` is worked out: the quota then goes by the reply the client really
  // gets, not by a success that was never stored.
  if (StateStore::refusedWritesOnThisThread() != refusedBefore) reply = writeRefused();
  // Only a code sent or an account made counts.
  const bool counted = reply.value("code", "") == "0" &&
                       (path != "/user/thirdLogin" || reply.value("isFirst", 0) == 1);
  // A thirdLogin that answers code "0" with "isFirst" 0 made no account, so its share goes back;
  // with "isFirst" 1 it stays spent.
  if (quota && !counted) {
    quota->giveBack(address);
    if (!mobile.empty()) numberQuota.giveBack(mobile);
  }
  return reply;
}

// Tries the routes in order and the first match replies, so the order is part of the behaviour: a
// fixed reply stands in for any path, and the data folder is asked only about what no service
// handles.
Reply Server::Impl::normalReply(const std::string& path,
                                const std::map<std::string, std::string>& params,
                                const std::vector<RecordedFile>& files, const std::string& address) {
  const std::string base = baseUrl();
  {
    std::lock_guard lock(repliesMutex);
    if (auto it = replies.find(path); it != replies.end()) {
      // A copy, since fillBase() works on it; the stored reply stays as it was set for the next
      // request.
      nlohmann::json reply = it->second;
      DataFolder::fillBase(reply, base);
      return jsonReply(std::move(reply));
    }
  }
  if (AccountService::handles(path) || MemberService::handles(path)) {
    nlohmann::json reply = accountReply(path, params, files, address);
    DataFolder::fillBase(reply, base);
    return jsonReply(std::move(reply));
  }
  if (OrderService::handles(path) || MallService::handles(path)) {
    nlohmann::json reply = OrderService::handles(path) ? orders->reply(path, params) : mall->reply(path, params);
    DataFolder::fillBase(reply, base);
    return jsonReply(std::move(reply));
  }
  if (ContentService::handles(path)) return jsonReply(content.reply(path, params, base));
  if (UploadService::handles(path)) return jsonReply(uploads->reply(params, files));
  if (startsWith(path, "/avatar/")) {
    if (auto picture = accounts->avatar(path)) return plainReply(200, picture->contentType, picture->bytes);
    return jsonReply({{"code", "1"}, {"comment", "图片不存在"}}, 404);
  }
  if (startsWith(path, "/pic/")) {
    // "/pic/" is five characters long, and PictureService::reply() takes what follows it.
    auto picture = pictures.reply(path.substr(5), params);
    return plainReply(picture.status, std::move(picture.contentType), std::move(picture.body));
  }
  if (TemplatePictures::handles(path)) {
    auto templates = data.route("/set/templateGeneral", {});
    // The drawing is based on the "allRecord" of the data folder's template list; null stands in
    // when that list is not an object or lacks the entry.
    auto bytes = TemplatePictures::draw(
        path, templates.body.is_object() ? templates.body.value("allRecord", nlohmann::json()) : nlohmann::json());
    if (!bytes) return jsonReply({{"code", "1"}, {"comment", "图片不存在"}}, 404);
    return plainReply(200, "image/png", std::move(*bytes));
  }
  if (startsWith(path, "/web/")) {
    if (auto file = data.webFile(path.substr(5), base)) {
      // The trailer page alone is filled in from the parameters. When trailerPage() returns
      // nothing, control falls through to the 404 below.
      if (!ContentService::isTrailerPage(path)) return plainReply(200, file->contentType, std::move(file->bytes));
      if (auto page = ContentService::trailerPage(std::move(file->bytes), params)) {
        return plainReply(200, file->contentType, std::move(*page));
      }
    }
    return plainReply(404, "text/html; charset=utf-8",
                      "<html><head><title>404</title></head><body>页面不存在</body></html>");
  }
  auto route = data.route(path, params);
  switch (route.outcome) {
    case DataFolder::Outcome::Found:
      DataFolder::fillBase(route.body, base);
      return jsonReply(std::move(route.body));
    case DataFolder::Outcome::Broken:
      return jsonReply({{"code", "1"}, {"comment", "数据文件损坏"}}, 500);
    // Missing is not yet an error: routePage() may still have a page for the path, and only then
    // does the 404 follow. Broken data, by contrast, answers 500 at once.
    case DataFolder::Outcome::Missing:
      break;
  }
  if (auto page = data.routePage(path, base)) return plainReply(200, page->contentType, std::move(page->bytes));
  return jsonReply({{"code", "1"}, {"comment", "接口不存在"}}, 404);
}

// Answers one request from the listener: control commands first, then recording, the fault and the
// reply. The shared lock keeps the services in place until it returns.
Reply Server::Impl::handle(const ServerRequest& request) {
  std::shared_lock stateLock(stateMutex);
  // Control commands return before the recording and the faults, so they neither show up in the
  // log nor use up a fault. With `options.control` off, such a path is treated like any other.
  if (startsWith(request.path, kControlPrefix) && options.control) {
    Reply reply;
    handleControl(request, reply);
    return reply;
  }
  std::optional<RecordedRequest> recorded = record(request);
  // A broken multipart body is answered with 400 before the log and the faults are touched, and
  // the connection is marked to close.
  if (!recorded) {
    Reply refused = jsonReply({{"code", "1"}, {"comment", "请求内容不完整"}}, 400);
    refused.close = true;
    return refused;
  }
  std::map<std::string, std::string> params = recorded->query;
  // A form field replaces a query parameter of the same name.
  for (const auto& [key, value] : recorded->form) params[key] = value;
  // Copied before the record moves into the log, because RequestLog::add() cuts the files it keeps
  // and the services need them whole.
  std::vector<RecordedFile> files = recorded->files;
  // Logged before any fault or delay, so a test waiting for the request sees it even when its
  // reply comes late or is dropped.
  log.add(std::move(*recorded), options.recordedBodyLimit);

  const std::optional<Fault> fault = faults.take(request.path, params);
  // A delayed reply is handed back as a wait and a function to call afterwards, so this call
  // returns without sleeping.
  if (fault && fault->delay.count() > 0) {
    Reply later;
    later.wait = fault->delay;
    // The request and its parameters go with the wait: the connection reads nothing meanwhile.
    later.later = [this, request, params = std::move(params), files = std::move(files), fault] {
      // The lock taken by handle() is gone by the time this runs, so it takes its own. If
      // resetState() ran meanwhile, the answer comes from the new services.
      std::shared_lock lock(stateMutex);
      return answer(request, params, files, fault);
    };
    return later;
  }
  return answer(request, params, files, fault);
}

// Declining is always allowed here: handle() then answers the request in full. So each doubt below
// returns nothing rather than waits.
std::optional<Reply> Server::Impl::keptPicture(const ServerRequest& request) {
  if (!startsWith(request.path, "/pic/")) return std::nullopt;
  // A plain lock would wait while resetState() holds the mutex; trying leaves the calling thread
  // free.
  std::shared_lock stateLock(stateMutex, std::try_to_lock);
  if (!stateLock.owns_lock() || faults.any()) return std::nullopt;
  {
    std::lock_guard lock(repliesMutex);
    if (replies.count(request.path)) return std::nullopt;
  }
  const auto query = formEncodedMap(queryOf(request.target));
  auto picture = pictures.keptReply(request.path.substr(5), query);
  if (!picture) return std::nullopt;
  // Logged only once the picture is certain: a declined request goes on to handle(), which would
  // log it a second time.
  if (auto recorded = record(request)) log.add(std::move(*recorded), options.recordedBodyLimit);
  return plainReply(picture->status, std::move(picture->contentType), std::move(picture->body));
}

// Applies the fault, if there is one, around the normal reply. Close, NotJson, Endless and a Reply
// with a status answer without running the service; CloseAfter and Truncated run it first and then
// spoil the delivery.
Reply Server::Impl::answer(const ServerRequest& request, const std::map<std::string, std::string>& params,
                           const std::vector<RecordedFile>& files, const std::optional<Fault>& fault) {
  // While a lost reply is to be staged, no connection is kept for another request: a client
  // that reuses connections (libcurl does) would resend a request whose reused connection closed
  // before any byte, and never meet the loss.
  const bool closing = faults.awaits(Fault::Action::CloseAfter);
  // A lambda called on the spot, so that each case can return early and the closing flag below
  // still reaches all of them.
  Reply reply = [&] {
    if (fault && fault->action == Fault::Action::Close) {
      Reply dropped;
      dropped.delivery = Reply::Delivery::Drop;
      return dropped;
    }
    if (fault && fault->action == Fault::Action::NotJson) {
      return plainReply(fault->status ? fault->status : 200, kJson,
                        fault->body.empty() ? "<html>this is not JSON {\"code\":" : fault->body);
    }
    // A Reply fault with status 0 passes this test and gets the normal reply, which lets a fault
    // consist of a delay alone.
    if (fault && fault->action == Fault::Action::Reply && fault->status) {
      Reply injected = plainReply(fault->status,  "text/plain; charset=utf-8",
          fault->body.empty() ? "injected status " + std::to_string(fault->status) : fault->body);
      if (!fault->location.empty()) injected.headers.emplace_back("Location", fault->location);
      return injected;
    }
    if (fault && fault->action == Fault::Action::Endless) {
      Reply endless = plainReply(fault->status ? fault->status : 200, kJson, {});
      endless.delivery = Reply::Delivery::Endless;
      return endless;
    }
    // The same comparison as in accountReply(), here around every route: a reply whose write was
    // refused must not report success.
    const unsigned refusedBefore = StateStore::refusedWritesOnThisThread();
    Reply normal = normalReply(request.path, params, files, request.remoteAddress);
    if (StateStore::refusedWritesOnThisThread() != refusedBefore) normal = jsonReply(writeRefused());
    // The request has been carried out by now, so its changes to the state remain and only the
    // reply is lost. With Close, above, nothing was done.
    if (fault && fault->action == Fault::Action::CloseAfter) normal.delivery = Reply::Delivery::Drop;
    if (fault && fault->action == Fault::Action::Truncated) {
      if (fault->status) normal.status = fault->status;
      // Pads to two bytes, so there is something to send and something to leave out: an empty body
      // becomes two spaces.
      if (normal.body.size() < 2) normal.body.append(2 - normal.body.size(), ' ');
      normal.delivery = Reply::Delivery::Truncated;
    }
    return normal;
  }();
  if (closing) reply.close = true;
  return reply;
}

// Carries out one command under the control prefix and puts its result into `response`. It runs
// under the shared lock of handle(), so no command here may reopen the state, which needs that
// lock alone.
void Server::Impl::handleControl(const ServerRequest& request, Reply& response) {
  const std::string command = request.path.substr(std::string(kControlPrefix).size());
  std::map<std::string, std::string> params = formEncodedMap(queryOf(request.target));
  // Form fields replace query parameters of the same name. A body of another type is left alone,
  // and "reply" may read it as raw JSON.
  if (startsWith(request.header("Content-Type").value_or(""), "application/x-www-form-urlencoded")) {
    for (auto& [key, value] : formEncodedMap(request.body)) params[key] = std::move(value);
  }
  auto get = [&](const char* key) {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
  };
  auto send = [&](const nlohmann::json& value, int status = 200) { response = jsonReply(value, status); };
  // Returns void, so a command can end with `return refuse(...)` in one statement.
  auto refuse = [&](const std::string& error) { send({{"error", error}}, 400); };

  if (command == "requests") {
    nlohmann::json all = nlohmann::json::array();
    const std::string path = get("path");
    for (const auto& r : path.empty() ? log.all() : log.onPath(path)) all.push_back(r.toJson());
    send(all);
  } else if (command == "requests/clear") {
    log.clear();
    send({{"ok", true}});
  } else if (command == "wait") {
    const std::string path = get("path");
    if (path.empty()) return refuse("path is missing");
    // A missing or malformed timeout becomes 5000 ms and a long one is capped: "90000" waits 60000
    // ms. A matching request already in the log ends the wait at once, the oldest first.
    const auto timeout = parseInteger(get("timeout")).value_or(5000);
    auto found = log.waitFor(path, std::chrono::milliseconds(std::min<long long>(timeout, 60000)));
    if (found)
      send(found->toJson());
    else
      send({{"error", "no request on " + path}}, 408);
  } else if (command == "faults") {
    send(faults.describe());
  } else if (command == "fault") {
    const std::string path = get("path");
    if (path.empty()) return refuse("path is missing");
    std::string error;
    auto fault = faultFromParams(params, error);
    if (!fault) return refuse(error);
    faults.set(path, std::move(*fault));
    send({{"ok", true}});
  } else if (command == "fault/clear") {
    const std::string path = get("path");
    if (path.empty())
      faults.clearAll();
    else
      faults.clear(path);
    send({{"ok", true}});
  } else if (command == "reply") {
    const std::string path = get("path");
    if (path.empty()) return refuse("path is missing");
    // A "json" parameter wins over the body, even when it is empty; without it, the path can stand
    // in the query and the body be the reply itself.
    const std::string text = params.count("json") ? get("json") : request.body;
    auto value = parseJsonText(text);
    if (!value) return refuse("the reply is not JSON, or nests deeper than " + std::to_string(kDeepestJson));
    // Locked only after the parsing, so a long text does not hold up requests that look for their
    // fixed reply.
    std::lock_guard lock(repliesMutex);
    replies[path] = std::move(*value);
    send({{"ok", true}});
  } else if (command == "reply/clear") {
    const std::string path = get("path");
    std::lock_guard lock(repliesMutex);
    if (path.empty())
      replies.clear();
    else
      replies.erase(path);
    send({{"ok", true}});
  } else if (command == "sms") {
    if (auto code = accounts->pendingCode(get("mobile")))
      send({{"mobile", get("mobile")}, {"code", *code}});
    else
      send({{"error", "no code for that number"}}, 404);
  } else if (command == "ship") {
    if (orders->ship(get("uuid")))
      send({{"ok", true}});
    else
      send({{"error", "no order waiting for delivery with that uuid"}}, 404);
  } else if (command == "mall") {
    if (auto belongings = orders->belongings(get("uid"))) {
      DataFolder::fillBase(*belongings, baseUrl());
      send(*belongings);
    } else {
      send({{"error", "no such account"}}, 404);
    }
  } else if (command == "feedback") {
    nlohmann::json all = nlohmann::json::array();
    for (auto& entry : members->feedback()) all.push_back(std::move(entry));
    send(all);
  } else if (command == "uploads") {
    send(uploads->uploads());
  } else if (command == "account") {
    // The stored fields without the password or its hash.
    auto account = accounts->account(get("mobile"));
    if (account) {
      DataFolder::fillBase(*account, baseUrl());
      send(*account);
    } else {
      send({{"error", "no such account"}}, 404);
    }
  } else {
    send({{"error", "unknown control command"}}, 404);
  }
}

void Server::configureServerProcess() {
  // glibc's malloc raises its mmap threshold to the largest block freed so far, so after the first
  // large body every later one lands in a thread's heap, which keeps that memory when the body is
  // freed: eight workers each held tens of MB after a run of 2 MB forms. With the threshold fixed,
  // a block of 128 KB or more has a mapping of its own and goes back the moment it is freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

Server::Server() : Server(Options{}) {}

Server::Server(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Stops the listener while the services that its callbacks use still exist.
Server::~Server() { stop(); }

// Starting a running server changes nothing and returns true. After a failure `http` is still
// null, so start() can be called again.
bool Server::start() {
  Impl& impl = *impl_;
  if (impl.http) return true;
  std::error_code error;
  // The overload with an error code reports a folder that cannot be read as absent instead of
  // throwing.
  if (!std::filesystem::is_directory(impl.options.dataDir, error)) {
    std::cerr << "filmframe-server: no data folder at " << impl.options.dataDir.string() << "\n";
    return false;
  }
  // The store was opened by the constructor, which cannot return a failure, so it is reported
  // here.
  if (!impl.state) {
    std::cerr << "filmframe-server: " << impl.stateError << "\n";
    return false;
  }

  HttpListener::Limits limits;
  limits.bodyBytes = bodyLimit;
  limits.requestTime = impl.options.requestTime;
  limits.sendStall = impl.options.sendStall;
  const bool log = impl.options.logRequests;
  // Method, path and status only: queries and forms carry passwords.
  auto logged = [log](const ServerRequest& request, const Reply& reply) {
    if (log) std::cerr << request.method << " " << request.path << " " << reply.status << "\n";
  };
  // The callbacks hold `impl` by reference, and it outlives them because stop() runs before it is
  // destroyed. The first answers a request in full; the second may decline, and then nothing is
  // printed.
  auto http = std::make_unique<HttpListener>(
      limits,
      [&impl, logged](ServerRequest& request) {
        Reply reply = impl.handle(request);
        logged(request, reply);
        return reply;
      },
      [&impl, logged](ServerRequest& request) {
        auto reply = impl.keptPicture(request);
        if (reply) logged(request, *reply);
        return reply;
      });
  // Returns the port listened on, or a value of 0 or less on failure. The listener moves into
  // `impl` only after success, and otherwise goes with this local pointer.
  const int port = http->start(kHost, impl.options.port);
  if (port <= 0) {
    std::cerr << "filmframe-server: cannot listen on " << kHost << ":" << impl.options.port << "\n";
    return false;
  }
  impl.port = port;
  impl.http = std::move(http);
  return true;
}

// May be called when nothing runs, as the destructor does after an explicit stop. The state, the
// log and the faults stay for another start().
void Server::stop() {
  Impl& impl = *impl_;
  if (!impl.http) return;
  impl.http->stop();
  impl.http.reset();
  impl.port = 0;
}

// Gives a server with an in-memory store a fresh start; for any other store it returns false and
// touches nothing. The log, the faults and the fixed replies are kept.
bool Server::resetState() {
  Impl& impl = *impl_;
  if (impl.options.state != ":memory:") return false;
  // Waits for the requests being answered and holds back new ones, since openState() destroys the
  // services they use.
  std::unique_lock lock(impl.stateMutex);
  impl.openState();
  // Cleared along with the accounts, so codes and sign-ups before the reset do not count against
  // those after it.
  impl.codeQuota.clear();
  impl.numberQuota.clear();
  impl.accountQuota.clear();
  return impl.state != nullptr;
}

bool Server::running() const { return impl_->http != nullptr; }

Server::Load Server::load() const {
  if (!impl_->http) return {};
  return {impl_->http->connections(), impl_->http->requestsInHand()};
}

int Server::port() const { return impl_->port; }

std::string Server::baseUrl() const { return impl_->baseUrl(); }

std::vector<RecordedRequest> Server::requests() const { return impl_->log.all(); }

std::vector<RecordedRequest> Server::requests(const std::string& path) const {
  return impl_->log.onPath(path);
}

void Server::clearRequests() { impl_->log.clear(); }

// A request logged before the call counts too, so clear the log first to wait for a new one.
std::optional<RecordedRequest> Server::waitForRequest(const std::string& path,
                                                      std::chrono::milliseconds timeout) const {
  return impl_->log.waitFor(path, timeout);
}

bool Server::waitForRequestCount(const std::string& path, std::size_t count,
                                 std::chrono::milliseconds timeout) const {
  return impl_->log.waitForCount(path, count, timeout);
}

void Server::setFault(const std::string& path, Fault fault) {
  impl_->faults.set(path, std::move(fault));
}

void Server::clearFault(const std::string& path) { impl_->faults.clear(path); }

void Server::clearFaults() { impl_->faults.clearAll(); }

// Replaces the path's earlier fixed reply, and keptPicture() then leaves that path to handle().
void Server::setReply(const std::string& path, nlohmann::json reply) {
  std::lock_guard lock(impl_->repliesMutex);
  impl_->replies[path] = std::move(reply);
}

void Server::clearReply(const std::string& path) {
  std::lock_guard lock(impl_->repliesMutex);
  impl_->replies.erase(path);
}

void Server::clearReplies() {
  std::lock_guard lock(impl_->repliesMutex);
  impl_->replies.clear();
}

// Gives nothing both for an unknown number and when the store could not be opened. Links in the
// account are completed with the current baseUrl().
std::optional<nlohmann::json> Server::account(const std::string& mobile) const {
  if (!impl_->accounts) return std::nullopt;
  auto account = impl_->accounts->account(mobile);
  if (account) DataFolder::fillBase(*account, baseUrl());
  return account;
}

std::optional<nlohmann::json> Server::accountWithId(const std::string& id) const {
  if (!impl_->accounts) return std::nullopt;
  auto account = impl_->accounts->accountWithId(id);
  if (account) DataFolder::fillBase(*account, baseUrl());
  return account;
}

// False also when there is no store, so false alone does not prove that the password is wrong.
bool Server::passwordIs(const std::string& mobile, const std::string& password) const {
  return impl_->accounts && impl_->accounts->passwordIs(mobile, password);
}

std::optional<std::string> Server::smsCode(const std::string& mobile) const {
  if (!impl_->accounts) return std::nullopt;
  return impl_->accounts->pendingCode(mobile);
}

bool Server::shipOrder(const std::string& uuid) {
  return impl_->orders && impl_->orders->ship(uuid);
}

std::optional<nlohmann::json> Server::mall(const std::string& uid) const {
  if (!impl_->orders) return std::nullopt;
  auto belongings = impl_->orders->belongings(uid);
  if (belongings) DataFolder::fillBase(*belongings, baseUrl());
  return belongings;
}

// Without a store the result is an empty array rather than null, so callers can loop over it
// either way.
nlohmann::json Server::uploads() const {
  if (!impl_->uploads) return nlohmann::json::array();
  return impl_->uploads->uploads();
}

std::vector<nlohmann::json> Server::feedback() const {
  if (!impl_->members) return {};
  return impl_->members->feedback();
}

}  // namespace filmframe::server
