/*
 * Runs a record's insert, update and delete statements on a given database. Each returns false
 * after logging "Last error: ..." and changes the record's id or stored flag only on success.
 */
#include "kit/db/DVBaseEntity.h"

#include <fmt/format.h>

#include "platform/Log.h"

namespace kit {

void DVBaseEntity::logLastError(const DVDatabase& db) { logLastError(db.lastErrorMessage()); }

void DVBaseEntity::logLastError(std::string_view message) { platform::log(fmt::format("Last error: {}", message)); }

bool DVBaseEntity::runInsert(DVBaseEntity& entity, DVDatabase& db, const std::string& table, const std::string& sql) {
  if (sql.empty()) {
    logLastError(fmt::format("no insert statement for {}", table));
    return false;
  }
  const DVSqlArguments positional = entity.argumentsForInsert();
  // Positional arguments are used when the record can give them; otherwise the named parameter map
  // is bound.
  const bool stored = positional.empty() ? db.executeUpdate(sql, entity.parametersForInsertOrUpdate())
                                         : db.executeUpdate(sql, positional);
  if (!stored) {
    logLastError(db);
    return false;
  }
  // The new row id is cut down to 32 bits.
  entity.setId(static_cast<std::int32_t>(db.lastInsertRowId()));
  entity.setIsFromDb(true);
  return true;
}

bool DVBaseEntity::runUpdate(DVBaseEntity& entity, DVDatabase& db, const std::string& table, const std::string& sql) {
  if (sql.empty()) {
    logLastError(fmt::format("no update statement for {}", table));
    return false;
  }
  if (!db.executeUpdate(sql, entity.argumentsForUpdate())) {
    logLastError(db);
    return false;
  }
  // Success with no row changed means the row is gone: the caller's change was not stored.
  if (db.changes() == 0) {
    logLastError(fmt::format("no row of {} with id {} to update", table, entity.id()));
    return false;
  }
  return true;
}

bool DVBaseEntity::runDelete(DVBaseEntity& entity, DVDatabase& db, const std::string& table) {
  // The table name goes straight into the SQL text, and the id is bound as the only parameter.
  if (!db.executeUpdate("DELETE FROM " + table + " WHERE id = ?", {DVSqlValue(entity.id())})) {
    logLastError(db);
    return false;
  }
  // With the flag cleared, the record counts as new again, so a later save inserts it.
  entity.setIsFromDb(false);
  return true;
}

}  // namespace kit
