#include <gmock/gmock.h>

#include "platform/MainQueue.h"

// Shared entry point of every test binary: the test thread is the main thread.
int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  platform::MainQueue::shared().bindToCurrentThread();
  return RUN_ALL_TESTS();
}
