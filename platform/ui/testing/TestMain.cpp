#include <gmock/gmock.h>

#include <cstdlib>

#include "platform/MainQueue.h"
#include "platform/ui/Application.h"

// Entry point of the UI test binaries: offscreen Qt, the application in test mode (animations off, manual
// clock), the test thread as the main thread.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleMock(&argc, argv);
  platform::MainQueue::shared().bindToCurrentThread();
  ui::Application app(argc, argv, {ui::Device::phone(), true});
  if (!app.ok()) return 1;
  return RUN_ALL_TESTS();
}
