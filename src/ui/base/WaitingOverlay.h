#pragma once

// The status overlay as the screens share it. A spinner or progress ring waits on something a
// screen started, and goes when that ends or another screen takes over; a success, error or info
// text is news for the person and stays its own time, also across the screen change that often
// follows it (a form that saves and closes, a login flow that ends). Main thread only.
namespace WaitingOverlay {

// Takes a spinner or progress ring away; a text with a time of its own stays until that ends.
void dismiss();

}  // namespace WaitingOverlay
