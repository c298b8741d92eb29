#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One movie of the film library; the server's "id" is the movie id handed to the studio.
class PianKuModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<PianKuModel>& jsonMapping() {
    static const JsonRecord::Mapping<PianKuModel> mapping{
        {"uuid", &PianKuModel::uuid},         {"name", &PianKuModel::name},
        {"id", &PianKuModel::filmId},         {"age", &PianKuModel::age},
        {"smallpic", &PianKuModel::smallpic}, {"lineword", &PianKuModel::lineword},
        {"type", &PianKuModel::type},         {"isinterest", &PianKuModel::isinterest},
        {"createuser", &PianKuModel::createuser}, {"createtime", &PianKuModel::createtime},
        {"updatetime", &PianKuModel::updatetime}};
    return mapping;
  }
  std::string uuid, name, filmId, age, smallpic, lineword, type, isinterest, createuser, createtime, updatetime;
};
