#pragma once

#include <array>
#include <string_view>

#include "core/UserInfoModel.h"

// The stored profile of the logged-in user: one user-defaults key per field of `UserInfoModel`,
// plus the bool "isLogin". Safe to call from any thread (the login writes on its reply queue, the
// screens on the main queue): the keys are read and written as one set, so a reader never sees
// half of one profile and half of another. Every write ends with a synchronise, so the profile is
// on disk when the call returns.
class UserInfoUtil {
 public:
  // The profile's keys, in the order they are written.
  static const std::array<std::string_view, 12>& profileKeys();

  // A fresh record from the stored keys; absent keys give absent fields, numbers stored read as
  // their text. Changing the record changes nothing stored.
  static UserInfoModel getUserInfo();
  // Writes every field (an absent one removes its key), sets "isLogin" and synchronises.
  static void updateUserInfo(const UserInfoModel& info);
  // Writes the empty text to every field's key, clears "isLogin" and synchronises.
  static void clearUserInfo();
};
