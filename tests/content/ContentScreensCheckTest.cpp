// Every content screen looked at as a person would (nothing off screen, covered, cut or off
// centre), on both phone sizes, logged out and logged in, each screen as the app opens it.
#include <ostream>
#include <string>

#include "ContentTestSupport.h"

namespace {

struct Look {
  kit::Size screen;
  bool loggedIn;
};

void PrintTo(const Look& look, std::ostream* os) {
  *os << look.screen.width << "x" << look.screen.height << (look.loggedIn ? " logged in" : " logged out");
}

class ContentScreensCheckTest : public contenttest::ContentTest, public ::testing::WithParamInterface<Look> {
 protected:
  ContentScreensCheckTest() : ContentTest(options(GetParam().screen)) {}

  void expectNothingFound(const char* where) { EXPECT_EQ(app.checkReport(), "") << where; }
};

}  // namespace

TEST_P(ContentScreensCheckTest, EveryContentScreenAsAPersonSeesIt) {
  if (GetParam().loggedIn) logIn("13900139000", "film2015");
  walkContentScreens([&](const char* where) { expectNothingFound(where); });
}

INSTANTIATE_TEST_SUITE_P(SizesAndAccounts, ContentScreensCheckTest,
                         ::testing::Values(Look{{375, 667}, false}, Look{{375, 667}, true}, Look{{414, 736}, false},
                                           Look{{414, 736}, true}));
