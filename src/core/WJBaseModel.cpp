/*
 * Sends requests through `networkManager()` and brings their outcome to the caller's completion on
 * the main queue. The request methods pass the parameters through `configureModelParams` and
 * supply the model's failure callback where the caller gives none. Success and failure both take
 * the completion off the request with `takeUICallback`, so whichever comes first delivers it and a
 * later one finds nothing to call.
 */
#include "core/WJBaseModel.h"

#include <mutex>

#include "core/HttpRequest+WJNetwork.h"
#include "kit/foundation/Log.h"

// One instance serves all callers: the first `make` to succeed decides its type, and later ones
// are not run. If `make` throws, the next call tries again. `make` must not call back into this
// function, as the `call_once` it runs in would never finish.
std::shared_ptr<WJBaseModel> WJBaseModel::sharedInstance(const std::function<std::shared_ptr<WJBaseModel>()>& make) {
  static std::once_flag once;
  // Never destroyed, like the manager it sends through.
  static std::shared_ptr<WJBaseModel>* instance = nullptr;
  std::call_once(once, [&] { instance = new std::shared_ptr<WJBaseModel>(make()); });
  return *instance;
}

std::shared_ptr<WJBaseModel> WJBaseModel::sharedModel() {
  return sharedInstance([] { return std::make_shared<WJBaseModel>(); });
}

// Queues the completion with the given results. Without a request there is nowhere to find a
// completion, so the call does nothing.
void WJBaseModel::callbackUIBlockWithError(std::optional<ApiError> error, std::shared_ptr<ApiRetObj> resultData,
                                           kit::Value pharsedData,
                                           const std::shared_ptr<kit::HttpRequest>& operation) {
  if (!operation) return;
  // Taken at the hand-over: a screen that detaches its callback after this is still called, and
  // the request hands over at most once.
  ApiCompletion callback = WJNetwork::takeUICallback(*operation);
  if (!callback) return;
  // The captured request stays alive until the completion has run. The lambda is mutable so that
  // the parsed data can be moved out instead of copied.
  kit::DispatchQueue::main()->async([operation, callback = std::move(callback), error = std::move(error),
                                     resultData = std::move(resultData), pharsedData = std::move(pharsedData)]() mutable {
    callback(error, resultData, std::move(pharsedData), operation);
  });
}

// Changes only the domain, which carries the text for the user. Being offline is tested first and
// wins: a time-out without network gets `kNoNetworkText`, not `kTimedOutText`. Errors outside
// these cases keep the domain from `fromHttpError`.
ApiError WJBaseModel::wordedError(const kit::HttpError& error, bool networkAviliable) {
  ApiError worded = ApiError::fromHttpError(error);
  if (!networkAviliable)
    worded.domain = kNoNetworkText;
  else if (error.code == kit::HttpError::TimedOut)
    worded.domain = kTimedOutText;
  else if (error.code == kit::HttpError::CannotConnectToHost)
    worded.domain = kNoServiceText;
  return worded;
}

void WJBaseModel::callbackUIFailedWithError(const kit::HttpError& error,
                                            const std::shared_ptr<kit::HttpRequest>& operation) const {
  reportTransportFailure(error, operation);
}

// Uses no model, so it also serves requests whose model was never owned by a shared_ptr. The
// failure is logged even when there is no request or no completion left.
void WJBaseModel::reportTransportFailure(const kit::HttpError& error,
                                         const std::shared_ptr<kit::HttpRequest>& operation) {
  // The URL may carry a password; the log masks it.
  kit::Log::line((operation ? operation->url() : std::string("(null)")) + " failed with error " + error.describe());
  if (!operation) return;
  ApiCompletion callback = WJNetwork::takeUICallback(*operation);
  if (!callback) return;
  // Worded on the main queue, with the monitor's view at that moment.
  kit::DispatchQueue::main()->async(
      [operation, callback = std::move(callback), error, manager = WJNetworkManager::sharedManager()] {
        // The two nulls stand for the result object and the parsed data, which a failed transport
        // does not have.
        callback(wordedError(error, manager->isNetworkAviliable()), nullptr, nullptr, operation);
      });
}

// Separates three cases: an untracked model reports directly, a living one reports through its own
// method, and one destroyed since the request was made reports nothing, so the completion is not
// called from here.
WJBaseModel::FailureCallback WJBaseModel::modelFailureCallback() const {
  std::weak_ptr<const WJBaseModel> weak = weak_from_this();
  // A model made outside a shared_ptr has no lifetime to follow; its requests still report.
  const bool tracked = !weak.expired();
  // Captures a weak pointer, so a pending request does not keep the model alive.
  return [weak, tracked](const std::shared_ptr<kit::HttpRequest>& operation, const kit::HttpError& error) {
    if (!tracked) {
      reportTransportFailure(error, operation);
    } else if (auto model = weak.lock()) {
      model->callbackUIFailedWithError(error, operation);
    }
  };
}

// Passes `params` on untouched: the longer overload runs `configureModelParams`, and doing it here
// too would apply it twice.
std::shared_ptr<kit::HttpRequest> WJBaseModel::getRequestWithParams(const kit::Value& params,
                                                                    const std::string& apiPath,
                                                                    ApiCompletion completeHandler,
                                                                    SuccessCallback successAFCallback) {
  return getRequestWithParams(params, apiPath, std::move(completeHandler), std::move(successAFCallback),
                              modelFailureCallback());
}

std::shared_ptr<kit::HttpRequest> WJBaseModel::getRequest2WithParams(const kit::Value& params,
                                                                     const std::string& apiPath,
                                                                     ApiCompletion completeHandler,
                                                                     SuccessCallback successAFCallback) {
  // Goes straight to the manager, so the parameters are configured here.
  return networkManager()->getRequest2WithParams(configureModelParams(params), apiPath, std::move(completeHandler),
                                                 std::move(successAFCallback), modelFailureCallback());
}

std::shared_ptr<kit::HttpRequest> WJBaseModel::postRequestWithParams(const kit::Value& params,
                                                                     const std::string& apiPath,
                                                                     ApiCompletion completeHandler,
                                                                     SuccessCallback successAFCallback) {
  return postRequestWithParams(params, apiPath, std::move(completeHandler), std::move(successAFCallback),
                               modelFailureCallback());
}

// With a failure callback of the caller's own, the model's is not attached; that callback then has
// to see that the completion is called.
std::shared_ptr<kit::HttpRequest> WJBaseModel::getRequestWithParams(const kit::Value& params,
                                                                    const std::string& apiPath,
                                                                    ApiCompletion completeHandler,
                                                                    SuccessCallback successAFCallback,
                                                                    FailureCallback failedAFCallback) {
  return networkManager()->getRequestWithParams(configureModelParams(params), apiPath, std::move(completeHandler),
                                                std::move(successAFCallback), std::move(failedAFCallback));
}

std::shared_ptr<kit::HttpRequest> WJBaseModel::postRequestWithParams(const kit::Value& params,
                                                                     const std::string& apiPath,
                                                                     ApiCompletion completeHandler,
                                                                     SuccessCallback successAFCallback,
                                                                     FailureCallback failedAFCallback) {
  return networkManager()->postRequestWithParams(configureModelParams(params), apiPath, std::move(completeHandler),
                                                 std::move(successAFCallback), std::move(failedAFCallback));
}
