#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/media/AssetsLibrary.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

class KeshAssetPickerController;

// The album list, the picker's first screen: the saved photos, then the other albums (empty ones
// only when the picker shows them), each row opening that album's grid. Without access, or
// without any asset, a message lies behind the table.
class KeshAssetGroupViewController : public kit::ViewController,
                                     public kit::TableViewDataSource,
                                     public kit::TableViewDelegate {
 public:
  static constexpr const char* kNotAllowedTitle = "此应用无法使用您的照片或视频。";
  static constexpr const char* kNotAllowedMessage = "你可以在「隐私设置」中启用存取。";
  static constexpr const char* kNoAssetsTitle = "没有照片或视频。";
  static constexpr const char* kNoAssetsMessage = "您可以使用 iTunes 将照片和视频\n同步到 iPhone。";

  KeshAssetGroupViewController();
  void viewDidLoad() override;

  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::vector<std::shared_ptr<kit::AssetsGroup>>& groups() const { return groups_; }
  // The message behind the table (null while there is none) and its texts.
  const std::shared_ptr<kit::View>& backgroundMessageView() const { return messageView_; }
  std::vector<std::string> backgroundMessageTexts() const;

  void dismiss();
  void reloadData();
  void showNotAllowed();
  void showNoAssets();

  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override;
  void didSelectRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override;

 private:
  std::shared_ptr<KeshAssetPickerController> picker() const;
  void setupGroup();
  void showMessage(const kit::ImagePtr& padlock, const std::string& title, kit::Font titleFont,
                   const std::string& message, kit::Font messageFont, kit::Color color);

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::AssetsLibrary> assetsLibrary_;
  std::vector<std::shared_ptr<kit::AssetsGroup>> groups_;
  std::shared_ptr<kit::View> messageView_;
};
