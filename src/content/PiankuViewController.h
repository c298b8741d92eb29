#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/PianKuModel.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/PagedList.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class NavigationBar;
class RefreshAutoFooter;
class RefreshNormalHeader;
}  // namespace kit

// The film library: a paged three-column grid of movies under two tabs on the bar, "默认"
// (type "0", opens the regular composer) and "趣味" (type "1", opens the fun-template screen).
// The query key "type" picks the tab it opens on.
class PiankuViewController : public BaseViewController,
                             public kit::CollectionViewDataSource,
                             public kit::CollectionViewDelegate {
 public:
  static constexpr const char* kIdentifier = "PiankuViewController";
  static constexpr const char* kDefaultTab = "默认";
  static constexpr const char* kFunTab = "趣味";
  static constexpr const char* kPageSize = "15";
  static constexpr const char* kCellIdentifier = "PianKuCell";

  PiankuViewController() = default;
  ~PiankuViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Starts the list of `type` again from page 1.
  void loadData();
  void btnClick(kit::Button& sender);
  void pullDown();
  void loadMore();

  const std::string& type() const { return type_; }
  const std::string& currentPage() const { return currentPage_; }
  const std::vector<std::shared_ptr<PianKuModel>>& dataSorceArr() const { return movies_.rows(); }
  const std::shared_ptr<kit::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<kit::Button>& btn() const { return btn_; }
  const std::shared_ptr<kit::Button>& btn2() const { return btn2_; }
  const std::shared_ptr<kit::Button>& selectedBtn() const { return selectedBtn_; }
  const std::shared_ptr<kit::ImageView>& selectedBtnImg() const { return selectedBtnImg_; }
  const std::shared_ptr<kit::RefreshNormalHeader>& refreshHeader() const { return header_; }
  const std::shared_ptr<kit::RefreshAutoFooter>& refreshFooter() const { return footer_; }

  // Grid.
  std::int64_t numberOfItemsInSection(kit::CollectionView&, std::int64_t section) override;
  std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView&,
                                                                  const kit::IndexPath& indexPath) override;
  double heightForItemAtIndexPath(kit::CollectionView&, const kit::IndexPath&, double itemWidth) override;
  void didSelectItemAtIndexPath(kit::CollectionView&, const kit::IndexPath& indexPath) override;

 private:
  using MoviePages = kit::PagedList<std::shared_ptr<PianKuModel>>;
  // Asks one page of `type`.
  void loadPage(MoviePages::Ticket ticket);
  void handleReply(MoviePages::Ticket ticket, const kit::Value& reply);
  void setTabControlsHidden(bool hidden);
  void moveUnderline();

  std::string type_ = "0";
  std::string currentPage_ = "1";
  // The movies of the shown tab since its first page, asked one page after the other; a tab
  // switch or a pull-down starts a new list.
  MoviePages movies_{1, [](const std::shared_ptr<PianKuModel>& movie) { return movie->filmId; }};
  std::shared_ptr<kit::CollectionView> collectionView_;
  std::shared_ptr<kit::Button> btn_, btn2_, selectedBtn_;
  std::shared_ptr<kit::ImageView> selectedBtnImg_;
  std::shared_ptr<kit::RefreshNormalHeader> header_;
  std::shared_ptr<kit::RefreshAutoFooter> footer_;
};
