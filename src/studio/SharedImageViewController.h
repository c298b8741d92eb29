#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"
#include "kit/ui/ViewController.h"

namespace kit {
class ImageView;
class ScrollView;
class Responder;
}  // namespace kit

// Saves one composition: writes it to the album, uploads it (with the compositions whose upload
// failed before) when uploads are on and the user is logged in, and opens the share page. The
// composer makes one per save, sets `image` and `movieid`, calls saveImageToAblm() and lets go:
// the object keeps itself alive until its album write and upload have answered.
//
// The picture is PNG-encoded once, off the main thread; the album file, the upload, the retry
// list and the share page all get those bytes.
//
// It is also a preview screen (picture, "提交" with an action sheet) that nothing presents.
class SharedImageViewController : public kit::ViewController {
 public:
  static constexpr const char* kSavedText = "保存成功";
  static constexpr const char* kSaveFailedText = "保存失败！";
  static constexpr const char* kShareIdentifier = "ShareViewController";
  static constexpr const char* kPreviewTitle = "预览";
  static constexpr const char* kSubmitTitle = "提交";

  const std::shared_ptr<kit::ImageView>& sharedImageView() const { return sharedImageView_; }
  const std::shared_ptr<kit::ScrollView>& contentView() const { return contentView_; }
  const kit::ImagePtr& image() const { return image_; }
  void setImage(kit::ImagePtr image) { image_ = std::move(image); }
  const std::optional<std::string>& movieid() const { return movieid_; }
  void setMovieid(std::optional<std::string> movieid) { movieid_ = std::move(movieid); }
  std::int64_t recordResourceId() const { return recordResourceId_; }

  // Starts a save of `image`; returns at once.
  void saveImageToAblm();
  void saveTapHandler();
  // The album's answer: the file written, or the reason it was not.
  void imageSavedToPhotosAlbum(const std::optional<std::filesystem::path>& file, const std::optional<std::string>& error);

  // --- The preview screen ---
  void viewDidLoad() override;
  void initResource();
  void initNavgationBar();
  void preViewBtnAction(kit::Responder* sender);
  void againCreate();
  void backAction(kit::Responder* sender);
  void gotoCardShow();

 private:
  std::shared_ptr<SharedImageViewController> self();

  std::shared_ptr<kit::ImageView> sharedImageView_;
  std::shared_ptr<kit::ScrollView> contentView_;
  kit::ImagePtr image_;
  std::optional<std::string> movieid_;
  std::int64_t recordResourceId_ = 0;
  std::shared_ptr<const kit::Bytes> png_;
  // Uploads were on when the save began, and the composition waits in the retry list.
  bool uploading_ = false;
  bool recorded_ = false;
  // Held from saveImageToAblm() until the album and the upload have answered.
  std::shared_ptr<SharedImageViewController> keepAlive_;
};
