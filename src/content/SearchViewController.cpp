/*
 * Runs a movie search from a field placed on the navigation bar and shows either the stored
 * history or the latest results in one table. isShowHistory_ decides which list the row methods
 * read; it starts true and the first successful search turns it off for the rest of the screen's
 * life. The history is read from UserDefaults on first need, kept oldest first in dicArr_ and
 * turned into the displayed lisiArr_ lazily, so a change to dicArr_ must also reset lisiArrBuilt_.
 * Opening a result adds it to the history. The bar's controls lie outside the screen's view, so
 * they are hidden, raised and removed by hand.
 */
#include "content/SearchViewController.h"

#include "content/ContentRoutes.h"
#include "core/LSUserModel.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TableViewCell.h"
#include "ui/alert/UIViewController+alertView.h"

namespace {
constexpr const char* kCellIdentifier = "discoverCell";
}

SearchViewController::~SearchViewController() {
  // The bar's controls belong to this screen only.
  if (mySearchBar_) mySearchBar_->removeFromSuperview();
  if (cancelButton_) cancelButton_->removeFromSuperview();
}

void SearchViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);
  const kit::Rect screen = kit::Screen::main().bounds();
  auto self = std::static_pointer_cast<SearchViewController>(sharedViewController());
  // The button handlers take this weak pointer: the screen owns the buttons, and a strong one
  // would close a cycle.
  std::weak_ptr<SearchViewController> weakSelf = self;

  mySearchBar_ = std::make_shared<kit::SearchBar>(kit::Rect(10, 4, screen.width() - 20, 35));
  mySearchBar_->setShowsCancelButton(true);
  mySearchBar_->setPlaceholder("搜  索");
  mySearchBar_->setKeyboardType(kit::KeyboardType::NamePhonePad);
  mySearchBar_->setReturnKeyType(kit::ReturnKeyType::Search);
  mySearchBar_->setDelegate(std::static_pointer_cast<kit::SearchBarDelegate>(self));
  mySearchBar_->cancelButton()->setTitleColor(kit::Color::white());
  mySearchBar_->cancelButton()->setTitleColor(kit::Color::white(), kit::ControlState::Highlighted);
  // Lays the bar out now, because the frame of its cancel button is read just below.
  mySearchBar_->layoutIfNeeded();
  // A wider target laid over the bar's own cancel button.
  const kit::Rect cancel = mySearchBar_->cancelButton()->frame();
  cancelButton_ = std::make_shared<kit::Button>(
      kit::Rect(screen.width() - cancel.width() - 20, mySearchBar_->frame().y() + cancel.y(), cancel.width() + 20, 44),
      kit::ButtonType::Custom);
  cancelButton_->addTarget(
      weakSelf, [weakSelf](kit::Control&) {
        if (auto screen = weakSelf.lock()) screen->cancelBUttonClick();
      },
      kit::ControlEvents::TouchUpInside);
  // The wider target carries the "取消" a person reads, where the bar's own showed it: the one
  // under it could be seen but never touched.
  cancelButton_->setTitle(std::string(kit::SearchBar::kCancelTitle));
  cancelButton_->setTitleColor(kit::Color::white());
  cancelButton_->setTitleColor(kit::Color::white(), kit::ControlState::Highlighted);
  cancelButton_->titleLabel()->setFont(mySearchBar_->cancelButton()->titleLabel()->font());
  // The cancel button's frame is relative to the search bar; shifting it by the bar's origin puts
  // it in the same coordinates as cancelButton_.
  const kit::Rect under = cancel.offsetBy(mySearchBar_->frame().x(), mySearchBar_->frame().y());
  // A centred title moves by half of an inset, hence the factor 2. If the wide button's middle is
  // at x 290 and the covered one's at 280, a right inset of 20 moves the title 10 to the left,
  // onto the old place. The bottom inset raises it in the same way.
  cancelButton_->setTitleEdgeInsets(
      {0, 0, (cancelButton_->frame().midY() - under.midY()) * 2, (cancelButton_->frame().midX() - under.midX()) * 2});
  // Hidden only after its frame and font have been taken over; otherwise two titles would be drawn
  // on top of each other.
  mySearchBar_->cancelButton()->setHidden(true);
  if (auto navigation = navigationController()) {
    navigation->navigationBar()->addSubview(mySearchBar_);
    navigation->navigationBar()->addSubview(cancelButton_);
  }
  // The search bar is all the bar shows here: the base screen's buttons would lie over its ends
  // (taking the taps meant for "取消" and the field) and its title over the typed text.
  auto item = navigationItem();
  item->setLeftBarButtonItems({});
  item->setRightBarButtonItems({});
  item->setHidesBackButton(true);
  item->setTitleView(nullptr);

  tableView_ = std::make_shared<kit::TableView>(view()->bounds(), kit::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  tableView_->setRowHeight(44);

  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, screen.width(), 50));
  auto logo = std::make_shared<kit::ImageView>(kit::Rect(15, 16, 18, 18));
  logo->setImage(kit::NamedImage::named("dl_logo_2x"));
  header->addSubview(logo);
  auto caption = std::make_shared<kit::Label>(kit::Rect(logo->frame().maxX() + 15, 15, 200, 20));
  caption->setText("帧趣坊搜索");
  caption->setFont(kit::Font::systemFont(13));
  // The logo's middle is at 16 + 9 = 25, so the caption, 20 high, spans 15 to 35.
  caption->setCenter({caption->center().x, logo->center().y});
  header->addSubview(caption);
  tableView_->setTableHeaderView(header);

  // Kept as a member because the first successful search hides it, and the clear button with it.
  footer_ = std::make_shared<kit::View>(kit::Rect(0, 0, screen.width(), 40));
  clearBtn_ = std::make_shared<kit::Button>(kit::Rect((screen.width() - 100) / 2, 0, 100, 40), kit::ButtonType::Custom);
  clearBtn_->setImage(kit::NamedImage::named("清理"));
  clearBtn_->setTitle(std::string(kClearTitle));
  clearBtn_->setTitleColor(kit::Color::fromHex("333333"));
  clearBtn_->titleLabel()->setFont(kit::Font::systemFont(12));
  clearBtn_->addTarget(
      weakSelf, [weakSelf](kit::Control&) {
        if (auto screen = weakSelf.lock()) screen->deleteLisiClick();
      },
      kit::ControlEvents::TouchUpInside);
  footer_->addSubview(clearBtn_);
  tableView_->setTableFooterView(footer_);
  view()->addSubview(tableView_);
}

// The null checks let the appear and disappear methods call this whether or not the controls have
// been made.
void SearchViewController::setBarControlsHidden(bool hidden) {
  if (mySearchBar_) mySearchBar_->setHidden(hidden);
  if (cancelButton_) cancelButton_->setHidden(hidden);
}

void SearchViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  setBarControlsHidden(false);
  // Back from the composer the bar has put its own views back; the search controls go on top.
  if (auto navigation = navigationController()) {
    // The button is raised after the search bar, so that it stays above it and keeps getting the
    // taps.
    if (mySearchBar_) navigation->navigationBar()->bringSubviewToFront(mySearchBar_.get());
    if (cancelButton_) navigation->navigationBar()->bringSubviewToFront(cancelButton_.get());
  }
}

void SearchViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // The field is not inside view(), so its keyboard has to be closed through the bar itself.
  if (mySearchBar_) mySearchBar_->endEditing(true);
  setBarControlsHidden(true);
}

void SearchViewController::touchesBegan(const kit::TouchList&, const kit::Event&) {
  view()->endEditing(true);
  // The search bar sits in the navigation bar, outside the screen's own view.
  if (mySearchBar_) mySearchBar_->endEditing(true);
}

// Reads the store at most once. The flag is set even when nothing is stored, and dicArr_ then
// stays the empty array it started as. Call this before reading or extending dicArr_, or entries
// saved earlier would be missed and then overwritten.
void SearchViewController::loadHistory() {
  if (historyLoaded_) return;
  historyLoaded_ = true;
  if (auto stored = kit::UserDefaults::standard().arrayForKey(kHistoryKey)) dicArr_ = *stored;
}

// Walks the stored list backwards, so [{"A": "1"}, {"B": "2"}] is listed as B, then A. The result
// is kept until lisiArrBuilt_ is reset. The returned reference is to the member itself, so its
// contents change when the list is rebuilt or cleared.
const std::vector<std::shared_ptr<SearchMovieModel>>& SearchViewController::lisiArr() {
  loadHistory();
  if (lisiArrBuilt_) return lisiArr_;
  lisiArrBuilt_ = true;
  lisiArr_.clear();
  for (auto it = dicArr_.rbegin(); it != dicArr_.rend(); ++it) {
    // Entries of another shape (from an older or damaged store) are skipped, not listed.
    if (!it->is_object() || it->size() != 1 || !kit::isScalar(it->begin().value())) continue;
    kit::Log::line("allKeys = (" + it->begin().key() + ")");
    auto movie = std::make_shared<SearchMovieModel>();
    movie->name = it->begin().key();
    // The id may be stored as any scalar, such as a number or a string; the model holds it as
    // text.
    movie->movieId = kit::describe(it->begin().value());
    lisiArr_.push_back(std::move(movie));
  }
  return lisiArr_;
}

// The extra row is the caption at row 0, present even when the list is empty. With 25 results the
// table has 10 + 1 = 11 rows.
std::int64_t SearchViewController::numberOfRowsInSection(kit::TableView&, std::int64_t) {
  if (isShowHistory_) return static_cast<std::int64_t>(lisiArr().size()) + 1;
  return static_cast<std::int64_t>(std::min(searchResltArr_.size(), kMaxResultRows)) + 1;
}

std::shared_ptr<kit::TableViewCell> SearchViewController::cellForRowAtIndexPath(kit::TableView& tableView,
                                                                                 const kit::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Value1, kCellIdentifier);
  auto label = cell->textLabel();
  label->setFont(kit::Font::systemFont(12));
  if (indexPath.row == 0) {
    label->setText(isShowHistory_ ? kHistoryCaption : kResultCaption);
    label->setTextColor(kit::Color::fromHex("999999"));
    // Cells are reused, so an icon left by a movie row has to be taken off the caption.
    cell->imageView()->setImage(nullptr);
    return cell;
  }
  const auto& list = isShowHistory_ ? lisiArr() : searchResltArr_;
  // The caption takes row 0, so row 1 shows entry 0.
  const auto index = static_cast<std::size_t>(indexPath.row - 1);
  cell->imageView()->setImage(kit::NamedImage::named("历史记录"));
  label->setTextColor(kit::Color::fromHex("333333"));
  label->setText(index < list.size() ? list[index]->name : "");
  return cell;
}

std::optional<double> SearchViewController::heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) {
  return 44;
}

std::optional<double> SearchViewController::heightForHeaderInSection(kit::TableView&, std::int64_t) { return 0.1; }

// Sends the typed text as it is, even when empty, and closes the keyboard. The list on screen
// stays until a reply is accepted; a failed search leaves both the list and the mode unchanged.
void SearchViewController::searchBarSearchButtonClicked(kit::SearchBar& searchBar) {
  kit::StatusOverlay::showInfoWithStatus("正在搜索");
  const std::string key = searchBar.text();
  auto screen = std::static_pointer_cast<SearchViewController>(sharedViewController());
  // Numbers this search. The reply compares its own number with the counter, so sending a newer
  // search is enough to make the older reply void.
  const std::uint64_t search = ++searchesSent_;
  // The callback holds the screen strongly, so the screen lives until the callback is released and
  // its members can be used without a lock. An outdated reply returns without touching the
  // overlay, which by then belongs to the newer search.
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/movie/searchMovie", kit::Value{{"searchkey", key}},
      [screen, search, key](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                            const std::shared_ptr<kit::HttpRequest>&) {
        // Replies come back in any order: only the one to the last search sent, for the text the
        // field still holds, may fill the list, or an older search's movies would stand under the
        // new text.
        if (search != screen->searchesSent_) return;
        // The text was edited after the search was sent. The overlay is closed, as no newer search
        // is there to close it, but the results are dropped.
        if (screen->mySearchBar_->text() != key) {
          kit::StatusOverlay::dismiss();
          return;
        }
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        kit::StatusOverlay::dismiss();
        screen->searchResltArr_ = JsonRecord::makeArray<SearchMovieModel>(kit::arrayForKey(reply, "allRecord"));
        // Set together with the new results and before the reload, because the row count and the
        // cells both depend on it.
        screen->isShowHistory_ = false;
        screen->footer_->setHidden(true);
        screen->tableView_->reloadData();
        screen->showNothingFoundIfEmpty();
      });
  kit::Log::line("====" + key);
  searchBar.endEditing(true);
}

// Speaks up only for a search that came back empty; an empty history shows no message. Its box of
// 200 by 100 is centred on the view by going back half its size from the centre.
void SearchViewController::showNothingFoundIfEmpty() {
  if (isShowHistory_ || !searchResltArr_.empty()) return;
  const kit::Point centre = view()->center();
  alertView::showAlertNoButtnWithBackgroundColor(*this, kit::Color::fromHex("808080"), kNothingFound,
                                      kit::Rect(centre.x - 100, centre.y - 50, 200, 100));
}

// Shared by both ways of cancelling: the search bar's own callback and the wider button over it.
void SearchViewController::leave() {
  if (mySearchBar_) mySearchBar_->endEditing(true);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void SearchViewController::searchBarCancelButtonClicked(kit::SearchBar&) { leave(); }

void SearchViewController::cancelBUttonClick() { leave(); }

// Opens the movie of the tapped row, and for a search result records it in the history first. Row
// 0 is the caption and does nothing.
void SearchViewController::didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row == 0) return;
  const auto index = static_cast<std::size_t>(indexPath.row - 1);
  if (isShowHistory_) {
    const auto& history = lisiArr();
    if (index < history.size()) ContentRoutes::openComposer(history[index]->movieId, "0");
    return;
  }
  // The same limit as in numberOfRowsInSection(), so a row that is not shown cannot be opened.
  if (index >= searchResltArr_.size() || index >= kMaxResultRows) return;
  const auto result = searchResltArr_[index];
  // The stored entries must be in dicArr_ before the new one is added, since the whole array is
  // written back.
  loadHistory();
  bool known = false;
  // Entries are matched by name, not by id. A movie whose name is already listed is not added
  // again and keeps its old place and stored id.
  for (const auto& entry : dicArr_) {
    if (entry.is_object() && entry.contains(result->name)) known = true;
  }
  if (!known) {
    // Starts a fresh array if what was stored is not one. The new entry goes at the end, which
    // lisiArr() lists first.
    kit::Value history = dicArr_.is_array() ? dicArr_ : kit::Value::array();
    history.push_back(kit::Value{{result->name, result->movieId}});
    dicArr_ = std::move(history);
    kit::UserDefaults::standard().setObject(kHistoryKey, dicArr_);
    // Makes lisiArr() build the list again with the new entry when it is next asked for.
    lisiArrBuilt_ = false;
  }
  ContentRoutes::openComposer(result->movieId, "0");
}

// Empties the store and the copies in memory together, the search results included. isShowHistory_
// is left as it is.
void SearchViewController::deleteLisiClick() {
  kit::UserDefaults::standard().removeObjectForKey(kHistoryKey);
  // With the store removed, the empty array below is the true history, so loadHistory() need not
  // read again.
  historyLoaded_ = true;
  dicArr_ = kit::Value::array();
  lisiArr_.clear();
  lisiArrBuilt_ = false;
  searchResltArr_.clear();
  tableView_->reloadData();
}
