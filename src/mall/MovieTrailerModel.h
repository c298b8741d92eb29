/*
 * Holds one trailer as nine strings, filled by JSON key through jsonMapping and read through the
 * accessors. A new field needs a member, an accessor and an entry in the mapping.
 */
#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// One trailer of "/movie/yugaodianying": its picture, title, web page and share texts.
class MovieTrailerModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<MovieTrailerModel>& jsonMapping() {
    // Built on the first call and shared by later ones. The pointers to private members are formed
    // inside the class, where access is allowed, so code that is given the mapping can write
    // fields that are otherwise read-only from outside.
    static const JsonRecord::Mapping<MovieTrailerModel> mapping{
        {"createtime", &MovieTrailerModel::createtime_}, {"imageurl", &MovieTrailerModel::imageurl_},
        {"name", &MovieTrailerModel::name_},             {"reurl", &MovieTrailerModel::reurl_},
        {"url", &MovieTrailerModel::url_},               {"uuid", &MovieTrailerModel::uuid_},
        {"sharetitle", &MovieTrailerModel::sharetitle_}, {"sharepic", &MovieTrailerModel::sharepic_},
        {"shareinfo", &MovieTrailerModel::shareinfo_}};
    return mapping;
  }

  const std::string& createtime() const { return createtime_; }
  const std::string& imageurl() const { return imageurl_; }
  const std::string& name() const { return name_; }
  const std::string& reurl() const { return reurl_; }
  const std::string& url() const { return url_; }
  const std::string& uuid() const { return uuid_; }
  const std::string& sharetitle() const { return sharetitle_; }
  const std::string& sharepic() const { return sharepic_; }
  const std::string& shareinfo() const { return shareinfo_; }

 private:
  std::string createtime_, imageurl_, name_, reurl_, url_, uuid_, sharetitle_, sharepic_, shareinfo_;
};
