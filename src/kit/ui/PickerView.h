#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Font.h"
#include "kit/ui/View.h"

namespace kit {

class Label;
class PickerView;
class PanGestureRecognizer;
class TapGestureRecognizer;

// What the wheels show. Held weakly.
class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual std::int64_t numberOfComponentsInPickerView(PickerView&) = 0;
  virtual std::int64_t numberOfRowsInComponent(PickerView&, std::int64_t component) = 0;
  virtual std::string titleForRow(PickerView&, std::int64_t /*row*/, std::int64_t /*component*/) { return {}; }
};

// Hears which row a person turned a wheel to. Held weakly.
class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual void didSelectRow(PickerView&, std::int64_t /*row*/, std::int64_t /*component*/) {}
  // A wheel's width; nullopt shares the width left by the sized wheels evenly.
  virtual std::optional<double> widthForComponent(PickerView&, std::int64_t /*component*/) { return std::nullopt; }
};

// Side-by-side wheels (components) of text rows. The selected row of each wheel sits in the
// middle band. A vertical pan turns the wheel under the finger and, on release, the wheel snaps to
// the nearest row and the delegate hears of the new row; a tap on a row above or below the band
// turns the wheel to that row and tells the delegate too. Selecting in code tells nobody.
class PickerView : public View {
 public:
  static constexpr double kDefaultHeight = 216;
  static constexpr double kDefaultRowHeight = 32;

  explicit PickerView(const Rect& frame = Rect());
  ~PickerView() override;

  void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
  std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDelegate(std::weak_ptr<PickerViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  // The rows' font (20 points unless set). A title wider than its wheel shrinks down to half that
  // size and is then cut at the wheel's edge.
  const Font& rowFont() const { return rowFont_; }
  void setRowFont(Font font);

  // Asks the data source again; each wheel keeps its row where it still exists, else its last.
  void reloadAllComponents();
  void reloadComponent(std::int64_t component);

  std::int64_t numberOfComponents() const { return static_cast<std::int64_t>(wheels_.size()); }
  std::int64_t numberOfRowsInComponent(std::int64_t component) const;
  // -1 for a wheel without rows or a component that does not exist.
  std::int64_t selectedRowInComponent(std::int64_t component) const;
  // The row is clamped to the wheel's rows. The delegate is not told.
  void selectRow(std::int64_t row, std::int64_t component, bool animated);
  // The title shown on a row (empty when there is no such row).
  std::string titleForRow(std::int64_t row, std::int64_t component) const;
  // The wheel's place on screen in this view's coordinates.
  Rect rectForComponent(std::int64_t component);

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void draw(Context& context, const Rect& rect) override;

 private:
  struct Wheel {
    std::shared_ptr<View> view;  // scrolled through its bounds origin
    std::vector<std::shared_ptr<Label>> labels;
    std::int64_t selected = -1;
  };
  void loadComponent(std::size_t component);
  void layoutWheel(std::size_t component);
  void scrollWheel(std::size_t component, double position, bool animated);
  double wheelTop() const;
  void handlePan();
  void handleTap();

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  double rowHeight_ = kDefaultRowHeight;
  Font rowFont_ = Font::systemFont(20);
  std::vector<Wheel> wheels_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<TapGestureRecognizer> tap_;
  std::optional<std::size_t> panWheel_;
  double panStartPosition_ = 0;
};

}  // namespace kit
