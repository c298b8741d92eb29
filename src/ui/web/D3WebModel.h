#pragma once

#include <string>

// What the screen opening a web page says about it: the page's address and title, and what
// sharing the page posts (title, text, link and picture address). Empty texts mean "not given".
class D3WebModel {
 public:
  const std::string& titleString() const { return titleString_; }
  void setTitleString(std::string text) { titleString_ = std::move(text); }
  // The page's address; also the shared link when shareUrl is empty.
  const std::string& urlString() const { return urlString_; }
  void setUrlString(std::string text) { urlString_ = std::move(text); }
  const std::string& shareTitle() const { return shareTitle_; }
  void setShareTitle(std::string text) { shareTitle_ = std::move(text); }
  const std::string& shareContent() const { return shareContent_; }
  void setShareContent(std::string text) { shareContent_ = std::move(text); }
  const std::string& shareUrl() const { return shareUrl_; }
  void setShareUrl(std::string text) { shareUrl_ = std::move(text); }
  const std::string& shareImageUrl() const { return shareImageUrl_; }
  void setShareImageUrl(std::string text) { shareImageUrl_ = std::move(text); }

 private:
  std::string titleString_;
  std::string urlString_;
  std::string shareTitle_;
  std::string shareContent_;
  std::string shareUrl_;
  std::string shareImageUrl_;
};
