#pragma once

#include <string_view>

namespace kit {

// Why a database could not be read or written, as far as it matters to the person using the device and
// to what the program may do next. Only a damaged file (or one holding something else) may be rebuilt;
// a full or unwritable disk, or a lock, leaves every file as it is and is said as what it is.
enum class DatabaseFailure {
  None,
  StorageFull,        // SQLITE_FULL: no room on the device
  StorageUnwritable,  // SQLITE_IOERR, SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_PERM: the device refused
  Locked,             // SQLITE_BUSY, SQLITE_LOCKED: another connection or program holds the file
  Damaged,            // SQLITE_CORRUPT, SQLITE_NOTADB: the file is not (or no longer) a whole database
  Unfit,              // SQLITE_ERROR, SQLITE_CONSTRAINT, SQLITE_SCHEMA, SQLITE_MISMATCH: another shape
  Other,              // anything else (out of memory, interrupted, ...)
};

// The kind of an SQLite result code (primary or extended); None for OK, ROW and DONE.
DatabaseFailure databaseFailureOf(int sqliteResultCode);

// A full or unwritable device: the words for it are "the device's storage is full or cannot be written".
constexpr bool isStorageFailure(DatabaseFailure failure) {
  return failure == DatabaseFailure::StorageFull || failure == DatabaseFailure::StorageUnwritable;
}

// Whether the file itself is shown to be no usable database, so that replacing it (keeping it beside)
// loses nothing that could still be read.
constexpr bool isDamage(DatabaseFailure failure) {
  return failure == DatabaseFailure::Damaged || failure == DatabaseFailure::Unfit;
}

// A short English phrase for logs and the command-line program, e.g. "the device's storage is full".
std::string_view describeDatabaseFailure(DatabaseFailure failure);

}  // namespace kit
