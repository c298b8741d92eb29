/*
 * Fills a page with its identifier, once as the navigation title and once above a fixed notice in
 * a centred label.
 */
#include "ui/pages/StandInViewController.h"

#include "kit/graphics/Font.h"
#include "kit/ui/View.h"

StandInViewController::StandInViewController(std::string identifier) : identifier_(std::move(identifier)) {}

void StandInViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(identifier_);
  auto content = view();
  content->setBackgroundColor(kit::Color::fromHex("f7f7f7"));
  const kit::Rect bounds = content->bounds();
  // Leaves a margin of 20 on both sides: a page 375 wide gives a label 335 wide.
  noticeLabel_ = std::make_shared<kit::Label>(kit::Rect(20, 120, bounds.width() - 40, 60));
  noticeLabel_->setText(identifier_ + "\n" + kComesLaterText);
  // 0 lifts the line limit; the text has at least two lines.
  noticeLabel_->setNumberOfLines(0);
  noticeLabel_->setTextAlignment(kit::TextAlignment::Center);
  noticeLabel_->setFont(kit::Font::systemFont(15));
  noticeLabel_->setTextColor(kit::Color::fromHex("666666"));
  content->addSubview(noticeLabel_);
}
