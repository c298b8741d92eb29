#pragma once

namespace kit {
class Storyboard;
}

// The mall grid and the two order confirmations as scenes of "Main".
void registerShopScenes(kit::Storyboard& storyboard);
