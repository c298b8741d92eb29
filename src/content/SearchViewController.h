#pragma once

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/TableView.h"
#include "ui/base/BaseViewController.h"

// One movie of a search reply (or of the search history).
class SearchMovieModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<SearchMovieModel>& jsonMapping() {
    static const JsonRecord::Mapping<SearchMovieModel> mapping{{"id", &SearchMovieModel::movieId},
                                                               {"name", &SearchMovieModel::name},
                                                               {"uuid", &SearchMovieModel::uuid},
                                                               {"updatetime", &SearchMovieModel::updatetime}};
    return mapping;
  }
  std::string movieId, name, uuid, updatetime;
};

// Movie search: before the first search it lists the history of movies opened from earlier
// results (newest first, stored under "lisiOrderArr"), afterwards the first ten results. A row
// opens the regular composer for its movie.
class SearchViewController : public BaseViewController,
                             public kit::SearchBarDelegate,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate {
 public:
  static constexpr const char* kTitle = "搜索";
  static constexpr const char* kHistoryKey = "lisiOrderArr";
  static constexpr const char* kHistoryCaption = "搜索记录";
  static constexpr const char* kResultCaption = "搜索结果";
  static constexpr const char* kClearTitle = "清空历史";
  static constexpr const char* kNothingFound = "抱歉，没有搜索到符合条件的电影！";
  static constexpr std::size_t kMaxResultRows = 10;

  SearchViewController() = default;
  ~SearchViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // A touch outside the controls closes the keyboard, the search bar's too.
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

  void searchBarSearchButtonClicked(kit::SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(kit::SearchBar& searchBar) override;
  void cancelBUttonClick();
  void deleteLisiClick();

  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override;
  std::optional<double> heightForHeaderInSection(kit::TableView&, std::int64_t) override;
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;

  bool isShowHistory() const { return isShowHistory_; }
  // The history as listed, newest first (built from the stored list on first use).
  const std::vector<std::shared_ptr<SearchMovieModel>>& lisiArr();
  const std::vector<std::shared_ptr<SearchMovieModel>>& searchResltArr() const { return searchResltArr_; }
  const std::shared_ptr<kit::SearchBar>& mySearchBar() const { return mySearchBar_; }
  const std::shared_ptr<kit::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<kit::Button>& clearBtn() const { return clearBtn_; }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }

 private:
  void loadHistory();
  void setBarControlsHidden(bool hidden);
  void leave();
  void showNothingFoundIfEmpty();

  bool isShowHistory_ = true;
  bool historyLoaded_ = false;
  // Searches sent so far; a reply carries the number of its own.
  std::uint64_t searchesSent_ = 0;
  // The stored history, oldest first: one {name: movie id} dictionary per entry.
  kit::Value dicArr_ = kit::Value::array();
  std::vector<std::shared_ptr<SearchMovieModel>> lisiArr_;
  bool lisiArrBuilt_ = false;
  std::vector<std::shared_ptr<SearchMovieModel>> searchResltArr_;
  std::shared_ptr<kit::SearchBar> mySearchBar_;
  std::shared_ptr<kit::Button> cancelButton_;
  std::shared_ptr<kit::Button> clearBtn_;
  std::shared_ptr<kit::View> footer_;
  std::shared_ptr<kit::TableView> tableView_;
};
