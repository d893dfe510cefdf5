#include <gmock/gmock.h>

#include <cstdlib>

#include "platform/MainQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/ui/Application.h"

// Entry point of the UI test binaries: offscreen Qt, the application in test mode (animations off, manual
// clock), the test thread as the main thread.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleMock(&argc, argv);
  platform::MainQueue::shared().bindToCurrentThread();
  // A breach of a thread rule fails the test binary at once, also under the default (release) preset.
  if (KIVANO_FATAL_THREAD_CHECKS) platform::setThreadChecksFatal(true);
  ui::Application app(argc, argv, {ui::Device::phone(), true});
  if (!app.ok()) return 1;
  return RUN_ALL_TESTS();
}
