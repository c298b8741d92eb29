#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One order of "/set/getOrder". `state` is the server's word ("待发货", "已发货", "已收货",
// "已兑换"); "已发货" is the one the user can confirm.
class OrderModel : public WJBaseModel {
 public:
  static constexpr const char* kShipped = "已发货";
  static constexpr const char* kReceived = "已收货";

  static const JsonRecord::Mapping<OrderModel>& jsonMapping() {
    static const JsonRecord::Mapping<OrderModel> mapping{
        {"id", &OrderModel::orderId},       {"uuid", &OrderModel::uuid},   {"smallpic", &OrderModel::smallpic},
        {"orderno", &OrderModel::orderno},  {"number", &OrderModel::number}, {"state", &OrderModel::state},
        {"type", &OrderModel::type},        {"name", &OrderModel::name},   {"brief", &OrderModel::brief},
        {"price", &OrderModel::price},      {"point", &OrderModel::point}};
    return mapping;
  }
  std::string orderId, uuid, smallpic, orderno, number, state, type, name, brief, price, point;
};
