#pragma once

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/db/DVDatabase.h"
#include "kit/db/DatabaseFailure.h"
#include "kit/db/DVDatabaseQueue.h"

namespace kit {

// Owns the app's three SQLite files: the master database (catalogue, read by the app), the user
// database (the device's cache of adverts, lists, searches) and the text database. Set-up installs
// them from the resources folder into the data folder. Before set-up every accessor fails (null, with
// a log line) instead of working on a throwaway in-memory database.
//
// Queues come from a small pool per file: a queue nobody else holds is lent to the caller and goes
// back to the pool when the caller's last reference is dropped, so opening a connection (and SQLite
// parsing the schema, and the prepared statements) is paid once, not per access. Two holders at the
// same time always get two connections, so a block may reach the same file again through a model.
// Replacing a file (install, swap of the temp master, reset, a new set-up) drops its idle connections;
// connections still lent then are closed when they come back instead of being pooled.
//
// Connections to the master and text files keep a read transaction (a "lease") from one lending to
// the next, so that a run of reads pays SQLite's per-transaction work (the file lock, the hot-journal
// check, the change-counter read) once. A lease ends when its connection has been idle in the pool
// for a few milliseconds (a background thread ends it), when it is older than a few tens of
// milliseconds, or as soon as any connection of the file has to wait for a lock (the writer's own
// wait ends the leases of the idle and unused connections); a statement that writes ends its own
// connection's lease first. So writers here and in other processes wait milliseconds, as for any
// reader. A new lease first checks that the file under the name is still the one the connection
// opened (a new file renamed over it by another process): otherwise the connection is reopened.
class DVDatabaseManager {
 public:
  // The installed manager (the running context's); the process's own where none is installed (code
  // that runs without a context, e.g. kit's own tests). The reference is valid while it stays installed.
  static DVDatabaseManager& sharedDatabaseManager();
  // Makes `manager` the one sharedDatabaseManager() gives; null puts back the process's own.
  static void installShared(std::shared_ptr<DVDatabaseManager> manager);

  DVDatabaseManager();
  ~DVDatabaseManager();
  DVDatabaseManager(const DVDatabaseManager&) = delete;
  DVDatabaseManager& operator=(const DVDatabaseManager&) = delete;

  // Bare names without extension, e.g. "velmo", "userdata", "textresources". Installs the files
  // from platform::Paths::resourcesDir() into applicationDocumentsDirectory().
  void setupWithMasterDatabaseName(const std::string& masterName, const std::string& userName,
                                   const std::string& textResourcesName);
  // The same into unitTestsDocumentsDirectory().
  void setupForUnitTestsWithMasterDatabaseName(const std::string& masterName, const std::string& userName,
                                               const std::string& textResourcesName);
  // Back to the state before set-up (tests).
  void reset();
  bool isSetUp() const;

  // Installs one file (copy to a temporary name, then rename). See the .cpp for the rules.
  bool createAndCheckDatabaseFromPath(const std::filesystem::path& source, const std::filesystem::path& destination,
                                      bool forceReplace, bool updateExisting);
  // Replaces the file at `destination`, shown to be damaged, by a copy of `source`. The copy is written
  // whole under a temporary name, checked and synced before anything is replaced; the old file is then
  // kept beside it as "<destination>.damaged-<UTC time>" together with its log (-wal), index (-shm) and
  // journal, so that nothing of it is lost. A copy that cannot be made or put in place leaves the
  // destination as it was, and says why.
  struct Replacement {
    DatabaseFailure failure = DatabaseFailure::None;  // None: replaced
    std::filesystem::path keptAs;                     // the old file's new name; empty when there was none
    std::string message;                              // why not, for the log
  };
  Replacement rebuildDamagedDatabase(const std::filesystem::path& source, const std::filesystem::path& destination);
  // The file's "PRAGMA user_version"; 0 when it cannot be read. Opens read-only, never creates a file.
  std::int32_t detectNewVersion(const std::filesystem::path& databasePath);

  // New, unopened connections (the caller opens and closes them); null before set-up.
  std::unique_ptr<DVDatabase> masterDataDatabase();
  std::unique_ptr<DVDatabase> tempMasterDataDatabase();
  std::unique_ptr<DVDatabase> userDataDatabase();
  std::unique_ptr<DVDatabase> textResourcesDatabase();

  // Queues whose connection is open (pooled, see above); null before set-up or when the open fails.
  std::shared_ptr<DVDatabaseQueue> masterDataDatabaseQueue();
  std::shared_ptr<DVDatabaseQueue> tempMasterDataDatabaseQueue();
  std::shared_ptr<DVDatabaseQueue> userDataDataDatabaseQueue();
  std::shared_ptr<DVDatabaseQueue> textResourcesDatabaseQueue();
  // Whether the user database refuses a write now (its storage is full or read-only): a change of
  // nothing, the version written back as it is, which such a storage refuses all the same. It tells a
  // reply that could not be stored from one that could not be read. False without a user database.
  bool userDataDatabaseRefusesWrites();

  // An empty copy of the master schema at the temp path, and the swap of that copy into place.
  bool createNewTempMasterDataDatabase();
  bool replaceMasterDataDatabaseWithNewTempMasterDataDatabase();
  std::vector<std::string> getCreateStatements();

  static std::filesystem::path applicationDocumentsDirectory();  // platform::Paths::dataDir()
  static std::filesystem::path unitTestsDocumentsDirectory();    // the process's temp folder

  // Names and paths; empty before set-up.
  std::string masterDatabaseName() const;
  std::string backupMasterDatabaseName() const;
  std::string tempMasterDatabaseName() const;
  std::string userDatabaseName() const;
  std::string textResourcesDatabaseName() const;
  std::filesystem::path masterDataDatabasePath() const;
  std::filesystem::path backupMasterDataDatabasePath() const;
  std::filesystem::path tempMasterDataDatabasePath() const;
  std::filesystem::path userDataDatabasePath() const;
  std::filesystem::path textResourcesDatabasePath() const;

 private:
  struct Names {
    std::string master, backupMaster, tempMaster, user, text;
    std::filesystem::path masterPath, backupMasterPath, tempMasterPath, userPath, textPath;
  };
  void setup(const std::filesystem::path& documents, const std::string& masterName, const std::string& userName,
             const std::string& textName);
  Names names() const;
  std::filesystem::path pathFor(std::filesystem::path Names::*member, const char* what) const;
  std::shared_ptr<DVDatabaseQueue> queueFor(std::filesystem::path Names::*member, const char* what, bool wal);

 public:
  // Idle connections kept per file; more than this many at once are opened and closed as before.
  static constexpr std::size_t kMaxIdleConnections = 4;
  // Closes the idle connections of every file (tests, and a file replaced behind the manager's back).
  void dropIdleConnections();

  // The user database's write-ahead log is copied back by the manager's own thread once the file has
  // been left alone for a moment, not by the commit that filled it. A run that ends (a command, the
  // app's exit) copies back what is still pending and empties the log, so that the next process opens
  // none; a log of under 400 pages is left to the next process, which reads it faster than the copy's
  // disk syncs take.
  void checkpointPendingLog();
  bool hasPendingLogCheckpoint() const;
  std::uint64_t logCheckpointCount() const;
  // How long the file must be left alone before the manager's thread copies the log back (20 ms).
  void setLogCheckpointIdleDelay(std::chrono::milliseconds delay);
  // Whether the manager's thread copies the log back once the file is left alone (yes unless set). A
  // program whose runs are short (the command-line program) leaves it to checkpointPendingLog(): the
  // thread's start and its wake-ups cost a command more than the copy it might make meanwhile.
  void setLogCheckpointWhenIdle(bool whenIdle);
  // Whether the manager's thread has been started (it starts at the first lease or log copy it has to
  // watch).
  bool threadStarted() const;
  // Ends the manager's thread (lease ends, log copies) for good, at the end of a run: the manager of the
  // process is never destroyed, and its thread must not run on while the process is torn down. The
  // databases stay usable; a connection lent afterwards just keeps its read lease.
  void stopThread();

  // The identity cache of one record class (DVEntity::sharedCache) for the rows of this manager's
  // databases: a manager made anew (a new context) starts with empty caches. Made on first use; valid
  // while the manager lives.
  template <class Cache>
  Cache& entityCache() {
    // A number per cache type, taken once: the lookup on every record access is an index, not a hash.
    static const std::size_t slot = nextEntityCacheSlot();
    std::lock_guard lock(cachesMutex_);
    if (entityCaches_.size() <= slot) entityCaches_.resize(slot + 1);
    auto& held = entityCaches_[slot];
    if (!held.cache) held = {std::make_shared<Cache>(), [](void* cache) { static_cast<Cache*>(cache)->removeAllObjects(); }};
    return *static_cast<Cache*>(held.cache.get());
  }
  // Empties every identity cache, as a restart over the same files would: the next load of any record
  // reads its row. Records still held stay as they are. The caches themselves stay valid.
  void dropEntityCaches();
  struct Pool;
  struct Reaper;

 private:
  std::shared_ptr<Pool> poolFor(std::filesystem::path Names::*member) const;
  static std::size_t nextEntityCacheSlot();
  void dropConnectionsTo(const std::filesystem::path& file);
  bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& destination);

  mutable std::mutex mutex_;
  bool setUp_ = false;
  Names names_;
  // One per file; held by shared_ptr so a lent queue coming back after the manager is gone is closed.
  std::shared_ptr<Pool> masterPool_, tempMasterPool_, userPool_, textPool_;
  std::mutex cachesMutex_;
  struct HeldCache {
    std::shared_ptr<void> cache;
    void (*clear)(void* cache) = nullptr;
  };
  std::vector<HeldCache> entityCaches_;  // by slot, see entityCache()
  std::shared_ptr<Reaper> reaper_;
};

}  // namespace kit
