#include "filmframe/server/Server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "AccountService.h"
#include "ClientQuota.h"
#include "ConnectionWatch.h"
#include "ContentService.h"
#include "DataFolder.h"
#include "FaultTable.h"
#include "HttpServer.h"
#include "JsonText.h"
#include "MallService.h"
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
constexpr const char* kHost = "127.0.0.1";

// Request bodies: forms are small; the two picture uploads carry photos. Larger ones are refused
// from their headers, before a byte of the body is read.
constexpr std::size_t kFormLimit = std::size_t{2} << 20;
constexpr std::size_t kUploadLimit = std::size_t{16} << 20;
// While connections wait for a worker, one that has not brought its request head by then is cut.
constexpr auto kCrowdedRequestTime = std::chrono::milliseconds(1000);
// The window of the per-address quotas of codes and new accounts.
constexpr auto kQuotaWindow = std::chrono::seconds(600);

std::size_t bodyLimit(const std::string& path) {
  return path == "/user/updateAvatar" || UploadService::handles(path) ? kUploadLimit : kFormLimit;
}

// The Content-Length a request announced, if it named one that is a number.
std::optional<std::size_t> announcedLength(const httplib::Request& request) {
  if (!request.has_header("Content-Length")) return std::nullopt;
  const std::string text = request.get_header_value("Content-Length");
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(text);
}

struct Reply {
  int status = 200;
  std::string contentType = kJson;
  std::string body;
};

std::string dumpJson(const nlohmann::json& value) {
  // Texts that came from a request may hold broken UTF-8; they must not stop the reply.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply jsonReply(nlohmann::json value, int status = 200) { return {status, kJson, dumpJson(value)}; }

// Methods whose body httplib hands to a handler; it reads none for the others.
bool carriesBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// A body refused (413: over its route's cap, 400: broken off): the connection closes with the
// reply, so the rest of the body is never read as a request.
void refuseBody(httplib::Response& response, int status) {
  response.status = status;
  response.set_header("Connection", "close");
  response.set_content(dumpJson({{"code", "1"}, {"comment", status == 413 ? "请求内容过大" : "请求内容不完整"}}), kJson);
  HttpServer::closeAfterReply();
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string queryOf(const std::string& target) {
  const std::size_t mark = target.find('?');
  if (mark == std::string::npos) return {};
  std::string query = target.substr(mark + 1);
  if (const std::size_t hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  return query;
}

std::optional<long long> parseInteger(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string addressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

// httplib gives a handler no access to its connection, so the socket is found among the
// process's descriptors by its two ends and shut down: the client sees the connection close
// before any byte of a reply. httplib's own write afterwards fails quietly (its server ignores
// SIGPIPE) and it closes the descriptor as usual.
bool dropConnection(const httplib::Request& request) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const auto fd = parseInteger(entry.path().filename().string());
    if (!fd) continue;
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    const int socket = static_cast<int>(*fd);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != request.local_port) {
      continue;
    }
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
        ntohs(peer.sin_port) != request.remote_port || addressText(peer) != request.remote_addr) {
      continue;
    }
    return shutdown(socket, SHUT_RDWR) == 0;
  }
  return false;
}

// Every connection accepted on `port` (sockets with a peer), shut down so that workers waiting
// on idle keep-alive connections let go at once.
void dropConnectionsOn(int port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const auto fd = parseInteger(entry.path().filename().string());
    if (!fd) continue;
    const int socket = static_cast<int>(*fd);
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == port &&
        getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0) {
      shutdown(socket, SHUT_RDWR);
    }
  }
}

std::optional<Fault> faultFromParams(const std::map<std::string, std::string>& params,
                                     std::string& error) {
  Fault fault;
  auto integer = [&](const char* key, long long low, long long high, auto& out) {
    auto it = params.find(key);
    if (it == params.end() || it->second.empty()) return true;
    auto value = parseInteger(it->second);
    if (!value || *value < low || *value > high) {
      error = std::string(key) + " must be a whole number from " + std::to_string(low) + " to " +
              std::to_string(high);
      return false;
    }
    out = static_cast<std::decay_t<decltype(out)>>(*value);
    return true;
  };
  long long delay = 0;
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

struct Server::Impl {
  explicit Impl(Options o)
      : options(std::move(o)),
        data(options.dataDir),
        pictures(data),
        codeQuota(options.codesPerAddress, kQuotaWindow, options.clock),
        accountQuota(options.accountsPerAddress, kQuotaWindow, options.clock) {
    openState();
  }

  void openState() {
    mall.reset();
    uploads.reset();
    orders.reset();
    members.reset();
    accounts.reset();
    state.reset();
    std::string code = options.smsCode.value_or("");
    const auto config = data.loadJson("config.json");
    if (!options.smsCode && config && config->is_object() && config->contains("smsCode") &&
        (*config)["smsCode"].is_string()) {
      code = (*config)["smsCode"].get<std::string>();
    }
    state = StateStore::open(options.state,
                             data.loadJson("accounts.json").value_or(nlohmann::json::array()),
                             stateError, options.passwordCost);
    if (!state) return;
    accounts = std::make_unique<AccountService>(*state, code, options.clock);
    members = std::make_unique<MemberService>(*state);
    // Services that place orders take `*orders` (OrderService::placeOrder).
    orders = std::make_unique<OrderService>(
        *state, data.loadJson("mall/members.json").value_or(nlohmann::json::object()));
    uploads = std::make_unique<UploadService>(*state);
    mall = std::make_unique<MallService>(*state, *orders, data, code, options.clock);
  }

  std::string baseUrl() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(port);
  }

  void handle(const httplib::Request& request, httplib::Response& response);
  void handleControl(const httplib::Request& request, httplib::Response& response);
  RecordedRequest record(const httplib::Request& request) const;
  Reply normalReply(const std::string& path, const std::map<std::string, std::string>& params,
                    const std::vector<RecordedFile>& files, const std::string& address);
  // An account or member path's reply, within the address's quota of codes and new accounts.
  nlohmann::json accountReply(const std::string& path, const std::map<std::string, std::string>& params,
                              const std::vector<RecordedFile>& files, const std::string& address);
  // False when the server stops during the wait.
  bool sleepUnlessStopping(std::chrono::milliseconds delay);

  Options options;
  DataFolder data;
  PictureService pictures;
  RequestLog log;
  FaultTable faults;
  // Held shared while a request is answered, alone while the state is opened again.
  std::shared_mutex stateMutex;
  std::unique_ptr<StateStore> state;
  std::string stateError;
  std::unique_ptr<AccountService> accounts;
  std::unique_ptr<MemberService> members;
  std::unique_ptr<OrderService> orders;
  std::unique_ptr<UploadService> uploads;
  std::unique_ptr<MallService> mall;
  ContentService content;
  ClientQuota codeQuota;
  ClientQuota accountQuota;

  mutable std::mutex repliesMutex;
  std::map<std::string, nlohmann::json> replies;

  std::unique_ptr<httplib::Server> http;
  std::unique_ptr<ConnectionWatch> watch;
  std::thread thread;
  std::atomic<int> port{0};

  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;
};

RecordedRequest Server::Impl::record(const httplib::Request& request) const {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path;
  recorded.target = request.target;
  recorded.query = formEncodedMap(queryOf(request.target));
  recorded.body = request.body;
  recorded.time = std::chrono::system_clock::now();
  for (const auto& [key, value] : request.headers) {
    // httplib files the connection's two ends among the headers; the client sent none of them.
    if (key == "LOCAL_ADDR" || key == "LOCAL_PORT" || key == "REMOTE_ADDR" ||
        key == "REMOTE_PORT") {
      continue;
    }
    recorded.headers.emplace_back(key, value);
  }
  const std::string contentType = request.get_header_value("Content-Type");
  if (startsWith(contentType, "application/x-www-form-urlencoded")) {
    recorded.form = formEncodedMap(request.body);
  }
  for (const auto& [name, part] : request.files) {
    if (part.filename.empty()) {
      recorded.form[name] = part.content;
    } else {
      recorded.files.push_back({part.name, part.filename, part.content_type, part.content});
    }
  }
  return recorded;
}

bool Server::Impl::sleepUnlessStopping(std::chrono::milliseconds delay) {
  std::unique_lock lock(stopMutex);
  return !stopSignal.wait_for(lock, delay, [&] { return stopping; });
}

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
  if (quota && !quota->take(address)) return failure("操作过于频繁，请稍后再试");
  nlohmann::json reply = AccountService::handles(path) ? accounts->reply(path, params, files)
                                                       : members->reply(path, params);
  // Only a code sent or an account made counts.
  const bool counted = reply.value("code", "") == "0" &&
                       (path != "/user/thirdLogin" || reply.value("isFirst", 0) == 1);
  if (quota && !counted) quota->giveBack(address);
  return reply;
}

Reply Server::Impl::normalReply(const std::string& path,
                                const std::map<std::string, std::string>& params,
                                const std::vector<RecordedFile>& files, const std::string& address) {
  const std::string base = baseUrl();
  {
    std::lock_guard lock(repliesMutex);
    if (auto it = replies.find(path); it != replies.end()) {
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
    if (auto picture = accounts->avatar(path)) return {200, picture->contentType, picture->bytes};
    return jsonReply({{"code", "1"}, {"comment", "图片不存在"}}, 404);
  }
  if (startsWith(path, "/pic/")) {
    auto picture = pictures.reply(path.substr(5), params);
    return {picture.status, std::move(picture.contentType), std::move(picture.body)};
  }
  if (TemplatePictures::handles(path)) {
    auto templates = data.route("/set/templateGeneral", {});
    auto bytes = TemplatePictures::draw(
        path, templates.body.is_object() ? templates.body.value("allRecord", nlohmann::json()) : nlohmann::json());
    if (!bytes) return jsonReply({{"code", "1"}, {"comment", "图片不存在"}}, 404);
    return {200, "image/png", std::move(*bytes)};
  }
  if (startsWith(path, "/web/")) {
    if (auto file = data.webFile(path.substr(5), base)) {
      if (!ContentService::isTrailerPage(path)) return {200, file->contentType, std::move(file->bytes)};
      if (auto page = ContentService::trailerPage(std::move(file->bytes), params)) {
        return {200, file->contentType, std::move(*page)};
      }
    }
    return {404, "text/html; charset=utf-8",
            "<html><head><title>404</title></head><body>页面不存在</body></html>"};
  }
  auto route = data.route(path, params);
  switch (route.outcome) {
    case DataFolder::Outcome::Found:
      DataFolder::fillBase(route.body, base);
      return jsonReply(std::move(route.body));
    case DataFolder::Outcome::Broken:
      return jsonReply({{"code", "1"}, {"comment", "数据文件损坏"}}, 500);
    case DataFolder::Outcome::Missing:
      break;
  }
  if (auto page = data.routePage(path, base)) return {200, page->contentType, std::move(page->bytes)};
  return jsonReply({{"code", "1"}, {"comment", "接口不存在"}}, 404);
}

void Server::Impl::handle(const httplib::Request& request, httplib::Response& response) {
  std::shared_lock stateLock(stateMutex);
  if (startsWith(request.path, kControlPrefix) && options.control) {
    handleControl(request, response);
    return;
  }
  RecordedRequest recorded = record(request);
  std::map<std::string, std::string> params = recorded.query;
  for (const auto& [key, value] : recorded.form) params[key] = value;
  std::vector<RecordedFile> files = recorded.files;
  // The log keeps what shows what a client sent, not a copy of every upload.
  const std::size_t keep = options.recordedBodyLimit;
  if (recorded.body.size() > keep) recorded.body.resize(keep);
  for (auto& [key, value] : recorded.form) {
    if (value.size() > keep) value.resize(keep);
  }
  for (auto& file : recorded.files) {
    if (file.bytes.size() > keep) file.bytes.resize(keep);
  }
  log.add(std::move(recorded));

  // While a lost reply is to be staged, no connection is kept for another request: a client
  // that reuses connections (libcurl does) would resend a request whose reused connection closed
  // before any byte, and never meet the loss.
  if (faults.awaits(Fault::Action::CloseAfter)) response.set_header("Connection", "close");
  const std::optional<Fault> fault = faults.take(request.path, params);
  if (fault && fault->delay.count() > 0 && !sleepUnlessStopping(fault->delay)) {
    response.status = 503;
    return;
  }
  if (fault && fault->action == Fault::Action::Close) {
    if (!dropConnection(request)) {
      std::cerr << "filmframe-server: could not drop the connection of " << request.path << "\n";
    }
    response.status = 500;
    return;
  }
  if (fault && fault->action == Fault::Action::NotJson) {
    response.status = fault->status ? fault->status : 200;
    response.set_content(fault->body.empty() ? "<html>this is not JSON {\"code\":" : fault->body,
                         kJson);
    return;
  }
  if (fault && fault->action == Fault::Action::Reply && fault->status) {
    response.status = fault->status;
    response.set_content(
        fault->body.empty() ? "injected status " + std::to_string(fault->status) : fault->body,
        "text/plain; charset=utf-8");
    if (!fault->location.empty()) response.set_header("Location", fault->location);
    return;
  }

  if (fault && fault->action == Fault::Action::Endless) {
    // The opening of an array, then whitespace for ever: a reply that never completes.
    response.status = fault->status ? fault->status : 200;
    auto chunk = std::make_shared<const std::string>(std::size_t{64} << 10, ' ');
    response.set_chunked_content_provider(kJson, [this, chunk, opened = false](std::size_t, httplib::DataSink& sink) mutable {
      {
        std::lock_guard lock(stopMutex);
        if (stopping) return false;
      }
      if (!opened && !sink.write("[", 1)) return false;
      opened = true;
      return sink.write(chunk->data(), chunk->size());
    });
    return;
  }
  Reply reply = normalReply(request.path, params, files, request.remote_addr);
  if (fault && fault->action == Fault::Action::CloseAfter) {
    if (!dropConnection(request)) {
      std::cerr << "filmframe-server: could not drop the connection of " << request.path << "\n";
    }
    response.status = 500;
    return;
  }
  if (fault && fault->action == Fault::Action::Truncated) {
    // The headers promise the whole reply; half of it goes out, then the connection closes.
    response.status = fault->status ? fault->status : reply.status;
    auto body = std::make_shared<std::string>(std::move(reply.body));
    if (body->size() < 2) body->append(2 - body->size(), ' ');
    const std::size_t half = body->size() / 2;
    response.set_content_provider(
        body->size(), reply.contentType,
        [body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset >= half) return false;
          sink.write(body->data() + offset, half - offset);
          return true;
        });
    return;
  }
  response.status = reply.status;
  response.set_content(std::move(reply.body), reply.contentType);
}

void Server::Impl::handleControl(const httplib::Request& request, httplib::Response& response) {
  const std::string command = request.path.substr(std::string(kControlPrefix).size());
  std::map<std::string, std::string> params = formEncodedMap(queryOf(request.target));
  if (startsWith(request.get_header_value("Content-Type"), "application/x-www-form-urlencoded")) {
    for (auto& [key, value] : formEncodedMap(request.body)) params[key] = std::move(value);
  }
  auto get = [&](const char* key) {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
  };
  auto send = [&](const nlohmann::json& value, int status = 200) {
    response.status = status;
    response.set_content(dumpJson(value), kJson);
  };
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
    const std::string text = params.count("json") ? get("json") : request.body;
    auto value = parseJsonText(text);
    if (!value) return refuse("the reply is not JSON, or nests deeper than " + std::to_string(kDeepestJson));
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

Server::Server() : Server(Options{}) {}

Server::Server(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() { stop(); }

bool Server::start() {
  Impl& impl = *impl_;
  if (impl.http) return true;
  std::error_code error;
  if (!std::filesystem::is_directory(impl.options.dataDir, error)) {
    std::cerr << "filmframe-server: no data folder at " << impl.options.dataDir.string() << "\n";
    return false;
  }
  if (!impl.state) {
    std::cerr << "filmframe-server: " << impl.stateError << "\n";
    return false;
  }

  impl.watch = std::make_unique<ConnectionWatch>(impl.options.requestTime, kCrowdedRequestTime);
  auto http = std::make_unique<HttpServer>(impl.options.sendStall, [watch = impl.watch.get()] { return watch->crowded(); });
  // Every idle keep-alive connection holds a worker, and an injected delay holds one too.
  http->new_task_queue = [watch = impl.watch.get()] { return watch->makePool(16); };
  http->set_keep_alive_timeout(2);
  // httplib's default also sets SO_REUSEPORT, which lets a second server share a busy port and
  // take half of its connections; a port in use must make start() fail instead. Accepted sockets
  // take TCP_NODELAY from the listening one: without it a reply's body waits for the client's
  // delayed acknowledgement of its headers, 40 ms on every request of a kept-alive connection.
  http->set_socket_options([](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  http->set_tcp_nodelay(true);
  http->set_keep_alive_max_count(1000);
  http->set_payload_max_length(kUploadLimit);
  // Too large by its headers: refused before the body is read. A client that asks first
  // (libcurl does for large bodies) is told not to send it at all.
  const auto tooLarge = [](const httplib::Request& request) {
    const auto length = announcedLength(request);
    return length && *length > bodyLimit(request.path);
  };
  http->set_expect_100_continue_handler([tooLarge](const httplib::Request& request, httplib::Response& response) {
    if (!tooLarge(request)) return 100;
    response.status = 413;
    response.set_header("Connection", "close");
    HttpServer::closeAfterReply();
    return 413;
  });
  http->setHeadCheck([tooLarge](const httplib::Request& request, httplib::Response& response) {
    if (tooLarge(request)) {
      refuseBody(response, 413);
      return httplib::Server::HandlerResponse::Handled;
    }
    // httplib never reads the body of a GET: the connection ends with the reply, so those bytes
    // are not taken for another request.
    if (!carriesBody(request.method) &&
        (request.has_header("Transfer-Encoding") || announcedLength(request).value_or(0) > 0)) {
      HttpServer::closeAfterReply();
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto handler = [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.watch->requestStarted(request.remote_addr, request.remote_port);
    try {
      impl.handle(request, response);
    } catch (const std::exception& e) {
      std::cerr << "filmframe-server: " << request.path << " failed: " << e.what() << "\n";
      response.status = 500;
      response.set_content(dumpJson({{"code", "1"}, {"comment", "服务器错误"}}), kJson);
    }
  };
  // The body is read here, up to its route's cap as it arrives, then the request is handled as
  // one whose body came with it.
  auto bodyHandler = [handler](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
    httplib::Request whole = HttpServer::withLongTarget(request).value_or(request);
    if (const int refusal = HttpServer::readBody(whole, reader, bodyLimit(request.path))) {
      refuseBody(response, refusal);
      return;
    }
    handler(whole, response);
  };
  http->Get(".*", [handler](const httplib::Request& request, httplib::Response& response) {
    if (auto whole = HttpServer::withLongTarget(request)) return handler(*whole, response);
    handler(request, response);
  });
  http->Post(".*", bodyHandler);
  http->Put(".*", bodyHandler);
  http->Patch(".*", bodyHandler);
  http->Delete(".*", bodyHandler);
  // Called once a reply went out, whether a handler made it or httplib did.
  http->set_logger([&impl, log = impl.options.logRequests](const httplib::Request& request,
                                                          const httplib::Response& response) {
    impl.watch->replySent(request.remote_addr, request.remote_port);
    // Method, path and status only: queries and forms carry passwords.
    if (log) std::cerr << request.method << " " << request.path << " " << response.status << "\n";
  });

  int port = impl.options.port;
  if (port == 0) {
    port = http->bind_to_any_port(kHost);
  } else if (!http->bind_to_port(kHost, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "filmframe-server: cannot listen on " << kHost << ":" << impl.options.port << "\n";
    return false;
  }

  {
    std::lock_guard lock(impl.stopMutex);
    impl.stopping = false;
  }
  impl.port = port;
  impl.watch->start(port);
  impl.http = std::move(http);
  impl.thread = std::thread([&impl] { impl.http->listen_after_bind(); });
  // httplib's stop() does nothing until its accept loop runs, so a stop() right after start()
  // must find it running.
  for (int i = 0; i < 2000 && !impl.http->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Server::stop() {
  Impl& impl = *impl_;
  if (!impl.http) return;
  {
    std::lock_guard lock(impl.stopMutex);
    impl.stopping = true;
  }
  impl.stopSignal.notify_all();
  // httplib ends a worker's wait on an idle keep-alive connection only at its time-out, so the
  // connections are shut down first. While the listening socket still holds the port, every
  // socket on it is one of this server's connections.
  dropConnectionsOn(impl.port);
  impl.http->stop();
  if (impl.thread.joinable()) impl.thread.join();
  impl.http.reset();
  impl.watch.reset();
  impl.port = 0;
}

bool Server::resetState() {
  Impl& impl = *impl_;
  if (impl.options.state != ":memory:") return false;
  std::unique_lock lock(impl.stateMutex);
  impl.openState();
  impl.codeQuota.clear();
  impl.accountQuota.clear();
  return impl.state != nullptr;
}

bool Server::running() const { return impl_->http && impl_->http->is_running(); }

int Server::port() const { return impl_->port; }

std::string Server::baseUrl() const { return impl_->baseUrl(); }

std::vector<RecordedRequest> Server::requests() const { return impl_->log.all(); }

std::vector<RecordedRequest> Server::requests(const std::string& path) const {
  return impl_->log.onPath(path);
}

void Server::clearRequests() { impl_->log.clear(); }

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

nlohmann::json Server::uploads() const {
  if (!impl_->uploads) return nlohmann::json::array();
  return impl_->uploads->uploads();
}

std::vector<nlohmann::json> Server::feedback() const {
  if (!impl_->members) return {};
  return impl_->members->feedback();
}

}  // namespace filmframe::server
