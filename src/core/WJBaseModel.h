#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ApiCompletion.h"
#include "core/ApiError.h"
#include "core/ApiRetObj.h"
#include "core/WJNetworkManager.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpError.h"
#include "kit/net/HttpRequest.h"

// Base of the user model and of the app's records. Its request wrappers end every call in the
// caller's completion on the main queue: a reply through the subclass's success block and
// `callbackUIBlockWithError`, a transport failure through `callbackUIFailedWithError`, which
// words it for the user:
//   - the network manager's monitor says offline: "无网络" (code and user info kept);
//   - time-out (-1001): "链接超时";
//   - cannot connect to the host (-1004): "无服务";
//   - anything else: the HTTP client's error unchanged.
//
// Models are meant to live in a std::shared_ptr (std::make_shared): a request holds its model
// only weakly on the failure path and skips the wording once the model is gone.
class WJBaseModel : public std::enable_shared_from_this<WJBaseModel> {
 public:
  using SuccessCallback = WJNetworkManager::SuccessCallback;
  using FailureCallback = WJNetworkManager::FailureCallback;

  static constexpr const char* kNoNetworkText = "无网络";
  static constexpr const char* kTimedOutText = "链接超时";
  static constexpr const char* kNoServiceText = "无服务";

  // The model shared by the whole process, made once on first use (thread-safe). Only the user
  // model asks for it, through `LSUserModel::sharedModel()`, which makes it a user model; asked
  // here first, it is a plain base model.
  static std::shared_ptr<WJBaseModel> sharedModel();
  // A new, empty model of the given class.
  template <class Model = WJBaseModel>
  static std::shared_ptr<Model> model() {
    return std::make_shared<Model>();
  }

  WJBaseModel() = default;
  virtual ~WJBaseModel() = default;
  // Records are values too: copying one copies its fields, never a request.
  WJBaseModel(const WJBaseModel&) = default;
  WJBaseModel& operator=(const WJBaseModel&) = default;

  std::shared_ptr<WJNetworkManager> networkManager() const { return WJNetworkManager::sharedManager(); }

  // A hook on the parameters of every request; returns them unchanged.
  virtual kit::Value configureModelParams(const kit::Value& params) const { return params; }

  // Hands the result to the request's UI callback on the main queue. The callback is read again
  // there: one detached in the meantime is not called. It runs at most once.
  static void callbackUIBlockWithError(std::optional<ApiError> error, std::shared_ptr<ApiRetObj> resultData,
                                       kit::Value pharsedData, const std::shared_ptr<kit::HttpRequest>& operation);
  // The failure handling described above; logs "<url> failed with error <error>" first.
  void callbackUIFailedWithError(const kit::HttpError& error, const std::shared_ptr<kit::HttpRequest>& operation) const;
  // The same for a request with no model behind it.
  static void reportTransportFailure(const kit::HttpError& error, const std::shared_ptr<kit::HttpRequest>& operation);
  // The wording alone: what a transport error becomes for the user, given the monitor's flag.
  static ApiError wordedError(const kit::HttpError& error, bool networkAviliable);

  // GET (first manager), GET (second manager) and POST with the model's failure handling.
  std::shared_ptr<kit::HttpRequest> getRequestWithParams(const kit::Value& params, const std::string& apiPath,
                                                         ApiCompletion completeHandler,
                                                         SuccessCallback successAFCallback);
  std::shared_ptr<kit::HttpRequest> getRequest2WithParams(const kit::Value& params, const std::string& apiPath,
                                                          ApiCompletion completeHandler,
                                                          SuccessCallback successAFCallback);
  std::shared_ptr<kit::HttpRequest> postRequestWithParams(const kit::Value& params, const std::string& apiPath,
                                                          ApiCompletion completeHandler,
                                                          SuccessCallback successAFCallback);
  // The same with the caller's failure block instead of the model's.
  std::shared_ptr<kit::HttpRequest> getRequestWithParams(const kit::Value& params, const std::string& apiPath,
                                                         ApiCompletion completeHandler,
                                                         SuccessCallback successAFCallback,
                                                         FailureCallback failedAFCallback);
  std::shared_ptr<kit::HttpRequest> postRequestWithParams(const kit::Value& params, const std::string& apiPath,
                                                          ApiCompletion completeHandler,
                                                          SuccessCallback successAFCallback,
                                                          FailureCallback failedAFCallback);

 protected:
  // The shared model's slot: made with `make` on the first call from any class.
  static std::shared_ptr<WJBaseModel> sharedInstance(const std::function<std::shared_ptr<WJBaseModel>()>& make);

 private:
  FailureCallback modelFailureCallback() const;
};
