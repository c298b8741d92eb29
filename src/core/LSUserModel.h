#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/ApiCompletion.h"
#include "core/WJBaseModel.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"

// The app's API gateway and its in-memory user. Every screen talks to the server through the
// shared user model:
//
//   LSUserModel::sharedUserModel()->GetOrvelDataMethod("/movie/getTLibrary", {{"page", "1"}},
//       [this](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
//              kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) { ... });
//
// Every reply is processed on the queue "com.wj.dataprocq" (see ReplyProcessor) and the
// completion runs on the main queue, only while the request still holds it.
class LSUserModel : public WJBaseModel {
 public:
  // The login and logout hand back the user model in place of the processed reply (nullptr on a
  // transport failure).
  using UserModelCompletion = std::function<void(const std::optional<ApiError>& error,
                                                 const std::shared_ptr<ApiRetObj>& resultData,
                                                 const std::shared_ptr<LSUserModel>& user,
                                                 const std::shared_ptr<kit::HttpRequest>& operation)>;

  // The SMS-code "type" that asks for a password-reset code.
  static constexpr const char* kResetPasswordType = "重置密码";

  // A user model filled from the user defaults ("userMobile", "userid", "userPSW", "userEmail"
  // read as "" when absent; "userImage", "userNickName", "userAge", "userSEX" as absent).
  LSUserModel();

  // The process-wide user model, made on first use (thread-safe).
  static std::shared_ptr<LSUserModel> sharedUserModel();
  // The base model's shared instance, made as a user model (a second one, besides the above).
  static std::shared_ptr<LSUserModel> sharedModel();

  std::string userMobile() const;
  void setUserMobile(std::string value);
  std::string userId() const;
  void setUserId(std::string value);
  std::string userPsw() const;
  void setUserPsw(std::string value);
  std::string userEmail() const;
  void setUserEmail(std::string value);
  std::optional<std::string> userImage() const;
  void setUserImage(std::optional<std::string> value);
  std::optional<std::string> userNickName() const;
  void setUserNickName(std::optional<std::string> value);
  std::optional<std::string> userAge() const;
  void setUserAge(std::optional<std::string> value);
  std::optional<std::string> userSex() const;
  void setUserSex(std::optional<std::string> value);
  std::optional<std::string> verificationCode() const;
  void setVerificationCode(std::optional<std::string> value);
  // Reads the user-defaults bool "isLogin", keeps it in memory and returns it.
  bool hasLogin();
  // Sets the in-memory flag only.
  void setHasLogin(bool value);

  // The generic call. Offline (user-defaults "networkStatus" not set): dismisses the status
  // overlay, shows "无网络" one second later, sends nothing, never calls the completion and
  // returns nullptr. Otherwise sends a GET of the base URL followed by `path` with the parameters
  // and "path" (the base URL followed by "/", replacing the caller's) in the query; the completion
  // gets (nullopt, nullptr, the processed reply or null, request) whatever the reply's "code",
  // or (worded error, nullptr, null, request) for a transport failure.
  std::shared_ptr<kit::HttpRequest> GetOrvelDataMethod(const std::string& path, const kit::Value& params,
                                                       ApiCompletion completeHandler);
  // The second generic call (the template list): no offline test, the second request manager;
  // a dictionary reply gives the envelope and, for a "code" other than "0", its error. A reply
  // that is not JSON is a transport failure.
  std::shared_ptr<kit::HttpRequest> GetOrvelDataMethod2(const std::string& path, const kit::Value& params,
                                                        ApiCompletion completeHandler);

  // GET "/user/login" with "mobile" and "password". On "code" "0" stores "userPSW", "userid",
  // "userMobile", this model's fields and the profile (which sets "isLogin"); the completion gets
  // (error or nullopt, envelope, this model, request). A reply that is not a dictionary, or a
  // success without a user id, is an error and stores nothing.
  std::shared_ptr<kit::HttpRequest> userLoginWithParams(const kit::Value& params, UserModelCompletion completeHandler);
  // GET "/user/wjmmSendYzm" when "type" is "重置密码", else "/user/sendYzm", with "mobile" only.
  std::shared_ptr<kit::HttpRequest> userCheckCodeParams(const kit::Value& params, ApiCompletion completeHandler);
  // GET "/user/regist" and "/user/forgetPw" with the caller's parameters.
  std::shared_ptr<kit::HttpRequest> RegisterServiceWithParams(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> PutForgetpwdServiceWithParams(const kit::Value& params,
                                                                  ApiCompletion completeHandler);
  // The account calls above (and the services below) hand the completion (error or nullopt,
  // envelope, processed reply, request): the error for a "code" other than "0", or for a reply
  // that is not a dictionary (then no envelope).

  // --- Services of the older ".jsp" interface: GET of the base URL, "/" and the service name,
  // with the caller's parameters; replies handled as the account calls'.
  // Any reply removes "userPSW", "userid" and "isLogin" and empties `userId` and `userPsw`.
  std::shared_ptr<kit::HttpRequest> userLogoutCompleteHandler(UserModelCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> getORvelWithParams(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> GetTTeachService(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> GetTStadiumService(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> GetTOrvelDetailServiceMethod(const std::string& method, const kit::Value& params,
                                                                 ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> PutTFavoritesService(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> PutTPraiseService(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> GetTCommentService(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> PutTCommentService(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> GetTTeachTypeDetailService(const kit::Value& params,
                                                               ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> GetTStadiumDetailService(const kit::Value& params, ApiCompletion completeHandler);
  std::shared_ptr<kit::HttpRequest> GetTStadiumTicketService(const kit::Value& params, ApiCompletion completeHandler);

 private:
  // A GET whose reply is processed into an envelope (account calls and services).
  std::shared_ptr<kit::HttpRequest> envelopeCall(const std::string& apiPath, const kit::Value& params,
                                                 ApiCompletion completeHandler);
  // The UI callback of a call that answers with the user model: the model on a reply (while it
  // lives), nullptr on a transport failure.
  ApiCompletion userModelCallback(UserModelCompletion completeHandler, std::shared_ptr<std::atomic<bool>> replied);
  std::weak_ptr<LSUserModel> weakSelf();
  // Stores a successful login (data-processing queue) and, while it lives, into `model`.
  static void storeLogin(const kit::Value& params, const kit::Value& reply, const std::shared_ptr<LSUserModel>& model);

  mutable std::mutex mutex_;
  std::string userMobile_;
  std::string userId_;
  std::string userPsw_;
  std::string userEmail_;
  std::optional<std::string> userImage_;
  std::optional<std::string> userNickName_;
  std::optional<std::string> userAge_;
  std::optional<std::string> userSex_;
  std::optional<std::string> verificationCode_;
  std::atomic<bool> hasLogin_{false};
};
