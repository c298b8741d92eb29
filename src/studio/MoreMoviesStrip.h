#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class ScrollView;
class View;
}  // namespace kit

// The strip of movie posters that drops down from a studio screen's title: a white backdrop over
// the whole screen below the bar (a tap on it closes the strip) and a row of 140-point posters
// ending in a "更多电影" card. Both live in the key window, not in the screen's view, so the
// screen hides them when it goes and drops them when it comes back.
class MoreMoviesStrip {
 public:
  static constexpr double kBarBottom = 64;
  static constexpr double kPosterWidth = 140;
  static constexpr double kHeight = 165;
  static constexpr const char* kMoreTitle = "更多电影";
  // The shadow under a studio screen's title bar, the strip's too.
  static constexpr const char* kShadowImage = "主功能-拍照-遮罩-touying";

  struct Actions {
    std::function<void(std::size_t index)> pick;
    std::function<void()> more;
    std::function<void()> close;
  };

  // Builds both afresh in the key window (the previous ones go) and shows the backdrop; the
  // strip shows only when there is at least one poster. `owner` ties the actions to the screen.
  void open(const std::vector<std::string>& posterUrls, std::weak_ptr<void> owner, Actions actions);
  bool isOpen() const;
  // Hides both; made hidden when they did not exist yet.
  void hide();
  // Hides those that exist.
  void close();
  // Out of the window (the stored views stay).
  void removeFromWindow();

  // Made (hidden, in the key window) on first read.
  const std::shared_ptr<kit::ScrollView>& scrollView();
  const std::shared_ptr<kit::View>& backdrop();
  // As they are: null before the first opening.
  const std::shared_ptr<kit::ScrollView>& storedScrollView() const { return scrollView_; }
  const std::shared_ptr<kit::View>& storedBackdrop() const { return backdrop_; }
  ~MoreMoviesStrip();

 private:
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::View> backdrop_;
  std::function<void()> close_;
};
