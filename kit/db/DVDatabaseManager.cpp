#include "kit/db/DVDatabaseManager.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>
#include <thread>

#include <fmt/format.h>

#include "kit/db/DatabaseFailure.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace kit {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A lease (a connection keeping its read transaction) ends after this long unused in the pool, or
// at its next lending after kMaxLease; writers of the file wait no longer than that.
constexpr auto kLeaseIdle = std::chrono::milliseconds(5);
constexpr auto kMaxLease = std::chrono::milliseconds(50);
// After a connection of the file had to wait for a lock, no lease is begun or kept for this long.
constexpr auto kWriterGrace = std::chrono::milliseconds(100);

// Every process that opens a WAL file first reads the whole kept WAL to rebuild its index: a WAL left
// to grow to SQLite's default 1000 pages (4 MB) costs each command's start more than the command's own
// work. So the WAL is copied back once it holds this many pages; not by the commit that crossed the
// mark (SQLite's automatic checkpoint would sync the disk twice inside a page store, every few pages of
// a paging run), but by the manager's thread once the file has been left alone for a moment, or, for a
// log past kEndOfRunCheckpointPages, at the end of a run (checkpointPendingLog).
constexpr int kCheckpointPages = 100;
// A WAL that grows this far while the file is never left alone is copied back by the commit itself.
constexpr int kInlineCheckpointPages = 1000;
// At the end of a run the log is copied back and emptied only from this size on. That costs three disk
// syncs (the log and the file at the copy, the new log's header at the next process's first commit);
// every process started before it reads the whole log again (some 8 us a page). Between two copies the
// starts read half the mark on average, so a run pays mark / 2 * 8 us for the reads and syncs * w /
// mark for the copy, w being the pages a run adds (a paging command some 15): least near a mark of
// sqrt(2 * syncs * w / 8 us), 110-210 pages for syncs of 3-12 ms. At 400 the starts read 200 pages on
// average, some 1.2 million instructions and 200 system calls each.
constexpr int kEndOfRunCheckpointPages = 200;
constexpr auto kDefaultCheckpointIdle = std::chrono::milliseconds(20);

// Which file a path names: a file renamed over the path is another file.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

FileId fileIdOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino};
}

bool fileExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void removeSidecars(const fs::path& database) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(fs::path(database.string() + suffix), ec);
}

struct CopyResult {
  DatabaseFailure failure = DatabaseFailure::None;
  std::string message;
};

// A temporary name next to `destination` that no other process or call uses.
fs::path temporaryNameFor(const fs::path& destination) {
  static std::atomic<unsigned> counter{0};
  return destination.parent_path() /
         fmt::format(".{}.{}-{}.tmp", destination.filename().string(), ::getpid(), counter.fetch_add(1));
}

// Written data reaches the disk before a rename makes it the real file, and the rename itself is kept.
bool syncPath(const fs::path& path, bool directory) {
  const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

void removeWithSidecars(const fs::path& database) {
  std::error_code ec;
  fs::remove(database, ec);
  removeSidecars(database);
}

// Copies the database `source` into the new file `target` through SQLite, so that a full or failing
// disk is reported as SQLite reports it, then checks the copy (its structure and its schema can be read)
// and syncs it. The copy is the user's alone. On failure `target` is gone again.
CopyResult copyChecked(const fs::path& source, const fs::path& target) {
  CopyResult result;
  auto fail = [&](int code, std::string message) {
    result.failure = databaseFailureOf(code);
    if (result.failure == DatabaseFailure::None) result.failure = DatabaseFailure::Other;
    result.message = std::move(message);
  };
  removeWithSidecars(target);
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  int rc = sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    fail(rc, fmt::format("the shipped copy {} cannot be read: {}", source.string(), sqlite3_errstr(rc)));
  } else if ((rc = sqlite3_open_v2(target.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)) !=
             SQLITE_OK) {
    fail(rc, fmt::format("{} cannot be created: {}", target.string(), sqlite3_errstr(rc)));
  } else {
    sqlite3_exec(to, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
      fail(sqlite3_errcode(to), fmt::format("{} cannot be written: {}", target.string(), sqlite3_errmsg(to)));
    } else {
      const int stepped = sqlite3_backup_step(backup, -1);
      const int finished = sqlite3_backup_finish(backup);
      if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        const int code = stepped != SQLITE_DONE ? stepped : finished;
        fail(code, fmt::format("{} cannot be written: {}", target.string(), sqlite3_errstr(code)));
      }
    }
    if (result.failure == DatabaseFailure::None) {
      sqlite3_stmt* check = nullptr;
      rc = sqlite3_prepare_v2(to, "PRAGMA quick_check", -1, &check, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_step(check);
      const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
      if (!verdict || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0) {
        fail(rc == SQLITE_ROW ? SQLITE_CORRUPT : rc,
             fmt::format("the copy {} does not check out: {}", target.string(),
                         verdict ? reinterpret_cast<const char*>(verdict) : sqlite3_errmsg(to)));
      }
      sqlite3_finalize(check);
    }
  }
  if (to && sqlite3_close(to) != SQLITE_OK && result.failure == DatabaseFailure::None)
    fail(SQLITE_IOERR, fmt::format("{} cannot be closed", target.string()));
  if (from) sqlite3_close(from);
  if (result.failure == DatabaseFailure::None) {
    std::error_code ec;
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (ec || !syncPath(target, false))
      fail(SQLITE_IOERR, fmt::format("{} cannot be written to the disk", target.string()));
  }
  if (result.failure != DatabaseFailure::None) removeWithSidecars(target);
  return result;
}

// Puts a checked copy of `source` at a temporary name next to the destination and renames it over the
// destination, so that a crash or a full disk never leaves a half-written database under the real name.
// Stale WAL / journal files of the previous file are removed first: SQLite would otherwise replay them
// into the new one.
bool copyAtomically(const fs::path& source, const fs::path& destination) {
  const fs::path temporary = temporaryNameFor(destination);
  const auto copied = copyChecked(source, temporary);
  if (copied.failure != DatabaseFailure::None) {
    platform::log(fmt::format("DVDatabaseManager: {} not installed ({}): {}", destination.string(),
                              describeDatabaseFailure(copied.failure), copied.message));
    return false;
  }
  removeSidecars(destination);
  std::error_code ec;
  fs::rename(temporary, destination, ec);
  if (ec) {
    removeWithSidecars(temporary);
    return false;
  }
  syncPath(destination.parent_path(), true);
  return true;
}

void recordVersion(const fs::path& destination, std::int32_t version) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(destination.string(), version);
  defaults.synchronizeSoon();
}

std::unique_ptr<DVDatabaseQueue> openQueue(const fs::path& path, bool wal,
                                           std::function<void(DVDatabase&)> busyHook = {},
                                           std::function<void(DVDatabase&, int)> walHook = {}) {
  auto database = std::make_unique<DVDatabase>(path);
  if (!database->open()) {
    platform::log(fmt::format("Could not create database queue for path {}", database->databasePath()));
    return nullptr;
  }
  if (wal) {
    // Readers on the main thread then never wait for the reply queue's writes. The mode is stored in
    // the file, so after the first time this is a cheap no-op. The user database is the device's
    // cache: NORMAL keeps every commit atomic and the file consistent, and syncs only when the WAL is
    // copied back, not on every commit. The kept WAL file is not created and deleted again by every
    // process (the size limit truncates it after a checkpoint).
    database->executeUpdate("PRAGMA journal_mode = WAL");
    database->executeUpdate("PRAGMA synchronous = NORMAL");
    database->executeUpdate("PRAGMA journal_size_limit = 1048576");
    if (sqlite3* handle = database->sqliteHandle()) {
      int persist = 1;
      sqlite3_file_control(handle, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
      // Closing the last connection does not copy the WAL back (two disk syncs for every command);
      // the automatic checkpoint does it once the WAL has grown, and readers read through the WAL.
      sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // When the WAL is copied back is the manager's hook's choice (see kCheckpointPages).
    if (walHook) database->setWalHook(std::move(walHook));
  }
  if (busyHook) database->setBusyHook(std::move(busyHook));
  return std::make_unique<DVDatabaseQueue>(std::move(database));
}

}  // namespace

struct DVDatabaseManager::Pool {
  explicit Pool(bool withLeases) : leases(withLeases) {}

  struct Entry {
    std::unique_ptr<DVDatabaseQueue> queue;
    FileId file;  // of the path when the connection was opened
    bool leased = false;
    Clock::time_point leaseStart{}, returnedAt{};
  };

  // Connections of this file keep a read transaction between lendings (see the header).
  const bool leases;
  std::mutex mutex;
  // Bumped when the file is replaced: a queue lent under an older generation is closed on return.
  std::uint64_t generation = 0;
  std::vector<Entry> idle;
  // Queues lent out now (leased files only), so that their leases can end while they are held.
  struct Lent {
    DVDatabaseQueue* queue;
    Clock::time_point leaseStart;
    bool leased;
  };
  std::vector<Lent> lent;
  Clock::time_point writerWaitingUntil{};
  // When the current round of leases began; every lease of a round ends within kMaxLease of it.
  Clock::time_point leaseRound{};
  std::weak_ptr<Reaper> reaper;
  // WAL files: a commit left more than kCheckpointPages in the log; copied back once the file has been
  // left alone (no lending, return or commit) for `checkpointIdle`.
  std::atomic<bool> checkpointWanted{false};
  std::atomic<int> logPages{0};  // in the log after the last commit of this process
  std::atomic<std::int64_t> lastActivityNs{0};
  std::atomic<std::int64_t> checkpointIdleNs{std::chrono::nanoseconds(kDefaultCheckpointIdle).count()};
  std::atomic<bool> checkpointWhenIdle{true};  // else only at the end of the run
  std::atomic<std::uint64_t> checkpoints{0};

  static std::int64_t nowNs() { return Clock::now().time_since_epoch().count(); }
  void touched() { lastActivityNs.store(nowNs()); }

  // Runs a wanted checkpoint on an idle connection once the file has been left alone; the next time to
  // look again (max when nothing is wanted).
  Clock::time_point checkpointIfIdle(Clock::time_point now) {
    if (!checkpointWanted.load()) return Clock::time_point::max();
    const auto quietSince = Clock::time_point(Clock::duration(lastActivityNs.load()));
    const auto due = quietSince + std::chrono::nanoseconds(checkpointIdleNs.load());
    if (now < due) return due;
    Entry entry;
    std::uint64_t lentGeneration = 0;
    {
      std::lock_guard lock(mutex);
      // Every connection is in use: the file is not idle.
      if (idle.empty()) return now + std::chrono::nanoseconds(checkpointIdleNs.load());
      entry = std::move(idle.back());
      idle.pop_back();
      lentGeneration = generation;
      checkpointWanted.store(false);  // a commit from here on asks again
    }
    entry.queue->inDatabase([](DVDatabase& db) { db.checkpointPassive(); });
    checkpoints.fetch_add(1);
    std::unique_ptr<DVDatabaseQueue> closing;  // a dropped file's connection closes outside the lock
    {
      std::lock_guard lock(mutex);
      if (generation == lentGeneration && idle.size() < DVDatabaseManager::kMaxIdleConnections) {
        idle.push_back(std::move(entry));
      } else {
        closing = std::move(entry.queue);
      }
    }
    return checkpointWanted.load() ? now + std::chrono::nanoseconds(checkpointIdleNs.load()) : Clock::time_point::max();
  }

  // Caller holds the lock.
  bool leaseStillGood(Clock::time_point start, Clock::time_point now) const {
    return start == leaseRound && now - start < kMaxLease && now >= writerWaitingUntil;
  }
  bool anyLeased() const {
    return std::any_of(idle.begin(), idle.end(), [](const Entry& e) { return e.leased; }) ||
           std::any_of(lent.begin(), lent.end(), [](const Lent& l) { return l.leased; });
  }

  void drop() {
    std::vector<Entry> closing;
    std::lock_guard lock(mutex);
    ++generation;
    closing.swap(idle);
    // `closing` is destroyed after the lock is released: closing a connection may take a while.
  }

  // A connection of this file waits for a lock: every lease that can end now ends, and none begins
  // for a while, so a writer (here or in another process) gets its lock.
  void releaseForWriter(const DVDatabase& waiting) {
    std::lock_guard lock(mutex);
    writerWaitingUntil = Clock::now() + kWriterGrace;
    for (auto& entry : idle) {
      if (entry.leased) entry.queue->releaseHeldRead();
      entry.leased = false;
    }
    for (auto& held : lent) {
      if (held.leased && held.queue->releaseHeldRead(&waiting)) held.leased = false;
    }
  }

  // Ends the leases of idle connections that are due; the next time one falls due (max when none).
  Clock::time_point releaseExpired(Clock::time_point now) {
    auto next = Clock::time_point::max();
    std::lock_guard lock(mutex);
    for (auto& entry : idle) {
      if (!entry.leased) continue;
      const auto due = std::min(entry.returnedAt + kLeaseIdle, entry.leaseStart + kMaxLease);
      if (due <= now || !leaseStillGood(entry.leaseStart, now)) {
        entry.queue->releaseHeldRead();
        entry.leased = false;
      } else {
        next = std::min(next, due);
      }
    }
    // A queue somebody keeps: its lease ends at its age limit, once no block is running on it.
    for (auto& held : lent) {
      if (!held.leased) continue;
      const auto due = held.leaseStart + kMaxLease;
      if (due > now && leaseStillGood(held.leaseStart, now)) {
        next = std::min(next, due);
      } else if (held.queue->releaseHeldRead()) {
        held.leased = false;
      } else {
        next = std::min(next, now + kLeaseIdle);
      }
    }
    return next;
  }
};

// Ends the leases of connections left unused in the pools, so that no read lock outlives the burst
// of reads it served. Its thread starts with the first lease and waits while no lease is idle.
struct DVDatabaseManager::Reaper {
  std::mutex mutex;
  std::condition_variable wakeUp;
  bool stopping = false;
  bool woken = false;
  std::atomic<bool> parked{false};
  std::atomic<bool> started{false};
  std::thread thread;
  std::vector<std::weak_ptr<Pool>> pools;

  void start() {
    if (started.load()) return;
    std::lock_guard lock(mutex);
    if (thread.joinable() || stopping) return;
    thread = std::thread([this] { run(); });
    started.store(true);
  }

  // A connection was lent or came back keeping its lease.
  void leaseChanged() {
    if (!parked.load()) return;  // awake, or sleeping until the next lease falls due
    std::lock_guard lock(mutex);
    woken = true;
    wakeUp.notify_one();
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      wakeUp.notify_one();
    }
    if (thread.joinable()) thread.join();
  }

  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      // Parked before the pools are looked at: a lease returned after the look wakes us.
      parked.store(true);
      woken = false;
      lock.unlock();
      auto next = Clock::time_point::max();
      for (const auto& weak : pools) {
        if (auto pool = weak.lock()) {
          next = std::min(next, pool->releaseExpired(Clock::now()));
          next = std::min(next, pool->checkpointIfIdle(Clock::now()));
        }
      }
      lock.lock();
      if (next == Clock::time_point::max()) {
        wakeUp.wait(lock, [this] { return stopping || woken; });
      } else {
        parked.store(false);
        wakeUp.wait_until(lock, next, [this] { return stopping; });
      }
    }
  }
};

DVDatabaseManager::DVDatabaseManager()
    : masterPool_(std::make_shared<Pool>(true)),
      tempMasterPool_(std::make_shared<Pool>(false)),
      userPool_(std::make_shared<Pool>(false)),
      textPool_(std::make_shared<Pool>(true)),
      reaper_(std::make_shared<Reaper>()) {
  for (const auto& pool : {masterPool_, textPool_, userPool_}) {
    pool->reaper = reaper_;
    reaper_->pools.push_back(pool);
  }
}

DVDatabaseManager::~DVDatabaseManager() { stopThread(); }

void DVDatabaseManager::stopThread() { reaper_->stop(); }

std::shared_ptr<DVDatabaseManager::Pool> DVDatabaseManager::poolFor(fs::path Names::*member) const {
  if (member == &Names::masterPath) return masterPool_;
  if (member == &Names::tempMasterPath) return tempMasterPool_;
  if (member == &Names::userPath) return userPool_;
  return textPool_;
}

void DVDatabaseManager::dropIdleConnections() {
  for (const auto& pool : {masterPool_, tempMasterPool_, userPool_, textPool_}) pool->drop();
}

// Idle connections go before the file does; dropping again after it catches a connection opened on
// the old file in between, which then closes when it comes back instead of being pooled.
bool DVDatabaseManager::replaceFile(const fs::path& source, const fs::path& destination) {
  dropConnectionsTo(destination);
  const bool replaced = copyAtomically(source, destination);
  dropConnectionsTo(destination);
  return replaced;
}

void DVDatabaseManager::dropConnectionsTo(const fs::path& file) {
  const Names n = names();
  for (auto member : {&Names::masterPath, &Names::tempMasterPath, &Names::userPath, &Names::textPath}) {
    if (!(n.*member).empty() && n.*member == file) poolFor(member)->drop();
  }
}

namespace {
// Never destroyed, like the process's manager: records that die at exit still reach their cache.
std::mutex& installedMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}
std::shared_ptr<DVDatabaseManager>& installed() {
  static auto* slot = new std::shared_ptr<DVDatabaseManager>();
  return *slot;
}
}  // namespace

std::size_t DVDatabaseManager::nextEntityCacheSlot() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

void DVDatabaseManager::dropEntityCaches() {
  std::vector<HeldCache> caches;
  {
    std::lock_guard lock(cachesMutex_);
    caches = entityCaches_;
  }
  // Outside the lock: a cache empties under its own lock only.
  for (const auto& held : caches)
    if (held.cache) held.clear(held.cache.get());
}

DVDatabaseManager& DVDatabaseManager::sharedDatabaseManager() {
  {
    std::lock_guard lock(installedMutex());
    if (auto& manager = installed()) return *manager;
  }
  static auto* processManager = new DVDatabaseManager();
  return *processManager;
}

void DVDatabaseManager::installShared(std::shared_ptr<DVDatabaseManager> manager) {
  std::shared_ptr<DVDatabaseManager> previous;  // released outside the lock
  std::lock_guard lock(installedMutex());
  previous = std::exchange(installed(), std::move(manager));
}

fs::path DVDatabaseManager::applicationDocumentsDirectory() { return platform::Paths::dataDir(); }

fs::path DVDatabaseManager::unitTestsDocumentsDirectory() {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : dir;
}

void DVDatabaseManager::setupWithMasterDatabaseName(const std::string& masterName, const std::string& userName,
                                                    const std::string& textResourcesName) {
  setup(applicationDocumentsDirectory(), masterName, userName, textResourcesName);
}

void DVDatabaseManager::setupForUnitTestsWithMasterDatabaseName(const std::string& masterName,
                                                                const std::string& userName,
                                                                const std::string& textResourcesName) {
  setup(unitTestsDocumentsDirectory(), masterName, userName, textResourcesName);
}

void DVDatabaseManager::setup(const fs::path& documents, const std::string& masterName, const std::string& userName,
                              const std::string& textName) {
  Names n;
  n.master = masterName + ".sqlite";
  n.backupMaster = "backup_" + masterName + ".sqlite";
  n.tempMaster = "temp_" + masterName + ".sqlite";
  n.user = userName + ".sqlite";
  n.text = textName + ".sqlite";
  n.masterPath = documents / n.master;
  n.backupMasterPath = documents / n.backupMaster;
  n.tempMasterPath = documents / n.tempMaster;
  n.userPath = documents / n.user;
  n.textPath = documents / n.text;
  {
    std::lock_guard lock(mutex_);
    names_ = n;
    setUp_ = true;
  }
  dropIdleConnections();
  const fs::path resources = platform::Paths::resourcesDir();
  // The results are deliberately not looked at: a missing bundle file only means no device copy.
  createAndCheckDatabaseFromPath(resources / n.master, n.masterPath, false, true);
  createAndCheckDatabaseFromPath(resources / n.user, n.userPath, false, false);
  createAndCheckDatabaseFromPath(resources / n.text, n.textPath, false, true);
}

void DVDatabaseManager::reset() {
  {
    std::lock_guard lock(mutex_);
    names_ = Names{};
    setUp_ = false;
  }
  dropIdleConnections();
}

bool DVDatabaseManager::isSetUp() const {
  std::lock_guard lock(mutex_);
  return setUp_;
}

DVDatabaseManager::Names DVDatabaseManager::names() const {
  std::lock_guard lock(mutex_);
  return names_;
}

std::string DVDatabaseManager::masterDatabaseName() const { return names().master; }
std::string DVDatabaseManager::backupMasterDatabaseName() const { return names().backupMaster; }
std::string DVDatabaseManager::tempMasterDatabaseName() const { return names().tempMaster; }
std::string DVDatabaseManager::userDatabaseName() const { return names().user; }
std::string DVDatabaseManager::textResourcesDatabaseName() const { return names().text; }
fs::path DVDatabaseManager::masterDataDatabasePath() const { return names().masterPath; }
fs::path DVDatabaseManager::backupMasterDataDatabasePath() const { return names().backupMasterPath; }
fs::path DVDatabaseManager::tempMasterDataDatabasePath() const { return names().tempMasterPath; }
fs::path DVDatabaseManager::userDataDatabasePath() const { return names().userPath; }
fs::path DVDatabaseManager::textResourcesDatabasePath() const { return names().textPath; }

namespace {
// Serialises putting a missing database in place among the processes that share the folder. Two
// starts on an empty folder would otherwise each put their own copy there, the second over the first
// one's open connection, whose writes then fail ("attempt to write a readonly database").
class CreationLock {
 public:
  explicit CreationLock(const fs::path& destination) {
    const auto path = destination.parent_path() / ("." + destination.filename().string() + ".lock");
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);  // waits while another process puts its copy in place
  }
  ~CreationLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  CreationLock(const CreationLock&) = delete;
  CreationLock& operator=(const CreationLock&) = delete;

 private:
  int fd_ = -1;
};
}  // namespace

bool DVDatabaseManager::createAndCheckDatabaseFromPath(const fs::path& source, const fs::path& destination,
                                                       bool forceReplace, bool updateExisting) {
  const bool destinationExists = fileExists(destination);
  if (forceReplace && destinationExists) {
    // The rename replaces the old file in one step; without a source the old file is kept.
    if (!fileExists(source)) return false;
    return replaceFile(source, destination);
  }
  if (updateExisting && destinationExists) {
    const auto stored = platform::UserDefaults::standard().integerForKey(destination.string());
    const std::int32_t bundled = detectNewVersion(source);
    if (bundled <= stored) return false;
    if (!fileExists(source)) return false;
    if (!replaceFile(source, destination)) return false;
    recordVersion(destination, bundled);
    return true;
  }
  if (destinationExists) return true;
  if (!fileExists(source)) return false;
  CreationLock lock(destination);
  if (fileExists(destination)) return true;  // another process put its copy there meanwhile
  if (!replaceFile(source, destination)) return false;
  if (updateExisting) recordVersion(destination, detectNewVersion(source));
  return true;
}

namespace {
// "<name>.damaged-<UTC time>", with a number added when that name is taken.
fs::path keptNameFor(const fs::path& destination) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = destination.string() + ".damaged-" + stamp;
  fs::path kept = base;
  for (int n = 2; fileExists(kept); ++n) kept = base + "-" + std::to_string(n);
  return kept;
}
}  // namespace

DVDatabaseManager::Replacement DVDatabaseManager::rebuildDamagedDatabase(const fs::path& source,
                                                                         const fs::path& destination) {
  Replacement result;
  if (!fileExists(source)) {
    result.failure = DatabaseFailure::Other;
    result.message = "the shipped copy " + source.string() + " is missing";
    return result;
  }
  CreationLock lock(destination);
  const fs::path temporary = temporaryNameFor(destination);
  const auto copied = copyChecked(source, temporary);
  if (copied.failure != DatabaseFailure::None) {
    result.failure = copied.failure;
    result.message = copied.message;
    return result;
  }
  dropConnectionsTo(destination);
  std::error_code ec;
  // The old file and its log and index keep their pairing under the new name: SQLite opens
  // "<kept>" with "<kept>-wal", so nothing a committed transaction left in the log is lost.
  const fs::path kept = keptNameFor(destination);
  std::vector<std::pair<fs::path, fs::path>> moved;
  auto moveAside = [&](const std::string& suffix) {
    const fs::path from = destination.string() + suffix;
    if (!fs::exists(from, ec)) return true;
    const fs::path to = kept.string() + suffix;
    fs::rename(from, to, ec);
    if (ec) return false;
    moved.emplace_back(from, to);
    return true;
  };
  bool aside = true;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) aside = aside && moveAside(suffix);
  if (aside) fs::rename(temporary, destination, ec);
  if (!aside || ec) {
    result.failure = DatabaseFailure::StorageUnwritable;
    result.message = fmt::format("{} could not be put in place of {}: {}", temporary.string(),
                                 destination.string(), ec.message());
    // Everything back as it was: the file is not given up for a copy that is not in place.
    std::error_code ignored;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(it->second, it->first, ignored);
    removeWithSidecars(temporary);
    dropConnectionsTo(destination);
    return result;
  }
  syncPath(destination.parent_path(), true);
  dropConnectionsTo(destination);
  if (!moved.empty()) result.keptAs = kept;
  return result;
}

namespace {
// The user version as the file's header holds it (4 bytes, big-endian, at offset 60), read without
// opening a connection, which parses the whole schema first. Only for a database in rollback-journal
// mode with no journal beside it: in WAL mode, or after a write that was cut off, the current value may
// lie elsewhere, and SQLite itself is asked.
std::optional<std::int32_t> userVersionFromHeader(const fs::path& path) {
  std::error_code ignored;
  if (fs::exists(fs::path(path.string() + "-journal"), ignored)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  unsigned char header[100];
  const ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof header)) return std::nullopt;
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return std::nullopt;  // the 16th byte is the NUL
  if (header[18] != 1 || header[19] != 1) return std::nullopt;                 // 2: WAL mode
  const std::uint32_t value = (std::uint32_t{header[60]} << 24) | (std::uint32_t{header[61]} << 16) |
                              (std::uint32_t{header[62]} << 8) | std::uint32_t{header[63]};
  return static_cast<std::int32_t>(value);
}
}  // namespace

std::int32_t DVDatabaseManager::detectNewVersion(const fs::path& databasePath) {
  if (!fileExists(databasePath)) return 0;
  if (const auto fromHeader = userVersionFromHeader(databasePath)) return *fromHeader;
  DVDatabase db(databasePath);
  db.setLogsErrors(false);
  if (!db.openReadOnly()) return 0;
  auto rows = db.executeQuery("PRAGMA user_version");
  if (!rows || !rows->next()) return 0;
  return rows->intForColumnIndex(0);
}

fs::path DVDatabaseManager::pathFor(fs::path Names::*member, const char* what) const {
  std::lock_guard lock(mutex_);
  if (!setUp_) {
    platform::log(fmt::format("DVDatabaseManager: the {} database was asked for before set-up", what));
    return {};
  }
  return names_.*member;
}

std::unique_ptr<DVDatabase> DVDatabaseManager::masterDataDatabase() {
  auto path = pathFor(&Names::masterPath, "master");
  return path.empty() ? nullptr : std::make_unique<DVDatabase>(path);
}
std::unique_ptr<DVDatabase> DVDatabaseManager::tempMasterDataDatabase() {
  auto path = pathFor(&Names::tempMasterPath, "temp master");
  return path.empty() ? nullptr : std::make_unique<DVDatabase>(path);
}
std::unique_ptr<DVDatabase> DVDatabaseManager::userDataDatabase() {
  auto path = pathFor(&Names::userPath, "user");
  return path.empty() ? nullptr : std::make_unique<DVDatabase>(path);
}
std::unique_ptr<DVDatabase> DVDatabaseManager::textResourcesDatabase() {
  auto path = pathFor(&Names::textPath, "text resources");
  return path.empty() ? nullptr : std::make_unique<DVDatabase>(path);
}

std::shared_ptr<DVDatabaseQueue> DVDatabaseManager::queueFor(fs::path Names::*member, const char* what, bool wal) {
  auto pool = poolFor(member);
  std::uint64_t generation;
  {
    std::lock_guard lock(pool->mutex);
    generation = pool->generation;
  }
  const auto path = pathFor(member, what);
  if (path.empty()) return nullptr;
  Pool::Entry entry;
  bool beginLease = false;
  Clock::time_point leaseStart{};
  const auto now = Clock::now();
  {
    std::lock_guard lock(pool->mutex);
    while (!entry.queue && !pool->idle.empty()) {
      entry = std::move(pool->idle.back());
      pool->idle.pop_back();
      // A set-up under other names since it was pooled: not this file.
      if (entry.queue->path() != path.string()) entry.queue.reset();
    }
    if (pool->leases) {
      const bool writerWaiting = now < pool->writerWaitingUntil;
      const bool roundOpen = now - pool->leaseRound < kMaxLease;
      if (entry.queue && entry.leased && (writerWaiting || !roundOpen || entry.leaseStart != pool->leaseRound)) {
        entry.queue->releaseHeldRead();
        entry.leased = false;
      }
      if (!writerWaiting && !entry.leased) {
        // A new round begins only once every lease of the last one has ended, so that a writer in
        // another process (whose wait cannot end our leases) finds the file free now and then.
        if (!roundOpen && !pool->anyLeased()) pool->leaseRound = now;
        beginLease = now - pool->leaseRound < kMaxLease;
      }
      leaseStart = entry.leased ? entry.leaseStart : pool->leaseRound;
    }
  }
  std::weak_ptr<Pool> weakPool = pool;
  if (pool->leases) {
    // A new read: the file may have been replaced behind the manager (another process renamed a new
    // one over it), and this connection would go on reading the old one.
    if (entry.queue && !entry.leased && fileIdOf(path) != entry.file) entry.queue.reset();
    if (!entry.queue) {
      entry.file = fileIdOf(path);  // before the open: a file replaced in between is reopened later
      entry.queue = openQueue(path, wal, [weakPool](DVDatabase& waiting) {
        if (auto lender = weakPool.lock()) lender->releaseForWriter(waiting);
      });
    }
    if (entry.queue && beginLease) {
      entry.leased = entry.queue->beginHeldRead();
      entry.leaseStart = leaseStart;
    }
  } else if (!entry.queue) {
    std::function<void(DVDatabase&, int)> walHook;
    if (wal) {
      walHook = [weakPool](DVDatabase& db, int pages) {
        auto pool = weakPool.lock();
        if (pool) pool->logPages.store(pages);
        if (pages >= kInlineCheckpointPages) {
          db.checkpointPassive();
          return;
        }
        if (!pool) return;
        pool->touched();
        if (pages < kCheckpointPages || pool->checkpointWanted.exchange(true)) return;
        if (!pool->checkpointWhenIdle.load()) return;  // pending for the end of the run
        if (auto reaper = pool->reaper.lock()) {
          reaper->start();
          reaper->leaseChanged();
        }
      };
    }
    entry.queue = openQueue(path, wal, {}, std::move(walHook));
  }
  if (!pool->leases) pool->touched();
  if (!entry.queue) return nullptr;
  DVDatabaseQueue* queue = entry.queue.release();
  if (pool->leases) {
    {
      std::lock_guard lock(pool->mutex);
      pool->lent.push_back(Pool::Lent{queue, entry.leaseStart, entry.leased});
    }
    if (auto reaper = pool->reaper.lock(); reaper && entry.leased) {
      reaper->start();
      reaper->leaseChanged();
    }
  }
  return std::shared_ptr<DVDatabaseQueue>(
      queue, [weakPool, generation, file = entry.file, leaseStart = entry.leaseStart](DVDatabaseQueue* lent) {
        std::unique_ptr<DVDatabaseQueue> owned(lent);  // destroyed last, outside the pool's lock
        auto pool = weakPool.lock();
        if (!pool) return;
        const bool open = owned->isOpen();
        if (!pool->leases) pool->touched();
        bool leased = pool->leases && open && owned->hasHeldRead();
        const auto now = Clock::now();
        bool kept = false;
        {
          std::lock_guard lock(pool->mutex);
          if (pool->leases) {
            std::erase_if(pool->lent, [lent](const Pool::Lent& held) { return held.queue == lent; });
          }
          if (leased && !pool->leaseStillGood(leaseStart, now)) {
            owned->releaseHeldRead();
            leased = false;
          }
          if (open && pool->generation == generation && pool->idle.size() < kMaxIdleConnections) {
            pool->idle.push_back(Pool::Entry{std::move(owned), file, leased, leaseStart, now});
            kept = true;
          }
        }
        if (kept && leased) {
          if (auto reaper = pool->reaper.lock()) reaper->leaseChanged();
        }
      });
}

void DVDatabaseManager::checkpointPendingLog() {
  if (userPool_->logPages.load() < kEndOfRunCheckpointPages) return;
  if (!userPool_->checkpointWanted.exchange(false)) return;
  if (auto queue = userDataDataDatabaseQueue()) {
    // The log is emptied too: the next process would otherwise read all of it again to rebuild its
    // index, and copy it back again, since a process that opens a log cannot tell what was copied.
    queue->inDatabase([](DVDatabase& db) { db.checkpointAndEmptyLog(); });
    userPool_->checkpoints.fetch_add(1);
  }
}

bool DVDatabaseManager::hasPendingLogCheckpoint() const { return userPool_->checkpointWanted.load(); }

std::uint64_t DVDatabaseManager::logCheckpointCount() const { return userPool_->checkpoints.load(); }

void DVDatabaseManager::setLogCheckpointIdleDelay(std::chrono::milliseconds delay) {
  userPool_->checkpointIdleNs.store(std::chrono::nanoseconds(delay).count());
}

void DVDatabaseManager::setLogCheckpointWhenIdle(bool whenIdle) { userPool_->checkpointWhenIdle.store(whenIdle); }

bool DVDatabaseManager::threadStarted() const { return reaper_->started.load(); }

std::shared_ptr<DVDatabaseQueue> DVDatabaseManager::masterDataDatabaseQueue() {
  return queueFor(&Names::masterPath, "master", false);
}
std::shared_ptr<DVDatabaseQueue> DVDatabaseManager::tempMasterDataDatabaseQueue() {
  return queueFor(&Names::tempMasterPath, "temp master", false);
}
std::shared_ptr<DVDatabaseQueue> DVDatabaseManager::userDataDataDatabaseQueue() {
  return queueFor(&Names::userPath, "user", true);
}

bool DVDatabaseManager::userDataDatabaseRefusesWrites() {
  auto queue = userDataDataDatabaseQueue();
  return queue && !queue->inTransactionWithResult([](DVDatabase& db, bool& rollback) {
    const int version = db.userVersion();
    rollback = version < 0 || !db.setUserVersion(version);
  });
}
std::shared_ptr<DVDatabaseQueue> DVDatabaseManager::textResourcesDatabaseQueue() {
  return queueFor(&Names::textPath, "text resources", false);
}

std::vector<std::string> DVDatabaseManager::getCreateStatements() {
  std::vector<std::string> statements;
  auto queue = masterDataDatabaseQueue();
  if (!queue) return statements;
  queue->inDatabase([&](DVDatabase& db) {
    // Tables and indexes in creation order, then views and triggers (root page 0), which need
    // their tables to exist first.
    auto rows = db.executeQuery("SELECT sql FROM sqlite_master WHERE sql NOT NULL ORDER BY rootpage = 0, rootpage");
    if (!rows) return;
    while (rows->next()) {
      if (auto sql = rows->stringForColumn("sql")) statements.push_back(*sql);
    }
  });
  return statements;
}

bool DVDatabaseManager::createNewTempMasterDataDatabase() {
  const fs::path tempPath = pathFor(&Names::tempMasterPath, "temp master");
  if (tempPath.empty()) return false;
  std::error_code ec;
  tempMasterPool_->drop();
  if (fileExists(tempPath)) {
    fs::remove(tempPath, ec);
    if (ec) return false;
  }
  removeSidecars(tempPath);
  tempMasterPool_->drop();
  const auto statements = getCreateStatements();
  auto queue = tempMasterDataDatabaseQueue();
  if (!queue) return false;
  bool created = true;
  const bool committed = queue->inTransactionWithResult([&](DVDatabase& db, bool& rollback) {
    for (const auto& sql : statements) {
      // SQLite makes its own tables (sqlite_sequence) itself; they cannot be created by hand.
      if (sql.rfind("CREATE TABLE sqlite_", 0) == 0) continue;
      if (!db.executeUpdate(sql)) {
        created = false;
        rollback = true;
        return;
      }
    }
  });
  return committed && created;
}

bool DVDatabaseManager::replaceMasterDataDatabaseWithNewTempMasterDataDatabase() {
  const Names n = names();
  if (!isSetUp() || !fileExists(n.masterPath) || !fileExists(n.tempMasterPath)) return false;
  std::error_code ec;
  bool result = false;
  // Connections to the old master (and to the temp file about to take its name) must not be reused.
  masterPool_->drop();
  tempMasterPool_->drop();
  fs::rename(n.masterPath, n.backupMasterPath, ec);
  if (!ec) {
    fs::rename(n.tempMasterPath, n.masterPath, ec);
    if (!ec) {
      fs::remove(n.backupMasterPath, ec);
      result = !ec;
    } else {
      // Put the old master back rather than leave the app without one.
      std::error_code restore;
      fs::rename(n.backupMasterPath, n.masterPath, restore);
    }
  }
  masterPool_->drop();
  tempMasterPool_->drop();
  if (ec) platform::log(fmt::format("ERROR: {}", ec.message()));
  return result;
}

}  // namespace kit
