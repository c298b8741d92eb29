#pragma once

#include <memory>

#include "kit/foundation/Value.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

// The page of the legacy regular-template screen: one template record laid out over its picture
// at screen width / 1242 points per template unit — the movie still, the photo button, the caption
// (vertical or horizontal), the place and date buttons and the review box, each shown only when
// its switch reads 1. Taps on the photo, place and date open the photo-source sheet, the place
// search and the date sheet. Made with `viewFromNib`.
class MainFuctionPhotoEditView : public kit::View {
 public:
  static constexpr std::int64_t kCaptionTag = 100;

  static std::shared_ptr<MainFuctionPhotoEditView> viewFromNib();
  explicit MainFuctionPhotoEditView(const kit::Rect& frame);

  const std::shared_ptr<kit::ImageView>& photoBGView() const { return photoBGView_; }
  const std::shared_ptr<kit::ImageView>& filmPhotoImage() const { return filmPhotoImage_; }
  const std::shared_ptr<kit::ImageView>& juzhaoImageView();
  const std::shared_ptr<kit::Button>& paizhaoBtn();
  const std::shared_ptr<kit::Button>& addressBtn();
  const std::shared_ptr<kit::Button>& shijianBtn();
  const std::shared_ptr<kit::Label>& shijianLabel();
  const std::shared_ptr<kit::Label>& yingpingLabel();
  const kit::Value& tempDic() const { return tempDic_; }
  const kit::ImagePtr& cameraBtnImage() const { return cameraBtnImage_; }
  bool juzhao() const { return juzhao_; }
  bool paizhao() const { return paizhao_; }
  bool taici() const { return taici_; }
  bool dizhi() const { return dizhi_; }
  bool shijian() const { return shijian_; }
  bool yingping() const { return yingping_; }
  // Points per template unit.
  static double scale();

  void setDataDic(const kit::Value& dataDic);
  void setLibrarypicDic(const kit::Value& librarypicDic);

  void doJuzhao();
  void doPaizhao();
  void doTaici();
  void doDizhi();
  void doShijian();
  void doShijian2();
  void doYingping();

  void chooseAddress();
  void chooseShijain();
  void cameraAction();

 private:
  std::weak_ptr<MainFuctionPhotoEditView> weakSelf();
  double number(const char* key) const;

  std::shared_ptr<kit::ImageView> photoBGView_;
  std::shared_ptr<kit::ImageView> filmPhotoImage_;
  std::shared_ptr<kit::ImageView> juzhaoImageView_;
  std::shared_ptr<kit::Button> paizhaoBtn_;
  std::shared_ptr<kit::Button> addressBtn_;
  std::shared_ptr<kit::Button> shijianBtn_;
  std::shared_ptr<kit::Label> shijianLabel_;
  std::shared_ptr<kit::Label> yingpingLabel_;
  bool juzhao_ = false, paizhao_ = false, taici_ = false, dizhi_ = false, shijian_ = false, yingping_ = false;
  kit::Value juzhaoRectDic_, paizhaoRectDic_, taiciRectDic_, dizhiRectDic_, shijianRectDic_, yingpingRectDic_;
  kit::Value tempDic_;
  kit::ImagePtr cameraBtnImage_;
};
