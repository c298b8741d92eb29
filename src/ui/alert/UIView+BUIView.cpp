/*
 * Lets a block receive the button choice of an alert or sheet by putting an Attachment in place as
 * its delegate. The config calls find or create the view's Attachment in a static table, note the
 * earlier delegate and store the block; the show calls do this before showing. A click runs the
 * block and then puts the earlier delegate back.
 */
#include "ui/alert/UIView+BUIView.h"

#include <algorithm>
#include <vector>

namespace BUIView {

namespace {

// What is attached to one alert or sheet: its block and the delegate it had before. It stands
// in as the view's delegate while the block is attached.
class Attachment : public kit::AlertViewDelegate, public kit::ActionSheetDelegate {
 public:
  // A separate flag is needed because an empty previous delegate is a valid value to remember.
  bool remembered = false;
  std::weak_ptr<kit::AlertViewDelegate> previousAlertDelegate;
  std::weak_ptr<kit::ActionSheetDelegate> previousSheetDelegate;
  CompletionHandler handler;

  void clickedButtonAtIndex(kit::AlertView& alert, int index) override {
    if (!handler) return;
    // The copy keeps the running block alive if it calls config on the same view and so replaces
    // handler.
    auto keep = handler;
    keep(index);
    alert.setDelegate(previousAlertDelegate);
  }
  void clickedButtonAtIndex(kit::ActionSheet& sheet, int index) override {
    if (!handler) return;
    auto keep = handler;
    keep(index);
    sheet.setDelegate(previousSheetDelegate);
  }
};

// Attachments live as long as their view: the table holds the view weakly and drops the
// entries of views that are gone whenever it is used.
struct Entry {
  std::weak_ptr<kit::View> view;
  // Only compared as an address, never dereferenced.
  const kit::View* key;
  // The owning reference: views are handed only a weak pointer to it as their delegate.
  std::shared_ptr<Attachment> attachment;
};

std::vector<Entry>& table() {
  static std::vector<Entry> entries;
  return entries;
}

std::shared_ptr<Attachment> attachmentFor(kit::View& view) {
  auto& entries = table();
  // Must come before the search, since a new view can be allocated at the address of one that is
  // gone and would otherwise match its old entry.
  std::erase_if(entries, [](const Entry& e) { return e.view.expired(); });
  for (const auto& e : entries) {
    if (e.key == &view) return e.attachment;
  }
  auto attachment = std::make_shared<Attachment>();
  entries.push_back({view.weak_from_this().expired() ? std::weak_ptr<kit::View>() : view.sharedView(), &view,
                     attachment});
  return attachment;
}

}  // namespace

void config(kit::AlertView& alert, CompletionHandler handler) {
  if (!handler) return;
  auto attachment = attachmentFor(alert);
  // Without this check a second config would remember the Attachment itself as the earlier
  // delegate. With delegate D, config with h1 and then h2 still remembers D; a click runs h2 and
  // restores D.
  if (!attachment->remembered) {
    attachment->previousAlertDelegate = alert.delegate();
    attachment->remembered = true;
  }
  alert.setDelegate(std::weak_ptr<kit::AlertViewDelegate>(attachment));
  attachment->handler = std::move(handler);
}

// Same steps as for an alert, but with the sheet's own remembered delegate.
void config(kit::ActionSheet& sheet, CompletionHandler handler) {
  if (!handler) return;
  auto attachment = attachmentFor(sheet);
  if (!attachment->remembered) {
    attachment->previousSheetDelegate = sheet.delegate();
    attachment->remembered = true;
  }
  sheet.setDelegate(std::weak_ptr<kit::ActionSheetDelegate>(attachment));
  attachment->handler = std::move(handler);
}

// Without a block the alert is still shown and keeps its own delegate.
void showWithCompletionHandler(kit::AlertView& alert, CompletionHandler handler) {
  if (handler) config(alert, std::move(handler));
  alert.show();
}

// The block is attached first so that it is in place for any choice made once the sheet is up. An
// empty block leaves the delegate alone, and the sheet still shows.
void showInView(kit::ActionSheet& sheet, const std::shared_ptr<kit::View>& view, CompletionHandler handler) {
  config(sheet, std::move(handler));
  sheet.showInView(view);
}

void showFromToolbar(kit::ActionSheet& sheet, const std::shared_ptr<kit::Toolbar>& toolbar, CompletionHandler handler) {
  config(sheet, std::move(handler));
  sheet.showFromToolbar(toolbar);
}

void showFromTabBar(kit::ActionSheet& sheet, const std::shared_ptr<kit::TabBar>& tabBar, CompletionHandler handler) {
  config(sheet, std::move(handler));
  sheet.showFromTabBar(tabBar);
}

void showFromRect(kit::ActionSheet& sheet, kit::Rect rect, const std::shared_ptr<kit::View>& view, bool animated,
                  CompletionHandler handler) {
  config(sheet, std::move(handler));
  sheet.showFromRect(rect, view, animated);
}

void showFromBarButtonItem(kit::ActionSheet& sheet, const std::shared_ptr<kit::BarButtonItem>& item, bool animated,
                           CompletionHandler handler) {
  config(sheet, std::move(handler));
  sheet.showFromBarButtonItem(item, animated);
}

}  // namespace BUIView
