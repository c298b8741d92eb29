/*
 * Shows one goods item and runs the first step of its exchange. Each appearance reads the balance
 * if it is not known and loads the detail record; both replies end in applyExchangeRules, which
 * sets the exchange button's title, picture and enabled state. The stepper and the exchange button
 * share clickBtn, which checks the points for the chosen quantity and, after a confirmation alert,
 * calls sendExchange. A successful exchange marks the balance as outdated and opens the confirming
 * screen with the code, count and record. The balance counts only for the member named in
 * balanceOwner_.
 */
#include "mall/IntegralShopDetailViewController.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/TextView.h"
#include "kit/ui/WebImage.h"
#include "mall/GoodsModel.h"
#include "mall/MallText.h"
#include "mall/ShopDetailModel.h"
#include "mall/ShopNetwork.h"
#include "mall/goodsImgModel.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/UIColor+Help.h"

namespace {

// These titles are also state: clickBtn goes on with an exchange only while the button's current
// title equals kExchangeTitle, so titles must be set from these constants.
constexpr const char* kExchangeTitle = "兑换";
constexpr const char* kNoPointsTitle = "积分不足";
constexpr const char* kSoldOutTitle = "已售罄";

double sx() { return WJUtility::sharedInstance()->autoSizeScaleX(); }
double sy() { return WJUtility::sharedInstance()->autoSizeScaleY(); }

// Empty pieces are kept and the result is never empty: "a##b" split at '#' gives "a", "" and "b",
// and an empty text gives one empty piece.
std::vector<std::string> splitAll(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The first `count` characters (UTF-8) of `text`, or the whole text when it is shorter.
std::string firstCharacters(const std::string& text, std::size_t count) {
  // Each round takes one lead byte and then its continuation bytes, those of the form 10xxxxxx, so
  // the cut never falls inside a character. For a text starting with "年" and a count of 1 it
  // returns three bytes.
  std::size_t bytes = 0, seen = 0;
  while (bytes < text.size() && seen < count) {
    ++bytes;
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
    ++seen;
  }
  return text.substr(0, bytes);
}

}  // namespace

IntegralShopDetailViewController::IntegralShopDetailViewController() = default;
IntegralShopDetailViewController::~IntegralShopDetailViewController() = default;

// The network object is made on first use and then kept for the life of the screen.
const std::shared_ptr<ShopNetwork>& IntegralShopDetailViewController::shopNetwork() {
  if (!shopNetwork_) shopNetwork_ = std::make_shared<ShopNetwork>();
  return shopNetwork_;
}

void IntegralShopDetailViewController::setupQueryData(std::optional<kit::Value> queryData) {
  BaseViewController::setupQueryData(queryData);
  if (queryData) {
    const std::string id = kit::stringForKey(*queryData, "uuid");
    // An empty or absent uuid does not overwrite one that was set before.
    if (!id.empty()) uuid_ = id;
  }
}

// The id from the page query wins; the goods model is asked only when there is none. An empty
// result means neither source gave an id.
std::string IntegralShopDetailViewController::goodsId() const {
  if (!uuid_.empty()) return uuid_;
  return goodsModel_ ? goodsModel_->uuid() : std::string();
}

bool IntegralShopDetailViewController::isLogin() const {
  return kit::UserDefaults::standard().boolForKey("isLogin");
}

// The empty string stands for "not logged in", even if a user id is still stored. The balance
// checks below compare against this value.
std::string IntegralShopDetailViewController::member() const {
  return isLogin() ? kit::UserDefaults::standard().stringForKey("userid").value_or("") : std::string();
}

// When nobody is logged in and balanceOwner_ is empty, both sides are empty and the balance counts
// as known. That keeps the exchange button live for a guest, whose tap then gets the login notice
// in clickBtn.
bool IntegralShopDetailViewController::balanceKnown() const { return balanceOwner_ == member(); }

// An unreadable balance does not block the exchange, because the server decides then. Only the
// time in which the current member's balance is still awaited holds it back.
bool IntegralShopDetailViewController::mayExchange() const {
  return balanceKnown() || balanceUnreadableFor_ == member();
}

// Nothing is sent for a guest or when the current member's balance is already held. To force a new
// read, balanceOwner_ has to be cleared first, as viewWillAppear does.
void IntegralShopDetailViewController::refreshBalance() {
  const std::string id = member();
  if (id.empty() || balanceKnown()) return;
  // An earlier failure no longer counts once a new read starts; until its reply comes,
  // mayExchange() is false for this member.
  balanceUnreadableFor_.clear();
  // The handler holds the screen weakly: a reply that comes after the screen has gone can still
  // update the stored balance, and only the part that touches the screen is skipped.
  std::weak_ptr<IntegralShopDetailViewController> weak =
      std::static_pointer_cast<IntegralShopDetailViewController>(sharedViewController());
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/user/getTMuser", kit::Value{{"id", id}},
      [weak, id](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                 const std::shared_ptr<kit::HttpRequest>&) {
        // The record is accepted step by step: no error, "allRecord" present, a non-empty array,
        // and a first element that is an object with "point". Failing any of these leaves the
        // balance unreadable rather than zero, which would wrongly report too few points.
        const kit::Value* records = error ? nullptr : kit::findValue(reply, "allRecord");
        const kit::Value* record = records && records->is_array() && !records->empty() ? &(*records)[0] : nullptr;
        if (!record || !record->is_object() || !record->contains("point")) {
          kit::Log::line("goods detail: no balance for member " + id);
          // A button that looks live and takes no tap says nothing; the exchange's reply says
          // whether the points suffice.
          auto screen = weak.lock();
          // The member may have logged out or changed while the request was under way; the reply
          // belongs to `id` and says nothing about anyone else.
          if (!screen || screen->member() != id) return;
          screen->balanceUnreadableFor_ = id;
          // applyExchangeRules reads the record without a null check. If the detail has not
          // arrived yet, fillFromRecord applies the rules when it does.
          if (screen->shopDetailModel_) screen->applyExchangeRules();
          return;
        }
        const std::string point = kit::describe(kit::valueForKey(*record, "point"));
        // The grid's header and the next detail read the same stored balance.
        if (kit::UserDefaults::standard().stringForKey("userid").value_or("") == id) {
          // The stored info is read, changed in one field and written back, so its other fields
          // survive. The check above keeps this member's points out of the info of somebody who
          // logged in meanwhile.
          UserInfoModel info = UserInfoUtil::getUserInfo();
          info.setIntegral(point);
          UserInfoUtil::updateUserInfo(info);
        }
        auto screen = weak.lock();
        if (!screen || screen->member() != id) return;
        // Balance and owner are set together, before the rules run; from here balanceKnown() is
        // true for this member.
        screen->balance_ = MallText::integer(point);
        screen->balanceOwner_ = id;
        if (screen->shopDetailModel_) screen->applyExchangeRules();
      });
}

// The chosen quantity has no member of its own: it lives in the count button's title for the
// disabled state, the state that button is kept in. Before the button exists the quantity is "1".
std::string IntegralShopDetailViewController::countText() const {
  return countBtn_ ? countBtn_->titleForState(kit::ControlState::Disabled).value_or("1") : "1";
}

// Needs scrollView_ to exist, since the section is added to it. The section is created at y 0;
// stackSections gives it its place.
std::shared_ptr<kit::View> IntegralShopDetailViewController::makeSection(const std::string& title,
                                                                         const std::string& image, double height) {
  const double width = view()->bounds().width();
  auto section = std::make_shared<kit::View>(kit::Rect(0, 0, width, height));
  section->setBackgroundColor(kit::Color::white());
  auto bar = std::make_shared<kit::Button>(kit::Rect(10, 10, 100, 20));
  bar->setImage(kit::NamedImage::named(image));
  bar->setTitle(title);
  // The heading is a button used only for its picture and text. It is disabled below, so title and
  // colour are set for the disabled state too.
  bar->setTitle(title, kit::ControlState::Disabled);
  bar->titleLabel()->setFont(kit::Font::systemFont(13));
  bar->setTitleColor(Help::colorWithHexString("030303"));
  bar->setTitleColor(Help::colorWithHexString("030303"), kit::ControlState::Disabled);
  bar->setContentHorizontalAlignment(kit::ContentHorizontalAlignment::Left);
  bar->setTitleEdgeInsets({0, 6, 0, 0});
  bar->setEnabled(false);
  section->addSubview(bar);
  auto line = std::make_shared<kit::ImageView>(kit::Rect(0, 40, width, 1));
  line->setImage(kit::NamedImage::named("分割线"));
  section->addSubview(line);
  scrollView_->addSubview(section);
  return section;
}

void IntegralShopDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // No right button on this screen.
  if (rightBtn()) rightBtn()->setHidden(true);
  const double W = view()->bounds().width();
  const double H = view()->bounds().height();
  auto self = std::static_pointer_cast<IntegralShopDetailViewController>(sharedViewController());
  std::weak_ptr<IntegralShopDetailViewController> weakSelf = self;

  // The view is still screen-sized here; the navigation controller fits it under its bar
  // afterwards, so everything held to the bottom edge follows the view's final bounds.
  using Resize = kit::AutoresizingMask;
  scrollView_ = std::make_shared<kit::ScrollView>(view()->bounds());
  scrollView_->setAutoresizingMask(Resize::FlexibleWidth | Resize::FlexibleHeight);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setBackgroundColor(Help::colorWithHexString("f7f7f7"));
  view()->addSubview(scrollView_);

  // Header: pictures, the name over them, and the row of points, price, stock and stepper.
  header_ = std::make_shared<kit::View>(kit::Rect(0, 0, W, 0));
  // The header starts with no height because its rows are not built yet; it gets its real height
  // after the info row is in place.
  header_->setBackgroundColor(kit::Color::white());
  scrollView_->addSubview(header_);
  pictureArea_ = std::make_shared<kit::View>(kit::Rect(0, 0, W, 240 * sy()));
  pictureArea_->setBackgroundColor(Help::colorWithHexString("f7f7f7"));
  header_->addSubview(pictureArea_);
  // The name is 21 high and ends 30 above the picture's lower edge: with sy() at 1 it runs from
  // 189 to 210 in a picture 240 high.
  nameLabel_ = std::make_shared<kit::Label>(kit::Rect(10, 240 * sy() - 30 - 21, 200, 21));
  nameLabel_->setTextColor(kit::Color::white());
  header_->addSubview(nameLabel_);
  infoRow_ = std::make_shared<kit::View>(kit::Rect(0, pictureArea_->frame().maxY() + 17, W, 70 * sy()));
  header_->addSubview(infoRow_);
  pointLabel_ = std::make_shared<kit::Label>(kit::Rect(10, 0, 0, 0));
  pointLabel_->setFont(kit::Font::systemFont(13));
  pointLabel_->setTextColor(Help::colorWithHexString("f19614"));
  infoRow_->addSubview(pointLabel_);
  pointIcon_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 20, 20));
  infoRow_->addSubview(pointIcon_);
  priceLabel_ = std::make_shared<kit::Label>(kit::Rect(0, 0, 60, 20));
  priceLabel_->setFont(kit::Font::systemFont(12));
  priceLabel_->setTextAlignment(kit::TextAlignment::Center);
  infoRow_->addSubview(priceLabel_);
  numberLabel_ = std::make_shared<kit::Label>(kit::Rect(10, 0, 150, 20));
  numberLabel_->setFont(kit::Font::systemFont(12));
  infoRow_->addSubview(numberLabel_);

  const double rowHeight = infoRow_->frame().height();
  // The controls are placed from right to left, each from the frame of the one before. With W =
  // 375 and sx() = 1 the exchange button starts at 375 - 10 - 70 = 295, plus at 295 - 40 - 27 =
  // 228, the count at 201 and minus at 174.
  exchangeBtn_ = std::make_shared<kit::Button>(kit::Rect(W - 10 - 70 * sx(), (rowHeight - 27) / 2, 70 * sx(), 27));
  exchangeBtn_->setTitle(kExchangeTitle);
  exchangeBtn_->titleLabel()->setFont(kit::Font::systemFont(12));
  exchangeBtn_->setTitleColor(kit::Color::white());
  exchangeBtn_->setTitleColor(kit::Color::white(), kit::ControlState::Disabled);
  // Nothing to exchange until a record has arrived, and nothing to see either: without its
  // picture the white title would stand on the white row.
  exchangeBtn_->setEnabled(false);
  exchangeBtn_->setHidden(true);
  infoRow_->addSubview(exchangeBtn_);
  const double step = 27 * sx();
  const double stepHeight = 27 * sy();
  addBtn_ = std::make_shared<kit::Button>(
      kit::Rect(exchangeBtn_->frame().x() - 40 * sx() - step, (rowHeight - stepHeight) / 2, step, stepHeight));
  addBtn_->setBackgroundImage(kit::NamedImage::named("jia"));
  addBtn_->setHidden(true);
  addBtn_->setTag(401);
  infoRow_->addSubview(addBtn_);
  countBtn_ = std::make_shared<kit::Button>(kit::Rect(addBtn_->frame().x() - step, addBtn_->frame().y(), step, stepHeight));
  countBtn_->setBackgroundImage(kit::NamedImage::named("shuzikuang"));
  countBtn_->setBackgroundImage(kit::NamedImage::named("shuzikuang"), kit::ControlState::Disabled);
  countBtn_->setTitle("1", kit::ControlState::Disabled);
  countBtn_->titleLabel()->setFont(kit::Font::systemFont(14));
  countBtn_->setTitleColor(Help::colorWithHexString("333333"), kit::ControlState::Disabled);
  countBtn_->setEnabled(false);
  countBtn_->setHidden(true);
  infoRow_->addSubview(countBtn_);
  subBtn_ = std::make_shared<kit::Button>(kit::Rect(countBtn_->frame().x() - step, addBtn_->frame().y(), step, stepHeight));
  subBtn_->setBackgroundImage(kit::NamedImage::named("jian"));
  subBtn_->setHidden(true);
  subBtn_->setTag(402);
  infoRow_->addSubview(subBtn_);
  // The screen owns the buttons and the buttons own these handlers, so a strong capture would be a
  // cycle that keeps the screen alive for good.
  auto onTap = [weakSelf](const std::shared_ptr<kit::Button>& button, Tap tap) {
    button->addTarget(
        weakSelf, [weakSelf, tap](kit::Control&) {
          if (auto screen = weakSelf.lock()) screen->clickBtn(tap);
        },
        kit::ControlEvents::TouchUpInside);
  };
  onTap(exchangeBtn_, Tap::Exchange);
  onTap(addBtn_, Tap::Increase);
  onTap(subBtn_, Tap::Decrease);
  // With sy() at 1 the row starts at 240 + 17 = 257 and ends at 327, which makes the header 342
  // high. The sections are stacked from this edge, so it must be set before stackSections.
  header_->setFrame(kit::Rect(0, 0, W, infoRow_->frame().maxY() + 15));

  // The four sections.
  sections_[0] = makeSection("商品简介", "商品简介", 151 * sy());
  sections_[1] = makeSection("使用范围", "使用范围", 101 * sy());
  sections_[2] = makeSection("使用有效期", "使用有效范围", 90 * sy());
  sections_[3] = makeSection("兑换流程", "兑换流程", 221 * sy());
  briefLabel_ = std::make_shared<kit::Label>(kit::Rect(10, 56, W - 20, 0));
  briefLabel_->setNumberOfLines(0);
  briefLabel_->setFont(kit::Font::systemFont(12));
  briefLabel_->setTextColor(Help::colorWithHexString("666666"));
  sections_[0]->addSubview(briefLabel_);
  // The brief is still empty, so the section starts at 56 + 0 + 41 = 97 high; fillFromRecord sets
  // the height again once the text is known.
  sections_[0]->setFrame(kit::Rect(0, 0, W, briefLabel_->frame().maxY() + 41));
  stackSections();

  // Login bar over the bottom of the screen.
  loginBar_ = std::make_shared<kit::Button>(kit::Rect(0, H - 50, W, 50));
  loginBar_->setBackgroundColor(Help::colorWithHexString("84ccc9"));
  loginBar_->setTitle("登录后兑换");
  loginBar_->setTitleColor(kit::Color::white());
  loginBar_->setHidden(true);
  loginBar_->setAutoresizingMask(Resize::FlexibleWidth | Resize::FlexibleTopMargin);
  loginBar_->addTarget(
      weakSelf, [](kit::Control&) { WJUtility::sharedInstance()->presentControllerWithIdentifier("LoginViewController", std::nullopt); },
      kit::ControlEvents::TouchUpInside);
  view()->addSubview(loginBar_);

  // The balance the grid stored last; another member's is asked for when the screen shows.
  balance_ = MallText::integer(UserInfoUtil::getUserInfo().integral().value_or(""));
  // The stored balance is taken as that of the member logged in now. If the login changes later,
  // this owner no longer equals member() and refreshBalance asks the server.
  balanceOwner_ = member();

  // The share panel (shown by no control here) under its mask.
  shareMask_ = std::make_shared<kit::View>(view()->bounds());
  shareMask_->setBackgroundColor(kit::Color(0, 0, 0, 0.4));
  shareMask_->setHidden(true);
  shareMask_->setAutoresizingMask(Resize::FlexibleWidth | Resize::FlexibleHeight);
  shareMask_->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>([weakSelf](kit::GestureRecognizer&) {
    auto screen = weakSelf.lock();
    if (!screen) return;
    screen->shareMask_->setHidden(true);
    const kit::Rect f = screen->sharePanel_->frame();
    kit::View::animate(0.3, [screen, f] {
      screen->sharePanel_->setFrame(kit::Rect(f.x(), screen->view()->bounds().height(), f.width(), f.height()));
    });
  }));
  view()->addSubview(shareMask_);
  sharePanel_ = std::make_shared<ShareAppView>(kit::Rect(0, H, W, 190));
  // Parked below the window, where nothing brings it up: its buttons are not there to tap.
  sharePanel_->setHidden(true);
  sharePanel_->setAutoresizingMask(Resize::FlexibleWidth | Resize::FlexibleTopMargin);
  sharePanel_->setDelegate(std::static_pointer_cast<ShareAppBtnDelegate>(self));
  view()->addSubview(sharePanel_);
}

// Keeps each section's size and sets only its position, 30 below the one before. With the header
// ending at 342 and a first section 97 high, that section runs from 372 to 469 and the next starts
// at 499. It has to run again after the header or a section changes height.
void IntegralShopDetailViewController::stackSections() {
  double y = header_->frame().maxY();
  for (const auto& section : sections_) {
    const kit::Rect f = section->frame();
    section->setFrame(kit::Rect(0, y + 30, f.width(), f.height()));
    y = section->frame().maxY();
  }
  // The scrollable height follows the last section plus a margin of 20, so it must be computed
  // after the loop.
  scrollView_->setContentSize({scrollView_->bounds().width(), sections_[3]->frame().maxY() + 20});
}

void IntegralShopDetailViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  const kit::Rect b = view()->bounds();
  // A guest's scroll area ends 50 above the bottom, the height of the login bar, so that the bar
  // does not cover the end of the content.
  scrollView_->setFrame(kit::Rect(0, 0, b.width(), isLogin() ? b.height() : b.height() - 50));
  // Back from an exchange's confirmation the points may have been spent: read them again.
  if (member().empty() || exchangedSinceBalance_) balanceOwner_.clear();
  exchangedSinceBalance_ = false;
  // The owner has to be cleared before this call, or refreshBalance would find the old balance
  // still known and send nothing.
  refreshBalance();
  loadDetail();
}

// Runs at each appearance, so stock and price are fresh after coming back. Without any goods id
// the request still goes out, with an empty parameter object.
void IntegralShopDetailViewController::loadDetail() {
  const std::string id = goodsId();
  const kit::Value params = id.empty() ? kit::Value::object() : kit::Value{{"uuid", id}};
  // The reply keeps the screen until it is applied, also after the screen was popped.
  auto screen = std::static_pointer_cast<IntegralShopDetailViewController>(sharedViewController());
  shopNetwork()->requestGoodsDetailWithUrlString(
      kDetailPath, params,
      [screen](const kit::Value& reply) {
        const kit::Value* detail = kit::findValue(reply, "detail");
        auto record = detail ? JsonRecord::make<ShopDetailModel>(*detail) : nullptr;
        if (!record) return;  // nothing to show: the screen keeps what it showed
        screen->goodsImageArr_ = JsonRecord::makeArray<goodsImgModel>(kit::arrayForKey(reply, "goodPics"));
        // Pictures and record are replaced only after the record was parsed, so an unusable reply
        // cannot leave new pictures beside an old record.
        screen->shopDetailModel_ = std::move(record);
        screen->navTitleLabel()->setText(screen->shopDetailModel_->name());
        screen->fillPictures();
        screen->fillFromRecord();
        // Comes last because fillFromRecord may change the heights of the brief and area sections,
        // and the sections below them must move along.
        screen->stackSections();
      },
      [](const kit::HttpError&) {});
}

// The carousel is made by the first fill only, with that fill's pictures, so reloading on a return
// to the screen does not build it anew. The single picture, in contrast, is removed and made again
// each time.
void IntegralShopDetailViewController::fillPictures() {
  const double W = view()->bounds().width();
  const kit::Rect area(0, 0, W, 240 * sy());
  std::vector<std::string> urls;
  for (const auto& picture : goodsImageArr_) urls.push_back(picture->pic());
  if (singlePicture_) singlePicture_->removeFromSuperview();
  singlePicture_.reset();
  if (!carouselMade_) {
    carouselMade_ = true;
    carousel_ = std::make_shared<kit::Carousel>(area);
    carousel_->setImageURLs(urls, kit::NamedImage::named("place.png"));
    carousel_->setAutoScrollInterval(3);
    pictureArea_->addSubview(carousel_);
  }
  // With exactly one picture the carousel is dropped, even if it was made a moment ago, and a
  // plain image view takes its place.
  if (urls.size() == 1) {
    if (carousel_) carousel_->removeFromSuperview();
    carousel_.reset();
    singlePicture_ = std::make_shared<kit::ImageView>(area);
    kit::setImageWithURL(singlePicture_, urls[0], kit::NamedImage::named("image_holder7"));
    pictureArea_->addSubview(singlePicture_);
  }
}

// Needs a loaded record. It judges by the points of one piece, whereas clickBtn multiplies by the
// chosen count.
void IntegralShopDetailViewController::applyExchangeRules() {
  const auto& record = *shopDetailModel_;
  const bool login = isLogin();
  const std::int64_t point = MallText::integer(record.point());
  const std::int64_t number = MallText::integer(record.number());
  // Until the member's own balance is in, nothing is said about it and nothing can be exchanged.
  const bool known = balanceKnown();
  // Equal points are enough. With 500 points asked and a known balance of 300 the button is off
  // and reads kNoPointsTitle; with 500 against 500 it stays an exchange button. Guests are never
  // told that points are short.
  const bool short_ = login && known && point > balance_;
  // This value only picks the picture; whether the button takes taps and what it says is decided
  // separately below.
  const bool cannot = short_ || (login && number == 0);
  exchangeBtn_->setBackgroundImage(kit::NamedImage::named(cannot ? "售罄-积分不足" : "兑换按钮"));
  exchangeBtn_->setBackgroundImage(kit::NamedImage::named(cannot ? "售罄-积分不足" : "兑换按钮"),
                                   kit::ControlState::Disabled);
  exchangeBtn_->setHidden(false);
  // While the balance is awaited the button keeps the exchange title but is off, so the wait is
  // not mistaken for a lack of points.
  exchangeBtn_->setEnabled(!short_ && mayExchange());
  exchangeBtn_->setTitle(short_ ? kNoPointsTitle : kExchangeTitle);
  // Sold out is applied last and so overrides the points result, for guests as well as members:
  // with no stock the balance does not matter.
  if (number == 0) {
    exchangeBtn_->setEnabled(false);
    exchangeBtn_->setTitle(kSoldOutTitle);
  }
}

// Writes the loaded record into views that viewDidLoad has made. It can run many times; views it
// creates itself are made once and then reused, except the area tags, which are rebuilt.
void IntegralShopDetailViewController::fillFromRecord() {
  const auto& record = *shopDetailModel_;
  const double W = view()->bounds().width();
  loginBar_->setHidden(isLogin());
  nameLabel_->setText(record.name());
  nameLabel_->setFrame(kit::Rect(10, 240 * sy() - 30 - 21, 200, 21));

  pointLabel_->setText(record.point());
  // The label takes exactly the size of its text so that icon and price can follow it. A text 40
  // wide ends at x 50, the icon runs from 60 to 80 and the price starts at 90; both are centred on
  // the middle of the points text.
  const kit::Size pointSize = MallText::measure(record.point(), pointLabel_->font(), 0);
  pointLabel_->setFrame(kit::Rect(10, 0, pointSize.width, pointSize.height));
  pointIcon_->setImage(kit::NamedImage::named("积分"));
  pointIcon_->setFrame(kit::Rect(pointLabel_->frame().maxX() + 10, pointLabel_->frame().midY() - 10, 20, 20));
  priceLabel_->setAttributedText(MallText::struckPrice(record.price()));
  const kit::Size priceSize = priceLabel_->sizeThatFits({60, 20});
  // The price never takes more than 60 by 20, however large its text measures.
  const double priceWidth = std::min(60.0, priceSize.width), priceHeight = std::min(20.0, priceSize.height);
  priceLabel_->setFrame(
      kit::Rect(pointIcon_->frame().maxX() + 10, pointLabel_->frame().midY() - priceHeight / 2, priceWidth, priceHeight));
  numberLabel_->setText("剩余数量" + record.number() + "件");
  numberLabel_->setFrame(kit::Rect(10, pointLabel_->frame().maxY() + 15, 150, 20));

  applyExchangeRules();

  const std::int64_t number = MallText::integer(record.number());
  // With no stock there is no quantity to choose, so the whole stepper goes; it comes back if a
  // later record has stock.
  for (const auto& button : {addBtn_, countBtn_, subBtn_}) button->setHidden(number == 0);
  // The chosen count survives a reload, so both ends are worked out from it: minus is off at 1 and
  // plus is off once the count reaches the stock. With 3 in stock and a count of 1, plus is on and
  // minus is off; with a single piece both are off.
  subBtn_->setEnabled(countText() != "1");
  if (number == 1) {
    addBtn_->setEnabled(false);
    subBtn_->setEnabled(false);
  } else {
    addBtn_->setEnabled(MallText::integer(countText()) < number);
  }

  briefLabel_->setText(record.brief());
  const kit::Size briefSize = briefLabel_->sizeThatFits({W - 20, 0});
  briefLabel_->setFrame(kit::Rect(10, 56, briefSize.width, briefSize.height));
  // Only the height is new here; the old y is kept until the caller stacks the sections again.
  sections_[0]->setFrame(kit::Rect(0, sections_[0]->frame().y(), W, briefLabel_->frame().maxY() + 41));

  // Each of the following sections is touched only if its field has text; an empty field leaves
  // what the section showed before.
  if (!record.effectivearea().empty()) fillAreaTags(record.effectivearea());
  if (!record.validityperiod().empty()) {
    if (!validityLabel_) {
      validityLabel_ = std::make_shared<kit::Label>(kit::Rect(10, 40, W - 20, 30));
      validityLabel_->setNumberOfLines(0);
      validityLabel_->setFont(kit::Font::systemFont(12));
      validityLabel_->setTextColor(Help::colorWithHexString("666666"));
      sections_[2]->addSubview(validityLabel_);
    }
    validityLabel_->setText(validityText(record.validityperiod()));
  }
  if (!record.exchange().empty()) {
    if (!exchangeText_) {
      exchangeText_ = std::make_shared<kit::TextView>(kit::Rect(10, 56, W - 20, 180 * sy()));
      exchangeText_->setEditable(false);
      exchangeText_->setUserInteractionEnabled(false);
      exchangeText_->setFont(kit::Font::systemFont(13));
      exchangeText_->setTextColor(Help::colorWithHexString("666666"));
      sections_[3]->addSubview(exchangeText_);
    }
    exchangeText_->setText(record.exchange());
  }
}

// Only the first ten characters count, which drops a time after the date: "2016-12-31 10:00:00"
// becomes "兑换之日起至2016年12月31日". A text that does not split into three parts at '-' gets the fixed
// sentence below.
std::string IntegralShopDetailViewController::validityText(const std::string& validityperiod) {
  const auto parts = splitAll(firstCharacters(validityperiod, 10), '-');
  if (parts.size() == 3) return "兑换之日起至" + parts[0] + "年" + parts[1] + "月" + parts[2] + "日";
  return "兑换之日起至2016年";
}

void IntegralShopDetailViewController::fillAreaTags(const std::string& effectivearea) {
  const double W = view()->bounds().width();
  // The old tags go with their container, so a reload does not pile new ones on top of them.
  if (areaContainer_) areaContainer_->removeFromSuperview();
  areaContainer_ = std::make_shared<kit::View>(kit::Rect(0, 41, W, 60));
  sections_[1]->addSubview(areaContainer_);
  const auto parts = splitAll(effectivearea, '#');
  // Each tag is 60 wide and takes at least 70 with its gap. For W = 375 that gives 5 per row and a
  // gap of (375 - 300) / 6 = 12.5, so tags start at 12.5, 85 and so on, and the last ends 12.5
  // before the edge. The minimum of 1 keeps the division and the modulo below from a zero divisor
  // in a very narrow view.
  const int perRow = std::max(1, static_cast<int>(std::floor(W / 70)));
  const double gap = (W - 60.0 * perRow) / (perRow + 1);
  double bottom = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int column = static_cast<int>(i) % perRow;
    const int row = static_cast<int>(i) / perRow;
    // Rows are 37 apart: 27 for the tag and 10 between rows. Index 6 with 5 per row falls in
    // column 1 of row 1, at y 47.
    auto tag = std::make_shared<kit::Button>(kit::Rect(gap + (gap + 60) * column, 10 + 37.0 * row, 60, 27));
    tag->setTitle(parts[i], kit::ControlState::Disabled);
    tag->setBackgroundImage(kit::NamedImage::named("地点标签框"), kit::ControlState::Disabled);
    tag->setTitleColor(Help::colorWithHexString("84ccc9"), kit::ControlState::Disabled);
    tag->titleLabel()->setFont(kit::Font::systemFont(12));
    // A text wider than 50 would nearly fill the 60 wide tag, so it gets the smaller font and may
    // wrap.
    if (MallText::measure(parts[i], kit::Font::systemFont(12), 0).width > 50) {
      tag->titleLabel()->setFont(kit::Font::systemFont(10));
      tag->titleLabel()->setNumberOfLines(0);
    }
    tag->setEnabled(false);
    areaContainer_->addSubview(tag);
    bottom = tag->frame().maxY();
  }
  // The section grows with the rows: seven tags at 5 per row end at 10 + 37 + 27 = 74, so the
  // container is 94 high and the section 41 + 94 = 135. splitAll gives at least one piece, so
  // there is always a last tag to measure from.
  areaContainer_->setFrame(kit::Rect(0, 41, W, bottom + 20));
  const kit::Rect f = sections_[1]->frame();
  sections_[1]->setFrame(kit::Rect(f.x(), f.y(), f.width(), areaContainer_->frame().maxY()));
}

// Serves plus, minus and exchange alike: the quantity changes first, then the points are checked
// for it, and only an exchange tap goes past the return further down. Without a loaded record a
// tap does nothing.
void IntegralShopDetailViewController::clickBtn(Tap tap) {
  if (!shopDetailModel_) return;
  const auto& record = *shopDetailModel_;
  const std::int64_t number = MallText::integer(record.number());
  std::int64_t count = MallText::integer(countText());
  if (tap == Tap::Increase) {
    // No limit is tested here; the enabled states hold the range. Plus switches itself off when
    // the count reaches the stock, and minus does so at 1, so both must be updated with each step.
    ++count;
    addBtn_->setEnabled(count < number);
    subBtn_->setEnabled(true);
    countBtn_->setTitle(std::to_string(count), kit::ControlState::Disabled);
  } else if (tap == Tap::Decrease) {
    --count;
    subBtn_->setEnabled(count != 1);
    addBtn_->setEnabled(true);
    countBtn_->setTitle(std::to_string(count), kit::ControlState::Disabled);
  }
  // Points for the whole quantity; a balance equal to the cost is enough.
  const bool known = balanceKnown();
  // Two pieces at 300 points cost 600: a balance of 600 passes, one of 599 turns the button to
  // kNoPointsTitle. Stepping down again can bring the exchange title back, since the result is
  // worked out afresh on each tap.
  const bool short_ = isLogin() && known && MallText::integer(record.point()) * count > balance_;
  exchangeBtn_->setBackgroundImage(kit::NamedImage::named(short_ ? "售罄-积分不足" : "兑换按钮"));
  exchangeBtn_->setBackgroundImage(kit::NamedImage::named(short_ ? "售罄-积分不足" : "兑换按钮"),
                                   kit::ControlState::Disabled);
  exchangeBtn_->setHidden(false);
  exchangeBtn_->setEnabled(!short_ && mayExchange());
  exchangeBtn_->setTitle(short_ ? kNoPointsTitle : kExchangeTitle);
  // The title was set just above, so this test covers the points for the chosen count;
  // mayExchange() adds that the balance is not still awaited.
  if (tap != Tap::Exchange || exchangeBtn_->currentTitle() != kExchangeTitle || !mayExchange()) return;

  // Off for two seconds, so a quick second tap cannot open a second alert.
  exchangeBtn_->setEnabled(false);
  std::weak_ptr<IntegralShopDetailViewController> weakSelf =
      std::static_pointer_cast<IntegralShopDetailViewController>(sharedViewController());
  kit::DispatchQueue::main()->after(std::chrono::seconds(2), [weakSelf] {
    auto screen = weakSelf.lock();
    // The state is tested again after the delay: in the meantime the points may have become too
    // few, the goods sold out, or a new balance read begun, and then the button must stay as those
    // left it.
    if (screen && screen->exchangeBtn_->currentTitle() == kExchangeTitle && screen->mayExchange())
      screen->exchangeBtn_->setEnabled(true);
  });
  // The login test comes after the button was switched off, so a guest's repeated taps are held
  // back in the same way.
  if (!isLogin()) {
    alertView::showAlertNoButtnWithBackgroundColor(*this, kit::Color::white(), "您还没有登录", kit::Rect(0, 0, 200, 100));
    return;
  }
  alertView::showAlertWithBackgroundColor(
      *this, kit::Color::white(), kit::NamedImage::named("积分"), "确认兑换？", "取消", "确定",
      [weakSelf] {
        if (auto screen = weakSelf.lock()) alertView::hideAlert(*screen);
      },
      [weakSelf] {
        // The alert may outlive the screen, so the handlers hold it weakly and do nothing once it
        // has gone.
        auto screen = weakSelf.lock();
        if (!screen) return;
        // The quantity is read when the member confirms, not when the alert was opened.
        screen->sendExchange(screen->countText());
        alertView::hideAlert(*screen);
      },
      kit::Rect());
}

void IntegralShopDetailViewController::sendExchange(const std::string& count) {
  if (!shopDetailModel_) return;
  // Here the handler holds the screen strongly, unlike the balance read: it needs the record and
  // pictures to build the next screen's query, even after this screen was popped.
  auto screen = std::static_pointer_cast<IntegralShopDetailViewController>(sharedViewController());
  const kit::Value params{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")},
                          {"count", count},
                          {"uuid", shopDetailModel_->uuid()}};
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      kExchangePath, params,
      [screen, count](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                      const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        // A reply can arrive without a transport error and still refuse the exchange; any code but
        // 0 is a refusal, and its own comment is shown.
        if (kit::intForKey(reply, "code") != 0) {
          kit::StatusOverlay::showErrorWithStatus(kit::stringForKey(reply, "comment"));
          return;
        }
        // Without the code the member could never confirm the exchange.
        const std::string code = kit::stringForKey(reply, "yzm");
        if (code.empty()) {
          kit::StatusOverlay::showErrorWithStatus("兑换失败，请重新兑换");
          return;
        }
        const double W = screen->view()->bounds().width();
        const double H = screen->view()->bounds().height();
        alertView::showAlertNoButtnWithBackgroundColor(*screen, kit::Color::white(),
                                                       "兑换成功，将验证码以短信形式发送至您的手机，请注意查收!",
                                                       kit::Rect((W - 193) / 2, (H - 73) / 2, 193, 73));
        kit::Log::line(" === " + code);
        // The points may have changed with this exchange, so the next viewWillAppear drops the
        // held balance and reads it again.
        screen->exchangedSinceBalance_ = true;
        // The first picture stands for the goods on the confirming screen; without pictures it
        // gets an empty string.
        const std::string pic = screen->goodsImageArr_.empty() ? "" : screen->goodsImageArr_[0]->pic();
        // The exchange's own id goes with its confirmation: the server then commits this exchange
        // and no other one of the member's.
        kit::Value query{{"detailModel", JsonRecord::toJson(*screen->shopDetailModel_)},
                         {"pic", pic},
                         {"count", count},
                         {"code", code},
                         {"exchangeid", kit::stringForKey(reply, "exchangeid")}};
        // The query is captured by value and holds all the next screen needs, so the push does not
        // depend on this screen still being there two seconds later.
        kit::DispatchQueue::main()->after(std::chrono::seconds(2), [query] {
          WJUtility::sharedInstance()->pushControllerWithIdentifier(kConfirmScene, query);
        });
      });
}

void IntegralShopDetailViewController::shareAppBtnAction(int) {}
