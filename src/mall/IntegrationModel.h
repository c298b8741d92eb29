#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One points record of "/set/getMyIntegral": the signed points, what they were for and when.
class IntegrationModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<IntegrationModel>& jsonMapping() {
    static const JsonRecord::Mapping<IntegrationModel> mapping{{"integral", &IntegrationModel::integral},
                                                               {"content", &IntegrationModel::content},
                                                               {"createTime", &IntegrationModel::createTime}};
    return mapping;
  }
  std::string integral, content, createTime;
};
