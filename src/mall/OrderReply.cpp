/*
 * Sorts server replies into those to go on with, given as nullopt, and those refused, given as the
 * text to show. confirmReceipt() sends its request and lets receiptRefusal() decide between the
 * error overlay and the caller's received(). Nothing is stored here; what follows a reply lives in
 * the callbacks.
 */
#include "mall/OrderReply.h"

#include "core/LSUserModel.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/ViewController.h"
#include "ui/alert/UIViewController+alertView.h"

namespace OrderReply {

std::optional<std::string> refusal(const kit::Value& reply, const char* required) {
  const bool refused = !reply.is_object() || kit::intForKey(reply, "code") != 0 ||
                       (required && !kit::optionalStringForKey(reply, required));
  if (!refused) return std::nullopt;
  const std::string comment = kit::stringForKey(reply, "comment");
  return comment.empty() ? std::string("操作失败，请稍后再试") : comment;
}

// The code is compared as text. A comment that is present is used as it stands, without the test
// for empty text that refusal() makes.
std::optional<std::string> receiptRefusal(const kit::Value& reply) {
  if (kit::describe(kit::valueForKey(reply, "code")) == "0") return std::nullopt;
  const kit::Value* comment = kit::findValue(reply, "comment");
  return comment ? kit::describe(*comment) : std::string("确认收货失败");
}

bool confirmReceipt(const std::string& uuid, std::weak_ptr<kit::ViewController> screen, std::function<void()> over,
                    std::function<void()> received) {
  auto sent = LSUserModel::sharedModel()->GetOrvelDataMethod(
      "/set/confirmReceipt", kit::Value{{"uuid", uuid}},
      [screen = std::move(screen), over = std::move(over), received = std::move(received)](
          const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
          const std::shared_ptr<kit::HttpRequest>&) {
        auto self = screen.lock();
        if (!self) return;
        // Runs ahead of the outcome, so failure, refusal and acceptance all pass through it.
        over();
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          // Leaves before hideAlert(), so the alert stays up after a failed request.
          return;
        }
        alertView::hideAlert(*self);
        // Only an accepted confirmation marks the order received; a refusal says why.
        if (const auto refused = receiptRefusal(reply)) {
          kit::StatusOverlay::showErrorWithStatus(*refused);
          return;
        }
        kit::StatusOverlay::dismiss();
        received();
      });
  return sent != nullptr;
}

// A missing entry, an array or a dictionary gives false, and so does a text such as "00".
bool readsZero(const kit::Value& reply, const char* key) {
  const kit::Value* value = kit::findValue(reply, key);
  return value && kit::isScalar(*value) && kit::describe(*value) == "0";
}

}  // namespace OrderReply
