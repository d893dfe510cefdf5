/*
 * Registers the feedback form and the about screen with the screen registry, each under its
 * storyboard name and controller identifier.
 */
#include "app/screens/feedback/FeedbackScreens.h"

#include "app/screens/feedback/AboutViewController.h"
#include "app/screens/feedback/FeedBackViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerFeedbackScreens(ScreenRegistry& registry) {
  registry.add<FeedBackViewController>("FeedbackStoryboard", "FeedBackViewController");
  registry.add<AboutViewController>("AboutStoryboard", "AboutViewController");
}

}  // namespace app
