/*
 * Keeps a single record of which responder is first and moves that role between responders,
 * telling the Keyboard once a change has settled. A takeover asks the newcomer first, then has the
 * holder give up the role through resign(), and only then fills the record. Touches are forwarded
 * along nextResponder() until an override handles them or the chain ends.
 */
#include "kit/ui/Responder.h"

#include "kit/ui/Keyboard.h"

namespace kit {
namespace {

// Main thread only, like everything that touches responders.
struct FirstResponderSlot {
  std::weak_ptr<Responder> current;
  // Identifies the holder even in ~Responder, where the weak pointer has already expired and can't
  // be locked.
  const Responder* raw = nullptr;
  bool switching = false;  // the old responder resigns because a new one takes over
};

FirstResponderSlot& slot() {
  static FirstResponderSlot s;
  return s;
}

}  // namespace

Responder::~Responder() {
  auto& s = slot();
  if (s.raw == this) {
    s.raw = nullptr;
    s.current.reset();
    Keyboard::shared().firstResponderChanged(nullptr);
  }
}

std::shared_ptr<Responder> Responder::firstResponder() { return slot().current.lock(); }

bool Responder::isFirstResponder() const { return slot().raw == this && !slot().current.expired(); }

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (weak_from_this().expired()) return false;  // only shared responders can be remembered
  if (!canBecomeFirstResponder() || !shouldBecomeFirstResponder()) return false;
  auto& s = slot();
  if (auto old = s.current.lock()) {
    // Makes resign() skip its null notice, so the keyboard passes straight from old to new.
    s.switching = true;
    const bool resigned = old->resign(false);
    s.switching = false;
    if (!resigned) return false;
  }
  s.current = weak_from_this();
  s.raw = this;
  didBecomeFirstResponder();
  // didBecome may have handed the role on already.
  if (s.raw == this) Keyboard::shared().firstResponderChanged(this);
  // True even when didBecomeFirstResponder() has already given the role away.
  return true;
}

bool Responder::resignFirstResponder() { return resign(false); }

bool Responder::forceResignFirstResponder() { return resign(true); }

bool Responder::resign(bool force) {
  if (!isFirstResponder()) return true;
  if (!force && (!canResignFirstResponder() || !shouldResignFirstResponder())) return false;
  auto& s = slot();
  // Emptied before the callback, which may therefore hand the role to another responder; the null
  // check below then keeps that one's keyboard notice from being undone.
  s.current.reset();
  s.raw = nullptr;
  didResignFirstResponder();
  if (!s.switching && s.raw == nullptr) Keyboard::shared().firstResponderChanged(nullptr);
  return true;
}

void Responder::touchesBegan(const TouchList& touches, const Event& event) {
  if (auto next = nextResponder()) next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchList& touches, const Event& event) {
  if (auto next = nextResponder()) next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchList& touches, const Event& event) {
  if (auto next = nextResponder()) next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchList& touches, const Event& event) {
  if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

}  // namespace kit
