#pragma once

#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

// One part of a multipart/form-data body. A part with a file name is a file part and carries its
// content type; one without is a plain text field.
struct MultipartPart {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::string data;

  static MultipartPart field(std::string name, std::string value);
  static MultipartPart file(std::string name, std::string fileName, std::string contentType, std::string data);
};

// A multipart/form-data body: the form parameters first, as text fields, then the parts in the
// order given.
class MultipartForm {
 public:
  MultipartForm() = default;
  MultipartForm(const Value& params, std::vector<MultipartPart> parts);

  void addPart(MultipartPart part);

  const std::vector<MultipartPart>& parts() const { return parts_; }
  // The boundary is chosen when the body is built so that no part's bytes contain it.
  const std::string& boundary() const { return boundary_; }
  // "multipart/form-data; boundary=..." (valid after `body()`).
  std::string contentType() const;
  std::string body();

 private:
  std::vector<MultipartPart> parts_;
  std::string boundary_;
};

}  // namespace kit
