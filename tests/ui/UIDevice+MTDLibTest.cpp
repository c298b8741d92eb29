/*
 * Checks the query that reads the machine identifier and the lookup that turns an identifier into
 * a display name. The first test compares with what uname reports, so it does not depend on which
 * machine runs it. The second feeds fixed identifiers to the lookup.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>
#include <vector>

#include "ui/categories/UIDevice+MTDLib.h"

TEST(UIDeviceMTDLib, MachineNameFromTheKernel) {
  utsname info{};
  ASSERT_EQ(uname(&info), 0);
  EXPECT_EQ(MTDLib::getSysInfoByName("hw.machine"), info.machine);
  EXPECT_EQ(MTDLib::platform(), info.machine);
  EXPECT_EQ(MTDLib::getSysInfoByName("hw.model"), "");
  EXPECT_EQ(MTDLib::getSysInfoByName(""), "");
  EXPECT_EQ(MTDLib::devicePlatformString(), MTDLib::devicePlatformString(MTDLib::platform()));
}

TEST(UIDeviceMTDLib, DisplayNames) {
  struct Case {
    const char* identifier;
    const char* name;
  };
  // Neighbours such as iPad2,4 (iPad 2) and iPad2,5 (iPad Mini 1) show that the number after the
  // comma can change the name, so matching on the family alone would not do.
  const std::vector<Case> cases = {
      {"iPhone1,1", "iPhone 1"},       {"iPhone3,3", "iPhone 4"},      {"iPhone5,4", "iPhone 5C"},
      {"iPhone7,1", "iPhone 6 Plus"},  {"iPhone7,2", "iPhone 6"},      {"iPod5,1", "iPod Touch 5"},
      {"iPad2,4", "iPad 2"},           {"iPad2,5", "iPad Mini 1"},     {"iPad4,9", "iPad mini 3"},
      {"iPad5,4", "iPad air 2"},       {"x86_64", "iPhone Simulator"},
      {"iPhone Simulator", "iPhone Simulator"},
      {"iPhone9,1", "iPhone9,1"},      // unknown: the identifier itself
      {"aarch64", "aarch64"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MTDLib::devicePlatformString(c.identifier), c.name) << c.identifier;
}
