/*
 * Builds the error handed to API callers, from a transport failure or for a reply that cannot be
 * used; userInfo is an object in both cases, even when empty.
 */
#include "core/ApiError.h"

ApiError ApiError::fromHttpError(const kit::HttpError& error) {
  ApiError result;
  result.domain = error.domain;
  result.code = error.code;
  result.userInfo = kit::Value::object();
  // Details that are empty or zero are left out, so a key is present only with a real value.
  if (!error.url.empty()) result.userInfo["url"] = error.url;
  if (!error.detail.empty()) result.userInfo["detail"] = error.detail;
  if (error.statusCode != 0) result.userInfo["statusCode"] = error.statusCode;
  if (!error.responseBody.empty()) result.userInfo["responseBody"] = error.responseBody;
  return result;
}

ApiError ApiError::unusableReply(const std::string& url) {
  ApiError result;
  result.code = kit::HttpError::CannotParseResponse;
  result.domain = kit::HttpError::domainFor(result.code);
  result.userInfo = kit::Value::object();
  if (!url.empty()) result.userInfo["url"] = url;
  return result;
}

std::string ApiError::describe() const { return std::to_string(code) + " " + domain; }
