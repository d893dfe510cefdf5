#include "app/startup/ShutDown.h"

#include <utility>

#include "kit/db/DVDatabaseManager.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/SerialQueue.h"
#include "platform/http/HttpSession.h"

namespace app {

ShutDown::ShutDown(std::function<void()> programWorkers) : programWorkers_(std::move(programWorkers)) {}

ShutDown::~ShutDown() { run(); }

void ShutDown::run() {
  if (std::exchange(done_, true)) return;
  // First the source of the others' work: once the network thread is joined no reply arrives, so the
  // queues below only finish what they hold.
  platform::http::HttpSession::shutDownShared();
  kit::DVJsonRequestOperation::responseQueue().stop();
  platform::SerialQueue::background().stop();
  if (programWorkers_) programWorkers_();
  // After the queues: their work may still read or write the databases.
  kit::DVDatabaseManager::sharedDatabaseManager().stopThread();
}

}  // namespace app
