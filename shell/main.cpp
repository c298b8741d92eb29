// filmframe: the phone app in a desktop window, or headless.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MainStoryboard.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpEngine.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "shell/DemoScreen.h"
#include "shell/Host.h"
#include "shell/ShellOptions.h"

namespace {

// How long quitting waits for requests to end and for background work to finish.
constexpr std::chrono::seconds kEndLimit{20};

// Escape: what the top screen's back button would do: a presented screen goes, else the top
// navigation stack pops.
void goBack(const std::shared_ptr<kit::Window>& window) {
  if (!window) return;
  std::shared_ptr<kit::ViewController> screen = window->rootViewController();
  std::shared_ptr<kit::ViewController> presenter;
  while (screen) {
    if (auto presented = screen->presentedViewController()) {
      presenter = screen;
      screen = presented;
      continue;
    }
    break;
  }
  if (auto navigation = std::dynamic_pointer_cast<kit::NavigationController>(screen);
      navigation && navigation->viewControllers().size() > 1) {
    navigation->popViewControllerAnimated(true);
  } else if (presenter) {
    presenter->dismissViewControllerAnimated(true);
  }
}

// Quitting: requests still on the wire are ended, the background queues take no more work and
// finish what they hold (a store or a photo being written lands whole), and the defaults reach the
// disk. Only then may `main` return: the exit destroys the static objects that work would use.
int finish(int code) {
  if (kit::HttpEngine::isStarted()) {
    auto& engine = kit::HttpEngine::shared();
    engine.cancelAll();
    if (!engine.waitUntilIdle(kEndLimit)) kit::Log::line("filmframe: requests were still under way at the end");
  }
  const bool idle = kit::DispatchQueue::shutdown(kEndLimit);
  kit::UserDefaults::standard().synchronize();
  if (!idle) {
    // A task that does not end must not meet the exit's teardown: leave without it.
    kit::Log::line("filmframe: background work was still running at the end; leaving without waiting for it");
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

int runDemo(shell::Host& host) {
  auto demo = shell::DemoScreen::create(kit::Screen::main().bounds());
  demo->window()->makeKeyAndVisible();
  host.setRoot(demo->window());
  return finish(host.run());
}

}  // namespace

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
  if (!host.start()) return host.noDisplay() ? shell::Host::kNoDisplayStatus : 1;
  if (options.demo) return runDemo(host);

  // What the platform does before the app hears of its launch: the main interface's window with
  // the storyboard's initial scene.
  MainStoryboard::registerScenes();
  auto window = std::make_shared<kit::Window>(kit::Screen::main().bounds());
  window->setRootViewController(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  window->makeKeyAndVisible();
  host.setRoot(window);
  host.setBackHandler([window] { goBack(window); });

  auto& application = kit::Application::sharedApplication();
  application.setDelegate(std::make_shared<AppDelegate>(window));
  application.launch();
  const int code = host.run();
  application.terminate();
  const int ended = finish(code);
  application.reset();
  return ended;
}
