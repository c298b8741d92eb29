#pragma once

#include <memory>

#include "kit/ui/Touch.h"

namespace kit {

// Something that takes part in the responder chain: views, windows and (later) screens. Touches a
// responder does not handle go to its next responder. One responder at a time is the first
// responder: the one typed text goes to.
class Responder : public std::enable_shared_from_this<Responder> {
 public:
  Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  virtual ~Responder();

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Takes over from the current first responder (which may refuse to let go).
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  static std::shared_ptr<Responder> firstResponder();

  // The default passes the touches on to the next responder.
  virtual void touchesBegan(const TouchList& touches, const Event& event);
  virtual void touchesMoved(const TouchList& touches, const Event& event);
  virtual void touchesEnded(const TouchList& touches, const Event& event);
  virtual void touchesCancelled(const TouchList& touches, const Event& event);

 protected:
  // Asked after canBecomeFirstResponder, before the current first responder is asked to resign
  // (text inputs ask their delegates here).
  virtual bool shouldBecomeFirstResponder() { return true; }
  // Asked after canResignFirstResponder when resigning is not forced.
  virtual bool shouldResignFirstResponder() { return true; }
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
  // Resigns even when canResignFirstResponder says no (ending editing by force).
  bool forceResignFirstResponder();

 private:
  bool resign(bool force);
};

}  // namespace kit
