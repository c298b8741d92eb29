/*
 * Builds labels and tables for the mall's screens and runs their list requests. The builders
 * attach the new view to its parent and return it for the caller to keep; requestList returns at
 * once and answers later through a callback, holding the screen only weakly in between.
 */
#include "mall/MallViews.h"

#include "core/LSUserModel.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/StatusOverlay.h"
#include "ui/base/WaitingOverlay.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace MallViews {

std::shared_ptr<kit::Label> addLabel(kit::View& parent, double size, kit::Color color) {
  auto label = std::make_shared<kit::Label>();
  label->setFont(kit::Font::systemFont(size));
  label->setTextColor(color);
  parent.addSubview(label);
  return label;
}

std::shared_ptr<kit::TableView> addListTable(kit::View& parent, std::shared_ptr<kit::TableViewDataSource> dataSource,
                                             std::shared_ptr<kit::TableViewDelegate> delegate) {
  const kit::Color grey = kit::Color::fromRGBA8(245, 245, 245);
  parent.setBackgroundColor(grey);
  auto table = std::make_shared<kit::TableView>(parent.bounds());
  table->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  table->setBackgroundColor(grey);
  table->setDataSource(std::move(dataSource));
  table->setDelegate(std::move(delegate));
  parent.addSubview(table);
  return table;
}

void requestList(const std::string& path, const kit::Value& params, std::weak_ptr<kit::ViewController> screen,
                 std::function<void(const kit::Value& reply)> onReply) {
  LSUserModel::sharedModel()->GetOrvelDataMethod(
      path, params,
      [screen = std::move(screen), onReply = std::move(onReply)](const std::optional<ApiError>& error,
                                                                 const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                                                                 const std::shared_ptr<kit::HttpRequest>&) {
        // This strong pointer lasts until onReply has returned, so a callback that locks its own
        // weak pointer to the same screen finds it there.
        const auto alive = screen.lock();
        if (!alive) return;
        // A failure ends here without calling onReply, so the caller's records stay as they were.
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        const auto state = alive->appearState();
        // Appearing counts too, since a quick reply can land before the transition has finished.
        if (state == kit::ViewController::AppearState::Appearing || state == kit::ViewController::AppearState::Appeared) {
          WaitingOverlay::dismiss();
        }
        onReply(reply);
      });
}

}  // namespace MallViews
