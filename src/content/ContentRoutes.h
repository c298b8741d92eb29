#pragma once

#include <memory>
#include <string>

#include "kit/foundation/Value.h"

namespace kit {
class NavigationController;
class ViewController;
}  // namespace kit

// Where the content screens lead outside their own folder. Studio screens open by scene
// identifier; the goods detail and the mall grid are made directly.
namespace ContentRoutes {

inline constexpr const char* kComposer = "CommenMainFunc2ViewController";
inline constexpr const char* kFunTemplates = "MainFuctionViewController";
inline constexpr const char* kFilmLibrary = "PiankuViewController";
inline constexpr const char* kPersonalCentre = "MineViewController";
inline constexpr const char* kGoodsDetail = "IntegralShopDetailViewController";
inline constexpr const char* kMallGrid = "IntegralShopViewController";

// The regular composer for a movie, pushed through the navigation utility.
void openComposer(const std::string& movieId, const std::string& isToRoot);
// The goods detail of a goods id, pushed on `navigation`.
void openGoodsDetail(kit::NavigationController& navigation, const std::string& goodsId);
// The mall grid, pushed on `navigation`.
void openMallGrid(kit::NavigationController& navigation);

}  // namespace ContentRoutes
