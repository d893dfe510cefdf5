/*
 * Gives the entity base templates their connections and queues by asking the model context's
 * database manager on every call. Nothing is kept here, so each result reflects the manager's
 * state at the moment of the call.
 */
#include "kit/db/DVDatabaseManager.h"
#include "velmo/models/base/VLBaseMasterDataEntity.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

std::unique_ptr<kit::DVDatabase> masterDataDatabase() { return modelContext()->databaseManager().masterDataDatabase(); }

std::shared_ptr<kit::DVDatabaseQueue> masterDataDatabaseQueue() {
  return modelContext()->databaseManager().masterDataDatabaseQueue();
}

std::unique_ptr<kit::DVDatabase> userDataDatabase() { return modelContext()->databaseManager().userDataDatabase(); }

std::shared_ptr<kit::DVDatabaseQueue> userDataDatabaseQueue() {
  return modelContext()->databaseManager().userDataDataDatabaseQueue();
}

}  // namespace velmo
