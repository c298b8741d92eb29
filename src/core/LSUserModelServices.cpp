// The older ".jsp" services of the user model; nothing in the app calls them any more.
#include "core/LSUserModel.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"

namespace {

// Puts the slash in front without looking at the name: "GetTTeachService.jsp" becomes
// "/GetTTeachService.jsp", while a name that already starts with a slash would get two.
std::string servicePath(const std::string& service) { return "/" + service; }

}  // namespace

// Sends the request without parameters and does its work in the success callback: stored login
// data goes first, then the model's own copies, then the caller is told. The reply's content is
// ignored, so any reply that reaches this callback counts. If the callback does not run, the three
// stored keys stay as they are.
std::shared_ptr<kit::HttpRequest> LSUserModel::userLogoutCompleteHandler(UserModelCompletion completeHandler) {
  // Shared by `userModelCallback` and the success callback below, which may run after this method
  // has returned; hence the heap and the atomic.
  auto replied = std::make_shared<std::atomic<bool>>(false);
  return getRequestWithParams(
      nullptr, servicePath("GetTOrvelService.jsp"), userModelCallback(std::move(completeHandler), replied),
      [weak = weakSelf(), replied](const std::shared_ptr<kit::HttpRequest>& operation, const kit::Value&) {
        kit::Log::line(operation->url());
        auto& defaults = kit::UserDefaults::standard();
        // A null value removes its key. The three go in one call, so they change together.
        defaults.setObjects({{"userPSW", nullptr}, {"userid", nullptr}, {"isLogin", nullptr}});
        // The callback holds the model only weakly. If the model is gone, its two fields are
        // skipped, but the defaults are already cleared and the completion is still handed over.
        if (auto model = weak.lock()) {
          // Read back after the removal, so the missing key falls to "" and the model ends with an
          // empty id; the order of these steps matters.
          model->setUserId(defaults.stringForKey("userid").value_or(""));
          model->setUserPsw(defaults.stringForKey("userPSW").value_or(""));
        }
        *replied = true;
        // Runs after `replied` is set, as the completion is only queued here and may start on the
        // main queue at once.
        callbackUIBlockWithError(std::nullopt, nullptr, nullptr, operation);
      });
}

std::shared_ptr<kit::HttpRequest> LSUserModel::getORvelWithParams(const kit::Value& params,
                                                                  ApiCompletion completeHandler) {
  return envelopeCall(servicePath("GetTOrvelService.jsp"), params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::GetTTeachService(const kit::Value& params,
                                                                ApiCompletion completeHandler) {
  return envelopeCall(servicePath("GetTTeachService.jsp"), params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::GetTStadiumService(const kit::Value& params,
                                                                  ApiCompletion completeHandler) {
  return envelopeCall(servicePath("GetTStadiumService.jsp"), params, std::move(completeHandler));
}

// The caller supplies the whole service name, ".jsp" included, since `servicePath` adds nothing
// but the slash.
std::shared_ptr<kit::HttpRequest> LSUserModel::GetTOrvelDetailServiceMethod(const std::string& method,
                                                                            const kit::Value& params,
                                                                            ApiCompletion completeHandler) {
  return envelopeCall(servicePath(method), params, std::move(completeHandler));
}

// Goes out through the same `envelopeCall` as the Get services; only the path differs, and
// `params` is passed on unchecked.
std::shared_ptr<kit::HttpRequest> LSUserModel::PutTFavoritesService(const kit::Value& params,
                                                                    ApiCompletion completeHandler) {
  return envelopeCall(servicePath("PutTFavoritesService.jsp"), params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::PutTPraiseService(const kit::Value& params,
                                                                 ApiCompletion completeHandler) {
  return envelopeCall(servicePath("PutTPraiseService.jsp"), params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::GetTCommentService(const kit::Value& params,
                                                                  ApiCompletion completeHandler) {
  return envelopeCall(servicePath("GetTCommentService.jsp"), params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::PutTCommentService(const kit::Value& params,
                                                                  ApiCompletion completeHandler) {
  return envelopeCall(servicePath("PutTCommentService.jsp"), params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::GetTTeachTypeDetailService(const kit::Value& params,
                                                                          ApiCompletion completeHandler) {
  return envelopeCall(servicePath("GetTTeachTypeDetailService.jsp"), params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::GetTStadiumDetailService(const kit::Value& params,
                                                                        ApiCompletion completeHandler) {
  return envelopeCall(servicePath("GetTStadiumDetailService.jsp"), params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::GetTStadiumTicketService(const kit::Value& params,
                                                                        ApiCompletion completeHandler) {
  return envelopeCall(servicePath("GetTStadiumTicketService.jsp"), params, std::move(completeHandler));
}
