#pragma once

#include <memory>
#include <vector>

#include "kit/ui/PagedList.h"
#include "kit/ui/TableView.h"
#include "mall/MovieTrailerModel.h"
#include "ui/base/BaseViewController.h"

class ShopNetwork;
namespace kit {
class RefreshAutoFooter;
class RefreshNormalHeader;
}  // namespace kit

// The trailer list ("预告电影"): trailers twenty a page through the screen's own mall request
// object; pulling down reloads the first page, reaching the end loads the next, a tap opens the
// trailer's web page with its share texts.
class MovieTrailerController : public BaseViewController,
                               public kit::TableViewDataSource,
                               public kit::TableViewDelegate {
 public:
  static constexpr const char* kTitle = "预告电影";
  static constexpr const char* kPath = "/movie/yugaodianying";
  static constexpr double kRowHeight = 165;

  MovieTrailerController() = default;
  ~MovieTrailerController() override;

  void viewDidLoad() override;
  void refreshMovieTrailerData();
  void loadMoreMovieTrailerData();
  // Ends the header's refreshing; the footer tells what is true of the list (see PagedList::settle).
  void stopLoad();

  const std::shared_ptr<kit::TableView>& movieTrailerTableView() const { return tableView_; }
  const std::vector<std::shared_ptr<MovieTrailerModel>>& movieArray() const { return movieArray_; }
  const std::shared_ptr<ShopNetwork>& shopNetwork();
  const std::shared_ptr<kit::RefreshNormalHeader>& refreshHeader() const { return header_; }
  const std::shared_ptr<kit::RefreshAutoFooter>& refreshFooter() const { return footer_; }

  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override;
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;

 private:
  using TrailerPages = kit::PagedList<std::shared_ptr<MovieTrailerModel>>;
  // Asks one page through the request object: page 1 as a first page, any other as a load-more
  // from the page before it.
  void loadPage(TrailerPages::Ticket ticket);

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<ShopNetwork> shopNetwork_;
  // What the list shows: the pages below as they stood when one last came in. A pull-down keeps
  // the rows shown until its first page is there.
  std::vector<std::shared_ptr<MovieTrailerModel>> movieArray_;
  // How many trailers the request object had handed over with the last page that came in.
  std::size_t trailersReceived_ = 0;
  // The trailers since the last first page, asked one page after the other.
  TrailerPages pages_{1, [](const std::shared_ptr<MovieTrailerModel>& trailer) { return trailer->uuid(); }};
  std::shared_ptr<kit::RefreshNormalHeader> header_;
  std::shared_ptr<kit::RefreshAutoFooter> footer_;
};
