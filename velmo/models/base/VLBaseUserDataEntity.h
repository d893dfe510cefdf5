#pragma once

#include <memory>

#include "kit/db/DVBaseEntity.h"
#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseQueue.h"

namespace velmo {
std::unique_ptr<kit::DVDatabase> userDataDatabase();
std::shared_ptr<kit::DVDatabaseQueue> userDataDatabaseQueue();
}  // namespace velmo

// Binds a record class to the user database (the device's cache). Usage:
//   class VLAdvertDetail : public VLBaseUserDataEntity<VLAdvertDetail> { ... };
template <class Derived>
class VLBaseUserDataEntity : public kit::DVEntity<Derived> {
 public:
  // A new, unopened connection on the user file; null before the database set-up.
  static std::unique_ptr<kit::DVDatabase> db() { return velmo::userDataDatabase(); }
  // A new queue on the user file; null before the database set-up.
  static std::shared_ptr<kit::DVDatabaseQueue> dbQueue() { return velmo::userDataDatabaseQueue(); }
};
