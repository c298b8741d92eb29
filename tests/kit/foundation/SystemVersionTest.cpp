/*
 * Checks how dotted version texts are ordered and how the current version can be overridden for
 * the whole process. Comparison is tried in both directions for every pair, and the override is
 * set, read and cleared again.
 */
#include "kit/foundation/SystemVersion.h"

#include <gtest/gtest.h>

#include <vector>

namespace kit {
namespace {

TEST(SystemVersionTest, ComparesComponentByComponentAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  for (const auto& c : std::vector<Case>{
           {"7.0", "7.10", -1},      // not as text
           {"7.10", "7.9", 1},
           {"10", "9.9.9", 1},
           {"7", "7.0.0", 0},        // missing components are 0
           {"8.", "8", 0},
           {"8.1b2", "8.1", 0},      // the rest of a component is not a number
           {"beta", "0", 0},
           {"", "0.0", 0},
           {"9.0", "9.0.1", -1},
           {"99999999999999999999999", "1", 1},  // huge components do not wrap round
       }) {
    const int result = SystemVersion::compare(c.a, c.b);
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    const int reverse = SystemVersion::compare(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(SystemVersionTest, APretendedVersionHoldsUntilClearedWithAnEmptyText) {
  EXPECT_EQ(SystemVersion::current(), SystemVersion::kDefault);
  SystemVersion::setCurrent("7.1");
  EXPECT_EQ(SystemVersion::current(), "7.1");
  // Clearing also matters for other tests in the same process, which would otherwise go on seeing
  // 7.1.
  SystemVersion::setCurrent("");
  EXPECT_EQ(SystemVersion::current(), SystemVersion::kDefault);
}

}  // namespace
}  // namespace kit
