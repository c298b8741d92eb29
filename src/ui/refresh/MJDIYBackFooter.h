#pragma once

#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/RefreshBackFooter.h"

// The animated load-more footer after the end of the content: three dots that take turns while
// the list loads, for at least a second.
class MJDIYBackFooter : public kit::RefreshBackFooter {
 public:
  static constexpr double kHeight = 40;

  MJDIYBackFooter() = default;

  double angle() const { return angle_; }
  void setAngle(double angle) { angle_ = angle; }
  double begintime() const { return begintime_; }
  void setBegintime(double seconds) { begintime_ = seconds; }
  std::shared_ptr<kit::Label> label() const { return label_.lock(); }
  void setLabel(std::weak_ptr<kit::Label> label) { label_ = std::move(label); }
  const std::shared_ptr<kit::ImageView>& logo() const { return logo_; }
  void setLogo(std::shared_ptr<kit::ImageView> logo) { logo_ = std::move(logo); }

  void setState(kit::RefreshState state) override;
  void beginRefreshing() override;
  void endRefreshing() override;
  // Back to idle; what the delayed end calls.
  void end();

 protected:
  void prepare() override;

 private:
  double angle_ = 0;
  double begintime_ = 0;
  std::weak_ptr<kit::Label> label_;
  std::shared_ptr<kit::ImageView> logo_;
};
