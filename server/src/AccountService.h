#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "filmframe/server/RecordedRequest.h"

namespace filmframe::server {

// The account paths: login, SMS codes, registration and password reset, over accounts kept in
// memory (seeded from the data folder's accounts.json, so every server starts the same).
//
// The app checks the typed SMS code on the phone and sends only "mobile" and "password" to
// "/user/regist" and "/user/forgetPw". The server still insists that a code for that number was
// asked for through the matching path (a new number through "/user/sendYzm", a known one through
// "/user/wjmmSendYzm") and not used yet, and when the request carries "yzm" it must equal it.
class AccountService {
 public:
  // `fixedCode`: the code every request gets; empty: six random digits each time.
  AccountService(const nlohmann::json& seedAccounts, std::string fixedCode);

  static bool handles(const std::string& path);
  // The reply of an account path (see handles()) for the request's parameters.
  nlohmann::json reply(const std::string& path, const std::map<std::string, std::string>& params);

  std::optional<nlohmann::json> account(const std::string& mobile) const;

  // --- Avatars: uploads and the pictures they leave, apart from the rest of the account store ---
  static bool handlesAvatarUpload(const std::string& path) { return path == "/user/updateAvatar"; }
  static bool servesAvatar(const std::string& path) { return path.rfind("/avatar/", 0) == 0; }
  // "/user/updateAvatar": "id" and the file part "avatar" (a 32-hex-digit ".JPG" name, image/jpeg).
  // The account's "avatar" becomes "{{base}}/avatar/<id>-<n>.jpg", a new n for every upload.
  nlohmann::json updateAvatar(const std::map<std::string, std::string>& params,
                              const std::vector<RecordedFile>& files);
  // The bytes of an uploaded avatar by its path ("/avatar/<id>-<n>.jpg").
  std::optional<std::string> avatarPicture(const std::string& path) const;
  std::optional<std::string> pendingCode(const std::string& mobile) const;

 private:
  enum class Purpose { NewNumber, KnownNumber };
  struct PendingCode {
    std::string code;
    Purpose purpose;
  };

  nlohmann::json login(const std::map<std::string, std::string>& params);
  nlohmann::json sendCode(const std::map<std::string, std::string>& params, Purpose purpose);
  nlohmann::json registerAccount(const std::map<std::string, std::string>& params);
  nlohmann::json resetPassword(const std::map<std::string, std::string>& params);
  // "/user/getTMuser": the account of "id" as the first record of "allRecord".
  nlohmann::json userRecord(const std::map<std::string, std::string>& params);
  // Empty when the request may go on, else the refusal to send.
  std::optional<nlohmann::json> checkCode(const std::string& mobile, Purpose purpose,
                                          const std::map<std::string, std::string>& params) const;
  std::string newCode();
  std::string nextId() const;

  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> accounts_;  // by mobile
  std::map<std::string, PendingCode> codes_;        // by mobile
  std::string fixedCode_;
  std::map<std::string, std::string> avatars_;  // by file name
  int avatarCount_ = 0;
};

}  // namespace filmframe::server
