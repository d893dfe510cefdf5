#pragma once

#include <memory>

#include "app/shell/ScreenEnvironment.h"

namespace app {

class ScreenRegistry;
struct RootScreens;

// The one way to make the screens' environment, for the app, the screen tests and the benchmarks: the
// parts given, the app's routes (unless the parts bring others), and every area's screens registered.
std::shared_ptr<ScreenEnvironment> makeScreenEnvironment(ScreenEnvironment::Parts parts);

// Every screen area's registration table into one registry (the app's storyboards).
void registerAllScreens(ScreenRegistry& registry);

// The factories of the root screens (home, insertion form, member area, tablet detail pane).
RootScreens rootScreens();

}  // namespace app
