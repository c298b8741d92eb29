#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/ApiError.h"
#include "kit/foundation/Value.h"

// The server's reply envelope: {"code": ..., "comment": ..., payload...}. "code" 0 means success;
// "comment" is the text meant for the user.
class ApiRetObj {
 public:
  // The text an error carries when the server refused without a usable "comment".
  static constexpr const char* kFallbackMessage = "请求失败";

  // The envelope of a parsed reply, or nullptr when the reply is not a dictionary (then `error`
  // is left as it was). When "code" is not "0", `*error` receives the envelope's error.
  // What a screen says of a reply it cannot use: the server's "comment" when it has a non-empty
  // one, else `kFallbackMessage`.
  static std::string failureText(const kit::Value& reply);

  static std::shared_ptr<ApiRetObj> processResultDic(const kit::Value& reply, std::optional<ApiError>* error);

  ApiRetObj() = default;
  // initWithReturnDicObj: `code` is the "%@" text of "code" ("(null)" when missing), `msg` the
  // "comment", `originObj` the whole reply.
  explicit ApiRetObj(const kit::Value& dic);

  const std::string& code() const { return code_; }
  void setCode(std::string code) { code_ = std::move(code); }
  // The "comment" as text (numbers as their text); absent when the reply had none or it was not
  // a scalar.
  const std::optional<std::string>& msg() const { return msg_; }
  void setMsg(std::optional<std::string> msg) { msg_ = std::move(msg); }
  const kit::Value& originObj() const { return originObj_; }
  void setOriginObj(kit::Value value) { originObj_ = std::move(value); }

  bool isSuccess() const { return code_ == "0"; }
  // A new error: the message as its domain, as it arrived (an empty "comment" gives an empty
  // domain; `kFallbackMessage` only when there is no message at all), code 0, no user info.
  ApiError error() const;

 private:
  std::string code_;
  std::optional<std::string> msg_;
  kit::Value originObj_;
};
