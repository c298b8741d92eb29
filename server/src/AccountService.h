#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "filmframe/server/RecordedRequest.h"

namespace filmframe::server {

class StateStore;

// The account paths: login by phone and by social platform, SMS codes, registration, password
// reset and change, binding and changing the phone number, binding and unbinding platforms, the
// profile and the avatar, over the accounts of the server's state.
//
// The app checks a typed SMS code on the phone and never sends it. The server still insists that
// a code was sent to the number a request names within the last ten minutes (a new number through
// "/user/sendYzm", a known one through "/user/wjmmSendYzm"), and not used yet; when the request
// carries "yzm" it must equal it, within the code's five minutes, and five wrong guesses void the
// code. A number gets one code a minute. The password change of a logged-in user goes out as a
// reset without any code, so "/user/forgetPw" takes a number that asked for a reset code or
// logged in within the last ten minutes. Ten wrong passwords in a row hold a number's logins for
// a minute. Passwords are kept as slow salted hashes (PasswordHash).
class AccountService {
 public:
  using Params = std::map<std::string, std::string>;
  using Now = std::function<std::chrono::system_clock::time_point()>;

  // `fixedCode`: the code every request gets; empty: six random digits each time. `now`: the
  // time the rules above are measured in.
  AccountService(StateStore& store, std::string fixedCode, Now now);

  static bool handles(const std::string& path);
  // The reply of an account path (see handles()) for the request's parameters and file parts.
  nlohmann::json reply(const std::string& path, const Params& params,
                       const std::vector<RecordedFile>& files = {});

  struct Picture {
    std::string contentType;
    std::string bytes;
  };
  // An uploaded avatar by the path "/avatar/<id>-<n>.jpg", if there is one.
  std::optional<Picture> avatar(const std::string& path) const;

  // The stored fields of an account (never its password), by phone number or by id.
  std::optional<nlohmann::json> account(const std::string& mobile) const;
  std::optional<nlohmann::json> accountWithId(const std::string& id) const;
  std::optional<std::string> pendingCode(const std::string& mobile) const;
  // Whether a platform account (type, open id) belongs to an account already.
  bool hasSocialAccount(const std::string& type, const std::string& openId) const;
  // Whether `password` is the account's, without counting as a login attempt.
  bool passwordIs(const std::string& mobile, const std::string& password) const;

 private:
  enum class Purpose { NewNumber, KnownNumber };

  using StoreLock = std::unique_lock<std::recursive_mutex>;

  nlohmann::json login(const Params& params, StoreLock& lock);
  nlohmann::json sendCode(const Params& params, Purpose purpose);
  nlohmann::json registerAccount(const Params& params, StoreLock& lock);
  nlohmann::json resetPassword(const Params& params, StoreLock& lock);
  nlohmann::json socialLogin(const Params& params);
  nlohmann::json bindMobile(const Params& params, StoreLock& lock);
  nlohmann::json changeMobile(const Params& params);
  nlohmann::json userRecord(const Params& params);
  nlohmann::json putProfile(const Params& params);
  nlohmann::json updateField(const std::string& path, const Params& params);
  nlohmann::json unbindSocial(const Params& params);
  nlohmann::json updateAvatar(const Params& params, const std::vector<RecordedFile>& files);

  // Empty when the request may go on, else the refusal to send. Counts a wrong code.
  std::optional<nlohmann::json> checkCode(const std::string& mobile, Purpose purpose,
                                          const Params& params);
  bool useCode(const std::string& mobile);
  bool recordLogin(const std::string& mobile);
  // Runs `work` (a password hash, tens of milliseconds) with the store unlocked, so that it holds
  // up no other request; whatever it decided on before is to be asked again after.
  template <typename Work>
  static auto unlocked(StoreLock& lock, Work work) {
    lock.unlock();
    auto result = work();
    lock.lock();
    return result;
  }
  // The user fields of the login replies (every value a text, never the password).
  std::optional<nlohmann::json> userFields(const std::string& id) const;
  std::string newCode();
  std::string nextId() const;
  long long seconds() const;  // now_, in seconds since the epoch

  StateStore& store_;
  std::string fixedCode_;
  Now now_;
};

}  // namespace filmframe::server
