#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One still of a movie: its picture and the movie line that goes with it as the caption.
class JuZhao : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<JuZhao>& jsonMapping() {
    static const JsonRecord::Mapping<JuZhao> mapping{
        {"picid", &JuZhao::picid_}, {"pic", &JuZhao::pic_}, {"linesword", &JuZhao::linesword_}};
    return mapping;
  }

  const std::string& picid() const { return picid_; }
  void setPicid(std::string value) { picid_ = std::move(value); }
  const std::string& pic() const { return pic_; }
  void setPic(std::string value) { pic_ = std::move(value); }
  const std::string& linesword() const { return linesword_; }
  void setLinesword(std::string value) { linesword_ = std::move(value); }

 private:
  std::string picid_, pic_, linesword_;
};
