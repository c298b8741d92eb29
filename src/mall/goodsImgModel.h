/*
 * Ties the JSON keys of a picture record to two private strings that callers can only read.
 */
#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One picture of a goods item ("goodPics" of "/found/goodDetail").
class goodsImgModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<goodsImgModel>& jsonMapping() {
    // Built once, on the first call; the reference returned stays valid for later callers.
    static const JsonRecord::Mapping<goodsImgModel> mapping{{"uuid", &goodsImgModel::uuid_},
                                                            {"pic", &goodsImgModel::pic_}};
    return mapping;
  }

  const std::string& uuid() const { return uuid_; }
  const std::string& pic() const { return pic_; }

 private:
  std::string uuid_, pic_;
};
