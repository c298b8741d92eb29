/*
 * Makes the screen's table on load and hands it weak pointers to the controller, so that the two
 * do not own each other in a cycle.
 */
#include "kit/ui/TableViewController.h"

#include "kit/ui/Screen.h"

namespace kit {

std::shared_ptr<TableView> TableViewController::tableView() {
  // Null when a subclass's `loadView` sets another kind of view.
  return std::dynamic_pointer_cast<TableView>(view());
}

void TableViewController::loadView() {
  auto table = std::make_shared<TableView>(Screen::main().bounds(), style_);
  table->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
  auto self = std::static_pointer_cast<TableViewController>(sharedViewController());
  table->setDataSource(std::weak_ptr<TableViewDataSource>(self));
  table->setDelegate(std::weak_ptr<TableViewDelegate>(self));
  setView(table);
}

}  // namespace kit
