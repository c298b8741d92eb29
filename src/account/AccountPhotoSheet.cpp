#include "account/AccountPhotoSheet.h"

#include "kit/foundation/Log.h"

namespace AccountPhotoSheet {

namespace {
Presenter& presenter() {
  static Presenter current;
  return current;
}
}  // namespace

void show(kit::ViewController& screen, int type, Result result) {
  if (presenter()) {
    presenter()(screen, type, std::move(result));
    return;
  }
  kit::Log::line("account: the photo-source sheet (type " + std::to_string(type) + ") is not available yet");
}

void setPresenter(Presenter newPresenter) { presenter() = std::move(newPresenter); }

}  // namespace AccountPhotoSheet
