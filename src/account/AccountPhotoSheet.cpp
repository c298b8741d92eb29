/*
 * Puts the photo-source sheet over a screen's navigation controller, with its frame, type and
 * callback set before it is shown.
 */
#include "account/AccountPhotoSheet.h"

#include "camera/VIRChangeUserImageView.h"
#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewController.h"

namespace AccountPhotoSheet {

void show(kit::ViewController& screen, int type, Result result) {
  auto navigation = screen.navigationController();
  // Without a navigation controller the call is logged and dropped, and `result` is never called.
  if (!navigation) {
    kit::Log::line("account: no navigation controller to show the photo-source sheet in");
    return;
  }
  auto sheet = VIRChangeUserImageView::viewFromNib();
  sheet->setFrame(kit::Screen::main().bounds());
  sheet->setType(type);
  sheet->setChangeImage(std::move(result));
  sheet->showInView(navigation->view());
}

}  // namespace AccountPhotoSheet
