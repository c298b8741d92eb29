#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StudioTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScreenFinding.h"
#include "kit/ui/TextField.h"
#include "studio/AddressSearchViewController.h"

namespace {

class PlaceSearchTest : public studiotest::StudioScreenTest {
 protected:
  explicit PlaceSearchTest(kit::Size screen = {375, 667}) : StudioScreenTest(screen) {}
};

// The list of places found ends where the window ends, with the keyboard up and after it: a list
// running past the window's bottom hides its last places where no scrolling brings them.
TEST_F(PlaceSearchTest, TheListOfPlacesFoundEndsWithinTheWindow) {
  kit::UserDefaults::standard().setString(AddressSearchViewController::kCityKey, "北京市");
  auto placeButton = std::make_shared<kit::Button>(kit::Rect(0, 0, 100, 30), kit::ButtonType::Custom);
  AddressSearchViewController::pushToTitle(placeButton);
  app.advance(1);
  auto search = top<AddressSearchViewController>();
  ASSERT_TRUE(search);
  ASSERT_TRUE(app.tap(*search->keyCity()));
  for (const char* character : {"北", "京", "市"}) app.type(character);
  app.drain();
  ASSERT_FALSE(search->dataArr().empty());

  const auto offScreen = [&] {
    std::string lines;
    for (const auto& finding : app.check()) {
      if (finding.kind == kit::ScreenFinding::Kind::OffScreen) lines += finding.line() + "\n";
    }
    return lines;
  };
  EXPECT_EQ(offScreen(), "");
  search->keyCity()->resignFirstResponder();
  app.advance(1);
  EXPECT_EQ(offScreen(), "");
}

}  // namespace
