#pragma once

// Every screen class of the app by its name, so that a push by an identifier the storyboard has
// no scene for still makes that screen. The storyboard registers them with its scenes.
//
// A new screen class adds one line to the table in ScreenClasses.cpp:
//   KIT_REGISTER_CLASS(MyNewViewController);
// (a table rather than a registrar beside each class: the app links its layers as static
// libraries, and a file that nothing else refers to would be left out, registrar and all).
namespace ScreenClasses {

void registerAll();

}  // namespace ScreenClasses
