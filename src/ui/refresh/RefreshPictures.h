#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/RefreshComponent.h"

// What the animated refresh controls share: their pictures and their minimum refresh time.
namespace refreshpictures {

// Shows the bundle picture `still` and animates the bundle pictures `frames` (missing ones logged
// and left out) once started: one cycle per
// `cycleSeconds`, repeating without end.
void setUpAnimation(kit::ImageView& view, const std::string& still, const std::vector<std::string>& frames,
                    double cycleSeconds);

// Plays the loop while the control refreshes and holds still when it is idle, pulled or out of
// data; other states leave it as it is.
void followState(kit::ImageView& view, kit::RefreshState state);

// Seconds since 1970 on the app's clock.
double nowSince1970();

// Runs `end` once a refresh that began at `begintime` (seconds since 1970) has lasted a second:
// later on the main loop through a one-shot timer (which keeps `keepAlive` until it fires), or at
// once when the second is over already.
void endAfterMinimumTime(double begintime, std::shared_ptr<void> keepAlive, std::function<void()> end);

}  // namespace refreshpictures
