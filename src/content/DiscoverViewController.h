#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/DiscoverHeaderView.h"
#include "content/DiscoverRecords.h"
#include "kit/ui/PagedList.h"
#include "kit/ui/TableView.h"
#include "ui/base/BaseViewController.h"

class D3WebModel;
namespace kit {
class RefreshAutoFooter;
class RefreshNormalHeader;
}  // namespace kit

// The discover page ("发现"): a table whose header holds a banner carousel and module buttons,
// and whose rows list adverts five a page. Banner, modules and the first advert page keep their
// last good reply in the page data cache and fill from it offline.
class DiscoverViewController : public BaseViewController,
                               public kit::TableViewDataSource,
                               public kit::TableViewDelegate,
                               public DiscoverHeaderViewDelegate {
 public:
  static constexpr const char* kTitle = "发现";
  static constexpr const char* kPageSize = "5";
  static constexpr double kRowHeight = 80;

  DiscoverViewController() = default;
  ~DiscoverViewController() override;

  void viewDidLoad() override;
  void reloadDatas();
  void loadNewData();
  void loadMoreData();
  void pushToWebViewControllerWithWebModel(std::shared_ptr<D3WebModel> model);

  // The header height for a number of modules.
  static double headerHeightForModuleCount(std::size_t count);

  void discoverHeaderViewToNative(DiscoverHeaderView&, const DiscoverBtnModularModel& module) override;
  void discoverHeaderViewToHtml(DiscoverHeaderView&, const DiscoverBannerModel* banner,
                                const DiscoverBtnModularModel* module) override;

  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override;
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;

  const std::shared_ptr<kit::TableView>& backgroundTableview() const { return tableView_; }
  const std::shared_ptr<DiscoverHeaderView>& headerView() const { return headerView_; }
  const std::vector<std::shared_ptr<DiscoverTableModel>>& tableDataArr() const { return adverts_.rows(); }
  const std::string& page() const { return page_; }
  const std::shared_ptr<kit::RefreshNormalHeader>& refreshHeader() const { return header_; }
  const std::shared_ptr<kit::RefreshAutoFooter>& refreshFooter() const { return footer_; }

 private:
  using StepHandler = std::function<void(const std::optional<kit::Value>& reply, const ApiError* error)>;
  void runStep(const std::string& path, const std::string& cacheName, const kit::Value& params, bool store,
               StepHandler handle);
  void buildTable();
  void loadButtons();
  using AdvertPages = kit::PagedList<std::shared_ptr<DiscoverTableModel>>;
  void loadAdverts(AdvertPages::Ticket ticket);
  std::string userId() const;

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<DiscoverHeaderView> headerView_;
  // The advert rows since the last pull-down; pages go out side by side and show in page order.
  AdvertPages adverts_{std::numeric_limits<std::size_t>::max(),
                      [](const std::shared_ptr<DiscoverTableModel>& advert) { return advert->uuid; }};
  std::string page_ = "1";
  std::string pagesize_ = kPageSize;
  std::shared_ptr<kit::RefreshNormalHeader> header_;
  std::shared_ptr<kit::RefreshAutoFooter> footer_;
};
