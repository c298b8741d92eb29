/*
 * Builds, once on first use, the table pairing each JSON key with its member.
 */
#include "studio/FormBoardModel.h"

const JsonRecord::Mapping<FormBoardModel>& FormBoardModel::jsonMapping() {
#define FORM_BOARD_MAPPING(name) {#name, &FormBoardModel::name##_},
  static const JsonRecord::Mapping<FormBoardModel> mapping{FORM_BOARD_FIELDS(FORM_BOARD_MAPPING)};
#undef FORM_BOARD_MAPPING
  return mapping;
}
