// filmframe: the phone app in a desktop window, or headless.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/DemoScreen.h"
#include "shell/Host.h"
#include "shell/ShellOptions.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const shell::ShellOptions options = shell::ShellOptions::parse(args, error);
  if (!error.empty()) {
    std::fprintf(stderr, "filmframe: %s\nRun \"filmframe --help\" to see the options.\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(shell::ShellOptions::usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("filmframe %s\n", FILMFRAME_VERSION);
    return 0;
  }

  shell::Host host(options);
  if (!host.start()) return 1;

  // The demo tree stands in for the app until its start-up creates the key window.
  auto demo = shell::DemoScreen::create(kit::Screen::main().bounds());
  demo->window()->makeKeyAndVisible();
  host.setRoot(demo->window());

  return host.run();
}
