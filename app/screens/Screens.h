#pragma once

namespace app {

class ScreenRegistry;
struct RootScreens;

// Every screen area's registration table into one registry (the app's storyboards).
void registerAllScreens(ScreenRegistry& registry);

// The factories of the root screens (home, insertion form, member area, tablet detail pane); a root
// that is not built leaves its factory empty, and the delegate shows an empty screen in its place.
RootScreens rootScreens();

}  // namespace app
