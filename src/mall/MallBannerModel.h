#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One mall banner ("mallBanner" of "/found/toMall"): `showtype` 0 (or empty) opens the web page
// at `url`, any other value the goods detail of `uuid`.
class MallBannerModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<MallBannerModel>& jsonMapping() {
    static const JsonRecord::Mapping<MallBannerModel> mapping{{"uuid", &MallBannerModel::uuid_},
                                                              {"showtype", &MallBannerModel::showtype_},
                                                              {"showpic", &MallBannerModel::showpic_},
                                                              {"url", &MallBannerModel::url_}};
    return mapping;
  }

  const std::string& uuid() const { return uuid_; }
  const std::string& showtype() const { return showtype_; }
  const std::string& showpic() const { return showpic_; }
  const std::string& url() const { return url_; }

 private:
  std::string uuid_, showtype_, showpic_, url_;
};
