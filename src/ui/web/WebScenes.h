#pragma once

namespace kit {
class Storyboard;
}

// Registers the web screens' scene ("LSWebView") with the storyboard; the app's start-up calls it
// for "Main". The in-app web page (D3WebController) is made with its plain constructor instead.
void registerWebScenes(kit::Storyboard& storyboard);
