#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Value.h"

namespace kit {
class HttpRequest;
}

// Sends finished compositions to the server ("/movie/uploadTemplatePic"): the one uploader for
// every screen that saves one (the regular composer and the legacy template screen send type "0",
// the fun-template camera "1").
//
//   if (CompositionUploader::uploadsAllowed())
//     CompositionUploader::shared().upload(png, movieid, templateId, "0", [](const auto& result) {...});
//
// - `png`: the composition's PNG bytes, encoded once by the sender; the album save may share them.
// - `movieid`: the movie's id (form field "movieid"). Empty: the line "参数有空值，上传失败" is
//   logged, nothing is kept or sent, and `upload` returns false.
// - `templateId`: the template it was made with; only the log line names it (the request has no
//   field for it).
// - `type`: the form field "type". The field "id" is the defaults text `userid` ("" when absent).
// - `completion` (main queue, may be empty): Accepted, Refused (a JSON reply whose "code" is an
//   integer other than 0) or Failed (no reply, an HTTP error, or a body that is not a JSON object
//   with an integer "code", or without one: that reads as 0), with the reply's "comment" when it
//   has one.
//
// A save that writes the picture to the album records it first, then sends or drops it:
//
//   uploader.record(png, movieid, [png, done] { kit::PhotoAlbum::savePNGData(png, done); });
//   ... album written:  uploader.send(png, movieid, templateId, "1", completion);
//   ... album failed:   uploader.drop(png);
//
// so that a process killed between the album write and the upload still has the picture in the
// retry list. `upload` does both steps at once, for a caller with no album write.
//
// No composition is lost: before anything is sent it is appended to the retry list (defaults key
// `uploadError`, PNG data items, oldest first) and the store is synchronized, so a process killed
// during the upload sends it with the next one. Each request carries the whole list as file parts
// "img" 0.jpg, 1.jpg…; accepted, exactly the items it carried leave the list; refused, only this
// save's item leaves it (the server said no to it); failed, everything stays. One request runs at a
// time: a save made meanwhile is appended at once and its request goes next, carrying what is left.
// The list keeps at most kRetryListMaxCount pictures and kRetryListMaxBytes bytes: a save past
// either drops the oldest first, with a log line.
//
// Main thread only.
class CompositionUploader {
 public:
  static constexpr const char* kPath = "/movie/uploadTemplatePic";
  static constexpr const char* kRetryListKey = "uploadError";
  static constexpr const char* kMissingParameterLog = "参数有空值，上传失败";
  static constexpr std::size_t kRetryListMaxCount = 20;
  static constexpr std::size_t kRetryListMaxBytes = std::size_t{200} << 20;

  enum class Outcome { Accepted, Refused, Failed };
  struct Result {
    Outcome outcome = Outcome::Failed;
    std::string comment;
  };
  using Completion = std::function<void(const Result&)>;

  static CompositionUploader& shared();

  // The upload switch `isConnectOpen` ("YES" when absent) is "YES" and `isLogin` is true.
  static bool uploadsAllowed();

  bool upload(std::shared_ptr<const kit::Bytes> png, std::string movieid, std::string templateId, std::string type,
              Completion completion);

  // Appends the composition to the retry list and runs `then` on the uploader's own queue once the
  // list is on disk (`then` must be safe there: the album's save calls are). With an empty
  // `movieid` it logs the missing parameter, keeps nothing and returns false without running `then`.
  bool record(const std::shared_ptr<const kit::Bytes>& png, const std::string& movieid, std::function<void()> then);
  // The album write of a save: recorded first when uploads are allowed, so `albumWrite` runs once
  // the list is on disk; otherwise (or without a movie, logged) it runs at once. True when
  // recorded: the caller then sends the composition once the album has it, and drops it when the
  // album refused it.
  bool recordThenWrite(const std::shared_ptr<const kit::Bytes>& png, const std::string& movieid,
                       std::function<void()> albumWrite);
  // Sends a recorded composition (with the rest of the list), as `upload` does after its append.
  void send(std::shared_ptr<const kit::Bytes> png, std::string movieid, std::string templateId, std::string type,
            Completion completion);
  // Takes a recorded composition out of the list again: its album write failed, so it was never
  // saved, and the person will save it again.
  void drop(const std::shared_ptr<const kit::Bytes>& png);

  // Whether a request is on the wire or waiting for one.
  bool isBusy() const { return current_ != nullptr || !waiting_.empty(); }

 private:
  struct Job {
    std::shared_ptr<const kit::Bytes> png;
    std::string movieid;
    std::string templateId;
    std::string type;
    Completion completion;
  };

  // Into the retry list (not yet on disk); false, logged, without a movie or a picture.
  bool append(const std::shared_ptr<const kit::Bytes>& png, const std::string& movieid);
  void sendNext();
  void finish(const Job& job, const kit::Value& sent, Result result);

  std::deque<Job> waiting_;
  std::shared_ptr<kit::HttpRequest> current_;
};
