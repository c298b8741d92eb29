#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
}

// The share screen the studio opens after a composition is saved: six platform buttons (tags 1
// to 6: WeChat moments, WeChat friend, QZone, QQ friend, Sina Weibo, Douban) that post the
// composed picture to that platform, once the user is logged in. Opened by identifier with the
// query {"image": <the picture's PNG or JPEG bytes as data>} (see queryDataWithImage). Main thread
// only.
class ShareViewController : public BaseViewController {
 public:
  static constexpr const char* kSceneIdentifier = "ShareViewController";
  static constexpr const char* kTitle = "分享";
  static constexpr const char* kProductName = "帧趣坊";
  // The app's web site, the link of a QZone post.
  static constexpr const char* kAppWebSiteAddress = "http://www.zhenqufang.com/";
  static constexpr const char* kDoubanText = "分享内嵌文字";

  // The query that hands `image` to this screen: its bytes (PNG) under "image"; no entry for null.
  static kit::Value queryDataWithImage(const kit::ImagePtr& image);
  // The picture under "image" of a query (PNG or JPEG bytes as data); null, with a log line when
  // the entry is there but holds no picture.
  static kit::ImagePtr imageFromQueryData(const std::optional<kit::Value>& queryData);

  void viewDidLoad() override;

  // The picture to share; read from the query when the view loads.
  const kit::ImagePtr& image() const { return image_; }

  // A platform button's action: posts `image` to the platform of the sender's tag.
  void clicked(const kit::View& sender);
  // The platform buttons, tags 1 to 6.
  std::shared_ptr<kit::Button> buttonWithTag(int tag) const;

 private:
  void share(int tag);

  kit::ImagePtr image_;
};
