#pragma once

#include <string>

#include "kit/graphics/Geometry.h"

namespace kit {

// The phone's physical orientation, numbered as the phone platform numbers it.
enum class DeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};

// What the app knows of the device it runs on: how it is held and whether the status bar shows.
// A desktop has no motion sensor, so the orientation is whatever the host, a script or a test sets
// (portrait unless told). Set on the main thread; read anywhere.
class Device {
 public:
  // Posted (no object) whenever setOrientation changes the orientation.
  static constexpr const char* kOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
  static constexpr double kStatusBarHeight = 20;

  static DeviceOrientation orientation();
  // Values outside 0..6 read as Unknown.
  static void setOrientation(DeviceOrientation orientation);
  static void setOrientation(int value);
  static bool isPortrait(DeviceOrientation o) {
    return o == DeviceOrientation::Portrait || o == DeviceOrientation::PortraitUpsideDown;
  }
  static bool isLandscape(DeviceOrientation o) {
    return o == DeviceOrientation::LandscapeLeft || o == DeviceOrientation::LandscapeRight;
  }
  // Degrees to turn a picture taken in this orientation upright: upside down 180, landscape left
  // -90, landscape right 90; portrait and the orientations that say nothing (unknown, flat) 0.
  static double uprightRotationDegrees(DeviceOrientation o);

  static bool isStatusBarHidden();
  static void setStatusBarHidden(bool hidden);
  // The screen less the status bar when it shows.
  static Rect applicationFrame();

  // Portrait, status bar shown (between tests).
  static void reset();
};

}  // namespace kit
