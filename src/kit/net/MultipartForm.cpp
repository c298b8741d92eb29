/*
 * Collects form parameters and file parts and writes them out as one multipart/form-data body.
 * `body()` picks a new boundary on each call, checks it against the data of the parts and frames
 * each part with it. `contentType()` repeats the boundary stored by that call, so the header must
 * be taken after the body it belongs to.
 */
#include "kit/net/MultipartForm.h"

#include <random>

#include "kit/net/FormEncoding.h"

namespace kit {
namespace {

// Quotes, CR and LF would end the header's quoted name early; they are escaped the way browsers
// do it.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "%22"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

// Header text must stay on one line whatever the caller passed.
std::string oneLine(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

std::string randomBoundary() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static const char* const hex = "0123456789abcdef";
  std::string out = "Boundary+";
  for (int i = 0; i < 24; ++i) out.push_back(hex[generator() & 0x0F]);
  return out;
}

}  // namespace

MultipartPart MultipartPart::field(std::string name, std::string value) {
  return {std::move(name), {}, {}, std::move(value)};
}

MultipartPart MultipartPart::file(std::string name, std::string fileName, std::string contentType,
                                  std::string data) {
  return {std::move(name), std::move(fileName), std::move(contentType), std::move(data)};
}

MultipartForm::MultipartForm(const Value& params, std::vector<MultipartPart> parts) {
  for (auto& field : formFields(params)) parts_.push_back(MultipartPart::field(field.name, field.value));
  for (auto& part : parts) parts_.push_back(std::move(part));
}

void MultipartForm::addPart(MultipartPart part) { parts_.push_back(std::move(part)); }

std::string MultipartForm::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

std::string MultipartForm::body() {
  // With 24 random hex digits a clash is very unlikely, but a match inside a part's data would end
  // that part early for the reader, so a new boundary is drawn until no part contains it.
  for (;;) {
    boundary_ = randomBoundary();
    bool clash = false;
    for (const auto& part : parts_) clash = clash || part.data.find(boundary_) != std::string::npos;
    if (!clash) break;
  }
  std::string out;
  for (const auto& part : parts_) {
    out += "--" + boundary_ + "\r\n";
    out += "Content-Disposition: form-data; name=" + quoted(part.name);
    if (!part.fileName.empty()) out += "; filename=" + quoted(part.fileName);
    out += "\r\n";
    // A file part without a content type gets application/octet-stream; a plain field gets this
    // line only if a type was set on it.
    if (!part.fileName.empty() || !part.contentType.empty())
      out += "Content-Type: " + oneLine(part.contentType.empty() ? "application/octet-stream" : part.contentType) + "\r\n";
    out += "\r\n";
    out += part.data;
    out += "\r\n";
  }
  // The closing delimiter carries two extra dashes and is written even when there are no parts.
  out += "--" + boundary_ + "--\r\n";
  return out;
}

}  // namespace kit
