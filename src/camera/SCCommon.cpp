/*
 * Helpers without state of their own; only the album save has a flow: the library's completion
 * passes through imageDidFinishSaving, which ends in either an alert or a notification.
 */
#include "camera/SCCommon.h"

#include <memory>

#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/View.h"

kit::ImagePtr SCCommon::createImageWithColor(kit::Color color, kit::Size size) {
  return kit::Image::blank(size, color, 1);
}

void SCCommon::drawALineWithFrame(const kit::Rect& frame, kit::Color color, kit::View& host) {
  auto line = std::make_shared<kit::View>(frame);
  line->setBackgroundColor(color);
  // With interaction on, the line could take touches meant for the view beneath it.
  line->setUserInteractionEnabled(false);
  host.addSubview(line);
}

void SCCommon::saveImageToPhotoAlbum(const kit::ImagePtr& image) {
  // The block holds the photo, since the success notification needs it after this call has
  // returned.
  kit::PhotoAlbum::saveImage(image, [image](const auto& file, const auto& error) {
    (void)file;
    imageDidFinishSaving(image, error.has_value());
  });
}

void SCCommon::imageDidFinishSaving(const kit::ImagePtr& image, bool failed) {
  if (failed) {
    auto alert = std::make_shared<kit::AlertView>("出错了!", "存不了T_T", std::weak_ptr<kit::AlertViewDelegate>(),
                                                  std::string("Ok"));
    alert->show();
    return;
  }
  kit::Log::line("保存成功");
  kit::NotificationCenter::defaultCenter().post(kSaveImageNotification, nullptr,
                                                {{"Key", image}});
}
