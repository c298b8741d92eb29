#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "studio/JuZhao.h"
#include "ui/base/BaseViewController.h"

class MoviewPosterViewController;

class MoviewPosterViewControllerDelegate {
 public:
  virtual ~MoviewPosterViewControllerDelegate() = default;
  virtual void moviewPosterViewControllerDelegate(MoviewPosterViewController& picker, std::int64_t jzArrIndex) = 0;
};

// The list from which the user picks the still of the composition: the movie's stills one under
// the other, full width. A tap on a picture hands its index to the delegate and the picker goes
// back by itself half a second later; the first tap decides, later ones are ignored.
class MoviewPosterViewController : public BaseViewController,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate {
 public:
  static constexpr double kRowDesignHeight = 205;
  static constexpr double kPopDelay = 0.5;

  MoviewPosterViewController() = default;

  void setDelegate(std::weak_ptr<MoviewPosterViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<MoviewPosterViewControllerDelegate> delegate() const { return delegate_.lock(); }
  const std::vector<std::shared_ptr<JuZhao>>& dataSorce() const { return dataSorce_; }
  // Keeps the stills and reloads the list (which loads the screen's view).
  void setDataSorce(std::vector<std::shared_ptr<JuZhao>> stills);
  // Shown in the bar's title label; nothing else keeps it.
  void setTitle(std::optional<std::string> title) override;

  const std::shared_ptr<kit::TableView>& tableView();
  const std::shared_ptr<kit::ImageView>& imgView();

  std::int64_t numberOfRowsInSection(kit::TableView& tableView, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override;

 private:
  void choose(std::int64_t row);
  void delayOperation();

  std::vector<std::shared_ptr<JuZhao>> dataSorce_;
  std::weak_ptr<MoviewPosterViewControllerDelegate> delegate_;
  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::ImageView> imgView_;
  bool chosen_ = false;
};
