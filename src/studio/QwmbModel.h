/*
 * Carries two strings per overlay, with a table tying the JSON keys picid and pic to the private
 * fields.
 */
#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One overlay of a movie's fun templates, laid over the live camera.
class QwmbModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<QwmbModel>& jsonMapping() {
    // Built on the first call and shared by all later ones, so the returned reference outlives
    // each model.
    static const JsonRecord::Mapping<QwmbModel> mapping{{"picid", &QwmbModel::picid_}, {"pic", &QwmbModel::pic_}};
    return mapping;
  }

  const std::string& picid() const { return picid_; }
  void setPicid(std::string value) { picid_ = std::move(value); }
  const std::string& pic() const { return pic_; }
  void setPic(std::string value) { pic_ = std::move(value); }

 private:
  std::string picid_, pic_;
};
