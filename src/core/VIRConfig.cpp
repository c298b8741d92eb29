/*
 * Gives out one shared object whose `memberId` asks the user model afresh on each call.
 */
#include "core/VIRConfig.h"

#include "core/LSUserModel.h"

std::shared_ptr<VIRConfig> VIRConfig::sharedConfig() {
  static auto* config = new std::shared_ptr<VIRConfig>(std::make_shared<VIRConfig>());
  return *config;
}

std::string VIRConfig::memberId() const { return LSUserModel::sharedUserModel()->userId(); }
