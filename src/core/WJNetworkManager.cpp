/*
 * Builds and starts the app's API requests and keeps two flags describing the connection. The GET
 * and POST entry points differ in method and client and meet in `send`, which attaches the UI
 * completion and both result callbacks before starting the request. Replies from either client are
 * then handled on one serial queue. The connection monitor has its own path: a static initialiser
 * arms an observer, the end of launching fires it, and later reports update the flags. `mutex_`
 * guards the lazily made clients and the monitor pointer, while the flags are atomics and can be
 * read without it.
 */
#include "core/WJNetworkManager.h"

#include <cstdlib>

#include "core/HttpRequest+WJNetwork.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"

#ifndef FILMFRAME_DEFAULT_API_BASE
// A build may define this macro itself; the loopback address applies when it does not. The
// environment variable read in `apiServerUrl` takes precedence over both.
#define FILMFRAME_DEFAULT_API_BASE "http://127.0.0.1:8960"
#endif

namespace {

// The monitor starts once launching has finished, whoever asks for the manager first.
[[maybe_unused]] const bool kLoaded = (WJNetworkManager::load(), true);

std::string withoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

namespace {

// Made on first use because the initialiser of `kLoaded` needs it before main, and left on the
// heap so that it outlives static destruction.
std::mutex& launchObserverMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Zero means that no observer is waiting. Access it with `launchObserverMutex` held.
kit::NotificationCenter::Token& launchObserver() {
  static kit::NotificationCenter::Token token = 0;
  return token;
}

// Listens, once, for the end of launching; a waiting observer is replaced.
void armLaunchObserver() {
  std::lock_guard lock(launchObserverMutex());
  auto& center = kit::NotificationCenter::defaultCenter();
  // Without this removal, arming twice would overwrite the first token, and that observer could no
  // longer be taken out.
  if (launchObserver()) center.removeObserver(launchObserver());
  launchObserver() = center.addObserver(WJNetworkManager::kApplicationDidFinishLaunchingNotification,
                                        [](const kit::Notification&) {
                                          {
                                            // Removing the observer and zeroing its token makes it
                                            // one-shot: a second launch notification starts
                                            // nothing until `reset` arms it again. The inner block
                                            // ends first so that the monitor is started without
                                            // this mutex held.
                                            std::lock_guard lock(launchObserverMutex());
                                            kit::NotificationCenter::defaultCenter().removeObserver(launchObserver());
                                            launchObserver() = 0;
                                          }
                                          WJNetworkManager::sharedManager()->startNetworkAviliableNotifier();
                                        });
}

}  // namespace

void WJNetworkManager::load() {
  static std::once_flag once;
  // The once flag is spent after the first call, which is why `reset` calls `armLaunchObserver`
  // directly rather than going through `load`.
  std::call_once(once, armLaunchObserver);
}

void WJNetworkManager::reset() {
  auto manager = sharedManager();
  std::shared_ptr<kit::Reachability> monitor;
  {
    std::lock_guard lock(manager->mutex_);
    // Moving the pointer out under the lock leaves `monitor_` null, so the next start builds a
    // fresh monitor. The old one is stopped after the lock is released, so other threads needing a
    // client do not wait for it.
    monitor = std::move(manager->monitor_);
  }
  // No report arrives once this returns, so the flags below stay as set.
  if (monitor) monitor->stopMonitoring();
  manager->networkAviliable_ = true;
  manager->networkWifi_ = false;
  armLaunchObserver();
}

std::shared_ptr<WJNetworkManager> WJNetworkManager::sharedManager() {
  // Never destroyed: replies may still be on their way when the process exits.
  static auto* manager = new std::shared_ptr<WJNetworkManager>(std::make_shared<WJNetworkManager>());
  // The caller gets its own reference, while the one on the heap keeps the count above zero for
  // the life of the process.
  return *manager;
}

bool WJNetworkManager::hasNetwork() { return sharedManager()->isNetworkAviliable(); }

bool WJNetworkManager::hasNetWifi() { return sharedManager()->isNetworkWifi(); }

WJNetworkManager::WJNetworkManager() = default;

WJNetworkManager::~WJNetworkManager() {
  // The status handler holds a plain `this`, so reports have to end before the members are
  // destroyed.
  if (monitor_) monitor_->stopMonitoring();
}

void WJNetworkManager::startNetworkAviliableNotifier() {
  std::lock_guard lock(mutex_);
  // A non-null `monitor_` means already started. Test and creation share one lock, so two threads
  // calling together still make a single monitor.
  if (monitor_) return;
  monitor_ = kit::Reachability::forInternetConnection();
  // The monitor belongs to this manager; a report that outlives it has nobody to tell.
  monitor_->setStatusChangeHandler([this](kit::Reachability::Status status) { reachabilityStatusChanged(status); });
  // Started last, since a first report arriving before the handler was set would be lost.
  monitor_->startMonitoring();
}

void WJNetworkManager::reachabilityStatusChanged(kit::Reachability::Status status) {
  using Status = kit::Reachability::Status;
  if (status == Status::ReachableViaWWAN || status == Status::ReachableViaWiFi) {
    const bool wifi = status == Status::ReachableViaWiFi;
    kit::Log::line(std::string("network access is ready isWAN ") + (wifi ? "0" : "1") + " isWifi " + (wifi ? "1" : "0"));
    networkAviliable_ = true;
    networkWifi_ = wifi;
    // Queued after both flags are set, so observers that read them see this report or a newer one.
    // It is posted for a move from mobile to Wi-Fi too, not just after an outage.
    kit::DispatchQueue::main()->async(
        [] { kit::NotificationCenter::defaultCenter().post(kNetworkResumeAviliableNotification); });
    return;
  }
  kit::Log::line("network access lost !!");
  // The Wi-Fi flag keeps its last value: after losing a Wi-Fi connection `hasNetwork()` is false
  // while `hasNetWifi()` is still true, so the second means something only together with the
  // first.
  networkAviliable_ = false;
}

kit::Value WJNetworkManager::configureCommonParams(const kit::Value& params) { return params; }

std::string WJNetworkManager::defaultApiServerUrl() { return withoutTrailingSlashes(FILMFRAME_DEFAULT_API_BASE); }

std::string WJNetworkManager::apiServerUrl() {
  const char* overridden = std::getenv(kApiBaseEnvironmentVariable);
  // A variable that is set but empty counts as unset. It is read on every call, so a change
  // applies from the next request.
  if (overridden && *overridden) return withoutTrailingSlashes(overridden);
  return defaultApiServerUrl();
}

std::string WJNetworkManager::urlWithSuffix(const std::string& suffix) { return apiServerUrl() + suffix; }

std::shared_ptr<kit::HttpClient> WJNetworkManager::defaultAFRequestManager() {
  std::lock_guard lock(mutex_);
  if (!operationManager_) {
    auto client = std::make_shared<kit::HttpClient>();
    client->setRequestEncoding(kit::HttpClient::RequestEncoding::Form);
    // Raw hands the body over as bytes, so success callbacks of this client do their own parsing.
    client->setResponseFormat(kit::ResponseFormat::Raw);
    client->setMaximumBodySize(kMaximumReplySize);
    client->setCompletionQueue(dataProcQueue());
    operationManager_ = std::move(client);
  }
  return operationManager_;
}

std::shared_ptr<kit::HttpClient> WJNetworkManager::defaultAFRequestManager2() {
  std::lock_guard lock(mutex_);
  if (!operationManager2_) {
    auto client = std::make_shared<kit::HttpClient>();
    client->setRequestEncoding(kit::HttpClient::RequestEncoding::Json);
    client->setResponseFormat(kit::ResponseFormat::Json);
    client->setMaximumBodySize(kMaximumReplySize);
    // Both clients deliver to the same serial queue, so a reply from one is not processed at the
    // same time as a reply from the other.
    client->setCompletionQueue(dataProcQueue());
    operationManager2_ = std::move(client);
  }
  return operationManager2_;
}

std::shared_ptr<kit::DispatchQueue> WJNetworkManager::dataProcQueue() { return kit::DispatchQueue::serial(kDataProcQueueLabel); }

std::shared_ptr<kit::HttpRequest> WJNetworkManager::getRequestWithParams(const kit::Value& params,
                                                                         const std::string& apiPath,
                                                                         ApiCompletion completeHandler,
                                                                         SuccessCallback successAFCallback,
                                                                         FailureCallback failedAFCallback) {
  return send("GET", defaultAFRequestManager(), params, apiPath, std::move(completeHandler),
              std::move(successAFCallback), std::move(failedAFCallback));
}

std::shared_ptr<kit::HttpRequest> WJNetworkManager::getRequest2WithParams(const kit::Value& params,
                                                                          const std::string& apiPath,
                                                                          ApiCompletion completeHandler,
                                                                          SuccessCallback successAFCallback,
                                                                          FailureCallback failedAFCallback) {
  // GET parameters go in the query with either client, so what callers gain here is a reply
  // already parsed as JSON.
  return send("GET", defaultAFRequestManager2(), params, apiPath, std::move(completeHandler),
              std::move(successAFCallback), std::move(failedAFCallback));
}

std::shared_ptr<kit::HttpRequest> WJNetworkManager::postRequestWithParams(const kit::Value& params,
                                                                          const std::string& apiPath,
                                                                          ApiCompletion completeHandler,
                                                                          SuccessCallback successAFCallback,
                                                                          FailureCallback failedAFCallback) {
  // POST goes through the first client, so its parameters are sent form-encoded, not as JSON.
  return send("POST", defaultAFRequestManager(), params, apiPath, std::move(completeHandler),
              std::move(successAFCallback), std::move(failedAFCallback));
}

std::shared_ptr<kit::HttpRequest> WJNetworkManager::send(const std::string& method,
                                                         const std::shared_ptr<kit::HttpClient>& client,
                                                         const kit::Value& params, const std::string& apiPath,
                                                         ApiCompletion completeHandler, SuccessCallback success,
                                                         FailureCallback failure) {
  const kit::Value sent = configureCommonParams(params);
  // The base URL is worked out per request, not stored in the client, so one client can serve
  // requests to different bases.
  auto operation = client->makeRequest(method, apiServerUrl() + apiPath, sent);
  // The API changes state over GET (an order, a sign-in, a registration): a reply lost on a
  // reused connection is the caller's to report, never the transport's to send again.
  operation->setMayResend(false);
  operation->setCompletion(std::move(success), std::move(failure));
  WJNetwork::setUICallback(*operation, std::move(completeHandler));
  // The client delivers on the data-processing queue; the request starts only now, with its
  // callbacks in place.
  operation->start();
  // The request is already running, and its callbacks may have run before the caller receives this
  // pointer.
  return operation;
}

void WJNetworkManager::callbackUIFailedWithError(const kit::HttpError& error,
                                                 const std::shared_ptr<kit::HttpRequest>& operation) {
  if (!operation) return;
  // The callback is taken on the calling thread, so detaching it from the request after this point
  // does not stop the call. `WJBaseModel::callbackUIBlockWithError` differs: it looks again on the
  // main queue.
  ApiCompletion callback = WJNetwork::takeUICallback(*operation);
  if (!callback) return;
  // The error is converted before the hop, so the block does not depend on the caller's reference.
  // Capturing `operation` keeps the request alive until the completion has run.
  kit::DispatchQueue::main()->async([operation, callback = std::move(callback), error = ApiError::fromHttpError(error)] {
    // Both result arguments are null on this path; the completion has the error and the request to
    // work with.
    callback(error, nullptr, nullptr, operation);
  });
}
