#pragma once

#include <string>

#include "kit/ui/View.h"

namespace kit {

class CollectionView;

// One item of a collection view. Cells are made by the factory registered for their reuse
// identifier and handed out again once they scrolled out of sight; subclasses clear what the
// previous item left behind in prepareForReuse.
class CollectionViewCell : public View {
 public:
  using View::View;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  virtual void prepareForReuse() {}

 private:
  friend class CollectionView;
  std::string reuseIdentifier_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace kit
