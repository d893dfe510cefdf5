#pragma once

#include <functional>

namespace app {

class ScreenEnvironment;

// Category 15 is never searched or picked: a tap on it brings this alert (cancel, or open the
// marketplace's web site for the device family). `beforeOpeningWeb` runs first when the user opens it.
void showCategoryBlockedAlert(const ScreenEnvironment& env, std::function<void()> beforeOpeningWeb = {});

// The blocked category's id.
inline constexpr int kBlockedCategoryId = 15;

}  // namespace app
