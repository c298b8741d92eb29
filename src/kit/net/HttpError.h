#pragma once

#include <string>

namespace kit {

// Why a request did not deliver a reply: a transport failure, a status outside 200-299, or a reply
// that could not be decoded. `domain` is a short text meant for the user; `detail` is the
// technical text for logs.
struct HttpError {
  // Codes follow the phone platform's URL-loading codes, which the app's error wording relies on.
  enum Code : int {
    Unknown = -1,
    Cancelled = -999,
    BadUrl = -1000,
    TimedOut = -1001,
    UnsupportedUrl = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    TooManyRedirects = -1007,
    NotConnectedToInternet = -1009,
    BadServerResponse = -1011,
    CannotDecodeRawData = -1015,
    CannotDecodeContentData = -1016,
    CannotParseResponse = -1017,
    DataLengthExceedsMaximum = -1103,
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
  };

  int code = Unknown;
  std::string domain;
  std::string detail;
  std::string url;
  // The reply's status and body when there was one (always for BadServerResponse).
  int statusCode = 0;
  std::string responseBody;

  // An error with the standard user text for `code`.
  static HttpError make(int code, std::string detail = {}, std::string url = {});
  // The user text that goes with a code ("" for codes the client never makes).
  static std::string domainFor(int code);
  // The error for a failed libcurl transfer: its result code and, for connection failures, the
  // operating system's errno (a missing route means the machine is offline, not that the host
  // refused).
  static HttpError fromCurl(int curlCode, long osErrno, std::string detail = {}, std::string url = {});
  // The error for a reply whose status is outside 200-299.
  static HttpError badStatus(int status, std::string body, std::string url = {});

  // One line for logs: "<code> <domain> (<detail>)".
  std::string describe() const;
};

}  // namespace kit
