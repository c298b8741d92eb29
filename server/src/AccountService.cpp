/*
 * Answers the app's account requests (sign-in, SMS codes, registration, password and number
 * changes, profile and avatar edits) from the tables of a StateStore. A request enters through
 * reply(), which takes the store's lock and passes the parameters to one handler; what comes back
 * is a JSON object with "code" and "comment", for a refusal as well. Handlers that work on a
 * password hash give the lock up meanwhile and look at the state again afterwards. A phone number
 * is proved through sms_codes: sendCode() writes the row, checkCode() judges it, and useCode()
 * spends it in the same transaction as the change it allows. login_guard carries the
 * wrong-password count and the last login, which can stand in for a code in resetPassword().
 */
#include "AccountService.h"

#include <ctime>
#include <iostream>
#include <random>

#include "PasswordHash.h"
#include "ServiceReply.h"
#include "StateStore.h"
#include "StateText.h"

namespace filmframe::server {

namespace {

// The profile columns and the binding flags (by platform type) of one account.
constexpr const char* kAccountSelect =
    "SELECT a.id, a.mobile, a.nickName, a.avatar, a.avatarCount, a.sex, a.birthday, "
    "a.createtime, a.integral, "
    "EXISTS(SELECT 1 FROM social_accounts s WHERE s.account_id = a.id AND s.type = '1') "
    "AS isBindWeiXin, "
    "EXISTS(SELECT 1 FROM social_accounts s WHERE s.account_id = a.id AND s.type = '2') "
    "AS isBindQQ, "
    "EXISTS(SELECT 1 FROM social_accounts s WHERE s.account_id = a.id AND s.type = '3') "
    "AS isBindXinLang, "
    "EXISTS(SELECT 1 FROM social_accounts s WHERE s.account_id = a.id AND s.type = '4') "
    "AS isBindDouBan "
    "FROM accounts a ";

// These names must match column names of kAccountSelect, because the rows are read by name. The
// select's avatarCount is left out on purpose of what clients see: only updateAvatar() needs it,
// and it reads it itself.
const char* const kUserFields[] = {
    "id",       "nickName",     "avatar",        "sex",          "birthday", "createtime",
    "isBindQQ", "isBindWeiXin", "isBindXinLang", "isBindDouBan", "mobile",   "integral"};

// The guessing rules, in seconds and counts.
constexpr long long kResendWait = 60;    // between two codes to one number (the app's countdown)
// Exactly 300 seconds still passes; at 301 checkCode() spends the code and reports it expired.
constexpr long long kCodeLife = 5 * 60;  // a code sent along must be this fresh
// The limit is inclusive everywhere: 600 seconds still counts in checkCode() and resetPassword(),
// and sendCode() deletes only rows older than that.
constexpr long long kProofLife = 10 * 60;  // what a code or a login proves lasts this long
// The fifth wrong code spends the row, so even the right code is refused after it.
constexpr int kWrongCodes = 5;
// The tenth wrong password in a row starts the hold, and the count goes back to 0 with it.
constexpr int kWrongPasswords = 10;
constexpr long long kLoginHold = 60;

// Counted in characters by characterCount(), not in bytes, so a Chinese nickname gets the same 30
// as a Latin one.
constexpr std::size_t kLongestNick = 30;


// The same four values are spelled out in kAccountSelect's binding flags; a further platform needs
// a flag there and a name in kUserFields too.
bool isPlatformType(const std::string& type) {
  return type == "1" || type == "2" || type == "3" || type == "4";
}

// "男"/"女" as the profile fill-in sends them, "0"/"1" as the personal centre does.
std::optional<std::string> sexCode(const std::string& sex) {
  // Both spellings end as "0" or "1", so the column holds one form whichever screen sent it. Any
  // other text, the empty one included, gives nothing, and the callers refuse it.
  if (sex == "0" || sex == "男") return "0";
  if (sex == "1" || sex == "女") return "1";
  return std::nullopt;
}

// Judges a picture by its leading bytes, whatever type the client declared for it. Gives nothing
// for an unknown signature or for data no longer than the signature.
std::optional<std::string> pictureType(const std::string& bytes) {
  // The casts matter where char is signed: there a byte 0xFF reads as -1 and would not equal 0xFF.
  if (bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF) {
    return "image/jpeg";
  }
  // A PNG is recognised here, but updateAvatar() accepts only "image/jpeg" and turns it away.
  if (bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
  return std::nullopt;
}

}  // namespace

// An empty fixedCode makes newCode() draw random digits, and an empty now makes seconds() read the
// system clock.
AccountService::AccountService(StateStore& store, std::string fixedCode, Now now)
    : store_(store), fixedCode_(std::move(fixedCode)), now_(std::move(now)) {}

// Whole seconds since the clock's epoch, the unit of sent_at, held_until and last_login. The clock
// can be set back, so code that takes an age from these columns also looks for a negative one.
long long AccountService::seconds() const {
  const auto now = now_ ? now_() : std::chrono::system_clock::now();
  return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

// This list and the dispatch in reply() must agree: a path named only here would be answered with
// "接口不存在", and one named only there would not be claimed. Avatar pictures are not in it; avatar()
// finds those by the form of their path.
bool AccountService::handles(const std::string& path) {
  static const char* const paths[] = {
      "/user/login",        "/user/sendYzm",         "/user/wjmmSendYzm",
      "/user/regist",       "/user/forgetPw",        "/user/thirdLogin",
      "/user/getTMuser",    "/user/putTMuser",       "/user/updateNick",
      "/user/updateSex",    "/user/updateBirthday",  "/user/updateMobile",
      "/user/updateBindMobilePwd", "/user/unbundlingThird", "/user/updateAvatar"};
  for (const char* known : paths) {
    if (path == known) return true;
  }
  return false;
}

nlohmann::json AccountService::reply(const std::string& path, const Params& params,
                                     const std::vector<RecordedFile>& files) {
  // Held until the reply is built, so a handler's checks and its writes see one state. The four
  // handlers that take the lock as a parameter are those that hash or compare a password and
  // release it for that time.
  auto lock = store_.lock();
  if (path == "/user/login") return login(params, lock);
  if (path == "/user/sendYzm") return sendCode(params, Purpose::NewNumber);
  if (path == "/user/wjmmSendYzm") return sendCode(params, Purpose::KnownNumber);
  if (path == "/user/regist") return registerAccount(params, lock);
  if (path == "/user/forgetPw") return resetPassword(params, lock);
  if (path == "/user/thirdLogin") return socialLogin(params);
  if (path == "/user/updateBindMobilePwd") return bindMobile(params, lock);
  if (path == "/user/updateMobile") return changeMobile(params);
  if (path == "/user/getTMuser") return userRecord(params);
  if (path == "/user/putTMuser") return putProfile(params);
  if (path == "/user/unbundlingThird") return unbindSocial(params);
  if (path == "/user/updateAvatar") return updateAvatar(params, files);
  if (path == "/user/updateNick" || path == "/user/updateSex" || path == "/user/updateBirthday") {
    return updateField(path, params);
  }
  return failure("接口不存在");
}

// Takes no lock: the handlers call it with reply()'s lock held. They dereference the result
// unchecked, relying on having just found or made the account.
std::optional<nlohmann::json> AccountService::userFields(const std::string& id) const {
  auto row = store_.queryOne(std::string(kAccountSelect) + "WHERE a.id = ?", {id});
  if (!row) return std::nullopt;
  nlohmann::json user = nlohmann::json::object();
  for (const char* field : kUserFields) user[field] = columnText(*row, field);
  return user;
}

// Order matters here: the hold is checked, the password compared without the lock, the hold
// checked again, and only then is a wrong guess counted or a right one recorded.
nlohmann::json AccountService::login(const Params& params, StoreLock& lock) {
  const std::string mobile = param(params, "mobile");
  if (mobile.empty()) return failure("请输入手机号码");
  auto row = store_.queryOne("SELECT id, password FROM accounts WHERE mobile = ?", {mobile});
  if (!row) return failure("用户不存在");
  // Even the right password waits: otherwise the hold would tell a guesser when it found it.
  const auto held = [&] {
    // A number without a row has had no wrong guess and no login noted, so it is not held.
    auto guard = store_.queryOne("SELECT held_until FROM login_guard WHERE mobile = ?", {mobile});
    // The leading "0" lets an empty column read as 0, where std::stoll would throw on an empty
    // text; "060" still reads as decimal 60. The same device is used for the other times and
    // counts below.
    return guard && seconds() < std::stoll("0" + columnText(*guard, "held_until"));
  };
  if (held()) return failure("密码错误次数过多，请1分钟后再试");
  const std::string stored = columnText(*row, "password");
  // The comparison is slow by design, so it runs without the lock and other requests go on
  // meanwhile. The stored hash was copied out beforehand; nothing in the lambda touches the store.
  const bool right = unlocked(lock, [&] { return PasswordHash::matches(param(params, "password"), stored); });
  // Others ran meanwhile: the count is read again, and a hold that began in between stands.
  if (held()) return failure("密码错误次数过多，请1分钟后再试");
  // Read after the comparison, so that a hold gets its full length from the moment the guess is
  // judged.
  const long long now = seconds();
  if (!right) {
    // The count is read only now, with the lock back: two wrong guesses compared at the same time
    // then add up to two instead of both writing the same number.
    auto guard = store_.queryOne("SELECT wrong FROM login_guard WHERE mobile = ?", {mobile});
    const long long wrong = (guard ? std::stoll("0" + columnText(*guard, "wrong")) : 0) + 1;
    // With 9 on record the tenth wrong guess gives wrong = 10, and the row is stored as count 0
    // with held_until = now + 60. Logins are refused through now + 59, and from now + 60 ten new
    // guesses begin.
    const bool hold = wrong >= kWrongPasswords;
    // A guess that cannot be counted is not answered: the hold would never come.
    if (!store_.execute(
                "INSERT INTO login_guard(mobile, wrong, held_until) VALUES(?, CAST(? AS INTEGER), CAST(? AS INTEGER)) "
                "ON CONFLICT(mobile) DO UPDATE SET wrong = excluded.wrong, held_until = excluded.held_until",
                {mobile, std::to_string(hold ? 0 : wrong), std::to_string(hold ? now + kLoginHold : 0)})
             .ok) {
      return failure("登录失败，请稍后再试");
    }
    return failure(hold ? "密码错误次数过多，请1分钟后再试" : "密码错误");
  }
  // A login that cannot be noted fails although the password was right: the old count would stay,
  // and resetPassword() would find no fresh last_login.
  if (!recordLogin(mobile)) return failure("登录失败，请稍后再试");
  // The user's fields travel beside "code", where the login reads them; "allRecord" carries them
  // too for screens that read a user record from there.
  nlohmann::json reply = *userFields(columnText(*row, "id"));
  // Copied before "code" and "comment" are added, so the nested record holds the user's fields
  // alone.
  reply["allRecord"] = reply;
  reply["code"] = "0";
  reply["comment"] = "登录成功";
  return reply;
}

// A login (or a registration) proves the number for a while and starts the wrong count afresh.
bool AccountService::recordLogin(const std::string& mobile) {
  // The update leaves held_until as it is; login() gets here only after held() has said no.
  return store_
      .execute("INSERT INTO login_guard(mobile, wrong, held_until, last_login) VALUES(?, 0, 0, CAST(? AS INTEGER)) "
               "ON CONFLICT(mobile) DO UPDATE SET wrong = 0, last_login = excluded.last_login",
               {mobile, std::to_string(seconds())})
      .ok;
}

// One handler for two screens: registering and binding need a number without an account, resetting
// a password needs one with an account. The purpose is stored with the code, and checkCode()
// refuses a code asked for the other one.
nlohmann::json AccountService::sendCode(const Params& params, Purpose purpose) {
  const std::string mobile = param(params, "mobile");
  if (!isMobileNumber(mobile)) return failure("请输入正确的手机号码");
  const bool known = store_.queryOne("SELECT id FROM accounts WHERE mobile = ?", {mobile}).has_value();
  if (purpose == Purpose::NewNumber && known) return failure("该手机号已注册");
  if (purpose == Purpose::KnownNumber && !known) return failure("用户不存在");
  const long long now = seconds();
  if (auto last = store_.queryOne("SELECT sent_at FROM sms_codes WHERE mobile = ?", {mobile})) {
    const long long sentAt = std::stoll("0" + columnText(*last, "sent_at"));
    // For a code sent at 1000, a request at 1059 is refused and one at 1060 goes through. If the
    // clock was set back before sentAt there is no wait; otherwise the number would be blocked
    // until the clock caught up.
    if (now >= sentAt && now - sentAt < kResendWait) return failure("验证码已发送，请60秒后再试");
  }
  // Codes past all use (and past the resend wait) go, so that numbers asked for once do not stay.
  store_.execute("DELETE FROM sms_codes WHERE sent_at < CAST(? AS INTEGER)", {std::to_string(now - kProofLife)});
  // Made only once the refusals are past, so a refused request leaves the number's earlier code as
  // it was.
  const std::string code = newCode();
  // The new row takes the place of the number's old one: the former code stops working, and the
  // wrong count and the used mark start at 0.
  if (!store_
           .execute("INSERT OR REPLACE INTO sms_codes(mobile, code, purpose, sent_at, wrong, used) "
                    "VALUES(?, ?, ?, CAST(? AS INTEGER), 0, 0)",
                    {mobile, code, purpose == Purpose::NewNumber ? "new" : "known", std::to_string(now)})
           .ok) {
    return failure("验证码发送失败，请稍后再试");
  }
  // What the phone would receive; scripts read it here, so it is written even when quiet.
  std::cout << "SMS " << mobile << " " << code << std::endl;
  return {{"code", "0"}, {"comment", "验证码已发送"}, {"allRecord", {{"yzm", code}}}};
}

// Returns nothing when the number counts as proved, otherwise the refusal to send back. Acceptance
// does not spend the code; the caller does that with useCode() inside its transaction, so a failed
// change can be tried again with the same code.
std::optional<nlohmann::json> AccountService::checkCode(const std::string& mobile,
                                                        Purpose purpose,
                                                        const Params& params) {
  auto row = store_.queryOne("SELECT code, purpose, sent_at, wrong FROM sms_codes WHERE mobile = ? AND used = 0",
                             {mobile});
  const char* wanted = purpose == Purpose::NewNumber ? "new" : "known";
  // The 0 for a missing row is only a filler, as the next test refuses that case first. A negative
  // age means the clock went back since the code was sent, and such a code is refused too.
  const long long age = row ? seconds() - std::stoll("0" + columnText(*row, "sent_at")) : 0;
  if (!row || columnText(*row, "purpose") != wanted || age < 0 || age > kProofLife) {
    return failure("请先获取验证码");
  }
  // A request that carries no "yzm" is judged by the row alone; the shorter life and the wrong
  // count concern codes that are sent along.
  auto sent = params.find("yzm");
  if (sent == params.end()) return std::nullopt;
  if (age > kCodeLife) {
    // Spending the expired code makes later attempts fail at the first test, with the request to
    // fetch a new one.
    useCode(mobile);
    return failure("验证码已过期，请重新获取");
  }
  if (sent->second == columnText(*row, "code")) return std::nullopt;
  // With 3 on record a wrong code stores 4 and the same code may be tried again; with 4 on record
  // it reaches 5, and the code is spent.
  const long long wrong = std::stoll("0" + columnText(*row, "wrong")) + 1;
  if (wrong >= kWrongCodes) {
    useCode(mobile);
    return failure("验证码错误次数过多，请重新获取");
  }
  store_.execute("UPDATE sms_codes SET wrong = CAST(? AS INTEGER) WHERE mobile = ?", {std::to_string(wrong), mobile});
  return failure("验证码错误");
}

// A used code stays on record: when it went out still decides when the number may get the next.
bool AccountService::useCode(const std::string& mobile) {
  // An UPDATE that matches no row still succeeds in SQLite. resetPassword() needs that: after a
  // recent login there may be no code to spend, and its transaction must go on.
  return store_.execute("UPDATE sms_codes SET used = 1 WHERE mobile = ?", {mobile}).ok;
}

nlohmann::json AccountService::registerAccount(const Params& params, StoreLock& lock) {
  const std::string mobile = param(params, "mobile");
  const std::string password = param(params, "password");
  // Asked before the hash and again after it, when others may have run.
  const auto refusal = [&]() -> std::optional<nlohmann::json> {
    // The code is checked last, so a request that fails for another reason does not use up one of
    // the number's tries.
    if (!isMobileNumber(mobile)) return failure("请输入正确的手机号码");
    if (store_.queryOne("SELECT id FROM accounts WHERE mobile = ?", {mobile})) return failure("该手机号已注册");
    if (password.empty()) return failure("请输入密码");
    return checkCode(mobile, Purpose::NewNumber, params);
  };
  // Returning here also keeps a wrong code from being counted twice, as the second call is reached
  // only when the first one found nothing to refuse.
  if (auto refused = refusal()) return *refused;
  // The lambda uses only the password and the cost, so it can run while others change the tables.
  const std::string hash = unlocked(lock, [&] { return PasswordHash::make(password, store_.passwordCost()); });
  if (hash.empty()) return failure("注册失败");
  if (auto refused = refusal()) return *refused;
  // Taken after the lock is back and used under it, so no other registration can be given the same
  // id.
  const std::string id = nextId();
  // Spending the code and adding the account belong together: one without the other would cost the
  // user the code or leave it good for a second use.
  const bool added = store_.transaction([&] {
    // The default nickname ends in the number's last four digits, "影迷1234" for one ending in 1234.
    // The substr() relies on isMobileNumber() having accepted the number; a text shorter than four
    // would make it throw. "{{base}}" is stored unfilled, so the row does not depend on the port
    // of this run.
    return useCode(mobile) &&
           store_
               .execute(
                   "INSERT INTO accounts(id, mobile, password, nickName, avatar, createtime) "
                   "VALUES(?, ?, ?, ?, ?, ?)",
                   {id, mobile, hash, "影迷" + mobile.substr(mobile.size() - 4),
                    "{{base}}/pic/avatar-default.jpg?w=160&h=160", nowText()})
               .ok;
  });
  if (!added) return failure("注册失败");
  // Registering proves the number as a login does (the app logs in right after); the account
  // stands either way.
  if (!recordLogin(mobile)) std::cerr << "filmframe-server: the registration of an account was not noted as a login\n";
  return {{"code", "0"}, {"comment", "注册成功"}, {"id", id}, {"allRecord", *userFields(id)}};
}

nlohmann::json AccountService::resetPassword(const Params& params, StoreLock& lock) {
  const std::string mobile = param(params, "mobile");
  const std::string password = param(params, "password");
  // Set by refusal() and used by the UPDATE below; the second call refreshes it after the hash.
  std::string id;
  // Asked before the hash and again after it, when others may have run.
  const auto refusal = [&]() -> std::optional<nlohmann::json> {
    auto row = store_.queryOne("SELECT id FROM accounts WHERE mobile = ?", {mobile});
    if (mobile.empty() || !row) return failure("用户不存在");
    id = columnText(*row, "id");
    if (password.empty()) return failure("请输入密码");
    // A reset code proves the number; so does a login a moment ago (the change-password screen
    // logs in with the old password first). Anything else is a stranger naming a number.
    const auto guard = store_.queryOne("SELECT last_login FROM login_guard WHERE mobile = ?", {mobile});
    // -1 stands for no record at all and fails the range test. A last_login of 0 or empty gives
    // the time since the epoch, far beyond 600 seconds, so a row made by wrong guesses alone does
    // not pass as a login.
    const long long sinceLogin = guard ? seconds() - std::stoll("0" + columnText(*guard, "last_login")) : -1;
    const bool loggedIn = guard && sinceLogin >= 0 && sinceLogin <= kProofLife;
    // The login counts only when no code came along; a code that was sent is checked even right
    // after a login.
    if (!params.count("yzm") && loggedIn) return std::nullopt;
    auto refused = checkCode(mobile, Purpose::KnownNumber, params);
    // This recognises checkCode()'s refusal by its wording, so the two texts must be changed
    // together, or the hint about logging in again is lost.
    if (refused && !params.count("yzm") && refused->value("comment", "") == "请先获取验证码") {
      return failure("请先获取验证码或重新登录");
    }
    return refused;
  };
  if (auto refused = refusal()) return *refused;
  const std::string hash = unlocked(lock, [&] { return PasswordHash::make(password, store_.passwordCost()); });
  if (hash.empty()) return failure("密码修改失败");
  if (auto refused = refusal()) return *refused;
  const bool changed = store_.transaction([&] {
    // Demanding exactly one changed row turns an account that is gone by now into a failure
    // instead of a reported success.
    return useCode(mobile) && store_.execute("UPDATE accounts SET password = ? WHERE id = ?", {hash, id}).changes == 1;
  });
  return changed ? success("密码修改成功") : failure("密码修改失败");
}

// Two requests share this path. With a "uid" parameter, even an empty one, it binds the platform
// account to an existing user; without one it signs in, and makes an account on first use.
nlohmann::json AccountService::socialLogin(const Params& params) {
  const std::string type = param(params, "type");
  const std::string openId = param(params, "open_id");
  if (!isPlatformType(type)) return failure("不支持的登录方式");
  if (openId.empty()) return failure("授权信息不完整");
  auto owner = store_.queryOne(
      "SELECT account_id FROM social_accounts WHERE type = ? AND open_id = ?", {type, openId});

  if (params.count("uid")) {
    // Binding the platform account to a logged-in user.
    const std::string uid = param(params, "uid");
    if (uid.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {uid})) {
      return failure("用户不存在");
    }
    // The code "2" sets this refusal apart from the others, so the app can tell an identity owned
    // by someone else from a plain failure.
    if (owner && columnText(*owner, "account_id") != uid) {
      return failure("此账号已与其他账号绑定", "2");
    }
    // When the identity is already this user's own, nothing is written and the reply is the same
    // success, so a repeated request does no harm.
    if (!owner) {
      const auto bound = store_.execute(
          "INSERT INTO social_accounts(type, open_id, account_id, name, icon) VALUES(?, ?, ?, ?, ?)",
          {type, openId, uid, param(params, "oauth_name"), param(params, "oauth_iconurl")});
      // The lookup above found this identity free, so a constraint failure is put down to the
      // account having another identity of the same platform, which must be unbound first.
      if (!bound.ok) return failure(bound.constraintFailed ? "该账号已绑定此平台，请先解绑" : "绑定失败");
    }
    nlohmann::json reply = *userFields(uid);
    reply["isFirst"] = 0;
    reply["code"] = "0";
    reply["comment"] = "绑定成功";
    return reply;
  }

  std::string id;
  bool created = false;
  if (owner) {
    id = columnText(*owner, "account_id");
  } else {
    // Such an account starts with a NULL mobile and no password. The mobile reads back as empty,
    // which bindMobile() requires before it adds a number.
    id = nextId();
    const std::string name = param(params, "oauth_name");
    // Both rows or neither: an account without its social row could not be signed in to, having no
    // number either. An empty name becomes "影迷" and the id in the profile, "影迷10001" for instance,
    // while social_accounts keeps the name as it was sent.
    created = store_.transaction([&] {
      return store_
                 .execute(
                     "INSERT INTO accounts(id, mobile, nickName, avatar, createtime) "
                     "VALUES(?, NULL, ?, ?, ?)",
                     {id, name.empty() ? "影迷" + id : name, param(params, "oauth_iconurl"),
                      nowText()})
                 .ok &&
             store_
                 .execute(
                     "INSERT INTO social_accounts(type, open_id, account_id, name, icon) "
                     "VALUES(?, ?, ?, ?, ?)",
                     {type, openId, id, name, param(params, "oauth_iconurl")})
                 .ok;
    });
    if (!created) return failure("登录失败");
  }
  nlohmann::json reply = *userFields(id);
  // 1 only when this very request made the account, so the app can tell a first sign-in from a
  // later one.
  reply["isFirst"] = created ? 1 : 0;
  reply["code"] = "0";
  reply["comment"] = "登录成功";
  return reply;
}

// Gives an account made by socialLogin() a number and a password, after which login() works for it
// too. The code must have been sent to the new number as an unregistered one.
nlohmann::json AccountService::bindMobile(const Params& params, StoreLock& lock) {
  const std::string id = param(params, "id");
  const std::string mobile = param(params, "bingmobile");
  const std::string password = param(params, "password");
  // Asked before the hash and again after it, when others may have run.
  const auto refusal = [&]() -> std::optional<nlohmann::json> {
    auto account = store_.queryOne("SELECT mobile FROM accounts WHERE id = ?", {id});
    if (id.empty() || !account) return failure("用户不存在");
    if (!isMobileNumber(mobile)) return failure("请输入正确的手机号码");
    // An account that has a number is refused here, so its password is not replaced on this path;
    // changeMobile() changes a number and leaves the password alone.
    if (!columnText(*account, "mobile").empty()) return failure("该账号已绑定手机号");
    if (store_.queryOne("SELECT id FROM accounts WHERE mobile = ?", {mobile})) return failure("该手机号已注册");
    if (password.empty()) return failure("请输入密码");
    return checkCode(mobile, Purpose::NewNumber, params);
  };
  if (auto refused = refusal()) return *refused;
  const std::string hash = unlocked(lock, [&] { return PasswordHash::make(password, store_.passwordCost()); });
  if (hash.empty()) return failure("绑定失败");
  if (auto refused = refusal()) return *refused;
  const bool bound = store_.transaction([&] {
    return useCode(mobile) &&
           store_.execute("UPDATE accounts SET mobile = ?, password = ? WHERE id = ?", {mobile, hash, id}).changes == 1;
  });
  return bound ? success("绑定手机号成功") : failure("绑定失败");
}

// No password is hashed here, so the lock is held throughout and one round of checks is enough.
// The code proves the new number, not the one being replaced.
nlohmann::json AccountService::changeMobile(const Params& params) {
  const std::string id = param(params, "id");
  if (id.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {id})) {
    return failure("用户不存在");
  }
  const std::string mobile = param(params, "mobile");
  if (!isMobileNumber(mobile)) return failure("请输入正确的手机号码");
  if (store_.queryOne("SELECT id FROM accounts WHERE mobile = ?", {mobile})) {
    return failure("该手机号已注册");
  }
  if (auto refusal = checkCode(mobile, Purpose::NewNumber, params)) return *refusal;
  // The number was free a moment ago, under the same lock: a failure here is the store's.
  const bool changed = store_.transaction([&] {
    return useCode(mobile) && store_.execute("UPDATE accounts SET mobile = ? WHERE id = ?", {mobile, id}).changes == 1;
  });
  return changed ? success("修改手机号成功") : failure("修改手机号失败");
}

nlohmann::json AccountService::userRecord(const Params& params) {
  const std::string id = param(params, "id");
  // An empty id is turned away before the query, so a row with an empty id could not answer for
  // it.
  auto user = id.empty() ? std::nullopt : userFields(id);
  if (!user) return failure("用户不存在");
  // The same columns under the names this screen reads, with the avatar under two of them.
  // "allRecord" is an array of one record here, unlike the plain object in the login and
  // registration replies.
  nlohmann::json record = {{"mobile", (*user)["mobile"]}, {"point", (*user)["integral"]},
                           {"headphoto", (*user)["avatar"]}, {"avatar", (*user)["avatar"]},
                           {"nick", (*user)["nickName"]}, {"sex", (*user)["sex"]},
                           {"birthday", (*user)["birthday"]}};
  return {{"code", "0"}, {"comment", "获取成功"}, {"allRecord", nlohmann::json::array({record})}};
}

// Everything is checked before the single UPDATE, so one bad field leaves the whole profile as it
// was.
nlohmann::json AccountService::putProfile(const Params& params) {
  const std::string id = param(params, "id");
  auto account = store_.queryOne("SELECT nickName, sex, birthday FROM accounts WHERE id = ?", {id});
  if (id.empty() || !account) return failure("用户不存在");
  // An empty field keeps what the account has.
  std::string nick = param(params, "nick");
  if (characterCount(nick) > kLongestNick) return failure("昵称不能超过30个字");
  if (nick.empty()) nick = columnText(*account, "nickName");
  std::string sex = columnText(*account, "sex");
  if (const std::string sent = param(params, "sex"); !sent.empty()) {
    // An account that has no sex set keeps its empty value when none is sent; only a text that was
    // sent has to translate.
    auto code = sexCode(sent);
    if (!code) return failure("性别不正确");
    sex = *code;
  }
  std::string birthday = param(params, "birthday");
  if (birthday.empty()) {
    birthday = columnText(*account, "birthday");
  } else if (!isPastDate(birthday)) {
    return failure("生日格式不正确");
  }
  if (!store_.execute("UPDATE accounts SET nickName = ?, sex = ?, birthday = ? WHERE id = ?",
                      {nick, sex, birthday, id}).ok) {
    return failure("保存失败");
  }
  return success("保存成功");
}

// Changes one field per request. Unlike in putProfile(), an empty nickname is an error here and
// does not mean "keep the old one".
nlohmann::json AccountService::updateField(const std::string& path, const Params& params) {
  const std::string id = param(params, "id");
  if (id.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {id})) {
    return failure("用户不存在");
  }
  std::string column;
  std::string value;
  if (path == "/user/updateNick") {
    const std::string nick = param(params, "nick");
    if (nick.empty()) return failure("昵称不能为空");
    if (characterCount(nick) > kLongestNick) return failure("昵称不能超过30个字");
    column = "nickName";
    value = nick;
  } else if (path == "/user/updateSex") {
    auto sex = sexCode(param(params, "sex"));
    if (!sex) return failure("性别不正确");
    column = "sex";
    value = *sex;
  } else {
    // Whatever is neither of the two paths above is taken as a birthday, so a further path routed
    // here needs a branch of its own.
    const std::string birthday = param(params, "birthday");
    if (!isPastDate(birthday)) return failure("生日格式不正确");
    column = "birthday";
    value = birthday;
  }
  // A column name cannot be a bound parameter, so it is joined into the statement. It comes from
  // the three literals above, not from the request; the value and the id are bound.
  if (!store_.execute("UPDATE accounts SET " + column + " = ? WHERE id = ?", {value, id}).ok) return failure("保存失败");
  return success("保存成功");
}

nlohmann::json AccountService::unbindSocial(const Params& params) {
  const std::string uid = param(params, "uid");
  const std::string type = param(params, "type");
  auto account = store_.queryOne("SELECT mobile FROM accounts WHERE id = ?", {uid});
  if (uid.empty() || !account) return failure("用户不存在");
  if (!isPlatformType(type)) return failure("不支持的登录方式");
  if (!store_.queryOne("SELECT 1 FROM social_accounts WHERE account_id = ? AND type = ?",
                       {uid, type})) {
    return failure("未绑定该账号");
  }
  // The account must keep a way to sign in.
  const auto others = store_.query(
      "SELECT type FROM social_accounts WHERE account_id = ? AND type <> ?", {uid, type});
  // An account without a number that has only type 1 cannot drop it; with types 1 and 3 either may
  // go, but not both. A number on the account lifts the limit.
  if (columnText(*account, "mobile").empty() && others.empty()) {
    return failure("不能解绑唯一账号！");
  }
  if (!store_.execute("DELETE FROM social_accounts WHERE account_id = ? AND type = ?", {uid, type}).ok) {
    return failure("解绑失败");
  }
  return success("解绑成功");
}

nlohmann::json AccountService::updateAvatar(const Params& params,
                                            const std::vector<RecordedFile>& files) {
  std::string id = param(params, "id");
  // The id is accepted under either name, and "id" wins when both are filled.
  if (id.empty()) id = param(params, "uid");
  auto account = store_.queryOne("SELECT avatarCount FROM accounts WHERE id = ?", {id});
  if (id.empty() || !account) return failure("用户不存在");
  // The app sends one JPEG part "avatar" named after the MD5 hex digest of its bytes.
  const RecordedFile* picture = nullptr;
  for (const auto& file : files) {
    // With several parts of that name the last one counts.
    if (file.name == "avatar") picture = &file;
  }
  const auto isDigestName = [](const std::string& name) {
    // 32 digest characters and ".JPG" make 36. The first character outside the lowercase hex set
    // must be the dot at position 32, which proves that the 32 before it are all hex digits.
    // Capital hex digits and a lowercase ".jpg" are refused.
    return name.size() == 36 && name.compare(32, 4, ".JPG") == 0 &&
           name.find_first_not_of("0123456789abcdef") == 32;
  };
  const std::optional<std::string> type = picture ? pictureType(picture->bytes) : std::nullopt;
  // The file name, the declared type and the bytes must all say JPEG. An empty optional compares
  // unequal to the text, so unrecognised bytes are refused without a test of their own.
  if (!picture || !isDigestName(picture->filename) || picture->contentType != "image/jpeg" ||
      type != "image/jpeg") {
    return failure("头像格式不正确");
  }
  // The number goes into the address, so a new picture gets a new one: with avatarCount 2, account
  // 10001 gets "/avatar/10001-3.jpg". Earlier pictures keep their rows and addresses.
  const std::string n = std::to_string(std::stoll(columnText(*account, "avatarCount")) + 1);
  const std::string url = "{{base}}/avatar/" + id + "-" + n + ".jpg";
  // Picture, address and count change together; otherwise the profile could name a picture that is
  // not there, or the next upload could take a number already in use.
  const bool stored = store_.transaction([&] {
    return store_.storeBlob(
               "INSERT INTO avatars(account_id, n, content_type, bytes) "
               "VALUES(?, CAST(? AS INTEGER), ?, ?)",
               {id, n, *type}, picture->bytes) &&
           store_.execute("UPDATE accounts SET avatar = ?, avatarCount = CAST(? AS INTEGER) WHERE id = ?",
                          {url, n, id}).ok;
  });
  if (!stored) return failure("上传失败");
  return {{"code", "0"}, {"comment", "上传成功"}, {"avatar", url}, {"allRecord", {{"avatar", url}}}};
}

// Takes the store's lock itself, unlike userFields() and the other lookups, and holds it for both
// queries so that type and bytes belong to the same row.
std::optional<AccountService::Picture> AccountService::avatar(const std::string& path) const {
  // "/avatar/<id>-<n>.jpg"
  const std::string prefix = "/avatar/";
  // The length test keeps the prefix and the ending from overlapping, so the subtraction in
  // substr() below cannot wrap around.
  if (path.compare(0, prefix.size(), prefix) != 0 || path.size() < prefix.size() + 4 ||
      path.compare(path.size() - 4, 4, ".jpg") != 0) {
    return std::nullopt;
  }
  const std::string name = path.substr(prefix.size(), path.size() - prefix.size() - 4);
  // Split at the last dash, so an id may contain dashes itself: "a-b-3" gives the id "a-b" and the
  // number 3. Both sides must be non-empty and the number all digits.
  const std::size_t dash = name.rfind('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == name.size() ||
      name.find_first_not_of("0123456789", dash + 1) != std::string::npos) {
    return std::nullopt;
  }
  const StateStore::Args args = {name.substr(0, dash), name.substr(dash + 1)};
  auto lock = store_.lock();
  auto type = store_.queryOne(
      "SELECT content_type FROM avatars WHERE account_id = ? AND n = CAST(? AS INTEGER)", args);
  auto bytes = store_.loadBlob(
      "SELECT bytes FROM avatars WHERE account_id = ? AND n = CAST(? AS INTEGER)", args);
  if (!type || !bytes) return std::nullopt;
  return Picture{columnText(*type, "content_type"), std::move(*bytes)};
}

std::string AccountService::newCode() {
  if (!fixedCode_.empty()) return fixedCode_;
  // One generator for each thread, seeded on its first use there, so drawing needs no lock of its
  // own.
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> digit(0, 9);
  std::string code;
  // Built digit by digit and not from one number, so leading zeros stay and the code has six
  // characters.
  for (int i = 0; i < 6; ++i) code += static_cast<char>('0' + digit(generator));
  return code;
}

// Ids are decimal texts; a new account takes the next one after the largest.
std::string AccountService::nextId() const {
  // Ids with anything but digits are filtered out, as the cast would read "12ab" as 12. With "7",
  // "10020" and "guest" in the table the next id is 10021. The caller must keep the lock until its
  // INSERT.
  auto row = store_.queryOne(
      "SELECT MAX(CAST(id AS INTEGER)) AS largest FROM accounts "
      "WHERE id <> '' AND id NOT GLOB '*[^0-9]*'");
  // The floor makes 10001 the first id handed out. MAX over no rows is NULL, which reads as empty,
  // and the floor stays.
  long long largest = 10000;
  if (row && !columnText(*row, "largest").empty()) {
    largest = std::max(largest, std::stoll(columnText(*row, "largest")));
  }
  return std::to_string(largest + 1);
}

// Takes no lock, so the caller has to see to it. The texts come as stored, with "{{base}}" still
// in the avatar address.
std::optional<nlohmann::json> AccountService::accountWithId(const std::string& id) const {
  auto row = store_.queryOne(std::string(kAccountSelect) + "WHERE a.id = ?", {id});
  if (!row) return std::nullopt;
  nlohmann::json account = nlohmann::json::object();
  for (const char* field : kUserFields) account[field] = columnText(*row, field);
  return account;
}

std::optional<nlohmann::json> AccountService::account(const std::string& mobile) const {
  auto row = store_.queryOne("SELECT id FROM accounts WHERE mobile = ?", {mobile});
  if (!row) return std::nullopt;
  return accountWithId(columnText(*row, "id"));
}

// Goes past login_guard both ways: a hold does not stop it, and its outcome is not counted. It has
// no lock to release during the slow comparison.
bool AccountService::passwordIs(const std::string& mobile, const std::string& password) const {
  auto row = store_.queryOne("SELECT password FROM accounts WHERE mobile = ?", {mobile});
  return row && PasswordHash::matches(password, columnText(*row, "password"));
}

// Looks only at the used mark, not at the age, so a code that checkCode() would call expired is
// still returned until it is spent or cleared away.
std::optional<std::string> AccountService::pendingCode(const std::string& mobile) const {
  auto row = store_.queryOne("SELECT code FROM sms_codes WHERE mobile = ? AND used = 0", {mobile});
  if (!row) return std::nullopt;
  return columnText(*row, "code");
}

// Tells, without making anything, whether socialLogin() would find an account for this identity or
// have to create one.
bool AccountService::hasSocialAccount(const std::string& type, const std::string& openId) const {
  return store_.queryOne("SELECT 1 FROM social_accounts WHERE type = ? AND open_id = ?", {type, openId}).has_value();
}

}  // namespace filmframe::server
