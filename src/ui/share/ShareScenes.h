#pragma once

namespace kit {
class Storyboard;
}

// Registers the share screen's scene ("ShareViewController") with the storyboard; the app's
// start-up calls it for "Main".
void registerShareScenes(kit::Storyboard& storyboard);
