#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One delivery address of "/set/getCollectAddress". `province` holds the whole area text as the
// address form sends it; `city` is shown only when the server keeps one apart. A `type` that reads
// as a number other than 0 marks the default address. `isSelected` is the choose mode's own mark.
class AddressModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<AddressModel>& jsonMapping() {
    static const JsonRecord::Mapping<AddressModel> mapping{
        {"id", &AddressModel::addid},         {"name", &AddressModel::name},     {"mobile", &AddressModel::mobile},
        {"tel", &AddressModel::tel},          {"email", &AddressModel::email},   {"province", &AddressModel::province},
        {"city", &AddressModel::city},        {"address", &AddressModel::address}, {"type", &AddressModel::type}};
    return mapping;
  }
  std::string addid, name, mobile, tel, email, province, city, address, type;
  bool isSelected = false;
};
