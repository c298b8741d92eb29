#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/ReusePool.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/WaterfallLayout.h"

namespace kit {

class CollectionView;

// Where a collection's items come from. Held weakly.
class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual std::int64_t numberOfSectionsInCollectionView(CollectionView&) { return 1; }
  virtual std::int64_t numberOfItemsInSection(CollectionView& collectionView, std::int64_t section) = 0;
  // Usually a cell from `dequeueReusableCellWithReuseIdentifier`, filled for the item.
  virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                                     const IndexPath& indexPath) = 0;
  // The view above a section whose header height is not 0 (none: the space stays empty).
  virtual std::shared_ptr<View> viewForHeaderInSection(CollectionView&, std::int64_t /*section*/) { return nullptr; }
};

// Sizes and selection. Held weakly; also the scroll view's delegate.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  // An item's height for the column width the layout gives it.
  virtual double heightForItemAtIndexPath(CollectionView&, const IndexPath&, double /*itemWidth*/) { return 0; }
  // A section's header height; nullopt takes the collection's headerHeight.
  virtual std::optional<double> heightForHeaderInSection(CollectionView&, std::int64_t /*section*/) { return std::nullopt; }
  virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  virtual void didDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
};

// A vertically scrolling grid of cells placed by a waterfall layout. Only the items in view have
// cells; cells that scroll out wait in a pool by reuse identifier. A tap selects one item (the
// delegate hears of it, and of the item it deselected).
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

  explicit CollectionView(const Rect& frame = Rect());
  ~CollectionView() override;

  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }

  // The layout's settings; call `reloadData` (or `invalidateLayout`) after changing them.
  WaterfallLayout& layout() { return layout_; }
  const WaterfallLayout& layout() const { return layout_; }
  void invalidateLayout();
  // Header height of every section the delegate does not size (0: no headers).
  double headerHeight() const { return headerHeight_; }
  void setHeaderHeight(double height);

  void registerCellFactory(const std::string& identifier, CellFactory factory);
  template <typename T>
  void registerCellClass(const std::string& identifier) {
    registerCellFactory(identifier, [] { return std::static_pointer_cast<CollectionViewCell>(std::make_shared<T>()); });
  }
  // A waiting cell with this identifier, else a new one from its factory, else nullptr (logged).
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                             const IndexPath& indexPath);
  std::size_t createdCellCount() const { return pool_.madeCount(); }

  // Asks the data source and delegate again; the selection is cleared.
  void reloadData();
  std::int64_t numberOfSections();
  std::int64_t numberOfItemsInSection(std::int64_t section);

  // Content coordinates; empty rects for paths that do not exist.
  Rect rectForItemAtIndexPath(const IndexPath& indexPath);
  Rect rectForHeaderInSection(std::int64_t section);
  std::optional<IndexPath> indexPathForItemAtPoint(Point point);
  std::vector<IndexPath> indexPathsForItemsInRect(const Rect& rect);
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
  std::vector<IndexPath> indexPathsForVisibleItems();

  std::optional<IndexPath> indexPathForSelectedItem() const { return selected_; }
  // Without telling the delegate; nullopt clears the selection.
  void selectItemAtIndexPath(std::optional<IndexPath> indexPath);
  void deselectItemAtIndexPath(const IndexPath& indexPath);

  void layoutSubviews() override;
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;

 private:
  void ensureLayout();
  bool isValid(const IndexPath& indexPath);
  void updateVisibleCells();
  void updateHeaders();
  std::shared_ptr<CollectionViewCell> makeCell(const IndexPath& indexPath);
  void recycle(const std::shared_ptr<CollectionViewCell>& cell);
  void recycleAll();
  void clearPendingTouch();
  void userTapped(const IndexPath& indexPath);

  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  WaterfallLayout layout_;
  double headerHeight_ = 0;

  bool layoutValid_ = false;
  double layoutWidth_ = 0;
  WaterfallLayout::Result frames_;

  ReusePool<CollectionViewCell> pool_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  std::map<std::int64_t, std::shared_ptr<View>> headers_;
  std::optional<IndexPath> selected_;
  std::weak_ptr<Touch> pendingTouch_;
  std::optional<IndexPath> pendingPath_;
};

}  // namespace kit
