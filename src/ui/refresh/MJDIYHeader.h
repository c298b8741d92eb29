#pragma once

#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/RefreshHeader.h"

// The animated pull-down header: a picture that covers the header and the space above it plays a
// short loop while the list refreshes, for at least a second so that a fast reply does not make it
// flash.
class MJDIYHeader : public kit::RefreshHeader {
 public:
  static constexpr double kHeight = 50;

  MJDIYHeader() = default;

  double begintime() const { return begintime_; }
  void setBegintime(double seconds) { begintime_ = seconds; }
  const std::shared_ptr<kit::ImageView>& logo() const { return logo_; }
  void setLogo(std::shared_ptr<kit::ImageView> logo) { logo_ = std::move(logo); }

  void setState(kit::RefreshState state) override;
  void beginRefreshing() override;
  void endRefreshing() override;
  // Back to idle; what the delayed end calls.
  void end();

 protected:
  void prepare() override;
  void placeSubviews() override;

 private:
  double begintime_ = 0;
  std::shared_ptr<kit::ImageView> logo_;
};
