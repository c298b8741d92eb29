/*
 * Moves the profile between `UserInfoModel` and the user defaults, driven by one table that pairs
 * each key with its getter and setter. Reading, writing and clearing all loop over that table, so
 * a field added there is covered by all three. The login flag is no part of the record and is
 * written beside it.
 */
#include "core/UserInfoUtil.h"

#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/UserDefaults.h"

namespace {

// One row of the table; the member pointers let the loops reach a field without naming it.
struct Field {
  std::string_view key;
  const UserInfoModel::Text& (UserInfoModel::*get)() const;
  void (UserInfoModel::*set)(UserInfoModel::Text);
};

// The server's "nickName" and "createtime" live under "nickname" and "createTime": other screens
// read those keys, so the spelling stays.
constexpr std::array<Field, 12> kFields{{
    {"userid", &UserInfoModel::userId, &UserInfoModel::setUserId},
    {"nickname", &UserInfoModel::nickName, &UserInfoModel::setNickName},
    {"avatar", &UserInfoModel::avatar, &UserInfoModel::setAvatar},
    {"sex", &UserInfoModel::sex, &UserInfoModel::setSex},
    {"birthday", &UserInfoModel::birthday, &UserInfoModel::setBirthday},
    {"isBindQQ", &UserInfoModel::isBindQQ, &UserInfoModel::setIsBindQQ},
    {"isBindWeiXin", &UserInfoModel::isBindWeiXin, &UserInfoModel::setIsBindWeiXin},
    {"isBindDouBan", &UserInfoModel::isBindDouBan, &UserInfoModel::setIsBindDouBan},
    {"isBindXinLang", &UserInfoModel::isBindXinLang, &UserInfoModel::setIsBindXinLang},
    {"mobile", &UserInfoModel::mobile, &UserInfoModel::setMobile},
    {"createTime", &UserInfoModel::createtime, &UserInfoModel::setCreatetime},
    {"integral", &UserInfoModel::integral, &UserInfoModel::setIntegral},
}};

constexpr std::string_view kIsLogin = "isLogin";

}  // namespace

const std::array<std::string_view, 12>& UserInfoUtil::profileKeys() {
  // Built once from the table, so the two cannot drift apart. The views point at string literals
  // and stay valid for the whole run.
  static const std::array<std::string_view, 12> keys = [] {
    std::array<std::string_view, 12> k{};
    for (std::size_t i = 0; i < kFields.size(); ++i) k[i] = kFields[i].key;
    return k;
  }();
  return keys;
}

// The profile is read and written as one set of keys, so a reader on another thread never sees
// half of one profile and half of another.
UserInfoModel UserInfoUtil::getUserInfo() {
  const auto& keys = profileKeys();
  const kit::Value stored = kit::UserDefaults::standard().objectsForKeys({keys.begin(), keys.end()});
  UserInfoModel info;
  // The setter also runs for a key that was not found, passing on the absent value.
  for (const auto& field : kFields) (info.*field.set)(kit::optionalStringForKey(stored, field.key));
  return info;
}

void UserInfoUtil::updateUserInfo(const UserInfoModel& info) {
  std::vector<std::pair<std::string, kit::Value>> entries;
  for (const auto& field : kFields) {
    const auto& value = (info.*field.get)();
    // An absent field becomes null, which removes the key, so no value of an earlier profile
    // survives; a present but empty text is stored as "".
    entries.emplace_back(field.key, value ? kit::Value(*value) : kit::Value());
  }
  entries.emplace_back(kIsLogin, true);
  auto& defaults = kit::UserDefaults::standard();
  defaults.setObjects(std::move(entries));
  defaults.synchronize();
}

void UserInfoUtil::clearUserInfo() {
  std::vector<std::pair<std::string, kit::Value>> entries;
  // Unlike an absent field in `updateUserInfo`, this leaves the keys in place with empty texts.
  for (const auto& field : kFields) entries.emplace_back(field.key, "");
  entries.emplace_back(kIsLogin, false);
  auto& defaults = kit::UserDefaults::standard();
  defaults.setObjects(std::move(entries));
  defaults.synchronize();
}
