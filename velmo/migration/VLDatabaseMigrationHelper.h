#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DVDatabaseQueue.h"

namespace velmo {

// Brings the user database ("userdata.sqlite") forward to the current schema, one step per version.
// Each step runs its statements and its version write in one transaction: a failing statement rolls
// the whole step back, leaves the version as it was, and stops the migration there.
class VLDatabaseMigrationHelper {
 public:
  static constexpr std::int32_t kCurrentUserDatabaseVersion = 8;

  static VLDatabaseMigrationHelper& sharedVLDatabaseMigrationHelper();

  // Migrates the manager's user database; call after the database set-up. False when the database
  // cannot be opened or a step failed: the caller must not carry on with a half-migrated file. On
  // failure `failureCode` (when given) gets the SQLite result code of what failed (0 when the database
  // could not be opened), which tells a full or locked disk from a file that does not fit.
  bool updateDatabaseSchemasIfNeeded(int* failureCode = nullptr);
  // Runs the steps to versions 2 to 8 in order, stopping at the first that fails, then mends the
  // favourites' index when it is needed (mendFavoriteIndexIfNeeded). True when all steps succeed.
  bool updateUserDatabaseIfNeeded(kit::DVDatabaseQueue& queue, int* failureCode = nullptr);
  // One step: does nothing when the database is already at `version` or later.
  bool applyUpdates(const std::vector<std::string>& statements, std::int32_t version, kit::DVDatabaseQueue& queue,
                    int* failureCode = nullptr);

  // The favourites' unique index, made by the step to version 8: each member's favourites hold an advert once.
  static constexpr const char* kFavoriteIndexName = "ux_VLHistoryEntries_favorite";
  // Whether the database holds that index as the step makes it: on "VLHistoryEntries", unique, keyed by
  // historyId then data (ascending, binary), over the favourites' rows only (its WHERE clause).
  static bool favoriteIndexIsIntact(kit::DVDatabase& db);
  // A file that lost the index (or holds another one of its name, on another table or of another shape)
  // gets it back: in one transaction, whatever has the name goes, each favourite stored twice keeps its
  // newest row (as in the step) and the index is made; one log line says so. Nothing when it is intact.
  // False when it could not be mended (logged).
  bool mendFavoriteIndexIfNeeded(kit::DVDatabaseQueue& queue);

  std::filesystem::path filePathOfOldDatabase() const;
  bool deleteOldDatabase();

  // The statements of each step.
  static std::vector<std::string> updatesToVersion2();
  static std::vector<std::string> updatesToVersion3();
  static std::vector<std::string> updatesToVersion4();
  static std::vector<std::string> updatesToVersion5();
  static std::vector<std::string> updatesToVersion6();
  static std::vector<std::string> updatesToVersion7();
  static std::vector<std::string> updatesToVersion8();
};

}  // namespace velmo
