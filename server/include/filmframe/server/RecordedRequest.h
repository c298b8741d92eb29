#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace filmframe::server {

// One file part of a multipart request, as the server received it.
struct RecordedFile {
  std::string name;         // the form field's name
  std::string filename;     // the file name the client gave
  std::string contentType;  // the part's content type
  std::string bytes;        // the part's content

  std::size_t size() const { return bytes.size(); }
};

// What the server saw of one request, for tests to assert what the app sent.
struct RecordedRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // decoded path without the query, e.g. "/user/login"
  std::string target;  // the request target as sent, query included (keeps the parameter order)
  std::map<std::string, std::string> query;  // decoded query parameters (a repeated key: the last)
  std::map<std::string, std::string> form;   // url-encoded body fields and multipart text fields
  std::vector<RecordedFile> files;           // multipart parts that carry a file name
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // the raw body (empty for multipart requests)
  std::chrono::system_clock::time_point time;

  // The value of a query parameter, else of a form field.
  std::optional<std::string> param(const std::string& key) const;
  const RecordedFile* file(const std::string& name) const;
  std::optional<std::string> header(const std::string& name) const;  // case-insensitive

  // The record as JSON: file parts carry their size, not their bytes, and passwords, codes,
  // tokens and platform user ids read "***".
  nlohmann::json toJson() const;
};

}  // namespace filmframe::server
