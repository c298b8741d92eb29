#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One order of "/set/orderDetail". Unlike the list, `state` is a number: "1" shipped, "2"
// received. `type` "0" is a coupon (`sfgq` tells an expired one), any other number goods.
class OrderDetailModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<OrderDetailModel>& jsonMapping() {
    static const JsonRecord::Mapping<OrderDetailModel> mapping{
        {"type", &OrderDetailModel::type},
        {"name", &OrderDetailModel::name},
        {"brief", &OrderDetailModel::brief},
        {"point", &OrderDetailModel::point},
        {"smallpic", &OrderDetailModel::smallpic},
        {"price", &OrderDetailModel::price},
        {"validityperiod", &OrderDetailModel::validityperiod},
        {"exchange", &OrderDetailModel::exchange},
        {"effectivearea", &OrderDetailModel::effectivearea},
        {"state", &OrderDetailModel::state},
        {"updatetime", &OrderDetailModel::updatetime},
        {"createtime", &OrderDetailModel::createtime},
        {"mobile", &OrderDetailModel::mobile},
        {"personname", &OrderDetailModel::personname},
        {"address", &OrderDetailModel::address},
        {"fahuofangshi", &OrderDetailModel::fahuofangshi},
        {"yundanhao", &OrderDetailModel::yundanhao},
        {"sfgq", &OrderDetailModel::sfgq}};
    return mapping;
  }
  std::string type, name, brief, point, smallpic, price, validityperiod, exchange, state, updatetime, createtime,
      mobile, personname, address, fahuofangshi, yundanhao, sfgq;
  // A coupon's cities, "#" between them; empty where it is good everywhere.
  std::string effectivearea;
};
