#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "filmframe/server/RecordedRequest.h"

namespace filmframe::server {

class StateStore;

// Compositions the app's users upload ("/movie/uploadTemplatePic"): each upload is kept with its
// sender ("id"), movie, kind ("type") and its picture parts in the order they arrived. A movie the
// catalogue does not know, or an upload without a picture, is refused and nothing is kept. The
// same pictures from the same member for the same movie are kept once: a repeat is answered as
// the first was.
class UploadService {
 public:
  using Params = std::map<std::string, std::string>;
  static constexpr const char* kPath = "/movie/uploadTemplatePic";

  explicit UploadService(StateStore& store);

  static bool handles(const std::string& path);
  nlohmann::json reply(const Params& params, const std::vector<RecordedFile>& files);

  // Every accepted upload, oldest first: {"id", "movieid", "type", "time", "parts": [{"name",
  // "filename", "contentType", "size", "sha256"}]}.
  nlohmann::json uploads() const;

 private:
  // Whether the member already has an upload for the movie of exactly these pictures (their
  // sha256, in order). Called with the store locked.
  bool alreadyKept(const std::string& account, const std::string& movie, const std::vector<std::string>& digests) const;

  StateStore& store_;
};

}  // namespace filmframe::server
