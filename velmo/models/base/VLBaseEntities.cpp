#include "kit/db/DVDatabaseManager.h"
#include "velmo/models/base/VLBaseMasterDataEntity.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace vlbase {

std::unique_ptr<DVDatabase> masterDataDatabase() { return DVDatabaseManager::sharedDatabaseManager().masterDataDatabase(); }

std::shared_ptr<DVDatabaseQueue> masterDataDatabaseQueue() {
  return DVDatabaseManager::sharedDatabaseManager().masterDataDatabaseQueue();
}

std::unique_ptr<DVDatabase> userDataDatabase() { return DVDatabaseManager::sharedDatabaseManager().userDataDatabase(); }

std::shared_ptr<DVDatabaseQueue> userDataDatabaseQueue() {
  return DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
}

}  // namespace vlbase
