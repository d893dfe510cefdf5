#pragma once

#include <memory>

#include "kit/db/DVBaseEntity.h"
#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseQueue.h"

namespace velmo {
std::unique_ptr<kit::DVDatabase> masterDataDatabase();
std::shared_ptr<kit::DVDatabaseQueue> masterDataDatabaseQueue();
}  // namespace velmo

// Binds a record class to the master database (catalogue). Usage:
//   class VLCategory : public VLBaseMasterDataEntity<VLCategory> { ... };
template <class Derived>
class VLBaseMasterDataEntity : public kit::DVEntity<Derived> {
 public:
  // A new, unopened connection on the master file; null before the database set-up.
  static std::unique_ptr<kit::DVDatabase> db() { return velmo::masterDataDatabase(); }
  // A new queue on the master file; null before the database set-up.
  static std::shared_ptr<kit::DVDatabaseQueue> dbQueue() { return velmo::masterDataDatabaseQueue(); }
};
