/*
 * Holds the settings and the picked assets for the photo picker's screens and names the events its
 * delegate can hear. The grid screen reaches this object through its navigation controller, reads
 * the filter and the maximum from it, and writes the picked list back after a pick or a removal.
 * Setters just store their value and refresh no screen, so settings belong before the picker is
 * shown.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/media/AssetsLibrary.h"
#include "kit/ui/NavigationController.h"

class ImageAddPreView;
class KeshAssetPickerController;

// Told of each picked asset and of a cancel; every call optional.
class KeshAssetPickerControllerDelegate {
 public:
  virtual ~KeshAssetPickerControllerDelegate() = default;
  // The picker's list already holds the asset when the grid makes this call.
  virtual void assetPickerControllerDidSelectAsset(KeshAssetPickerController&, const kit::PhotoAsset&) {}
  // Sent after the list has been updated, so the asset's first entry is already gone from it.
  virtual void assetPickerControllerDidDeselectAsset(KeshAssetPickerController&, const kit::PhotoAsset&) {}
  virtual void assetPickerControllerDidCancel(KeshAssetPickerController&) {}
  virtual void assetPickerControllerDidMaximum(KeshAssetPickerController&) {}
};

// The multi-photo picker: a modal navigation stack over the photo album, the album list first,
// then one album's grid. Each tap on a grid item hands the photo to the delegate and to the collage
// tray of the application's host; once the picker has gone, the tray hides.
class KeshAssetPickerController : public kit::NavigationController {
 public:
  using SelectionFilter = std::function<bool(const kit::PhotoAsset&)>;

  static std::shared_ptr<KeshAssetPickerController> create();
  KeshAssetPickerController();

  // Gives null once the delegate has been destroyed or when none was set, so callers test the
  // result before use.
  std::shared_ptr<KeshAssetPickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KeshAssetPickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  kit::AssetsFilter assetsFilter() const { return assetsFilter_; }
  void setAssetsFilter(kit::AssetsFilter filter) { assetsFilter_ = filter; }
  const std::vector<kit::PhotoAsset>& indexPathsForSelectedItems() const { return indexPathsForSelectedItems_; }
  // Replaces the whole list. Despite the name it holds assets, not index paths. The grid keeps its
  // own list and overwrites this one with it, so a list set here does not mark thumbnails as
  // picked.
  void setIndexPathsForSelectedItems(std::vector<kit::PhotoAsset> items) { indexPathsForSelectedItems_ = std::move(items); }
  std::int64_t maximumNumberOfSelection() const { return maximumNumberOfSelection_; }
  void setMaximumNumberOfSelection(std::int64_t value) { maximumNumberOfSelection_ = value; }
  std::int64_t minimumNumberOfSelection() const { return minimumNumberOfSelection_; }
  void setMinimumNumberOfSelection(std::int64_t value) { minimumNumberOfSelection_ = value; }
  const SelectionFilter& selectionFilter() const { return selectionFilter_; }
  // An empty function is allowed: the grid tests for it and then lets each asset through.
  void setSelectionFilter(SelectionFilter filter) { selectionFilter_ = std::move(filter); }
  bool showCancelButton() const { return showCancelButton_; }
  void setShowCancelButton(bool show) { showCancelButton_ = show; }
  bool showEmptyGroups() const { return showEmptyGroups_; }
  void setShowEmptyGroups(bool show) { showEmptyGroups_ = show; }
  bool isFinishDismissViewController() const { return isFinishDismissViewController_; }
  void setIsFinishDismissViewController(bool value) { isFinishDismissViewController_ = value; }
  const std::shared_ptr<ImageAddPreView>& preView() const { return preView_; }
  void setPreView(std::shared_ptr<ImageAddPreView> tray) { preView_ = std::move(tray); }
  // The screen that opened the picker.
  const std::shared_ptr<kit::ViewController>& vc() const { return vc_; }
  void setVc(std::shared_ptr<kit::ViewController> screen) { vc_ = std::move(screen); }

  void viewDidDisappear(bool animated) override;

 private:
  // Weak, so a delegate that owns the picker forms no ownership cycle with it.
  std::weak_ptr<KeshAssetPickerControllerDelegate> delegate_;
  kit::AssetsFilter assetsFilter_ = kit::AssetsFilter::AllAssets;
  std::vector<kit::PhotoAsset> indexPathsForSelectedItems_;
  std::int64_t maximumNumberOfSelection_ = 9;
  std::int64_t minimumNumberOfSelection_ = 0;
  // Accepts each asset until a caller sets a narrower filter.
  SelectionFilter selectionFilter_ = [](const kit::PhotoAsset&) { return true; };
  bool showCancelButton_ = true;
  bool showEmptyGroups_ = false;
  bool isFinishDismissViewController_ = true;
  std::shared_ptr<ImageAddPreView> preView_;
  // Held strongly: the opening screen stays alive at least until the picker is destroyed or
  // another screen is set.
  std::shared_ptr<kit::ViewController> vc_;
};
