/*
 * Three plain records that pair reply field names with string members through pointers to members.
 * Each class hands out one shared table from jsonMapping(), so code that fills a record can walk
 * the table and needs no parsing code per class. The key and the member have the same spelling in
 * every entry. A new field needs both a member and an entry, since the table can't reach a member
 * that isn't listed.
 */
#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// The home page's records, filled from the reply records by field name; every field a text.

// One entry of the banner list.
class BannerModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<BannerModel>& jsonMapping() {
    // Built on the first call, once even when threads race for it, and kept until the program
    // ends, so the returned reference stays valid.
    static const JsonRecord::Mapping<BannerModel> mapping{
        {"uuid", &BannerModel::uuid},         {"showpic", &BannerModel::showpic},
        {"showtype", &BannerModel::showtype}, {"activeid", &BannerModel::activeid},
        {"goodsid", &BannerModel::goodsid},   {"createuser", &BannerModel::createuser},
        {"createtime", &BannerModel::createtime}, {"updatetime", &BannerModel::updatetime},
        {"url", &BannerModel::url},           {"sharetitle", &BannerModel::sharetitle},
        {"sharepic", &BannerModel::sharepic}, {"shareinfo", &BannerModel::shareinfo}};
    return mapping;
  }
  std::string uuid, showpic, showtype, activeid, goodsid, createuser, createtime, updatetime, url, sharetitle,
      sharepic, shareinfo;
};

// The big poster.
class BigPicModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<BigPicModel>& jsonMapping() {
    // Unlike the banner's table this one has movieid and isshow, and no share texts.
    static const JsonRecord::Mapping<BigPicModel> mapping{
        {"uuid", &BigPicModel::uuid},         {"showpic", &BigPicModel::showpic},
        {"showtype", &BigPicModel::showtype}, {"movieid", &BigPicModel::movieid},
        {"createuser", &BigPicModel::createuser}, {"createtime", &BigPicModel::createtime},
        {"updatetime", &BigPicModel::updatetime}, {"url", &BigPicModel::url},
        {"activeid", &BigPicModel::activeid}, {"goodsid", &BigPicModel::goodsid},
        {"isshow", &BigPicModel::isshow}};
    return mapping;
  }
  std::string uuid, showpic, showtype, movieid, createuser, createtime, updatetime, url, activeid, goodsid, isshow;
};

// One of the two tiles.
class TwoPicModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<TwoPicModel>& jsonMapping() {
    // The shortest table: movieid is here, but there is no url, activeid, goodsid or isshow to
    // read from a tile.
    static const JsonRecord::Mapping<TwoPicModel> mapping{
        {"uuid", &TwoPicModel::uuid},         {"showpic", &TwoPicModel::showpic},
        {"showtype", &TwoPicModel::showtype}, {"movieid", &TwoPicModel::movieid},
        {"createuser", &TwoPicModel::createuser}, {"createtime", &TwoPicModel::createtime},
        {"updatetime", &TwoPicModel::updatetime}};
    return mapping;
  }
  std::string uuid, showpic, showtype, movieid, createuser, createtime, updatetime;
};
