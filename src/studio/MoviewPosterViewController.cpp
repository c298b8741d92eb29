/*
 * Feeds a list of stills to a table and turns the first tap into one delegate call and a delayed
 * pop. The table is built on first use and asks this controller for its rows. Each cell's block
 * carries its row to choose(), which informs the delegate at once and leaves the pop to the main
 * queue. The chosen_ flag is not reset, so one picker serves one choice.
 */
#include "studio/MoviewPosterViewController.h"

#include <chrono>

#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "studio/MoviePosterCell.h"

void MoviewPosterViewController::setDataSorce(std::vector<std::shared_ptr<JuZhao>> stills) {
  // Stored before the reload, since the table reads its row count and cells from this list.
  dataSorce_ = std::move(stills);
  tableView()->reloadData();
}

void MoviewPosterViewController::setTitle(std::optional<std::string> title) {
  // The label needs the loaded view, and the title is kept nowhere else, so setting it earlier
  // would lose it.
  loadViewIfNeeded();
  if (navTitleLabel()) navTitleLabel()->setText(title.value_or(""));
}

const std::shared_ptr<kit::TableView>& MoviewPosterViewController::tableView() {
  if (!tableView_) {
    auto screenView = view();
    tableView_ = std::make_shared<kit::TableView>(screenView->bounds());
    // The table gets weak references because this controller owns it. A shared pointer to the
    // controller must already exist here.
    auto self = std::dynamic_pointer_cast<MoviewPosterViewController>(sharedViewController());
    tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
    tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
    tableView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
    screenView->addSubview(tableView_);
  }
  return tableView_;
}

const std::shared_ptr<kit::ImageView>& MoviewPosterViewController::imgView() {
  if (!imgView_) {
    const float rowHeight = static_cast<float>(kRowDesignHeight) * WJUtility::sharedInstance()->autoSizeScaleY();
    imgView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, kit::Screen::main().bounds().width(), rowHeight));
  }
  return imgView_;
}

std::int64_t MoviewPosterViewController::numberOfRowsInSection(kit::TableView&, std::int64_t) {
  return static_cast<std::int64_t>(dataSorce_.size());
}

std::optional<double> MoviewPosterViewController::heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) {
  // At a vertical scale of 1.2 a row is 205 * 1.2 = 246 points high.
  return static_cast<float>(kRowDesignHeight) * WJUtility::sharedInstance()->autoSizeScaleY();
}

std::shared_ptr<kit::TableViewCell> MoviewPosterViewController::cellForRowAtIndexPath(kit::TableView& tableView,
                                                                                     const kit::IndexPath& indexPath) {
  auto cell = MoviePosterCell::moviePosterCellWithTableView(tableView);
  if (!cell) return nullptr;
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Gray);
  cell->addGesTure();
  std::weak_ptr<MoviewPosterViewController> weakSelf =
      std::dynamic_pointer_cast<MoviewPosterViewController>(sharedViewController());
  const std::int64_t row = indexPath.row;
  // Set again for each row handed out, so a reused cell reports its present row and not the one it
  // showed before.
  cell->setBlock([weakSelf, row](MoviePosterCell&) {
    if (auto picker = weakSelf.lock()) picker->choose(row);
  });
  cell->setBackgroundColor(kit::Color::gray());
  const auto index = static_cast<std::size_t>(row);
  cell->setJz(index < dataSorce_.size() ? dataSorce_[index] : nullptr);
  return cell;
}

void MoviewPosterViewController::choose(std::int64_t row) {
  // The first choice decides: a second tap during the wait or the slide must not pop again, which
  // would take the composer off the stack with it.
  if (chosen_) return;
  // With the delegate gone the tap has no effect: no pop is scheduled and chosen_ stays false.
  auto delegate = delegate_.lock();
  if (!delegate) return;
  chosen_ = true;
  delegate->moviewPosterViewControllerDelegate(*this, row);
  std::weak_ptr<MoviewPosterViewController> weakSelf =
      std::dynamic_pointer_cast<MoviewPosterViewController>(sharedViewController());
  // The weak capture lets a picker that is dismissed during the wait be freed; the delayed call
  // then does nothing.
  kit::DispatchQueue::main()->after(std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kPopDelay)),
                                    [weakSelf] {
                                      if (auto picker = weakSelf.lock()) picker->delayOperation();
                                    });
}

void MoviewPosterViewController::delayOperation() {
  auto navigation = navigationController();
  // Pops only while this picker is on top. If the user has already gone back, or another screen
  // covers it, the pop would remove the wrong screen.
  if (!navigation || navigation->topViewController().get() != this) return;
  navigation->popViewControllerAnimated(true);
}
