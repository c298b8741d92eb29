#pragma once

#include <memory>

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kit {

// A screen whose view is one table filling it. The screen is the table's data source and
// delegate; subclasses answer for the rows.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit TableViewController(TableViewStyle style = TableViewStyle::Plain) : style_(style) {}

  // The table (loads the view when needed).
  std::shared_ptr<TableView> tableView();

  std::int64_t numberOfRowsInSection(TableView&, std::int64_t /*section*/) override { return 0; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override { return nullptr; }

 protected:
  void loadView() override;

 private:
  TableViewStyle style_;
};

}  // namespace kit
