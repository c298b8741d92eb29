/*
 * Holds one goods record as read from JSON and offers it read-only. The mapping ties the server's
 * keys to the private fields, and the getters hand out references that last only as long as the
 * model does.
 */
#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// The goods record of the goods detail ("detail" of "/found/goodDetail"), handed on to the two
// confirmation screens. `number` is the stock left, `point` the points per piece.
class ShopDetailModel : public WJBaseModel {
 public:
  // Built once, on the first call, and shared by all records. Being a member, it may name the
  // private fields, so they need no setters.
  static const JsonRecord::Mapping<ShopDetailModel>& jsonMapping() {
    static const JsonRecord::Mapping<ShopDetailModel> mapping{
        {"uuid", &ShopDetailModel::uuid_},
        {"name", &ShopDetailModel::name_},
        {"price", &ShopDetailModel::price_},
        {"number", &ShopDetailModel::number_},
        {"point", &ShopDetailModel::point_},
        {"brief", &ShopDetailModel::brief_},
        {"effectivearea", &ShopDetailModel::effectivearea_},
        {"validityperiod", &ShopDetailModel::validityperiod_},
        {"type", &ShopDetailModel::type_},
        {"exchange", &ShopDetailModel::exchange_}};
    return mapping;
  }

  const std::string& uuid() const { return uuid_; }
  const std::string& name() const { return name_; }
  const std::string& price() const { return price_; }
  const std::string& number() const { return number_; }
  const std::string& point() const { return point_; }
  const std::string& brief() const { return brief_; }
  const std::string& effectivearea() const { return effectivearea_; }
  const std::string& validityperiod() const { return validityperiod_; }
  const std::string& type() const { return type_; }
  const std::string& exchange() const { return exchange_; }

 private:
  // All values are kept as text, numbers too, so code that calculates with the price, stock or
  // points has to convert them first.
  std::string uuid_, name_, price_, number_, point_, brief_, effectivearea_, validityperiod_, type_, exchange_;
};
