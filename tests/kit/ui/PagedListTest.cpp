#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/ui/PagedList.h"

namespace {

// What happens to one page: asked (by a load-more, or page 1 of a new list), back with `rows`
// rows (page * 100 + 1, ...; none: the end), failed, or back for the list before the last restart.
struct Event {
  enum Kind { Restart, Next, Arrive, Fail, ArriveStale } kind;
  int page = 0;  // Next: the page expected to be asked (0: none)
  int rows = 0;
};

struct Case {
  const char* name;
  std::size_t maxInFlight;
  std::vector<Event> events;
  std::vector<int> rows;
  bool complete;
};

std::vector<int> rowsOf(int page, int count) {
  std::vector<int> rows;
  for (int i = 1; i <= count; ++i) rows.push_back(page * 100 + i);
  return rows;
}

}  // namespace

// Pages asked side by side, answered in any order, failing, empty or late: the rows are pages 1
// to n without a gap, and the list is complete only once every page before the empty one is in.
TEST(PagedListTest, RowsInPageOrderWhateverComesBack) {
  using E = Event;
  const Case cases[] = {
      {"answered out of order", 99, {{E::Restart}, {E::Next, 2}, {E::Next, 3}, {E::Arrive, 3, 2}, {E::Arrive, 2, 2}, {E::Arrive, 1, 2}},
       {101, 102, 201, 202, 301, 302}, false},
      {"the empty page first, then a failure before it",
       99, {{E::Restart}, {E::Next, 2}, {E::Next, 3}, {E::Arrive, 3, 0}, {E::Next, 0}, {E::Arrive, 2, 1}, {E::Fail, 1},
            {E::Next, 1}, {E::Arrive, 1, 1}, {E::Next, 0}},
       {101, 201}, true},
      {"a failed first page comes before page 2", 1, {{E::Restart}, {E::Fail, 1}, {E::Next, 1}, {E::Arrive, 1, 2}, {E::Next, 2}},
       {101, 102}, false},
      {"one at a time", 1, {{E::Restart}, {E::Next, 0}, {E::Arrive, 1, 1}, {E::Next, 2}, {E::Next, 0}, {E::Arrive, 2, 0}},
       {101}, true},
      {"a page of the list before a restart", 99,
       {{E::Restart}, {E::Arrive, 1, 1}, {E::Next, 2}, {E::Restart}, {E::ArriveStale, 2, 1}, {E::Arrive, 1, 1}},
       {101}, false},
      {"a page past the end", 99, {{E::Restart}, {E::Next, 2}, {E::Next, 3}, {E::Arrive, 2, 0}, {E::Arrive, 3, 1}, {E::Fail, 1}, {E::Next, 1}},
       {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::PagedList<int> pages(c.maxInFlight);
    std::map<int, kit::PagedList<int>::Ticket> asked;
    std::optional<kit::PagedList<int>::Ticket> stale;
    for (const auto& e : c.events) {
      switch (e.kind) {
        case E::Restart:
          if (asked.count(2)) stale = asked[2];
          asked.clear();
          asked[1] = pages.restart();
          break;
        case E::Next: {
          const auto ticket = pages.next();
          EXPECT_EQ(ticket ? ticket->page : 0, e.page);
          if (ticket) asked[ticket->page] = *ticket;
          break;
        }
        case E::Arrive: EXPECT_TRUE(pages.arrived(asked.at(e.page), rowsOf(e.page, e.rows))); break;
        case E::Fail: EXPECT_TRUE(pages.failed(asked.at(e.page))); break;
        case E::ArriveStale:
          ASSERT_TRUE(stale);
          EXPECT_FALSE(pages.arrived(*stale, rowsOf(e.page, e.rows)));
          break;
      }
    }
    EXPECT_EQ(pages.rows(), c.rows);
    EXPECT_EQ(pages.isComplete(), c.complete);
  }
}

// A record that moved on to the next page while the list was read is listed once, where it came
// first; rows without a name are never taken for one another.
TEST(PagedListTest, ARowIsListedOnceByItsName) {
  // A row's name is what stands before its "#".
  kit::PagedList<std::string> pages(1, [](const std::string& row) { return row.substr(0, row.find('#')); });
  const auto first = pages.restart();
  pages.arrived(first, {"a", "b", "#x"});
  const auto second = pages.next();
  ASSERT_TRUE(second);
  pages.arrived(*second, {"b#again", "c", "#x"});
  EXPECT_EQ(pages.rows(), (std::vector<std::string>{"a", "b", "#x", "c", "#x"}));
  // A new list starts with no names seen.
  pages.arrived(pages.restart(), {"b#new"});
  EXPECT_EQ(pages.rows(), std::vector<std::string>{"b#new"});
}

// A page that failed once is asked again at once; while it keeps failing each pause is twice the
// one before; a page that comes back ends the pauses.
TEST(PagedListTest, AFailingPageWaitsLongerEachTimeItFails) {
  auto clock = std::make_shared<kit::ManualClock>();
  kit::Clock::setCurrent(clock);
  struct SystemClockAfter {
    ~SystemClockAfter() { kit::Clock::setCurrent(nullptr); }
  } systemClockAfter;
  kit::PagedList<int> pages(1);
  auto ticket = pages.restart();
  struct Step {
    double wait;  // seconds since the last failure
    bool asked;
  };
  // After the 1st failure at once; after the 2nd after 1 s, the 3rd 2 s, the 4th 4 s.
  const Step steps[] = {{0, true}, {0.9, false}, {0.1, true}, {1.9, false}, {0.1, true}, {3.9, false}, {0.1, true}};
  pages.failed(ticket);
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "after " << step.wait << " s more");
    clock->advance(kit::Clock::seconds(step.wait));
    const auto next = pages.next();
    ASSERT_EQ(next.has_value(), step.asked);
    if (next) {
      EXPECT_EQ(next->page, 1);
      ticket = *next;
      pages.failed(ticket);
    }
  }
  clock->advance(kit::Clock::seconds(8));
  ticket = pages.next().value();
  pages.arrived(ticket, {101});
  ticket = pages.next().value();
  EXPECT_EQ(ticket.page, 2);
  pages.failed(ticket);
  EXPECT_EQ(pages.next().value().page, 2) << "a page that came back ends the pauses";
}
