#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

// Where the standard labels go: Default (title only), Value1 (title left, detail right),
// Value2 (short blue title, then detail), Subtitle (title above a small detail).
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

// One row of a table: a content view that holds the standard image and labels (made on first
// use) or whatever a subclass puts there, an accessory at the right edge, a background and a
// selected background, and a separator line along the bottom drawn as the table asks. Cells that
// scroll out are kept by reuse identifier and handed out again for rows that scroll in.
class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
  ~TableViewCell() override;

  static constexpr double kDefaultHeight = 44;
  static constexpr double kMargin = 15;

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // The table stamps the identifier of a cell its registered factory made.
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

  // Subviews a subclass adds belong here: it shrinks to make room for the accessory.
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  std::shared_ptr<Label> textLabel();
  // Null for the Default style, which has no detail.
  std::shared_ptr<Label> detailTextLabel();
  std::shared_ptr<ImageView> imageView();

  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  // Shown while highlighted or selected; a light grey view by default (unless the style is None).
  std::shared_ptr<View> selectedBackgroundView();
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  // Replaces the standard accessory when set.
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);

  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);
  bool isSelected() const { return selected_; }
  // Animated: the selected background fades (0.25 s on the Clock) instead of going at once.
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  // The cell's own separator inset; the table's applies while unset.
  const std::optional<EdgeInsets>& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(std::optional<EdgeInsets> inset);
  // What the table asks the separator to look like (its style, colour and the inset in force).
  void setSeparatorAppearance(TableViewCellSeparatorStyle style, Color color, EdgeInsets inset);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  EdgeInsets effectiveSeparatorInset() const { return separatorInset_.value_or(tableSeparatorInset_); }

  // Called before the table hands the cell out again: the selection and highlight are gone.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  void drawOverlay(Context& context, const Rect& rect) override;

 private:
  void updateSelectionAppearance(bool animated);
  double accessoryWidth() const;

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<View> standardAccessory_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  bool selected_ = false;
  bool highlighted_ = false;
  std::optional<EdgeInsets> separatorInset_;
  EdgeInsets tableSeparatorInset_{0, kMargin, 0, 0};
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::None;
  Color separatorColor_ = Color::fromRGB(0xc8c7cc);
};

}  // namespace kit
