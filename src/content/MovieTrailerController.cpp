/*
 * Shows a paged list of trailers and opens a web page for the one tapped. Every load runs through
 * loadPage with a ticket from pages_; the answer is dropped if that ticket is no longer current,
 * otherwise it updates pages_, and a good one is copied to movieArray_, which the table reads.
 * Every current answer, good or bad, ends in stopLoad, which brings the header and footer back to
 * rest.
 */
#include "content/MovieTrailerController.h"

#include "content/MovieTrailerCell.h"
#include "core/ApiRetObj.h"
#include "core/D3Util.h"
#include "core/WJBaseModel.h"
#include "kit/net/HttpError.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/StatusOverlay.h"
#include "mall/ShopNetwork.h"
#include "ui/categories/NSString+MTDLib.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"

MovieTrailerController::~MovieTrailerController() = default;

// Made on first use and then kept, because load-more relies on the trailers this same object has
// gathered since page 1.
const std::shared_ptr<ShopNetwork>& MovieTrailerController::shopNetwork() {
  if (!shopNetwork_) shopNetwork_ = std::make_shared<ShopNetwork>();
  return shopNetwork_;
}

void MovieTrailerController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);
  auto self = std::static_pointer_cast<MovieTrailerController>(sharedViewController());
  tableView_ = std::make_shared<kit::TableView>(view()->bounds());
  tableView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  tableView_->registerCellClass<MovieTrailerCell>(MovieTrailerCell::kIdentifier);
  view()->addSubview(tableView_);

  // The table has to exist by now, since a good answer reloads it. The header and footer don't
  // exist yet, which is why stopLoad checks them for null.
  refreshMovieTrailerData();

  std::weak_ptr<MovieTrailerController> weakSelf = self;
  // Makes the refresh block for both ends of the list; load is the method to run and header tells
  // which control to stop. The screen is held weakly because it owns the controls that keep these
  // blocks.
  auto whenOnline = [weakSelf](void (MovieTrailerController::*load)(), bool header) {
    return [weakSelf, load, header] {
      auto screen = weakSelf.lock();
      if (!screen) return;
      if (D3Util::isConnectNetwork()) {
        ((*screen).*load)();
        return;
      }
      // Offline no load starts, so pages_ and the rows stay as they are, and no answer will come
      // to stop the control; it has to be stopped here.
      kit::StatusOverlay::dismiss();
      kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
      if (header)
        screen->header_->endRefreshing();
      else
        screen->footer_->endRefreshing();
    };
  };
  header_ = kit::RefreshComponent::make<kit::RefreshNormalHeader>();
  header_->setRefreshingBlock(whenOnline(&MovieTrailerController::refreshMovieTrailerData, true));
  tableView_->addSubview(header_);
  footer_ = kit::RefreshComponent::make<kit::RefreshAutoFooter>();
  footer_->setRefreshingBlock(whenOnline(&MovieTrailerController::loadMoreMovieTrailerData, false));
  tableView_->addSubview(footer_);
  // Gives the new footer a state that matches pages_, as the first load has already been asked for
  // above.
  pages_.settle(*footer_);
}

void MovieTrailerController::stopLoad() {
  if (header_) header_->endRefreshing();
  if (footer_) pages_.settle(*footer_);
}

// Taking a new first-page ticket also outdates the earlier ones, so a late load-more answer can't
// mix into the new list.
void MovieTrailerController::refreshMovieTrailerData() { loadPage(pages_.restart()); }

// With no page to ask for, no request goes out, so the footer has to be settled at once.
void MovieTrailerController::loadMoreMovieTrailerData() {
  if (auto ticket = pages_.next())
    loadPage(*ticket);
  else
    stopLoad();
}

void MovieTrailerController::loadPage(TrailerPages::Ticket ticket) {
  std::weak_ptr<MovieTrailerController> weakSelf = std::static_pointer_cast<MovieTrailerController>(sharedViewController());
  auto success = [weakSelf, ticket](const std::vector<std::shared_ptr<MovieTrailerModel>>& trailers) {
    auto screen = weakSelf.lock();
    // Asked for before a pull-down: the list it belongs to is no longer shown.
    if (!screen || !screen->pages_.isCurrent(ticket)) return;
    // The request object hands over every trailer since its first page; pages go one after the
    // other, so this page's trailers are those past the ones it handed over before (more than
    // the rows listed when a trailer came on two pages).
    const std::size_t before = ticket.page == 1 ? 0 : screen->trailersReceived_;
    // Fewer trailers than before would put the slice's start past the end of the list, so this
    // counts as a failed page. Normally, after 20 trailers on page 1, page 2 hands over 40: before
    // is 20 and items 20 to 39 are the new page.
    if (trailers.size() < before) {
      screen->pages_.failed(ticket, ApiRetObj::kFallbackMessage);
    } else {
      // Changed only when a page is accepted, so a page asked again after a failure is cut at the
      // same place.
      screen->trailersReceived_ = trailers.size();
      screen->pages_.arrived(ticket, {trailers.begin() + static_cast<std::ptrdiff_t>(before), trailers.end()});
      // A copy, so that restarting pages_ on a pull-down doesn't empty the rows on screen.
      screen->movieArray_ = screen->pages_.rows();
      screen->tableView_->reloadData();
    }
    screen->stopLoad();
  };
  auto failure = [weakSelf, ticket](const kit::HttpError* error) {
    auto screen = weakSelf.lock();
    // An outdated failure must not stop the controls, as a newer request may still be running.
    if (!screen || !screen->pages_.isCurrent(ticket)) return;
    // The rows stay; the page is asked again by a later load-more.
    screen->pages_.failed(ticket, error ? error->domain : ApiRetObj::kFallbackMessage);
    screen->stopLoad();
  };
  // The return matters: both callbacks have been moved away in this branch and can't be passed on
  // again.
  if (ticket.page == 1) {
    shopNetwork()->requestMovieTrailerDataWithUrlString(kPath, kit::Value::object(), std::move(success), std::move(failure));
    return;
  }
  // Sets the object's page to the one before the ticket's, for example 2 when page 3 is wanted,
  // whatever earlier requests left there.
  shopNetwork()->setMovieTotalPage(ticket.page - 1);
  shopNetwork()->loadMoreMovieTrailerDataWithUrlString(kPath, kit::Value::object(), std::move(success),
                                                       std::move(failure));
}

std::int64_t MovieTrailerController::numberOfRowsInSection(kit::TableView&, std::int64_t) {
  // Counts movieArray_ and not pages_, which may already be restarted while the old rows are still
  // shown.
  return static_cast<std::int64_t>(movieArray_.size());
}

std::shared_ptr<kit::TableViewCell> MovieTrailerController::cellForRowAtIndexPath(kit::TableView& tableView,
                                                                                  const kit::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<MovieTrailerCell>(tableView.dequeueReusableCellWithIdentifier(MovieTrailerCell::kIdentifier));
  if (!cell) cell = std::make_shared<MovieTrailerCell>();
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row < movieArray_.size()) cell->setMovieTrailerModel(movieArray_[row]);
  return cell;
}

std::optional<double> MovieTrailerController::heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) {
  return kRowHeight;
}

void MovieTrailerController::didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) {
  // Done before the range check, so the row loses its selection even when nothing opens.
  tableView.deselectRowAtIndexPath(indexPath, false);
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row >= movieArray_.size()) return;
  const auto& trailer = *movieArray_[row];
  auto model = std::make_shared<D3WebModel>();
  model->setTitleString(trailer.name());
  model->setUrlString(MTDLib::trim(trailer.url()));
  model->setShareImageUrl(trailer.sharepic());
  model->setShareContent(trailer.shareinfo());
  model->setShareTitle(trailer.sharetitle());
  auto page = std::make_shared<D3WebController>();
  page->setD3WebModel(std::move(model));
  // Without a navigation controller the prepared page is simply dropped.
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
