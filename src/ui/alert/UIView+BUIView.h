#pragma once

#include <functional>
#include <memory>

#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/View.h"

// A button choice from a system alert or action sheet through a block instead of a delegate
// class. The view takes a delegate of its own while the block is attached and gives the one it
// had back once a button was chosen. Main thread only.
namespace BUIView {

using CompletionHandler = std::function<void(int buttonIndex)>;

// Attaches the block (when given) and shows the alert.
void showWithCompletionHandler(kit::AlertView& alert, CompletionHandler handler);
// Attaches the block, replacing an earlier one; the delegate the view had before the first
// attachment is remembered. Nothing without a block.
void config(kit::AlertView& alert, CompletionHandler handler);
void config(kit::ActionSheet& sheet, CompletionHandler handler);
// Attaches the block and shows the sheet in the view.
void showInView(kit::ActionSheet& sheet, const std::shared_ptr<kit::View>& view, CompletionHandler handler);
// The same for the sheet's other show forms.
void showFromToolbar(kit::ActionSheet& sheet, const std::shared_ptr<kit::Toolbar>& toolbar, CompletionHandler handler);
void showFromTabBar(kit::ActionSheet& sheet, const std::shared_ptr<kit::TabBar>& tabBar, CompletionHandler handler);
void showFromRect(kit::ActionSheet& sheet, kit::Rect rect, const std::shared_ptr<kit::View>& view, bool animated,
                  CompletionHandler handler);
void showFromBarButtonItem(kit::ActionSheet& sheet, const std::shared_ptr<kit::BarButtonItem>& item, bool animated,
                           CompletionHandler handler);

}  // namespace BUIView
