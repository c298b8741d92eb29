#pragma once


// The storyboard "Main": every scene of the app by identifier, and the initial scene, a
// navigation stack whose first screen is the home page.
namespace MainStoryboard {

inline constexpr const char* kName = "Main";
inline constexpr const char* kInitialScene = "MainNavigationController";

// Registers the scenes into the storyboard "Main" (again: the same scenes), and the app's screen
// classes by name (ScreenClasses).
void registerScenes();

}  // namespace MainStoryboard
