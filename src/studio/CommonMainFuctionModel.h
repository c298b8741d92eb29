/*
 * Holds one movie record and, in jsonMapping(), the table that pairs each JSON key with the
 * private member it fills. Four of the text fields have no setter here, so that table is their way
 * in. The two lists hold shared pointers, so a copied model gets its own lists that point at the
 * same entries.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"
#include "studio/JuZhao.h"
#include "studio/QwmbModel.h"

// One movie as the studio sees it: its name, poster, stills and fun-template overlays. The
// server's "id" is the movie's identifier; no member is called id.
class CommonMainFuctionModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<CommonMainFuctionModel>& jsonMapping() {
    using M = CommonMainFuctionModel;
    // Built once, on the first call, and shared by later callers. The keys are the reply's
    // spelling and must stay as they are when a member is renamed.
    static const JsonRecord::Mapping<M> mapping{
        {"uuid", &M::uuid_},           {"id", &M::movieId_}, {"name", &M::name_}, {"age", &M::age_},
        {"smallpic", &M::smallpic_},   {"linesword", &M::linesword_}, {"jz", &M::jz_}, {"qwmb", &M::qwmb_}};
    return mapping;
  }

  const std::string& uuid() const { return uuid_; }
  const std::string& movieId() const { return movieId_; }
  void setMovieId(std::string value) { movieId_ = std::move(value); }
  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }
  const std::string& age() const { return age_; }
  const std::string& smallpic() const { return smallpic_; }
  const std::string& linesword() const { return linesword_; }
  const std::vector<std::shared_ptr<JuZhao>>& jz() const { return jz_; }
  void setJz(std::vector<std::shared_ptr<JuZhao>> value) { jz_ = std::move(value); }
  const std::vector<std::shared_ptr<QwmbModel>>& qwmb() const { return qwmb_; }
  void setQwmb(std::vector<std::shared_ptr<QwmbModel>> value) { qwmb_ = std::move(value); }

 private:
  std::string uuid_, movieId_, name_, age_, smallpic_, linesword_;
  std::vector<std::shared_ptr<JuZhao>> jz_;
  std::vector<std::shared_ptr<QwmbModel>> qwmb_;
};
