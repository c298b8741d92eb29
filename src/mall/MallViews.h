#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/graphics/Color.h"

namespace kit {
class Label;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class ViewController;
class View;
}  // namespace kit

// Views the mall's lists and cells build alike, and the request that fills a list.
namespace MallViews {

// The mall's own grey for secondary text (briefs, prices, times) and its blue for actions, each
// the darkest of its look that still reads at 3:1 and more on white and on the light grey panels.
inline const kit::Color kQuietText = kit::Color::fromRGBA8(0x76, 0x76, 0x76);
inline const kit::Color kActionBlue = kit::Color::fromRGBA8(0x17, 0x86, 0x9a);

// A cell's label in the system font of `size` and that colour, added to `parent`; the cell lays
// it out.
std::shared_ptr<kit::Label> addLabel(kit::View& parent, double size, kit::Color color);

// A list screen's table over the whole of `parent`, growing with it, both on the light grey
// background; added to `parent`.
std::shared_ptr<kit::TableView> addListTable(kit::View& parent, std::shared_ptr<kit::TableViewDataSource> dataSource,
                                             std::shared_ptr<kit::TableViewDelegate> delegate);

// The generic call for a list screen's records: nothing once `screen` has gone; a failure shows
// its text; otherwise the status overlay goes (only while `screen` is the one shown: a list landing
// under the next screen leaves that screen's message alone) and `onReply` has the reply (on the
// main queue).
void requestList(const std::string& path, const kit::Value& params, std::weak_ptr<kit::ViewController> screen,
                 std::function<void(const kit::Value& reply)> onReply);

}  // namespace MallViews
