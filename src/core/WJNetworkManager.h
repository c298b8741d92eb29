#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/ApiCompletion.h"
#include "core/ApiError.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpClient.h"
#include "kit/net/HttpError.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/Reachability.h"

// The app's one HTTP layer: the API server's base URL, the two request managers, the serial
// queue every reply is processed on, and a connection monitor whose flag only words transport
// errors (the app's offline tests read the user-defaults flags instead, see D3Util).
//
// Nothing is added to a request: no common parameter, header, token or time-out of our own.
class WJNetworkManager {
 public:
  using SuccessCallback = kit::HttpRequest::Success;
  using FailureCallback = kit::HttpRequest::Failure;

  static constexpr const char* kDataProcQueueLabel = "com.wj.dataprocq";
  // Posted on the main queue, no object, whenever the monitor reports a connection (the first
  // report included).
  static constexpr const char* kNetworkResumeAviliableNotification = "kNetworkResumeAviliableNotification";
  // The application's launch notification (kit::Application posts it once the delegate's launch
  // method has returned); the monitor starts when it is posted.
  static constexpr const char* kApplicationDidFinishLaunchingNotification =
      "UIApplicationDidFinishLaunchingNotification";
  // The largest API reply body; a larger one is cut off and fails as too large. The largest
  // reply the API sends is a few hundred kilobytes.
  static constexpr std::size_t kMaximumReplySize = std::size_t{4} << 20;
  // Overrides the built-in base URL at run time (development, tests).
  static constexpr const char* kApiBaseEnvironmentVariable = "FILMFRAME_API_BASE";

  // Runs once before main: starts the monitor when launching has finished.
  static void load();
  // The shared manager back to how a new process finds it (between tests): its monitor stopped
  // and dropped, the flags as at creation, and the launch observer of `load` waiting again.
  static void reset();
  // The one manager of the process, made on first use (thread-safe) and never released.
  static std::shared_ptr<WJNetworkManager> sharedManager();
  static bool hasNetwork();
  static bool hasNetWifi();

  // A manager of its own; the app uses `sharedManager()`.
  WJNetworkManager();
  ~WJNetworkManager();
  WJNetworkManager(const WJNetworkManager&) = delete;
  WJNetworkManager& operator=(const WJNetworkManager&) = delete;

  // The monitor's view: reachable (true from creation until a report says otherwise), and
  // whether the last reachable report was Wi-Fi (false from creation).
  bool isNetworkAviliable() const { return networkAviliable_.load(); }
  bool isNetworkWifi() const { return networkWifi_.load(); }

  // Starts the connection monitor (once; later calls do nothing).
  void startNetworkAviliableNotifier();
  // The monitor's report handler: a connection (mobile or Wi-Fi) sets the flags and posts
  // `kNetworkResumeAviliableNotification`; not reachable or not yet determined clears
  // `isNetworkAviliable` and leaves `isNetworkWifi` as it was.
  void reachabilityStatusChanged(kit::Reachability::Status status);

  // GET (first manager), GET (second manager) and POST (first manager) of the base URL followed
  // by `apiPath`. `completeHandler` is attached to the request as its UI callback before it can
  // complete; `successAFCallback` or `failedAFCallback` then runs on the data-processing queue,
  // one reply at a time. Returns the started request.
  std::shared_ptr<kit::HttpRequest> getRequestWithParams(const kit::Value& params, const std::string& apiPath,
                                                         ApiCompletion completeHandler,
                                                         SuccessCallback successAFCallback,
                                                         FailureCallback failedAFCallback);
  std::shared_ptr<kit::HttpRequest> getRequest2WithParams(const kit::Value& params, const std::string& apiPath,
                                                          ApiCompletion completeHandler,
                                                          SuccessCallback successAFCallback,
                                                          FailureCallback failedAFCallback);
  std::shared_ptr<kit::HttpRequest> postRequestWithParams(const kit::Value& params, const std::string& apiPath,
                                                          ApiCompletion completeHandler,
                                                          SuccessCallback successAFCallback,
                                                          FailureCallback failedAFCallback);

  // The parameters as they will be sent: a copy; nothing is added.
  static kit::Value configureCommonParams(const kit::Value& params);

  // "http://host:port" without a trailing slash: FILMFRAME_API_BASE when set, else the base
  // built into the app. API paths start with "/" and are appended unchanged.
  static std::string apiServerUrl();
  // The built-in base URL.
  static std::string defaultApiServerUrl();
  static std::string urlWithSuffix(const std::string& suffix);

  // The first request manager: form-encoded parameters, the reply body handed on as bytes.
  std::shared_ptr<kit::HttpClient> defaultAFRequestManager();
  // The second: JSON request encoding (GET parameters still in the query), the reply handed on
  // parsed as JSON; a reply that is not JSON fails as a transport error.
  std::shared_ptr<kit::HttpClient> defaultAFRequestManager2();
  // The serial queue "com.wj.dataprocq".
  std::shared_ptr<kit::DispatchQueue> dataProcQueue();

  // Hands `error` unchanged to the request's UI callback on the main queue, if one is attached.
  void callbackUIFailedWithError(const kit::HttpError& error, const std::shared_ptr<kit::HttpRequest>& operation);

 private:
  std::shared_ptr<kit::HttpRequest> send(const std::string& method, const std::shared_ptr<kit::HttpClient>& client,
                                         const kit::Value& params, const std::string& apiPath,
                                         ApiCompletion completeHandler, SuccessCallback success,
                                         FailureCallback failure);

  std::atomic<bool> networkAviliable_{true};
  std::atomic<bool> networkWifi_{false};

  std::mutex mutex_;
  std::shared_ptr<kit::HttpClient> operationManager_;
  std::shared_ptr<kit::HttpClient> operationManager2_;
  std::shared_ptr<kit::Reachability> monitor_;
};
