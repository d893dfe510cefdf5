#pragma once

#include <functional>
#include <memory>

namespace velmo {
class VLCategory;
}

namespace app {

class ScreenEnvironment;

// Category 15 and every category below it are never searched or picked: a tap on one brings this alert
// (cancel, or open the marketplace's web site for the device family). `beforeOpeningWeb` runs first when
// the user opens it.
void showCategoryBlockedAlert(const ScreenEnvironment& env, std::function<void()> beforeOpeningWeb = {});

// The blocked category's id.
inline constexpr int kBlockedCategoryId = 15;

// The category is 15 or lies below it.
bool isBlockedCategory(const std::shared_ptr<velmo::VLCategory>& category);

}  // namespace app
