#include "app/screens/feedback/FeedbackScreens.h"

#include "app/shell/ScreenRegistry.h"

namespace app {

void registerFeedbackScreens(ScreenRegistry& registry) { (void)registry; }

}  // namespace app
