#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/ui/ViewController.h"
#include "ui/alert/KNVAlertView.h"

// The one shared alert of the app, shown over any screen's view. While it shows, every further
// alert or toast is dropped (its blocks never run). Only the size of a frame counts: the box is
// always centred in the screen's view, on the part of the screen that view covers (below the bar,
// where there is one); the zero frame means 300 x 150. The question forms stay
// until a block calls hideAlert; the toast hides itself after 2 seconds. Main thread only.
namespace alertView {

inline constexpr double kToastDuration = 2.0;

// Two buttons over a dark mask.
void showAlertWithBackgroundColor(kit::ViewController& controller, std::optional<kit::Color> color,
                                  const std::string& title, std::optional<std::string> cancelTitle,
                                  std::optional<std::string> confirmTitle, KNVAlertView::Call cancelCall,
                                  KNVAlertView::Call confirmCall, const kit::Rect& frame);
// The same with a picture above the title.
void showAlertWithBackgroundColor(kit::ViewController& controller, std::optional<kit::Color> color,
                                  kit::ImagePtr image, const std::string& title,
                                  std::optional<std::string> cancelTitle, std::optional<std::string> confirmTitle,
                                  KNVAlertView::Call cancelCall, KNVAlertView::Call confirmCall,
                                  const kit::Rect& frame);
// One confirm button, centred.
void showAlertOneButtnWithBackgroundColor(kit::ViewController& controller, std::optional<kit::Color> color,
                                          const std::string& title, std::optional<std::string> confirmTitle,
                                          KNVAlertView::Call confirmCall, const kit::Rect& frame);
// The toast: a dark grey ("666666") box with a white title, no mask, hidden after 2 seconds whatever
// colour is passed. The pending hide keeps the screen alive until then.
void showAlertNoButtnWithBackgroundColor(kit::ViewController& controller, std::optional<kit::Color> color,
                                         const std::string& title, const kit::Rect& frame);
// Takes the shared alert and its mask off the screen and lets the next alert show.
void hideAlert(kit::ViewController& controller);

// The shared state, for screens and tests that look at what shows.
bool isShowingAlert();
std::shared_ptr<KNVAlertView> sharedAlert();
std::shared_ptr<kit::View> sharedMask();

}  // namespace alertView
