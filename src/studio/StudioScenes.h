#pragma once

namespace kit {
class Storyboard;
}

// Registers the studio's scenes with the storyboard ("CommenMainFunc2ViewController",
// "MainFuctionViewController", "AddressSearchViewController" and the legacy
// "CommonMainFuctionViewController"); the app's start-up calls it for "Main".
void registerStudioScenes(kit::Storyboard& storyboard);
