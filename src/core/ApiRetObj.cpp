#include "core/ApiRetObj.h"

std::shared_ptr<ApiRetObj> ApiRetObj::processResultDic(const kit::Value& reply, std::optional<ApiError>* error) {
  if (!reply.is_object()) return nullptr;
  auto envelope = std::make_shared<ApiRetObj>(reply);
  if (!envelope->isSuccess() && error) *error = envelope->error();
  return envelope;
}

ApiRetObj::ApiRetObj(const kit::Value& dic) : originObj_(dic) {
  const kit::Value* code = kit::findValue(dic, "code");
  // Only a scalar can read as "0"; a container's text is never wanted, and describing one that
  // nests deeply would cost for nothing.
  if (!code || code->is_null() || kit::isScalar(*code))
    code_ = kit::describe(code);
  else
    code_ = code->is_array() ? "(array)" : "(dictionary)";
  msg_ = kit::optionalStringForKey(dic, "comment");
}

ApiError ApiRetObj::error() const {
  ApiError result;
  result.domain = msg_ ? *msg_ : kFallbackMessage;
  result.code = 0;
  return result;
}

std::string ApiRetObj::failureText(const kit::Value& reply) {
  if (reply.is_object()) {
    if (auto comment = kit::optionalStringForKey(reply, "comment"); comment && !comment->empty()) return *comment;
  }
  return kFallbackMessage;
}
