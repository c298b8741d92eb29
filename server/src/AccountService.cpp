#include "AccountService.h"

#include <ctime>
#include <iostream>
#include <random>

namespace filmframe::server {

namespace {

const char* const kUserFields[] = {
    "id",       "nickName",     "avatar",        "sex",          "birthday", "createtime",
    "isBindQQ", "isBindWeiXin", "isBindXinLang", "isBindDouBan", "mobile",   "integral"};

std::string param(const std::map<std::string, std::string>& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

nlohmann::json failure(const std::string& comment) { return {{"code", "1"}, {"comment", comment}}; }

// Mainland mobile numbers: eleven digits starting with 1.
bool isMobileNumber(const std::string& text) {
  if (text.size() != 11 || text.front() != '1') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string nowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

// The user's fields as the app reads them: every value a text, never the password.
nlohmann::json userFields(const nlohmann::json& account) {
  nlohmann::json user = nlohmann::json::object();
  for (const char* field : kUserFields) user[field] = text(account.value(field, nlohmann::json()));
  return user;
}

}  // namespace

AccountService::AccountService(const nlohmann::json& seedAccounts, std::string fixedCode)
    : fixedCode_(std::move(fixedCode)) {
  if (!seedAccounts.is_array()) return;
  for (const auto& entry : seedAccounts) {
    if (!entry.is_object() || !entry.contains("mobile") || !entry["mobile"].is_string()) {
      std::cerr << "filmframe-server: an account without a mobile number is skipped\n";
      continue;
    }
    accounts_[entry["mobile"].get<std::string>()] = entry;
  }
}

bool AccountService::handles(const std::string& path) {
  return path == "/user/login" || path == "/user/sendYzm" || path == "/user/wjmmSendYzm" ||
         path == "/user/regist" || path == "/user/forgetPw" || path == "/user/getTMuser";
}

nlohmann::json AccountService::reply(const std::string& path,
                                     const std::map<std::string, std::string>& params) {
  std::lock_guard lock(mutex_);
  if (path == "/user/login") return login(params);
  if (path == "/user/sendYzm") return sendCode(params, Purpose::NewNumber);
  if (path == "/user/wjmmSendYzm") return sendCode(params, Purpose::KnownNumber);
  if (path == "/user/regist") return registerAccount(params);
  if (path == "/user/forgetPw") return resetPassword(params);
  if (path == "/user/getTMuser") return userRecord(params);
  return failure("接口不存在");
}

nlohmann::json AccountService::login(const std::map<std::string, std::string>& params) {
  const std::string mobile = param(params, "mobile");
  if (mobile.empty()) return failure("请输入手机号码");
  auto it = accounts_.find(mobile);
  if (it == accounts_.end()) return failure("用户不存在");
  const std::string password = param(params, "password");
  if (password.empty() || password != text(it->second.value("password", nlohmann::json()))) {
    return failure("密码错误");
  }
  // The user's fields travel beside "code", where the login reads them; "allRecord" carries them
  // too for screens that read a user record from there.
  nlohmann::json reply = userFields(it->second);
  reply["allRecord"] = userFields(it->second);
  reply["code"] = "0";
  reply["comment"] = "登录成功";
  return reply;
}

nlohmann::json AccountService::sendCode(const std::map<std::string, std::string>& params,
                                        Purpose purpose) {
  const std::string mobile = param(params, "mobile");
  if (!isMobileNumber(mobile)) return failure("请输入正确的手机号码");
  const bool known = accounts_.count(mobile) > 0;
  if (purpose == Purpose::NewNumber && known) return failure("该手机号已注册");
  if (purpose == Purpose::KnownNumber && !known) return failure("用户不存在");
  const std::string code = newCode();
  codes_[mobile] = PendingCode{code, purpose};
  return {{"code", "0"}, {"comment", "验证码已发送"}, {"allRecord", {{"yzm", code}}}};
}

std::optional<nlohmann::json> AccountService::checkCode(
    const std::string& mobile, Purpose purpose,
    const std::map<std::string, std::string>& params) const {
  auto it = codes_.find(mobile);
  if (it == codes_.end() || it->second.purpose != purpose) return failure("请先获取验证码");
  if (auto sent = params.find("yzm"); sent != params.end() && sent->second != it->second.code) {
    return failure("验证码错误");
  }
  return std::nullopt;
}

nlohmann::json AccountService::registerAccount(const std::map<std::string, std::string>& params) {
  const std::string mobile = param(params, "mobile");
  if (!isMobileNumber(mobile)) return failure("请输入正确的手机号码");
  if (accounts_.count(mobile)) return failure("该手机号已注册");
  const std::string password = param(params, "password");
  if (password.empty()) return failure("请输入密码");
  if (auto refusal = checkCode(mobile, Purpose::NewNumber, params)) return *refusal;

  const std::string id = nextId();
  nlohmann::json account = {{"id", id},
                            {"mobile", mobile},
                            {"password", password},
                            {"nickName", "影迷" + mobile.substr(mobile.size() - 4)},
                            {"avatar", "{{base}}/pic/avatar-" + id + ".png?w=160&h=160"},
                            {"sex", "0"},
                            {"birthday", ""},
                            {"createtime", nowText()},
                            {"isBindQQ", "0"},
                            {"isBindWeiXin", "0"},
                            {"isBindXinLang", "0"},
                            {"isBindDouBan", "0"},
                            {"integral", "0"}};
  accounts_[mobile] = account;
  codes_.erase(mobile);
  return {{"code", "0"}, {"comment", "注册成功"}, {"id", id}, {"allRecord", userFields(account)}};
}

nlohmann::json AccountService::resetPassword(const std::map<std::string, std::string>& params) {
  const std::string mobile = param(params, "mobile");
  auto it = accounts_.find(mobile);
  if (it == accounts_.end()) return failure("用户不存在");
  const std::string password = param(params, "password");
  if (password.empty()) return failure("请输入密码");
  if (auto refusal = checkCode(mobile, Purpose::KnownNumber, params)) return *refusal;
  it->second["password"] = password;
  codes_.erase(mobile);
  return {{"code", "0"}, {"comment", "密码修改成功"}};
}

std::string AccountService::newCode() {
  if (!fixedCode_.empty()) return fixedCode_;
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> digit(0, 9);
  std::string code;
  for (int i = 0; i < 6; ++i) code += static_cast<char>('0' + digit(generator));
  return code;
}

// Ids are decimal texts; a new account takes the next one after the largest.
std::string AccountService::nextId() const {
  long long largest = 10000;
  for (const auto& [mobile, account] : accounts_) {
    const std::string id = text(account.value("id", nlohmann::json()));
    try {
      std::size_t used = 0;
      const long long value = std::stoll(id, &used);
      if (used == id.size() && value > largest) largest = value;
    } catch (const std::exception&) {
      // Not a number: it takes no part in the numbering.
    }
  }
  return std::to_string(largest + 1);
}

std::optional<nlohmann::json> AccountService::account(const std::string& mobile) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(mobile);
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}

nlohmann::json AccountService::userRecord(const std::map<std::string, std::string>& params) {
  const std::string id = param(params, "id");
  for (const auto& [mobile, account] : accounts_) {
    if (id.empty() || text(account.value("id", nlohmann::json())) != id) continue;
    nlohmann::json record = userFields(account);
    // The personal centre reads the same fields under its own names.
    record["headphoto"] = record["avatar"];
    record["nick"] = record["nickName"];
    record["point"] = record["integral"];
    return {{"code", "0"}, {"comment", "获取成功"}, {"allRecord", nlohmann::json::array({record})}};
  }
  return failure("用户不存在");
}

// ---------------------------------------------------------------------------------------------
// Avatars

namespace {

bool isAvatarFileName(const std::string& name) {
  if (name.size() != 36 || name.compare(32, 4, ".JPG") != 0) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool looksLikeJpeg(const std::string& bytes) {
  return bytes.size() > 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

}  // namespace

nlohmann::json AccountService::updateAvatar(const std::map<std::string, std::string>& params,
                                            const std::vector<RecordedFile>& files) {
  std::lock_guard lock(mutex_);
  const std::string id = param(params, "id");
  nlohmann::json* account = nullptr;
  for (auto& [mobile, entry] : accounts_) {
    if (!id.empty() && text(entry.value("id", nlohmann::json())) == id) account = &entry;
  }
  if (!account) return failure("用户不存在");
  const RecordedFile* avatar = nullptr;
  for (const auto& file : files) {
    if (file.name == "avatar") avatar = &file;
  }
  if (!avatar || !isAvatarFileName(avatar->filename) || avatar->contentType != "image/jpeg" ||
      !looksLikeJpeg(avatar->bytes)) {
    return failure("头像格式不正确");
  }
  const std::string name = id + "-" + std::to_string(++avatarCount_) + ".jpg";
  avatars_[name] = avatar->bytes;
  (*account)["avatar"] = "{{base}}/avatar/" + name;
  return {{"code", "0"}, {"comment", "上传成功"}, {"avatar", (*account)["avatar"]}};
}

std::optional<std::string> AccountService::avatarPicture(const std::string& path) const {
  std::lock_guard lock(mutex_);
  if (!servesAvatar(path)) return std::nullopt;
  auto it = avatars_.find(path.substr(8));
  if (it == avatars_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> AccountService::pendingCode(const std::string& mobile) const {
  std::lock_guard lock(mutex_);
  auto it = codes_.find(mobile);
  if (it == codes_.end()) return std::nullopt;
  return it->second.code;
}

}  // namespace filmframe::server
