#include "kit/db/DVDatabaseManager.h"
#include "velmo/models/base/VLBaseMasterDataEntity.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace velmo {

std::unique_ptr<kit::DVDatabase> masterDataDatabase() { return kit::DVDatabaseManager::sharedDatabaseManager().masterDataDatabase(); }

std::shared_ptr<kit::DVDatabaseQueue> masterDataDatabaseQueue() {
  return kit::DVDatabaseManager::sharedDatabaseManager().masterDataDatabaseQueue();
}

std::unique_ptr<kit::DVDatabase> userDataDatabase() { return kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabase(); }

std::shared_ptr<kit::DVDatabaseQueue> userDataDatabaseQueue() {
  return kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
}

}  // namespace velmo
