#pragma once

namespace kit {
class Storyboard;
}

// Registers the scenes of the orders, the address book and the points ledger (each under its
// class name) with the storyboard; the app's start-up calls it for "Main".
void registerOrderScenes(kit::Storyboard& storyboard);
