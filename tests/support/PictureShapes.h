#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filmframe/server/Server.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Window.h"

namespace testsupport {

// The server's pictures a person sees in the window: how many, and those drawn at a shape other
// than their own, one line each (the view's class, the picture's link, its size and the size it
// is drawn at). A picture counts as the server's when the image cache holds it under a link
// the server was asked for since its request log was last cleared; the server serves each at the
// size its link asks for, so this compares what the link asked with what the screen shows. An
// aspect fill or fit draws the picture at its own shape, whatever the frame; a stretch, an image
// view or a button's background, draws it at the frame's. `tolerance` is the share by which the
// two shapes may differ. `bundled` names pictures of the app's own (placeholders) to look at as
// well, each under the name given.
struct PictureShapes {
  int seen = 0;
  std::vector<std::string> stretched;
};
PictureShapes stretchedPictures(const std::shared_ptr<kit::Window>& window, const filmframe::server::Server& server,
                                double tolerance = 0.02,
                                const std::map<const kit::Image*, std::string>& bundled = {});

}  // namespace testsupport
