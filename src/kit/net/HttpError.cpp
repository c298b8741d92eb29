/*
 * Turns the ways a request can fail into one error value holding a numeric code, a Chinese text
 * for the user and a technical detail. Both fromCurl and badStatus go through make, which takes
 * the user text from domainFor, so a code reads the same wherever it arises. The functions share
 * no state, and describe flattens a finished error into a log line.
 */
#include "kit/net/HttpError.h"

#include <cerrno>

#include <curl/curl.h>

namespace kit {

// A new Code needs a case here too: without one it falls to the default and its errors carry an
// empty domain.
std::string HttpError::domainFor(int code) {
  switch (code) {
    case Cancelled: return "已取消";
    case BadUrl: return "无效的网址";
    case TimedOut: return "请求超时";
    case UnsupportedUrl: return "不支持的网址";
    case CannotFindHost: return "找不到服务器";
    case CannotConnectToHost: return "无法连接服务器";
    case NetworkConnectionLost: return "网络连接已中断";
    case TooManyRedirects: return "重定向次数过多";
    case NotConnectedToInternet: return "网络未连接";
    case BadServerResponse: return "请求失败";
    case CannotDecodeRawData: return "无法解码数据";
    case CannotDecodeContentData: return "无法识别服务器返回的内容";
    case CannotParseResponse: return "无法解析服务器返回的内容";
    case DataLengthExceedsMaximum: return "数据过大";
    case SecureConnectionFailed: return "无法建立安全连接";
    case ServerCertificateUntrusted: return "服务器证书无效";
    case Unknown: return "网络请求失败";
    default: return "";
  }
}

// statusCode stays 0 and responseBody empty; a caller that has a reply fills them in afterwards,
// as badStatus does.
HttpError HttpError::make(int code, std::string detail, std::string url) {
  HttpError error;
  error.code = code;
  error.domain = domainFor(code);
  error.detail = std::move(detail);
  error.url = std::move(url);
  return error;
}

HttpError HttpError::fromCurl(int curlCode, long osErrno, std::string detail, std::string url) {
  // The engine passes libcurl's error buffer, which is empty when libcurl wrote no message; the
  // generic text for the result code then stands in.
  if (detail.empty()) detail = curl_easy_strerror(static_cast<CURLcode>(curlCode));
  int code = Unknown;
  switch (static_cast<CURLcode>(curlCode)) {
    // Covers time-outs libcurl reports itself. The engine's idle limit doesn't pass through here:
    // expireIdle makes its own TimedOut error.
    case CURLE_OPERATION_TIMEDOUT:
      code = TimedOut;
      break;
    case CURLE_COULDNT_CONNECT:
      // Refused or unanswered means the host is the problem; no route means this machine is.
      code = (osErrno == ENETUNREACH || osErrno == EHOSTUNREACH || osErrno == ENETDOWN)
                 ? NotConnectedToInternet
                 : CannotConnectToHost;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      code = CannotFindHost;
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    // The connection closed before the announced length had arrived, so this counts as a loss, not
    // as a bad reply.
    case CURLE_PARTIAL_FILE:
      code = NetworkConnectionLost;
      break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
      code = CannotParseResponse;
      break;
    case CURLE_BAD_CONTENT_ENCODING:
      code = CannotDecodeRawData;
      break;
    case CURLE_URL_MALFORMAT:
      code = BadUrl;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      code = UnsupportedUrl;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      code = TooManyRedirects;
      break;
    case CURLE_FILESIZE_EXCEEDED:
      code = DataLengthExceedsMaximum;
      break;
    // Kept apart from the TLS failures below so that the user is told the certificate was refused,
    // not just that no secure connection could be made.
    case CURLE_PEER_FAILED_VERIFICATION:
      code = ServerCertificateUntrusted;
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      code = SecureConnectionFailed;
      break;
    case CURLE_ABORTED_BY_CALLBACK:
      code = Cancelled;
      break;
    default:
      code = Unknown;
      break;
  }
  return make(code, std::move(detail), std::move(url));
}

HttpError HttpError::badStatus(int status, std::string body, std::string url) {
  HttpError error = make(BadServerResponse, "status " + std::to_string(status), std::move(url));
  // Added after the standard text, so a 404 gives "请求失败（404）" while the code stays
  // BadServerResponse.
  error.domain += "（" + std::to_string(status) + "）";
  error.statusCode = status;
  error.responseBody = std::move(body);
  return error;
}

// A 404 from badStatus gives "-1011 请求失败（404） (status 404)". The URL and the reply body are left
// out.
std::string HttpError::describe() const {
  std::string text = std::to_string(code) + " " + domain;
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

}  // namespace kit
