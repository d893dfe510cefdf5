#include <gmock/gmock.h>

#include <cstdlib>

#include "platform/MainQueue.h"
#include "platform/ProgrammingError.h"
#include "platform/ThreadCheck.h"

// Shared entry point of every test binary: the test thread is the main thread.
int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // Tests never write into the desktop's keyring: they and the programs they start see no session bus
  // (the Secret Service test starts a bus of its own).
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kivano-tests-have-no-session-bus", 1);
  platform::MainQueue::shared().bindToCurrentThread();
  // A breach of our own contracts fails the test that made it, not only a log line nobody reads.
  platform::setProgrammingErrorsFatal(true);
  // A breach of a thread rule fails the test binary at once, also under the default (release) preset.
  if (KIVANO_FATAL_THREAD_CHECKS) platform::setThreadChecksFatal(true);
  return RUN_ALL_TESTS();
}
