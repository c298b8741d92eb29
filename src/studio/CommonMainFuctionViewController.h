#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/SwipeGestureRecognizer.h"
#include "studio/CommonMainFuctionModel.h"
#include "studio/MainFuctionPhotoEditView.h"
#include "ui/base/BaseViewController.h"

// The earlier regular-template screen, kept in the storyboard though nothing opens it: for the
// movie under the query's "key" it loads the movie, then the regular templates, shows them as a
// thumbnail strip, lays the chosen one out on its page view, and on "保存" draws the page, writes
// it to the album, uploads it (type "0") and opens the share screen.
class CommonMainFuctionViewController : public BaseViewController {
 public:
  static constexpr const char* kIdentifier = "CommonMainFuctionViewController";
  static constexpr const char* kMoviePath = "/movie/getTLibraryTemplate";
  static constexpr const char* kTemplatePath = "/set/templateGeneral";

  void viewDidLoad() override;
  void rightAction(kit::Responder* sender) override;

  const std::shared_ptr<kit::ScrollView>& formBoardScroll() const { return formBoardScroll_; }
  const std::shared_ptr<kit::ScrollView>& photoScroll() const { return photoScroll_; }
  const std::shared_ptr<kit::PageControl>& pageContro() const { return pageContro_; }
  std::int32_t currentPage() const { return currentPage_; }
  const std::shared_ptr<MainFuctionPhotoEditView>& photoeditView() const { return photoeditView_; }
  const std::vector<kit::Value>& formBoardArr() const { return formBoardArr_; }
  const std::shared_ptr<CommonMainFuctionModel>& commonMainFuctionModel() const { return commonMainFuctionModel_; }
  const std::vector<std::shared_ptr<CommonMainFuctionModel>>& commonMainFuctionModelArr() const {
    return commonMainFuctionModelArr_;
  }
  const std::shared_ptr<kit::SwipeGestureRecognizer>& leftSwipeGestureRecognizer() const { return leftSwipe_; }
  const std::shared_ptr<kit::SwipeGestureRecognizer>& rightSwipeGestureRecognizer() const { return rightSwipe_; }

  void loadFilm();
  void formBoard();
  void addformBoard(const std::vector<kit::Value>& templates);
  void changeFormBoard(std::int64_t tag);
  void addEditImage(const kit::Value& firstTemplate);
  void handleSwipes(kit::SwipeDirection direction);
  void screenShot();

 private:
  std::weak_ptr<CommonMainFuctionViewController> weakSelf();
  std::string movieKey() const;
  // The album's answer; `recordedMovie`: the movie of a composition waiting in the retry list to
  // be sent (empty when there is none).
  void imageSaved(const std::shared_ptr<const kit::Bytes>& png, bool failed, const std::string& recordedMovie);

  std::shared_ptr<kit::ScrollView> formBoardScroll_;
  std::shared_ptr<kit::ScrollView> photoScroll_;
  std::shared_ptr<kit::PageControl> pageContro_;
  std::int32_t currentPage_ = 0;
  bool flag_ = false;
  std::shared_ptr<MainFuctionPhotoEditView> photoeditView_;
  std::vector<std::shared_ptr<kit::ImageView>> imageArr_;
  std::vector<kit::Value> formBoardArr_;
  // The pages (each a dictionary with the still's "pic"); nothing fills it yet.
  std::vector<kit::Value> librarypicArr_;
  std::shared_ptr<CommonMainFuctionModel> commonMainFuctionModel_;
  std::vector<std::shared_ptr<CommonMainFuctionModel>> commonMainFuctionModelArr_;
  std::shared_ptr<kit::SwipeGestureRecognizer> leftSwipe_;
  std::shared_ptr<kit::SwipeGestureRecognizer> rightSwipe_;
};
