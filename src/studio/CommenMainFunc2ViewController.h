#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextView.h"
#include "studio/CommonMainFuctionModel.h"
#include "studio/FormBoardModel.h"
#include "studio/MoreMoviesStrip.h"
#include "studio/MoviewPosterViewController.h"
#include "studio/RizivImageEditView.h"
#include "studio/TemplateSpace.h"
#include "ui/base/BaseViewController.h"

// The regular-template composer: a movie's still and the user's photo in masked cells under a
// template's overlay picture. It loads the movie (query key `movieId`) with its stills, then the
// templates, which it offers as a thumbnail strip and keeps in the template cache; the user
// switches template or movie, takes the still from the still picker and the photo from the
// "useEditedImage" notification. `isToRoot` not 0 sends the back button to the root screen.
class CommenMainFunc2ViewController : public BaseViewController,
                                      public RizivImageEditViewDelegate,
                                      public MoviewPosterViewControllerDelegate,
                                      public kit::TextViewDelegate {
 public:
  static constexpr const char* kIdentifier = "CommenMainFunc2ViewController";
  static constexpr const char* kMoviePath = "/movie/getTLibraryTemplate";
  static constexpr const char* kTemplatePath = "/set/templateGeneral";
  static constexpr const char* kPhotoNotification = "useEditedImage";
  static constexpr const char* kStillTapType = "单击剧照";
  static constexpr const char* kPhotoTapType = "点击照片";
  static constexpr const char* kMoreMoviesTitle = "更多电影";
  static constexpr const char* kNoFunTemplatesText = "暂无趣味模板";
  static constexpr const char* kLoadingMovieText = "正在加载电影详情";
  static constexpr const char* kLoadingTemplatesText = "正在加载模板";
  static constexpr const char* kSaveTitle = "保存";
  static constexpr std::int64_t kThumbnailTagBase = 200;
  static constexpr std::int64_t kCaptionTag = 100;
  static constexpr std::int64_t kReviewTag = 200;
  static constexpr const char* kDefaultPlace = "北京市";
  static constexpr const char* kTooLongText = "最多输入30个字！";
  static constexpr const char* kTakePhotoFirstText = "请您先拍照！";
  static constexpr const char* kRetryOnlineText = "请联网重试！";
  static constexpr const char* kEditIconImage = "ypEdit";
  static constexpr const char* kPlaceSearchIdentifier = "AddressSearchViewController";
  static constexpr std::size_t kMaximumTextLength = 30;
  // Characters of a full caption column or row.
  static constexpr int kCharactersPerLine = 15;

  CommenMainFunc2ViewController() = default;
  ~CommenMainFunc2ViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void backAction(kit::Responder* sender) override;

  // --- State ---
  const std::vector<std::shared_ptr<CommonMainFuctionModel>>& commonMainFuctionModelArr() const {
    return commonMainFuctionModelArr_;
  }
  const std::shared_ptr<CommonMainFuctionModel>& commonMainFuctionModel() const { return commonMainFuctionModel_; }
  const std::vector<std::shared_ptr<JuZhao>>& jzArr() const { return jzArr_; }
  const std::shared_ptr<JuZhao>& jzModel() const { return jzModel_; }
  const kit::ImagePtr& selectPhotoImg() const { return selectPhotoImg_; }
  bool flag() const { return flag_; }
  const std::vector<std::shared_ptr<FormBoardModel>>& formBoardArr() const { return formBoardArr_; }
  const std::shared_ptr<FormBoardModel>& formBoardModel() const { return formBoardModel_; }
  const std::optional<kit::Value>& templateGeneralData() const { return templateGeneralData_; }

  // --- Views ---
  const std::shared_ptr<kit::ScrollView>& contentView() const { return contentView_; }
  const std::shared_ptr<kit::ImageView>& freeBgView() const { return freeBgView_; }
  const std::shared_ptr<kit::ImageView>& bringPosterView() const { return bringPosterView_; }
  // Made on first use, over the whole area.
  const std::shared_ptr<RizivImageEditView>& imageJzEditView();
  const std::shared_ptr<RizivImageEditView>& imagePhotoView();
  bool hasStillCell() const { return imageJzEditView_ != nullptr; }
  bool hasPhotoCell() const { return imagePhotoView_ != nullptr; }
  const std::shared_ptr<kit::ImageView>& xiangjiImgView() const { return xiangjiImgView_; }
  const std::shared_ptr<kit::ScrollView>& formBoardScroll() const { return formBoardScroll_; }
  const std::shared_ptr<kit::Button>& moreButton() const { return moreButton_; }
  const std::shared_ptr<kit::Button>& changguiButton() const { return changguiButton_; }
  const std::shared_ptr<kit::Button>& quweiButton() const { return quweiButton_; }
  const std::shared_ptr<kit::ScrollView>& moreMovieScrollView() const { return moreMovies_.storedScrollView(); }
  const std::shared_ptr<kit::View>& removeScrollView() const { return moreMovies_.storedBackdrop(); }
  TemplateSpace templateSpace() const;

  // --- Texts: caption, review, place and date ---
  const std::shared_ptr<kit::TextView>& taiciTextView() const { return taiciTextView_; }
  const std::shared_ptr<kit::Label>& taiciLab() const { return taiciLab_; }
  const std::shared_ptr<kit::ImageView>& taiciEditImgView() const { return taiciEditImgView_; }
  const std::shared_ptr<kit::TextView>& ypTextView() const { return ypTextView_; }
  const std::shared_ptr<kit::ImageView>& ypImgView() const { return ypImgView_; }
  const std::shared_ptr<kit::Button>& addressBtn() const { return addressBtn_; }
  const std::shared_ptr<kit::Button>& shijianBtn() const { return shijianBtn_; }
  kit::Size oneWordSize() const { return oneWordSize_; }
  void doTaici();
  void doDizhi();
  void doShijian2();
  void doYingping();
  void chooseAddress();
  void chooseShijain();
  void ypImageTap();
  // Ends editing and drops both edit icons (before a capture).
  void removeEditImageView();
  // The caption's and review's box sized to its text, in columns or rows of the caption's cell size.
  void sizeTextBox(kit::TextView& box);

  // --- Saving ---
  // The navigation bar's "保存".
  void rightAction(kit::Responder* sender) override;
  // The composition area drawn off screen at scale 2, from its top-left corner, nothing around it.
  kit::ImagePtr captureComposition();

  // TextViewDelegate (caption and review)
  bool textView(kit::TextView& textView, kit::TextRange range, const std::string& text) override;
  void textViewDidChange(kit::TextView& textView) override;
  void textViewDidEndEditing(kit::TextView& textView) override;

  // --- Steps the screen's controls run ---
  void loadFormBoardData();
  void addformBoard(const std::vector<std::shared_ptr<FormBoardModel>>& templates);
  void changeFormBoard(kit::Button& button);
  // The layout pass on the current template, still and photo.
  void editImageAreaWithPhoto(const kit::ImagePtr& photo);
  void resetViewByJzRect(const kit::Rect& jzRect, const kit::Rect& photoRect, const std::optional<std::string>& jzImgUrl,
                         const kit::ImagePtr& photoimg);
  void moreButtonClick();
  void closeMoreMovies();
  void chooseMovie(std::size_t index);
  void quweiClick();

  // RizivImageEditViewDelegate
  void tapWithEditView(RizivImageEditView&) override {}
  void rizivImageEditView(RizivImageEditView& view, kit::GestureRecognizer& tapGestureRecognizer) override;
  // MoviewPosterViewControllerDelegate
  void moviewPosterViewControllerDelegate(MoviewPosterViewController& picker, std::int64_t jzArrIndex) override;

 protected:
  // Caption, place, date and review go over the cells here, in that order, after every layout
  // pass and every new still.
  virtual void layoutCompositionTexts();
  // The photo cell's tap: the photo-source sheet, whose photo comes back as "useEditedImage".
  virtual void openPhotoSource();

 private:
  // What a screen without a chosen template reads its texts from.
  static const FormBoardModel& emptyTemplate();
  std::weak_ptr<CommenMainFunc2ViewController> weakSelf();
  void setupScreenLayout();
  void loadMovie();
  void movieLoaded(const kit::Value& reply);
  void templatesLoaded(std::vector<std::shared_ptr<FormBoardModel>> templates);
  void placeMoreButton(double extra);
  void photoArrived(const kit::Notification& notification);
  void placeDownloadedStill(const std::shared_ptr<JuZhao>& still, kit::ImagePtr image);
  void openStillPicker();
  void showMessages(const std::vector<std::string>& messages);
  void shuHangWith(const std::string& text);
  // The caption's edit badge beside its box, wherever the box's size put it.
  void placeCaptionBadge();
  void fitTextBox(kit::TextView& textView);
  void showToast(const std::string& text);
  void keyboardWillShowFor(const kit::Notification& notification);
  void keyboardWillHideFor(const kit::Notification& notification);
  // Raises the screen so the review being typed shows above a keyboard whose top is at
  // `keyboardTop` (window points).
  void liftReviewAbove(double keyboardTop);

  std::vector<std::shared_ptr<CommonMainFuctionModel>> commonMainFuctionModelArr_;
  std::shared_ptr<CommonMainFuctionModel> commonMainFuctionModel_;
  std::vector<std::shared_ptr<JuZhao>> jzArr_;
  std::shared_ptr<JuZhao> jzModel_;
  kit::ImagePtr selectPhotoImg_;
  bool flag_ = true;

  std::vector<std::shared_ptr<FormBoardModel>> formBoardArr_;
  std::shared_ptr<FormBoardModel> formBoardModel_;
  std::optional<kit::Value> templateGeneralData_;

  std::shared_ptr<kit::ScrollView> contentView_;
  std::shared_ptr<kit::ImageView> freeBgView_;
  std::shared_ptr<kit::ImageView> bringPosterView_;
  std::shared_ptr<RizivImageEditView> imageJzEditView_;
  std::shared_ptr<RizivImageEditView> imagePhotoView_;
  std::shared_ptr<kit::ImageView> xiangjiImgView_;
  std::shared_ptr<kit::ImageView> shadowView_;
  std::shared_ptr<kit::Button> changguiButton_;
  std::shared_ptr<kit::Button> quweiButton_;
  std::shared_ptr<kit::ScrollView> formBoardScroll_;
  std::shared_ptr<kit::Button> moreButton_;
  double moreButtonExtra_ = 15;
  MoreMoviesStrip moreMovies_;

  std::shared_ptr<kit::TextView> taiciTextView_;
  std::shared_ptr<kit::Label> taiciLab_;
  std::shared_ptr<kit::ImageView> taiciEditImgView_;
  std::shared_ptr<kit::TextView> ypTextView_;
  std::shared_ptr<kit::ImageView> ypImgView_;
  std::shared_ptr<kit::Button> addressBtn_;
  std::shared_ptr<kit::Button> shijianBtn_;
  kit::Size oneWordSize_{0, 0};
  std::optional<double> restingViewTop_;
};
