#pragma once

namespace kit {
class Storyboard;
}

// Registers the content screens' scenes ("HomePageViewController", "PiankuViewController") with
// the storyboard; the app's start-up calls it for "Main".
void registerContentScenes(kit::Storyboard& storyboard);
