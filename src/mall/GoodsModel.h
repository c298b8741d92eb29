#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One goods item of the mall page ("goods" and "specialGoods" of "/found/toMall"). A model that
// carries only `uuid` is enough to open the goods detail.
class GoodsModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<GoodsModel>& jsonMapping() {
    static const JsonRecord::Mapping<GoodsModel> mapping{
        {"brief", &GoodsModel::brief_}, {"name", &GoodsModel::name_}, {"point", &GoodsModel::point_},
        {"smallpic", &GoodsModel::smallpic_}, {"uuid", &GoodsModel::uuid_}, {"price", &GoodsModel::price_}};
    return mapping;
  }

  const std::string& brief() const { return brief_; }
  const std::string& name() const { return name_; }
  const std::string& point() const { return point_; }
  const std::string& smallpic() const { return smallpic_; }
  const std::string& uuid() const { return uuid_; }
  void setUuid(std::string uuid) { uuid_ = std::move(uuid); }
  const std::string& price() const { return price_; }

 private:
  std::string brief_, name_, point_, smallpic_, uuid_, price_;
};
