#pragma once

namespace kit {
class Storyboard;
}

// Registers the account screens' scenes (each under its class name) with the storyboard; the
// app's start-up calls it for "Main".
void registerAccountScenes(kit::Storyboard& storyboard);
