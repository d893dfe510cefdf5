#pragma once

#include <memory>

#include "app/shell/ScreenEnvironment.h"

namespace app {

struct RootScreens;

// The one way to make the screens' environment, for the app, the screen tests and the benchmarks: the
// parts given and the app's routes (unless the parts bring others).
std::shared_ptr<ScreenEnvironment> makeScreenEnvironment(ScreenEnvironment::Parts parts);

// The factories of the root screens (home, insertion form, member area, tablet detail pane).
RootScreens rootScreens();

}  // namespace app
