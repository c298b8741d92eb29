/*
 * Follows a user record through UserInfoUtil into the standard defaults store and back, and on to
 * the file behind it. The cases share that process-wide store, so the fixture empties it before
 * each one. Memory is checked through UserDefaults::standard(), the file through a second store
 * opened on the same path, which shows whether an update was saved before it returned. Login state
 * is a separate flag that updating sets and clearing resets.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "core/D3Util.h"
#include "core/UserInfoUtil.h"
#include "kit/foundation/UserDefaults.h"

using kit::UserDefaults;

namespace {

UserInfoModel fullProfile() {
  UserInfoModel info;
  info.setUserId("1024");
  info.setNickName("影迷");
  info.setAvatar("http://127.0.0.1:8960/avatar/1024.jpg");
  info.setSex("1");
  info.setBirthday("1990-05-01");
  info.setIsBindQQ("1");
  info.setIsBindWeiXin("0");
  info.setIsBindDouBan("0");
  info.setIsBindXinLang("1");
  info.setMobile("13800000000");
  info.setCreatetime("2015-01-02 03:04:05");
  info.setIntegral("350");
  return info;
}

// What another process would find on disk right now.
UserDefaults onDisk() { return UserDefaults(UserDefaults::standardPath()); }

// Every case starts from an empty standard store, also when the cases share one process.
class UserInfoUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& defaults = UserDefaults::standard();
    defaults.removeAllObjects();
  }
};

}  // namespace

TEST_F(UserInfoUtilTest, UpdateWritesEveryFieldUnderItsKeyAndIsOnDiskWhenItReturns) {
  UserInfoUtil::updateUserInfo(fullProfile());
  EXPECT_EQ(UserInfoUtil::getUserInfo(), fullProfile());

  const auto stored = onDisk().dictionaryRepresentation();
  // Comparing the whole key set also catches a stray or misspelled key: the twelve fields plus the
  // login flag.
  std::set<std::string> keys;
  for (const auto& [key, value] : stored.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"userid", "nickname", "avatar", "sex", "birthday", "isBindQQ", "isBindWeiXin",
                                         "isBindDouBan", "isBindXinLang", "mobile", "createTime", "integral",
                                         "isLogin"}));
  EXPECT_EQ(stored["nickname"], "影迷");
  EXPECT_EQ(stored["createTime"], "2015-01-02 03:04:05");
  EXPECT_EQ(stored["isLogin"], true);
  EXPECT_TRUE(D3Util::isLogin());
}

TEST_F(UserInfoUtilTest, AnAbsentFieldRemovesItsKeyAndStillMarksTheUserLoggedIn) {
  // Clearing leaves the keys in place with empty texts, so the absent fields must be actively
  // removed; merely skipping them would leave the old empty values behind.
  UserInfoUtil::clearUserInfo();
  auto info = fullProfile();
  info.setIntegral(std::nullopt);
  info.setAvatar(std::nullopt);
  UserInfoUtil::updateUserInfo(info);

  auto& defaults = UserDefaults::standard();
  EXPECT_FALSE(defaults.hasKey("integral"));
  EXPECT_FALSE(defaults.hasKey("avatar"));
  EXPECT_TRUE(defaults.boolForKey("isLogin"));
  const auto back = UserInfoUtil::getUserInfo();
  EXPECT_EQ(back.integral(), std::nullopt);
  EXPECT_EQ(back.avatar(), std::nullopt);
  EXPECT_EQ(back.nickName(), "影迷");
}

TEST_F(UserInfoUtilTest, ClearLeavesEmptyTextsAndLogsTheUserOut) {
  UserInfoUtil::updateUserInfo(fullProfile());
  UserInfoUtil::clearUserInfo();

  UserInfoModel cleared;
  // The setters share one signature, so a member pointer can walk through them. An empty text
  // differs from an absent field, so a default UserInfoModel would not match here.
  for (auto set : {&UserInfoModel::setUserId, &UserInfoModel::setNickName, &UserInfoModel::setAvatar,
                   &UserInfoModel::setSex, &UserInfoModel::setBirthday, &UserInfoModel::setIsBindQQ,
                   &UserInfoModel::setIsBindWeiXin, &UserInfoModel::setIsBindDouBan, &UserInfoModel::setIsBindXinLang,
                   &UserInfoModel::setMobile, &UserInfoModel::setCreatetime, &UserInfoModel::setIntegral}) {
    (cleared.*set)(std::string());
  }
  EXPECT_EQ(UserInfoUtil::getUserInfo(), cleared);
  EXPECT_FALSE(D3Util::isLogin());
  EXPECT_FALSE(UserDefaults::standard().boolForKey("isLogin"));
  // Logging out stores false rather than removing the key.
  EXPECT_TRUE(UserDefaults::standard().hasKey("isLogin"));
  EXPECT_FALSE(onDisk().boolForKey("isLogin"));
  EXPECT_EQ(onDisk().stringForKey("userid"), "");
}

TEST_F(UserInfoUtilTest, ReadsAbsentKeysAsAbsentAndStoredNumbersAsText) {
  EXPECT_EQ(UserInfoUtil::getUserInfo(), UserInfoModel());

  auto& defaults = UserDefaults::standard();
  defaults.setInteger("integral", 120);
  defaults.setInteger("sex", 0);
  // An array does not count as text, so the nickname reads as absent, while the integer 120 reads
  // as "120".
  defaults.setObject("nickname", kit::Value::array({"not", "text"}));
  const auto info = UserInfoUtil::getUserInfo();
  EXPECT_EQ(info.integral(), "120");
  EXPECT_EQ(info.sex(), "0");
  EXPECT_EQ(info.nickName(), std::nullopt);

  // The record is a copy: changing it stores nothing.
  auto copy = info;
  copy.setIntegral("999");
  EXPECT_EQ(defaults.integerForKey("integral"), 120);
}

TEST_F(UserInfoUtilTest, ConcurrentUpdatesNeverLeaveAMixedProfile) {
  const UserInfoModel first = fullProfile();
  UserInfoModel second;
  // Only three fields are set, so the other nine are absent. A mixed write would show, for
  // example, as user 2048 with the avatar of 1024.
  second.setUserId("2048");
  second.setNickName("另一位");
  second.setMobile("13900000000");
  // Stored before the reader starts; otherwise it could see the empty store, which equals neither
  // profile.
  UserInfoUtil::updateUserInfo(first);

  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      const auto seen = UserInfoUtil::getUserInfo();
      ASSERT_TRUE(seen == first || seen == second) << seen.userId().value_or("(none)");
    }
  });
  std::thread writerA([&] {
    for (int i = 0; i < 100; ++i) UserInfoUtil::updateUserInfo(first);
  });
  std::thread writerB([&] {
    for (int i = 0; i < 100; ++i) UserInfoUtil::updateUserInfo(second);
  });
  writerA.join();
  writerB.join();
  // Set after both writers have ended, so the reader keeps checking throughout their 200 updates,
  // and before its join, which would otherwise never return.
  done = true;
  reader.join();
  const auto last = UserInfoUtil::getUserInfo();
  EXPECT_TRUE(last == first || last == second);
  // Whichever update came last in memory must also be the last on disk.
  EXPECT_EQ(onDisk().stringForKey("userid"), last.userId());
}
