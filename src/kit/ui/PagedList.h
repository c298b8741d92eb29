#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/ui/RefreshAutoFooter.h"

namespace kit {

// The pages of a list that a screen asks of a server page by page under a load-more footer, kept
// in order whatever comes back. Pages asked side by side may be answered in any order, fail, come
// back empty (the list ends before them) or belong to a list a pull-down has since replaced;
// `rows()` is always pages 1 to n without a gap, each once. A page answered ahead of its turn
// waits for the pages before it; a page that failed is the next one a load-more asks, at once the
// first time and then only after a pause that doubles while the pages keep failing, so a server in
// trouble is not asked again and again. Given a way to name a row, a row already listed (a record
// that moved to a later page while the list was read) is not listed again. Main thread only.
//
//   auto ticket = pages_.restart();                 // page 1 of a new list; ask it
//   ... on its reply:
//   if (!pages_.isCurrent(ticket)) return;          // asked for a list no longer shown
//   pages_.arrived(ticket, rows);                   // or pages_.failed(ticket)
//   pages_.settle(*footer_);
template <typename Row>
class PagedList {
 public:
  // One page asked for one list.
  struct Ticket {
    int page = 0;
    std::uint64_t list = 0;
  };

  using RowId = std::function<std::string(const Row&)>;

  // The pause before a failed page is asked again grows from the first to the last of these.
  static constexpr double kFirstRetryPause = 1;
  static constexpr double kLongestRetryPause = 30;

  // At most `maxInFlight` pages of the list on their way at once (1: one after the other); rows
  // with equal `rowId` are listed once.
  explicit PagedList(std::size_t maxInFlight = std::numeric_limits<std::size_t>::max(), RowId rowId = {})
      : maxInFlight_(maxInFlight == 0 ? 1 : maxInFlight), rowId_(std::move(rowId)) {}

  // A new list: the rows go, and replies to pages asked before are refused. Page 1 is asked.
  Ticket restart() {
    ++list_;
    rows_.clear();
    waiting_.clear();
    failed_.clear();
    inFlight_.clear();
    listedIds_.clear();
    failureStreak_ = 0;
    retryAfter_ = {};
    failureText_.clear();
    shownPages_ = 0;
    lastAsked_ = 0;
    end_.reset();
    return ask(1);
  }

  // The page a load-more asks next: a page that failed comes first, then the one after the last
  // asked. None once the end of the list is known and nothing before it failed, while as many
  // pages as allowed are on their way, or while a failed page waits out its pause (pages after it
  // are not asked meanwhile: they would only fail too).
  std::optional<Ticket> next() {
    if (inFlight_.size() >= maxInFlight_) return std::nullopt;
    if (!failed_.empty()) {
      if (Clock::current()->now() < retryAfter_) return std::nullopt;
      const int page = *failed_.begin();
      failed_.erase(failed_.begin());
      return ask(page);
    }
    if (end_ && lastAsked_ + 1 >= *end_) return std::nullopt;
    return ask(lastAsked_ + 1);
  }

  // Whether `ticket` was asked for the list shown now.
  bool isCurrent(const Ticket& ticket) const { return ticket.list == list_; }

  // A page's rows came back; none means the list ends before this page. Pages now in turn join
  // `rows()`. False, changing nothing, for a page of an earlier list.
  bool arrived(const Ticket& ticket, std::vector<Row> rows) {
    if (!isCurrent(ticket)) return false;
    inFlight_.erase(ticket.page);
    if (end_ && ticket.page >= *end_) return true;
    if (rows.empty()) {
      end_ = ticket.page;
      // Nothing past the end is shown or asked again.
      waiting_.erase(waiting_.lower_bound(ticket.page), waiting_.end());
      failed_.erase(failed_.lower_bound(ticket.page), failed_.end());
    } else {
      waiting_[ticket.page] = std::move(rows);
    }
    failureStreak_ = 0;
    for (auto turn = waiting_.find(shownPages_ + 1); turn != waiting_.end(); turn = waiting_.find(shownPages_ + 1)) {
      for (auto& row : turn->second) {
        // A row without a name cannot be told from another: it is always listed.
        if (rowId_) {
          std::string id = rowId_(row);
          if (!id.empty() && !listedIds_.insert(std::move(id)).second) continue;
        }
        rows_.push_back(std::move(row));
      }
      waiting_.erase(turn);
      ++shownPages_;
    }
    return true;
  }

  // A page came back with nothing to show (a transport failure, a refusal, a reply that does not
  // read): a later load-more asks it again. `why` is what the screen said of it; an empty list
  // shows it in its footer. False for a page of an earlier list.
  bool failed(const Ticket& ticket, std::string why = {}) {
    if (!isCurrent(ticket)) return false;
    inFlight_.erase(ticket.page);
    if (!end_ || ticket.page < *end_) failed_.insert(ticket.page);
    if (!why.empty()) failureText_ = std::move(why);
    // Asked again at once after one failure; after more, each pause twice the one before.
    double pause = 0;
    if (failureStreak_ > 0) pause = std::min(kLongestRetryPause, kFirstRetryPause * double(1u << std::min(failureStreak_ - 1, 10)));
    ++failureStreak_;
    retryAfter_ = Clock::current()->now() + Clock::seconds(pause);
    return true;
  }

  const std::vector<Row>& rows() const { return rows_; }
  // The page asked last (0 before the first).
  int lastAsked() const { return lastAsked_; }
  std::size_t pagesInFlight() const { return inFlight_.size(); }
  // The end of the list is known and every page before it is shown.
  bool isComplete() const { return end_ && shownPages_ + 1 >= *end_; }

  // Puts the footer in the state that is true of the list: no more data only once it is complete;
  // still loading while a load-more of its waits on pages on their way; otherwise ready to ask.
  // Its invitation to pull for more stands under rows only: an empty list says why it is empty
  // when a page failed, and nothing otherwise.
  void settle(RefreshAutoFooter& footer) const {
    if (!rows_.empty())
      footer.setIdleText(RefreshAutoFooter::kIdleText);
    else
      footer.setIdleText(failed_.empty() ? std::string() : failureText_);
    if (isComplete()) {
      footer.endRefreshingWithNoMoreData();
      return;
    }
    if (footer.state() == RefreshState::Refreshing && !inFlight_.empty()) return;
    if (footer.state() == RefreshState::NoMoreData)
      footer.resetNoMoreData();
    else
      footer.endRefreshing();
  }

 private:
  Ticket ask(int page) {
    lastAsked_ = std::max(lastAsked_, page);
    inFlight_.insert(page);
    return Ticket{page, list_};
  }

  std::size_t maxInFlight_;
  RowId rowId_;
  std::uint64_t list_ = 0;
  std::vector<Row> rows_;
  // Pages back ahead of their turn, pages to ask again, pages on their way.
  std::map<int, std::vector<Row>> waiting_;
  std::set<int> failed_;
  std::set<int> inFlight_;
  std::set<std::string> listedIds_;
  // Failures since the last page that came back, the time before which none is asked again, and
  // what the screen said of the last one.
  int failureStreak_ = 0;
  Clock::TimePoint retryAfter_{};
  std::string failureText_;
  int shownPages_ = 0;
  int lastAsked_ = 0;
  // The first page that came back empty.
  std::optional<int> end_;
};

}  // namespace kit
