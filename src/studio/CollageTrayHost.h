#pragma once

#include <memory>

class ImageAddPreView;

// What hosts the collage tray (the application delegate): the album picker reaches the tray
// through it without knowing the app. `current()` is the running application's delegate when it
// hosts a tray, else null; a host without a tray made gives a null `preview()`.
class CollageTrayHost {
 public:
  virtual ~CollageTrayHost() = default;
  virtual std::shared_ptr<ImageAddPreView> preview() const = 0;
  virtual void showPreView() = 0;
  virtual void hiddenPreView() = 0;

  static std::shared_ptr<CollageTrayHost> current();
};
