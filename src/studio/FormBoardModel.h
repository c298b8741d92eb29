/*
 * Holds a template as a flat set of texts driven by one macro list. The list is expanded here for
 * the accessors and the private members, and in the source file for the JSON mapping, so a single
 * X(name) entry adds a field to all three. None of these expansions parses or checks a text:
 * turning one into a number is left to the code that reads it.
 */
#pragma once

#include <string>

#include "core/JsonRecord.h"
#include "core/WJBaseModel.h"

// Every field of a regular template, each a text under the JSON key of its name. Positions and
// sizes are in the template's 1242 x 1490 space; the composer reads numbers out of the texts where
// it uses them (TemplateSpace).
#define FORM_BOARD_FIELDS(X)                                                                            \
  X(uuid) X(title) X(shortpic) X(basemap1) X(basemap2) X(linesword)                                     \
  X(basemapwidth) X(basemapheight) X(createuser) X(createtime) X(updatetime)                            \
  X(juzhaoleixing) X(paizhaoleixing)                                                                    \
  X(jxzuoshang1) X(jxyoushang1) X(jxzuoxia1) X(jxyouxia1) X(jxzuoshang2) X(jxyoushang2) X(jxzuoxia2)   \
  X(jxyouxia2)                                                                                          \
  X(sjdiyi1) X(sjdier1) X(sjdisan1) X(sjdiyi2) X(sjdier2) X(sjdisan2)                                   \
  X(yxzhongxin1) X(yxbanjing1) X(yxzhongxin2) X(yxbanjing2)                                             \
  X(isstills) X(stillsx) X(stillsy) X(stillswidth) X(stillsheight) X(stillsorder)                       \
  X(isphotograph) X(photographx) X(photography) X(photographwidth) X(photographheight)                  \
  X(photographorder)                                                                                    \
  X(islines) X(linesx) X(linesy) X(linesfontsize) X(linesfontcolor) X(linesdirection) X(linesorder)     \
  X(isreview) X(reviewx) X(reviewy) X(reviewfontsize) X(reviewfontcolor) X(reviewdirection)             \
  X(revieworder)                                                                                        \
  X(istime) X(timex) X(timey) X(timefontsize) X(timefontcolor) X(timedirection) X(timeorder)            \
  X(issite) X(sitex) X(sitey) X(sitefontsize) X(sitefontcolor) X(sitedirection) X(siteorder)

class FormBoardModel : public WJBaseModel {
 public:
  // A literal, not derived from FORM_BOARD_FIELDS: a field added to or removed from the list has
  // to be counted here too.
  static constexpr int kFieldCount = 71;

  static const JsonRecord::Mapping<FormBoardModel>& jsonMapping();

// X(title) becomes title() and set_title(...) here and the member title_ below, so an entry must
// be a valid identifier and spell its JSON key exactly.
#define FORM_BOARD_ACCESSORS(name)                            \
  const std::string& name() const { return name##_; }         \
  void set_##name(std::string value) { name##_ = std::move(value); }
  FORM_BOARD_FIELDS(FORM_BOARD_ACCESSORS)
#undef FORM_BOARD_ACCESSORS

 private:
// Members start as empty texts, so a field that was not set reads as "".
#define FORM_BOARD_MEMBER(name) std::string name##_;
  FORM_BOARD_FIELDS(FORM_BOARD_MEMBER)
#undef FORM_BOARD_MEMBER
};
