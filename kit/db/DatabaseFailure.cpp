/*
 * Sorts SQLite result codes into the few kinds of failure the program acts on, and names each kind
 * in a short English phrase. Extended codes are folded to their primary code before sorting.
 */
#include "kit/db/DatabaseFailure.h"

#include <sqlite3.h>

namespace kit {

DatabaseFailure databaseFailureOf(int sqliteResultCode) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_READ (266) masks to 10,
  // SQLITE_IOERR, and so counts as unwritable storage.
  switch (sqliteResultCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return DatabaseFailure::None;
    case SQLITE_FULL:
      return DatabaseFailure::StorageFull;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
      return DatabaseFailure::StorageUnwritable;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DatabaseFailure::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return DatabaseFailure::Damaged;
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
      return DatabaseFailure::Unfit;
    // Any other code, such as SQLITE_NOMEM or SQLITE_INTERRUPT, counts as Other.
    default:
      return DatabaseFailure::Other;
  }
}

// Every kind has a fixed phrase; the final return also covers a value outside the enumeration.
std::string_view describeDatabaseFailure(DatabaseFailure failure) {
  switch (failure) {
    case DatabaseFailure::None:
      return "no failure";
    case DatabaseFailure::StorageFull:
      return "the device's storage is full";
    case DatabaseFailure::StorageUnwritable:
      return "the device's storage cannot be written";
    case DatabaseFailure::Locked:
      return "another program holds the database";
    case DatabaseFailure::Damaged:
      return "the database is damaged";
    case DatabaseFailure::Unfit:
      return "the database does not have the expected tables";
    case DatabaseFailure::Other:
      // Other falls through to the general phrase after the switch.
      break;
  }
  return "the database could not be used";
}

}  // namespace kit
