/*
 * Dismisses the shared status overlay only when the style it shows at the moment of the call is a
 * waiting one.
 */
#include "ui/base/WaitingOverlay.h"

#include "kit/ui/StatusOverlay.h"

namespace WaitingOverlay {

void dismiss() {
  switch (kit::StatusOverlay::style()) {
    case kit::StatusOverlayStyle::Activity:
    case kit::StatusOverlayStyle::Progress: kit::StatusOverlay::dismiss(); break;
    case kit::StatusOverlayStyle::Hidden:
    case kit::StatusOverlayStyle::Success:
    case kit::StatusOverlayStyle::Error:
    case kit::StatusOverlayStyle::Info: break;
  }
}

}  // namespace WaitingOverlay
