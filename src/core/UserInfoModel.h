/*
 * Holds twelve optional texts, each with a getter and a setter that stores what it is given
 * without checks. Getters return references into the record, so they last no longer than it does
 * and show later changes.
 */
#pragma once

#include <optional>
#include <string>

// The logged-in user's profile as a plain record. Every field is text and may be absent;
// `UserInfoUtil` reads it from and writes it to the user defaults.
class UserInfoModel {
 public:
  using Text = std::optional<std::string>;

  const Text& userId() const { return userId_; }
  void setUserId(Text value) { userId_ = std::move(value); }
  const Text& nickName() const { return nickName_; }
  void setNickName(Text value) { nickName_ = std::move(value); }
  const Text& avatar() const { return avatar_; }
  void setAvatar(Text value) { avatar_ = std::move(value); }
  const Text& sex() const { return sex_; }
  void setSex(Text value) { sex_ = std::move(value); }
  const Text& birthday() const { return birthday_; }
  void setBirthday(Text value) { birthday_ = std::move(value); }
  // The bind flags are texts too: a stored "0" or "" still makes the optional true in a condition,
  // so test the content and not just the presence.
  const Text& isBindQQ() const { return isBindQQ_; }
  void setIsBindQQ(Text value) { isBindQQ_ = std::move(value); }
  const Text& isBindWeiXin() const { return isBindWeiXin_; }
  void setIsBindWeiXin(Text value) { isBindWeiXin_ = std::move(value); }
  const Text& isBindDouBan() const { return isBindDouBan_; }
  void setIsBindDouBan(Text value) { isBindDouBan_ = std::move(value); }
  const Text& isBindXinLang() const { return isBindXinLang_; }
  void setIsBindXinLang(Text value) { isBindXinLang_ = std::move(value); }
  const Text& mobile() const { return mobile_; }
  void setMobile(Text value) { mobile_ = std::move(value); }
  const Text& createtime() const { return createtime_; }
  void setCreatetime(Text value) { createtime_ = std::move(value); }
  const Text& integral() const { return integral_; }
  void setIntegral(Text value) { integral_ = std::move(value); }

  // Compares field by field; an absent field equals another absent one but differs from an empty
  // text.
  bool operator==(const UserInfoModel&) const = default;

 private:
  Text userId_;
  Text nickName_;
  Text avatar_;
  Text sex_;
  Text birthday_;
  Text isBindQQ_;
  Text isBindWeiXin_;
  Text isBindDouBan_;
  Text isBindXinLang_;
  Text mobile_;
  Text createtime_;
  Text integral_;
};
