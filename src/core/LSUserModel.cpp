/*
 * Sends the app's API calls and turns each reply into the arguments of a completion, while also
 * holding the signed-in user's fields. A call passes the completion to a request manager along
 * with a reply handler; the handler parses, builds an envelope and error where the call needs
 * them, then hands over through callbackUIBlockWithError, which finds its target by the request.
 * Login differs in two ways: its handler stores the user before answering, and its completion is
 * wrapped so that it receives the model. Field access is guarded by one mutex, while the login
 * flag is atomic.
 */
#include "core/LSUserModel.h"

#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ApiRetObj.h"
#include "core/D3Util.h"
#include "core/ReplyProcessor.h"
#include "core/StatusOverlayBridge.h"
#include "core/UserInfoUtil.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"

namespace {

// The reply body as the first request manager hands it on (a data value), processed; the request
// URL is logged (masked) afterwards.
kit::Value processedReply(const std::shared_ptr<kit::HttpRequest>& operation, const kit::Value& responseObject) {
  const std::string_view body = ReplyProcessor::body(responseObject);
  kit::Value processed = ReplyProcessor::process(body);
  kit::Log::line(operation->url());
  // Null from an empty body is not reported here; for a body that had bytes, only its length is
  // logged, not its text.
  if (processed.is_null() && !body.empty())
    kit::Log::line(operation->url() + " reply is no JSON object or array (" + std::to_string(body.size()) + " bytes)");
  return processed;
}

// A text of the parameters or the reply, null (which removes a key) when absent.
kit::Value textOrNull(const kit::Value& dict, std::string_view key) {
  auto text = kit::optionalStringForKey(dict, key);
  return text ? kit::Value(std::move(*text)) : kit::Value();
}

// The generic calls write "path" into the result, so anything but a dictionary is replaced by an
// empty one that can take the key.
kit::Value asDictionary(const kit::Value& params) { return params.is_object() ? params : kit::Value::object(); }

}  // namespace

LSUserModel::LSUserModel() {
  // No other thread can reach the object yet, so the members are filled without the mutex. The
  // login flag is not restored here; it stays false until hasLogin() reads it or setHasLogin()
  // sets it.
  const auto& defaults = kit::UserDefaults::standard();
  userMobile_ = defaults.stringForKey("userMobile").value_or("");
  userId_ = defaults.stringForKey("userid").value_or("");
  userPsw_ = defaults.stringForKey("userPSW").value_or("");
  userEmail_ = defaults.stringForKey("userEmail").value_or("");
  userImage_ = defaults.stringForKey("userImage");
  userNickName_ = defaults.stringForKey("userNickName");
  userAge_ = defaults.stringForKey("userAge");
  userSex_ = defaults.stringForKey("userSEX");
}

std::shared_ptr<LSUserModel> LSUserModel::sharedUserModel() {
  // The holder is allocated once and never deleted, so the model is not destroyed at process exit
  // while queued work may still use it.
  static auto* model = new std::shared_ptr<LSUserModel>(std::make_shared<LSUserModel>());
  return *model;
}

std::shared_ptr<LSUserModel> LSUserModel::sharedModel() {
  auto shared = std::dynamic_pointer_cast<LSUserModel>(sharedInstance([] { return std::make_shared<LSUserModel>(); }));
  // Only if someone asked the base class first is the shared model no user model; the gateway
  // must still answer.
  return shared ? shared : sharedUserModel();
}

// Getters return a copy made under the lock, so no caller holds a reference into a member that
// another thread is replacing. Each call locks separately: reading two fields in a row is not one
// consistent snapshot.
#define FF_TEXT_PROPERTY(Type, getter, setter, member) \
  Type LSUserModel::getter() const {                   \
    std::lock_guard lock(mutex_);                      \
    return member;                                     \
  }                                                    \
  void LSUserModel::setter(Type value) {               \
    std::lock_guard lock(mutex_);                      \
    member = std::move(value);                         \
  }

FF_TEXT_PROPERTY(std::string, userMobile, setUserMobile, userMobile_)
FF_TEXT_PROPERTY(std::string, userId, setUserId, userId_)
FF_TEXT_PROPERTY(std::string, userPsw, setUserPsw, userPsw_)
FF_TEXT_PROPERTY(std::string, userEmail, setUserEmail, userEmail_)
FF_TEXT_PROPERTY(std::optional<std::string>, userImage, setUserImage, userImage_)
FF_TEXT_PROPERTY(std::optional<std::string>, userNickName, setUserNickName, userNickName_)
FF_TEXT_PROPERTY(std::optional<std::string>, userAge, setUserAge, userAge_)
FF_TEXT_PROPERTY(std::optional<std::string>, userSex, setUserSex, userSex_)
FF_TEXT_PROPERTY(std::optional<std::string>, verificationCode, setVerificationCode, verificationCode_)

#undef FF_TEXT_PROPERTY

bool LSUserModel::hasLogin() {
  // The stored value overwrites the flag on every call, so what setHasLogin() put there lasts only
  // until the next call.
  hasLogin_ = kit::UserDefaults::standard().boolForKey("isLogin");
  return hasLogin_;
}

void LSUserModel::setHasLogin(bool value) { hasLogin_ = value; }

std::weak_ptr<LSUserModel> LSUserModel::weakSelf() {
  // Gives an empty pointer when no shared_ptr owns this object, for example a model on the stack;
  // envelopeCall has to allow for that.
  return std::static_pointer_cast<LSUserModel>(weak_from_this().lock());
}

std::shared_ptr<kit::HttpRequest> LSUserModel::GetOrvelDataMethod(const std::string& path, const kit::Value& params,
                                                                  ApiCompletion completeHandler) {
  if (!D3Util::isConnectNetwork()) {
    // On the main thread the overlay goes away before this call returns; from another thread the
    // dismissal has to be queued.
    if (kit::RunLoop::main().isCurrentThread())
      StatusOverlayBridge::dismiss();
    else
      kit::DispatchQueue::main()->async([] { StatusOverlayBridge::dismiss(); });
    kit::DispatchQueue::main()->after(std::chrono::seconds(1), [] { StatusOverlayBridge::showError(kNoNetworkText); });
    return nullptr;
  }
  kit::Value sent = asDictionary(params);
  sent["path"] = WJNetworkManager::apiServerUrl() + "/";
  return getRequestWithParams(sent, path, std::move(completeHandler),
                              [](const std::shared_ptr<kit::HttpRequest>& operation, const kit::Value& responseObject) {
                                kit::Value reply = processedReply(operation, responseObject);
                                // The reply's "code" is not examined, so a refusal also arrives
                                // with no error and the caller must check the code itself.
                                callbackUIBlockWithError(std::nullopt, nullptr, std::move(reply), operation);
                              });
}

std::shared_ptr<kit::HttpRequest> LSUserModel::GetOrvelDataMethod2(const std::string& path, const kit::Value& params,
                                                                   ApiCompletion completeHandler) {
  kit::Value sent = asDictionary(params);
  sent["path"] = WJNetworkManager::apiServerUrl() + "/";
  return getRequest2WithParams(
      sent, path, std::move(completeHandler),
      [](const std::shared_ptr<kit::HttpRequest>& operation, const kit::Value& responseObject) {
        kit::Log::line(operation->url());
        // Parsed by the HTTP client without a depth limit: a reply nested deep enough to hurt
        // later copies fails like any other unreadable reply.
        if (ReplyProcessor::nestsDeeperThan(responseObject)) {
          // This has to come before the envelope is built, because ApiRetObj copies the whole
          // reply.
          reportTransportFailure(kit::HttpError::make(kit::HttpError::CannotParseResponse, "reply nests too deeply",
                                                      operation->url()),
                                 operation);
          return;
        }
        std::optional<ApiError> error;
        // For an array such as [1,2] this returns nullptr and leaves the error unset, so the
        // completion gets neither, just the reply itself.
        auto envelope = ApiRetObj::processResultDic(responseObject, &error);
        callbackUIBlockWithError(std::move(error), std::move(envelope), responseObject, operation);
      });
}

ApiCompletion LSUserModel::userModelCallback(UserModelCompletion completeHandler,
                                             std::shared_ptr<std::atomic<bool>> replied) {
  // An empty completion stays empty rather than becoming a wrapper that would call an empty
  // function.
  if (!completeHandler) return {};
  // The model is captured weakly, so a pending request does not keep it alive through this
  // callback. The flag is shared with the login's reply handler, which sets it; still false here
  // means no reply was processed.
  return [completeHandler = std::move(completeHandler), replied = std::move(replied), weak = weakSelf()](
             const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>& resultData, kit::Value,
             const std::shared_ptr<kit::HttpRequest>& operation) {
    if (!*replied) {
      completeHandler(error, resultData, nullptr, operation);
      return;
    }
    // A reply goes back through the model; once it is gone there is nobody to answer for.
    if (auto model = weak.lock()) completeHandler(error, resultData, model, operation);
  };
}

std::shared_ptr<kit::HttpRequest> LSUserModel::userLoginWithParams(const kit::Value& params,
                                                                   UserModelCompletion completeHandler) {
  // Shared by the two lambdas below: the reply handler writes it and the wrapped completion reads
  // it.
  auto replied = std::make_shared<std::atomic<bool>>(false);
  return getRequestWithParams(
      params, "/user/login", userModelCallback(std::move(completeHandler), replied),
      [weak = weakSelf(), params, replied](const std::shared_ptr<kit::HttpRequest>& operation,
                                           const kit::Value& responseObject) {
        kit::Value reply = processedReply(operation, responseObject);
        std::optional<ApiError> error;
        // With "code" 0 and "id" "7" there is no error and the login is stored. With "code" 1 the
        // server's own error is kept. With "code" 0 and no "id", or the text "(null)", the error
        // becomes unusableReply although the envelope is still passed on.
        auto envelope = ApiRetObj::processResultDic(reply, &error);
        // Storing a login without a user would mark someone logged in who has no id.
        if (!envelope || (!error && D3Util::isEmptyString(kit::findValue(reply, "id"))))
          error = ApiError::unusableReply(operation->url());
        // The user defaults and the profile are written even if the model is gone by now; only its
        // own fields are then skipped.
        if (!error) storeLogin(params, reply, weak.lock());
        *replied = true;
        // The flag must be set before this hand-over, or the completion would take the reply for a
        // transport failure and pass no model.
        callbackUIBlockWithError(std::move(error), std::move(envelope), std::move(reply), operation);
      });
}

void LSUserModel::storeLogin(const kit::Value& params, const kit::Value& reply,
                             const std::shared_ptr<LSUserModel>& model) {
  auto& defaults = kit::UserDefaults::standard();
  // The password and mobile come from what the user sent, the id from the reply. A parameter that
  // is absent removes the value of an earlier login instead of leaving it beside the new id.
  defaults.setObjects({{"userPSW", textOrNull(params, "password")},
                       {"userid", textOrNull(reply, "id")},
                       {"userMobile", textOrNull(params, "mobile")}});
  if (model) {
    // Read back from the defaults, so the model holds what was stored, with "" for a removed key.
    model->setUserMobile(defaults.stringForKey("userMobile").value_or(""));
    model->setUserId(defaults.stringForKey("userid").value_or(""));
    model->setUserPsw(defaults.stringForKey("userPSW").value_or(""));
    model->setHasLogin(true);
  }

  // Starts from the stored profile, so fields not set below keep their values. Those that are set
  // get an absent value when the reply lacks the key, not the previous user's text.
  UserInfoModel info = UserInfoUtil::getUserInfo();
  info.setUserId(kit::optionalStringForKey(reply, "id"));
  info.setNickName(kit::optionalStringForKey(reply, "nickName"));
  info.setAvatar(kit::optionalStringForKey(reply, "avatar"));
  info.setBirthday(kit::optionalStringForKey(reply, "birthday"));
  info.setCreatetime(kit::optionalStringForKey(reply, "createtime"));
  info.setIsBindDouBan(kit::optionalStringForKey(reply, "isBindDouBan"));
  info.setIsBindXinLang(kit::optionalStringForKey(reply, "isBindXinLang"));
  info.setIsBindQQ(kit::optionalStringForKey(reply, "isBindQQ"));
  info.setIsBindWeiXin(kit::optionalStringForKey(reply, "isBindWeiXin"));
  info.setMobile(kit::optionalStringForKey(reply, "mobile"));
  info.setSex(kit::optionalStringForKey(reply, "sex"));
  UserInfoUtil::updateUserInfo(info);
}

std::shared_ptr<kit::HttpRequest> LSUserModel::envelopeCall(const std::string& apiPath, const kit::Value& params,
                                                            ApiCompletion completeHandler) {
  std::weak_ptr<LSUserModel> weak = weakSelf();
  // Records whether a shared_ptr owned the model when the call was made. Without it, a model that
  // was never shared would look expired and each of its replies would be dropped.
  const bool tracked = !weak.expired();
  return getRequestWithParams(
      params, apiPath, std::move(completeHandler),
      [weak, tracked](const std::shared_ptr<kit::HttpRequest>& operation, const kit::Value& responseObject) {
        kit::Value reply = processedReply(operation, responseObject);
        std::optional<ApiError> error;
        auto envelope = ApiRetObj::processResultDic(reply, &error);
        // processResultDic leaves the error unset for a reply that is no dictionary, so it is
        // filled in here; otherwise the completion would see neither error nor envelope.
        if (!envelope) error = ApiError::unusableReply(operation->url());
        // A model that has died since the call means the reply is dropped and the completion is
        // not run.
        if (tracked && weak.expired()) return;
        // The reply can be moved out because the envelope keeps its own copy.
        callbackUIBlockWithError(std::move(error), std::move(envelope), std::move(reply), operation);
      });
}

std::shared_ptr<kit::HttpRequest> LSUserModel::userCheckCodeParams(const kit::Value& params,
                                                                   ApiCompletion completeHandler) {
  // "type" only selects the path; it is not sent. A missing or different type takes the second
  // path.
  const std::string path =
      kit::stringForKey(params, "type") == kResetPasswordType ? "/user/wjmmSendYzm" : "/user/sendYzm";
  // Without a number the request still goes out, with an empty one, for the server to refuse.
  const kit::Value sent = {{"mobile", kit::stringForKey(params, "mobile")}};
  return envelopeCall(path, sent, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::RegisterServiceWithParams(const kit::Value& params,
                                                                         ApiCompletion completeHandler) {
  // The parameters go on as given, without the "path" entry that the generic calls add.
  return envelopeCall("/user/regist", params, std::move(completeHandler));
}

std::shared_ptr<kit::HttpRequest> LSUserModel::PutForgetpwdServiceWithParams(const kit::Value& params,
                                                                             ApiCompletion completeHandler) {
  // A refusal with the comment "wrong code" reaches the completion as an error whose domain is
  // that text, together with the envelope.
  return envelopeCall("/user/forgetPw", params, std::move(completeHandler));
}
