/*
 * Takes a picture out of the page query, shows a column of platform buttons and posts the picture
 * through the shared social service. The picture is decoded once, in viewDidLoad, and kept in
 * image_ for later taps. A tap goes to clicked(), which turns to the login gate if nobody is
 * logged in and otherwise calls share() with the button's tag.
 */
#include "ui/share/ShareViewController.h"

#include <array>

#include "kit/foundation/Log.h"
#include "kit/graphics/Font.h"
#include "kit/services/SocialService.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/StatusOverlay.h"
#include "ui/categories/UIColor+Help.h"
#include "ui/share/ShareLoginGate.h"

namespace {

constexpr double kShareButtonWidth = 160;
constexpr double kButtonHeight = 44;
constexpr double kButtonTop = 40;
constexpr double kButtonGap = 16;

struct PlatformButton {
  int tag;
  const char* title;
};
// The tags are the cases of the switch in share(), so a new entry needs a case there too; the
// order here is only the order on screen.
constexpr std::array<PlatformButton, 6> kButtons{{
    {1, "朋友圈"},
    {2, "微信好友"},
    {3, "QQ空间"},
    {4, "QQ好友"},
    {5, "新浪微博"},
    {6, "豆瓣"},
}};

void reportSuccess(const kit::SocialResponse& response) {
  // Any other response code leaves the screen as it is, with no message.
  if (response.responseCode == kit::kSocialResponseSuccess) kit::StatusOverlay::showSuccessWithStatus("分享成功！");
}

}  // namespace

kit::Value ShareViewController::queryDataWithImage(const kit::ImagePtr& image) {
  kit::Value query = kit::Value::object();
  if (image) query["image"] = kit::dataValue(image->encodePNG());
  return query;
}

// No query, no entry and a null entry all quietly give null, as queryDataWithImage leaves the
// entry out for a null picture. Only an entry of the wrong type or one that does not decode is
// logged.
kit::ImagePtr ShareViewController::imageFromQueryData(const std::optional<kit::Value>& queryData) {
  if (!queryData) return nullptr;
  const kit::Value* entry = kit::findValue(*queryData, "image");
  if (!entry || entry->is_null()) return nullptr;
  if (!entry->is_binary()) {
    kit::Log::line("share: the \"image\" of the query is no picture: " + kit::describe(*entry));
    return nullptr;
  }
  const auto& bytes = entry->get_binary();
  auto image = kit::Image::fromData(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
  if (!image) kit::Log::line("share: the \"image\" of the query does not decode");
  return image;
}

void ShareViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);
  image_ = imageFromQueryData(pageQueryData());

  auto content = view();
  const double x = (content->bounds().width() - kShareButtonWidth) / 2;
  // Rows are 44 + 16 = 60 points apart: the first button starts at 40 and the sixth at 40 + 5 * 60
  // = 340.
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    auto button = std::make_shared<kit::Button>(
        kit::Rect(x, kButtonTop + i * (kButtonHeight + kButtonGap), kShareButtonWidth, kButtonHeight),
        kit::ButtonType::Custom);
    button->setTag(kButtons[i].tag);
    button->setTitle(kButtons[i].title);
    button->setTitleColor(Help::colorWithHexString("666666"));
    button->titleLabel()->setFont(kit::Font::systemFont(16));
    button->setBackgroundColor(kit::Color::white());
    button->setCornerRadius(6);
    // The screen's view holds the button and the button holds this action, so a strong pointer
    // would keep the screen alive in a cycle.
    std::weak_ptr<ShareViewController> weak = std::static_pointer_cast<ShareViewController>(sharedViewController());
    button->addTarget(
        [weak](kit::Control& sender) {
          if (auto self = weak.lock()) self->clicked(sender);
        },
        kit::ControlEvents::TouchUpInside);
    content->addSubview(button);
  }
}

std::shared_ptr<kit::Button> ShareViewController::buttonWithTag(int tag) const {
  // Before the view has loaded there are no buttons to find, and the answer is null.
  auto content = viewIfLoaded();
  if (!content) return nullptr;
  for (const auto& view : content->subviews()) {
    if (view->tag() == tag) {
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) return button;
    }
  }
  return nullptr;
}

// After the login prompt the tap is dropped, not remembered: the user has to tap again once logged
// in.
void ShareViewController::clicked(const kit::View& sender) {
  if (!ShareLoginGate::isLogin()) {
    ShareLoginGate::askToLogIn(*this);
    return;
  }
  share(static_cast<int>(sender.tag()));
}

void ShareViewController::share(int tag) {
  using kit::SocialPlatform;
  auto service = kit::SocialService::shared();
  // Captures by reference, which holds because it is called only before share() returns. A null
  // image_ is passed on as it is.
  const auto post = [&](SocialPlatform platform, std::string text) {
    service->postSNS({platform}, std::move(text), image_, std::nullopt, reportSuccess);
  };
  // Message types and the QZone link are set on the shared service, not passed with the post, so
  // each must be set before its post call.
  switch (tag) {
    case 1:
      service->setWechatMessageType(kit::WechatMessageType::Image);
      post(SocialPlatform::WechatTimeline, "");
      break;
    case 2:
      service->setWechatMessageType(kit::WechatMessageType::Image);
      post(SocialPlatform::WechatSession, "");
      break;
    case 3:
      service->setShareData(SocialPlatform::QZone, {kProductName, kAppWebSiteAddress});
      post(SocialPlatform::QZone, " ");
      break;
    case 4:
      service->setQQMessageType(kit::QQMessageType::Image);
      post(SocialPlatform::QQ, kProductName);
      break;
    case 5:
      post(SocialPlatform::Sina, "");
      break;
    case 6:
      post(SocialPlatform::Douban, kDoubanText);
      break;
    // A tag outside 1 to 6 posts nothing.
    default:
      break;
  }
}
