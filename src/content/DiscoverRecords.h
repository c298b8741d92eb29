/*
 * Holds the record types the page shows and, for each, a table pairing reply field names with
 * members. The controller names the type to JsonRecord::makeArray, which turns a reply's list into
 * records, so a new field needs both a member and an entry in the table. Values such as a module's
 * nativetype are parsed where they are used.
 */
#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// The discover page's records, filled from the reply records by field name; every field a text.

// One banner of "/found/banner".
class DiscoverBannerModel : public WJBaseModel {
 public:
  // The table is a function-local static, built on the first call and shared by later ones, so the
  // returned reference stays valid.
  static const JsonRecord::Mapping<DiscoverBannerModel>& jsonMapping() {
    static const JsonRecord::Mapping<DiscoverBannerModel> mapping{
        {"uuid", &DiscoverBannerModel::uuid},         {"showpic", &DiscoverBannerModel::showpic},
        {"showtype", &DiscoverBannerModel::showtype}, {"sharetitle", &DiscoverBannerModel::sharetitle},
        {"url", &DiscoverBannerModel::url},           {"sharepic", &DiscoverBannerModel::sharepic},
        {"shareinfo", &DiscoverBannerModel::shareinfo}};
    return mapping;
  }
  // showpic is the picture in the header; url, sharetitle, sharepic and shareinfo go to the web
  // page a tap opens.
  std::string uuid, showpic, showtype, sharetitle, url, sharepic, shareinfo;
};

// One module button of "/found/showModular".
class DiscoverBtnModularModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<DiscoverBtnModularModel>& jsonMapping() {
    static const JsonRecord::Mapping<DiscoverBtnModularModel> mapping{
        {"uuid", &DiscoverBtnModularModel::uuid},   {"name", &DiscoverBtnModularModel::name},
        {"number", &DiscoverBtnModularModel::number}, {"type", &DiscoverBtnModularModel::type},
        {"url", &DiscoverBtnModularModel::url},     {"showpic", &DiscoverBtnModularModel::showpic},
        {"nativetype", &DiscoverBtnModularModel::nativetype},
        {"sharetitle", &DiscoverBtnModularModel::sharetitle},
        {"sharepic", &DiscoverBtnModularModel::sharepic}, {"shareinfo", &DiscoverBtnModularModel::shareinfo}};
    return mapping;
  }
  // type chooses between a native screen ("1") and the web page; nativetype then chooses which
  // native screen.
  std::string uuid, name, number, type, url, showpic, nativetype, sharetitle, sharepic, shareinfo;
};

// One advert row of "/found/foundAdvert".
class DiscoverTableModel : public WJBaseModel {
 public:
  static const JsonRecord::Mapping<DiscoverTableModel>& jsonMapping() {
    static const JsonRecord::Mapping<DiscoverTableModel> mapping{
        {"uuid", &DiscoverTableModel::uuid},       {"title", &DiscoverTableModel::title},
        {"info", &DiscoverTableModel::info},       {"imageurl", &DiscoverTableModel::imageurl},
        {"url", &DiscoverTableModel::url},         {"sharetitle", &DiscoverTableModel::sharetitle},
        {"sharepic", &DiscoverTableModel::sharepic}, {"shareinfo", &DiscoverTableModel::shareinfo}};
    return mapping;
  }
  // uuid identifies a row to the paged list; title, info and imageurl fill the cell.
  std::string uuid, title, info, imageurl, url, sharetitle, sharepic, shareinfo;
};
