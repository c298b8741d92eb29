/*
 * Shows banners and module buttons and turns taps on them into delegate calls. setDataSourceBanner
 * rebuilds the banner area as a carousel or a single image; setDataSourceBtnModula reads that
 * area's height to place the buttons, so banners have to be set first. A tap comes back as an
 * index, which is checked against the stored records before the delegate hears of it. The delegate
 * is held weakly, and once it is gone taps reach nobody.
 */
#include "content/DiscoverHeaderView.h"

#include <cstdio>

#include "core/WJUtility.h"
#include "kit/foundation/Log.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebImage.h"

DiscoverHeaderView::DiscoverHeaderView(const kit::Rect& frame) : kit::View(frame) {}

void DiscoverHeaderView::setDataSourceBanner(std::vector<std::shared_ptr<DiscoverBannerModel>> banners) {
  imgurlArr_ = std::move(banners);
  const double width = bounds().width();
  // Both old views go first, since a new list may need the other kind: three banners followed by
  // one swaps the carousel for an image.
  if (picView_) picView_->removeFromSuperview();
  if (imageView_) imageView_->removeFromSuperview();
  picView_.reset();
  imageView_.reset();
  if (imgurlArr_.size() >= 2) {
    std::vector<std::string> urls;
    for (const auto& banner : imgurlArr_) urls.push_back(banner->showpic);
    picView_ = std::make_shared<kit::Carousel>(kit::Rect(0, 0, width, kBannerHeight));
    picView_->setImageURLs(std::move(urls), kit::NamedImage::named("place.png"));
    picView_->setAutoScrollInterval(3);
    picView_->setDelegate(std::static_pointer_cast<kit::CarouselDelegate>(
        std::static_pointer_cast<DiscoverHeaderView>(sharedView())));
    addSubview(picView_);
    return;
  }
  imageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, width, kBannerHeight));
  // An empty list still gets an image view, so the buttons' top stays at 180.
  if (imgurlArr_.empty())
    imageView_->setImage(kit::NamedImage::named("banner默认图"));
  else
    kit::setImageWithURL(imageView_, imgurlArr_[0]->showpic, kit::NamedImage::named("image_holder7"));
  addSubview(imageView_);
}

// A frame's x is the outer margin o plus column steps of w + m, where m shares out the width left
// over. For three buttons on a width of 375 with scale 1, o is 60 and m is (375 - 120 - 150) / 2 =
// 52.5, giving x of 60, 162.5 and 265. The last ends at 315, again 60 from the edge.
kit::Rect DiscoverHeaderView::buttonFrame(std::size_t i, std::size_t n, double top, double W, float sx, float sy) {
  if (n == 0 || n > 8) return kit::Rect();
  float w = 50, h = 50, o = 0, y0 = static_cast<float>(top) + 25, m = 0;
  std::size_t column = i, row = 0;
  const float width = static_cast<float>(W);
  switch (n) {
    case 1:
      // One or two buttons are wide and centred in a band 100 high: with top 180 and h 60, y0 is
      // 200.
      w = 315 * sx, h = 60 * sy, o = (width - w) / 2, y0 = static_cast<float>(top) + (100 - h) / 2;
      break;
    case 2:
      w = 143 * sx, h = 60 * sy, o = 30, y0 = static_cast<float>(top) + (100 - h) / 2, m = width - 2 * w - 60;
      break;
    case 3: o = 60 * sx, m = (width - 2 * o - 150) / 2; break;
    case 4: o = 35 * sx, m = (width - 2 * o - 200) / 3; break;
    case 5: o = 30 * sx, m = (width - 2 * o - 250) / 4; break;
    case 6:
      o = 60 * sx, m = (width - 2 * o - 150) / 2;
      column = i % 3, row = i / 3;
      break;
    default:
      o = 35 * sx, m = (width - 2 * o - 200) / 3;
      column = i % 4, row = i / 4;
      // Seven modules leave three for the second row, which are widened to fill it: at 375 and
      // scale 1, w is 85 and m is 25, so x is 35, 145 and 255.
      if (n == 7 && row == 1) w = 85 * sx, m = (width - 2 * o - 3 * 85 * sx) / 2;
      break;
  }
  return kit::Rect(o + static_cast<float>(column) * (w + m), y0 + static_cast<float>(row) * 96, w, h);
}

void DiscoverHeaderView::setDataSourceBtnModula(std::vector<std::shared_ptr<DiscoverBtnModularModel>> modules) {
  btnArr_ = std::move(modules);
  // Buttons start under whichever banner view exists; before any banner call this is 0.
  const double top = picView_ ? picView_->frame().height() : imageView_ ? imageView_->frame().height() : 0;
  const float sx = WJUtility::sharedInstance()->autoSizeScaleX();
  const float sy = WJUtility::sharedInstance()->autoSizeScaleY();
  const double W = kit::Screen::main().bounds().width();
  // This view keeps the button and the button keeps its handler, so a strong reference in the
  // handler would be a cycle.
  std::weak_ptr<kit::View> weakSelf = sharedView();
  const std::size_t n = btnArr_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& module = *btnArr_[i];
    const kit::Rect frame = buttonFrame(i, n, top, W, sx, sy);
    auto button = std::make_shared<kit::Button>(frame, kit::ButtonType::Custom);
    button->setBackgroundColor(kit::Color::white());
    button->setCornerRadius(frame.height() / 2);
    button->setClipsToBounds(true);
    kit::setImageWithURL(button, module.showpic, kit::ControlState::Normal, kit::NamedImage::named("film"));
    // From three modules up the name goes in a label starting at the button's bottom edge; one or
    // two wide buttons carry it inside.
    if (n > 2) {
      auto label = std::make_shared<kit::Label>(kit::Rect(frame.x(), frame.maxY(), frame.width(), frame.height()));
      label->setText(module.name);
      label->setTextAlignment(kit::TextAlignment::Center);
      label->setFont(kit::Font::systemFont(12));
      addSubview(label);
    } else {
      button->setTitle(module.name);
      button->setTitleColor(kit::Color::fromHex("84ccc9"));
      button->setTitleEdgeInsets({0, 6, 0, 0});
      button->setImageEdgeInsets({0, 0, 0, 6});
    }
    button->titleLabel()->setText(module.name);
    // The button's own title label is rebuilt from its titles on layout, so the module it stands
    // for is kept in its tag.
    button->setTag(static_cast<std::int64_t>(i));
    button->addTarget(
        weakSelf, [weakSelf](kit::Control& sender) {
          if (auto self = std::static_pointer_cast<DiscoverHeaderView>(weakSelf.lock())) {
            self->btnClick(static_cast<kit::Button&>(sender));
          }
        },
        kit::ControlEvents::TouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
  }
}

void DiscoverHeaderView::btnClick(kit::Button& sender) {
  const auto index = static_cast<std::size_t>(sender.tag());
  if (index >= btnArr_.size()) return;
  // Modules that share a name all lead to the first of them.
  const std::string name = btnArr_[index]->name;
  for (const auto& module : btnArr_) {
    // With names A, B, A, a tap on the third stops at the first, whose record goes to the
    // delegate.
    if (module->name != name) continue;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (module->type == "1") {
      kit::Log::line("跳转到原生界面");
      delegate->discoverHeaderViewToNative(*this, *module);
    } else {
      kit::Log::line("跳转到H5");
      delegate->discoverHeaderViewToHtml(*this, nullptr, module.get());
    }
    return;
  }
}

void DiscoverHeaderView::carouselDidSelectItem(kit::Carousel&, int index) {
  char line[48];
  std::snprintf(line, sizeof line, "第%d张图片", index);
  kit::Log::line(line);
  // Positions count from 0: with three banners, 0 to 2 pass, while 3 or -1 ends here after the log
  // line.
  if (index < 0 || static_cast<std::size_t>(index) >= imgurlArr_.size()) return;
  if (auto delegate = delegate_.lock()) delegate->discoverHeaderViewToHtml(*this, imgurlArr_[static_cast<std::size_t>(index)].get(), nullptr);
}
