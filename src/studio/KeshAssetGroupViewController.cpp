/*
 * Lists the photo library's albums and opens the chosen one in a grid. Loading the view builds the
 * table and then starts the enumeration, whose callbacks collect albums in groups_ and reload the
 * table when a pass ends. If nothing was collected or access is refused, a centred message is
 * placed behind the table instead. The settings (filter, empty albums, cancel button) come from
 * the picker that is the navigation controller, and defaults apply when there is none.
 */
#include "studio/KeshAssetGroupViewController.h"

#include "kit/foundation/LocalizedString.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "studio/CollageTrayHost.h"
#include "studio/KeshAssetGroupViewCell.h"
#include "studio/KeshAssetPickerController.h"
#include "studio/KeshAssetViewController.h"

namespace {
constexpr double kRowHeight = 90;
constexpr double kPreferredLabelWidth = 304;
constexpr double kStandardSpacing = 8;
}  // namespace

KeshAssetGroupViewController::KeshAssetGroupViewController() = default;

// Null when the screen sits in another kind of navigation controller or in none, so callers have
// to check it.
std::shared_ptr<KeshAssetPickerController> KeshAssetGroupViewController::picker() const {
  return std::dynamic_pointer_cast<KeshAssetPickerController>(navigationController());
}

void KeshAssetGroupViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  const kit::Rect b = view()->bounds();
  // Leaves the bottom 133 points of the view free: a view 568 high gets a table 435 high.
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, 0, b.width(), b.height() - 133), kit::TableViewStyle::Plain);
  tableView_->setRowHeight(kRowHeight);
  tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::None);
  tableView_->registerCellClass<KeshAssetGroupViewCell>(KeshAssetGroupViewCell::kIdentifier);
  auto self = std::static_pointer_cast<KeshAssetGroupViewController>(sharedViewController());
  tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
  view()->addSubview(tableView_);

  auto owner = picker();
  if (!owner || owner->showCancelButton()) {
    // The button belongs to this screen's navigation item, so a strong capture would form a cycle
    // and keep the screen alive.
    std::weak_ptr<KeshAssetGroupViewController> weak = self;
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        kit::localizedString("card_riziv_cancel", "CardToolLanguage"), [weak] {
          if (auto screen = weak.lock()) screen->dismiss();
        }));
  }
  setTitle(kit::localizedString("card_riziv_album", "CardToolLanguage"));
  // Comes last because its callbacks may show a message, and showMessage reads the table's frame.
  setupGroup();
}

// Starts the album list afresh. The callbacks hold the screen weakly, so an enumeration that
// outlives it has no effect.
void KeshAssetGroupViewController::setupGroup() {
  groups_.clear();
  assetsLibrary_ = kit::AssetsLibrary::defaultAssetsLibrary();
  std::weak_ptr<KeshAssetGroupViewController> weak =
      std::static_pointer_cast<KeshAssetGroupViewController>(sharedViewController());
  auto handGroup = [weak](const std::shared_ptr<kit::AssetsGroup>& group) {
    auto screen = weak.lock();
    if (!screen) return;
    // A null group marks the end of a pass, not an album; it is the moment to show what has been
    // collected.
    if (!group) {
      screen->reloadData();
      return;
    }
    auto owner = screen->picker();
    // The filter is set before the count is read, so an album is judged by the assets the picker
    // accepts. Without a picker all assets count and empty albums are left out.
    group->setAssetsFilter(owner ? owner->assetsFilter() : kit::AssetsFilter::AllAssets);
    if (group->numberOfAssets() > 0 || (owner && owner->showEmptyGroups())) screen->groups_.push_back(group);
  };
  auto refused = [weak](const std::string&) {
    if (auto screen = weak.lock()) screen->showNotAllowed();
  };
  // The saved photos first; the other albums follow once that pass is in.
  assetsLibrary_->enumerateGroupsWithTypes(kit::AssetsLibrary::kGroupSavedPhotos,
                                           [handGroup, weak, refused](const std::shared_ptr<kit::AssetsGroup>& group) {
                                             handGroup(group);
                                             auto screen = weak.lock();
                                             // Goes on only at the end marker of the first pass.
                                             // By then handGroup has already reloaded the table,
                                             // so the saved photos can show before the other
                                             // albums are in; the second pass appends to the same
                                             // groups_ and reloads again at its own end.
                                             if (group || !screen) return;
                                             constexpr unsigned kOtherKinds = 47;
                                             screen->assetsLibrary_->enumerateGroupsWithTypes(kOtherKinds, handGroup, refused);
                                           },
                                           refused);
}

// The message is added first when there are no albums; the table is reloaded either way, so rows
// of an earlier list do not remain.
void KeshAssetGroupViewController::reloadData() {
  if (groups_.empty()) showNoAssets();
  tableView_->reloadData();
}

// Tells the picker's delegate about the cancel first, while the picker is still presented, then
// hides the collage tray and closes the picker. Each step is skipped when its object is absent.
void KeshAssetGroupViewController::dismiss() {
  auto owner = picker();
  if (owner) {
    if (auto delegate = owner->delegate()) delegate->assetPickerControllerDidCancel(*owner);
  }
  if (auto host = CollageTrayHost::current()) host->hiddenPreView();
  if (owner && owner->presentingViewController()) owner->presentingViewController()->dismissViewControllerAnimated(true);
}

std::int64_t KeshAssetGroupViewController::numberOfRowsInSection(kit::TableView&, std::int64_t) {
  return static_cast<std::int64_t>(groups_.size());
}

std::shared_ptr<kit::TableViewCell> KeshAssetGroupViewController::cellForRowAtIndexPath(kit::TableView& table,
                                                                                       const kit::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCell<KeshAssetGroupViewCell>(KeshAssetGroupViewCell::kIdentifier);
  if (!cell) cell = std::make_shared<KeshAssetGroupViewCell>(kit::TableViewCellStyle::Subtitle, KeshAssetGroupViewCell::kIdentifier);
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A row outside the list binds null, which gives a blank cell with count 0. A negative row turns
  // into a huge unsigned value and fails the same test.
  cell->bind(row < groups_.size() ? groups_[row] : nullptr);
  return cell;
}

void KeshAssetGroupViewController::didSelectRowAtIndexPath(kit::TableView&, const kit::IndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row >= groups_.size() || !navigationController()) return;
  auto grid = std::make_shared<KeshAssetViewController>();
  // The album is handed over before the push, so the grid already has it when its view loads.
  grid->setAssetsGroup(groups_[row]);
  navigationController()->pushViewController(grid, true);
}

// Builds the message view from an optional padlock, a title and a text, replacing any earlier one.
// The table must exist already, since its frame gives the area.
void KeshAssetGroupViewController::showMessage(const kit::ImagePtr& padlock, const std::string& title, kit::Font titleFont,
                                               const std::string& message, kit::Font messageFont, kit::Color color) {
  if (messageView_) messageView_->removeFromSuperview();
  const kit::Rect area = tableView_->frame();
  messageView_ = std::make_shared<kit::View>(area);
  std::vector<std::shared_ptr<kit::View>> stack;
  if (padlock) {
    auto lock = std::make_shared<kit::ImageView>(kit::Rect({0, 0}, padlock->size()));
    lock->setImage(padlock);
    stack.push_back(lock);
  }
  for (const auto& [text, font] : {std::pair{title, titleFont}, std::pair{message, messageFont}}) {
    auto label = std::make_shared<kit::Label>(kit::Rect(0, 0, kPreferredLabelWidth, 0));
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setNumberOfLines(5);
    // The width stays fixed and only the height follows the text, measured within 1000 points and
    // limited to five lines.
    const kit::Size size = label->sizeThatFits({kPreferredLabelWidth, 1000});
    label->setFrame({0, 0, kPreferredLabelWidth, size.height});
    stack.push_back(label);
  }
  // Stacked with the standard spacing, each centred on the first, the stack in the middle.
  double height = 0;
  for (const auto& v : stack) height += v->frame().height();
  // One gap fewer than items; the two labels are always in the stack, so the subtraction cannot
  // wrap below zero.
  height += kStandardSpacing * (stack.size() - 1);
  // Items 20 and 40 high with one gap of 8 make 68; in an area 400 high they start at y 166 and
  // 194.
  double y = (area.height() - height) / 2;
  for (const auto& v : stack) {
    const kit::Rect f = v->frame();
    v->setFrame({(area.width() - f.width()) / 2, y, f.width(), f.height()});
    y += f.height() + kStandardSpacing;
    messageView_->addSubview(v);
  }
  // Index 0 puts the message behind the table, so the table's background has to be clear for it to
  // show through.
  view()->insertSubview(messageView_, 0);
  tableView_->setBackgroundColor(kit::Color::clear());
}

// Gives the title and then the message, in the order showMessage added them; the padlock is no
// label and is skipped. Empty while no message has been shown.
std::vector<std::string> KeshAssetGroupViewController::backgroundMessageTexts() const {
  std::vector<std::string> texts;
  if (!messageView_) return texts;
  for (const auto& sub : messageView_->subviews())
    if (auto label = std::dynamic_pointer_cast<kit::Label>(sub)) texts.push_back(label->text());
  return texts;
}

// Reached when either enumeration pass reports a failure. The title is blanked, so the message
// stands without the album heading.
void KeshAssetGroupViewController::showNotAllowed() {
  setTitle(std::string());
  showMessage(kit::NamedImage::named(std::string(kit::NamedImage::kAssetPickerImages) + "/AssetsPickerLocked@2x.png"),
              kNotAllowedTitle, kit::Font::boldSystemFont(17), kNotAllowedMessage, kit::Font::systemFont(14),
              kit::Color::fromRGBA8(129, 136, 148));
}

// Passes no padlock, so the stack holds the two labels only; the screen's title stays as it is.
void KeshAssetGroupViewController::showNoAssets() {
  showMessage(nullptr, kNoAssetsTitle, kit::Font::systemFont(26), kNoAssetsMessage, kit::Font::systemFont(18),
              kit::Color(0.6, 0.6, 0.6, 1));
}
