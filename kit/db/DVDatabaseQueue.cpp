/*
 * Implements the queue: a factory opens one DVDatabase in the chosen mode, and inDatabase runs
 * blocks one at a time under a mutex while recording the running thread. The transaction helpers
 * all go through inDatabase, adding begin, commit and rollback around the caller's block. The
 * held-read methods let the pool that lends the queue start and end a connection's read lease;
 * only releaseHeldRead avoids waiting for the mutex.
 */
#include "kit/db/DVDatabaseQueue.h"

#include <fmt/format.h>

#include "platform/Log.h"

namespace kit {

std::shared_ptr<DVDatabaseQueue> DVDatabaseQueue::databaseQueueWithPath(std::optional<std::filesystem::path> path,
                                                                        OpenMode mode) {
  auto database = std::make_unique<DVDatabase>(std::move(path));
  bool opened = false;
  switch (mode) {
    case OpenMode::ReadWriteCreate:
      opened = database->open();
      break;
    case OpenMode::ReadWrite:
      opened = database->openReadWriteExisting();
      break;
    case OpenMode::ReadOnly:
      opened = database->openReadOnly();
      break;
  }
  // On failure the unopened DVDatabase is destroyed with the unique_ptr and the caller gets null.
  if (!opened) {
    platform::log(fmt::format("Could not create database queue for path {}", database->databasePath()));
    return nullptr;
  }
  return std::make_shared<DVDatabaseQueue>(std::move(database));
}

DVDatabaseQueue::DVDatabaseQueue(std::unique_ptr<DVDatabase> database) : database_(std::move(database)) {}

DVDatabaseQueue::~DVDatabaseQueue() = default;

const std::string& DVDatabaseQueue::path() const { return database_->databasePath(); }

void DVDatabaseQueue::inDatabase(const std::function<void(DVDatabase&)>& block) {
  // Checked before locking because std::mutex is not recursive: a nested call on the same thread
  // would block on itself forever.
  if (owner_.load() == std::this_thread::get_id()) {
    // Running it would interleave with the outer block's statements (or deadlock).
    platform::log("DVDatabaseQueue: a block called back into its own queue; refused");
    return;
  }
  std::lock_guard lock(mutex_);
  owner_.store(std::this_thread::get_id());
  block(*database_);
  // Rolling back here keeps a transaction left open by one block from being inherited by the next
  // holder of the queue.
  if (database_->isInTransaction() && database_->isOpen()) {
    platform::log("DVDatabaseQueue: a block left a transaction open; rolled back");
    database_->rollback();
  }
  owner_.store(std::thread::id());
}

bool DVDatabaseQueue::runTransaction(bool immediate, const std::function<void(DVDatabase&, bool& rollback)>& block) {
  bool committed = false;
  inDatabase([&](DVDatabase& db) {
    const bool began = immediate ? db.beginTransaction() : db.beginDeferredTransaction();
    // When begin fails the block never runs and committed stays false.
    if (!began) return;
    bool shouldRollback = false;
    block(db, shouldRollback);
    // A block that commits or rolls back itself makes this return false, even when its own commit
    // succeeded.
    if (!db.isInTransaction()) return;  // the block ended the transaction itself
    if (shouldRollback) {
      db.rollback();
    } else {
      committed = db.commit();
      // A failed commit that leaves the transaction open is rolled back, so the connection is not
      // left holding its lock.
      if (!committed && db.isInTransaction()) db.rollback();
    }
  });
  return committed;
}

void DVDatabaseQueue::inTransaction(const std::function<void(DVDatabase&, bool& rollback)>& block) {
  runTransaction(true, block);
}

void DVDatabaseQueue::inDeferredTransaction(const std::function<void(DVDatabase&, bool& rollback)>& block) {
  runTransaction(false, block);
}

bool DVDatabaseQueue::inTransactionWithResult(const std::function<void(DVDatabase&, bool& rollback)>& block) {
  return runTransaction(true, block);
}

void DVDatabaseQueue::close() {
  std::lock_guard lock(mutex_);
  database_->close();
}

bool DVDatabaseQueue::beginHeldRead() {
  std::lock_guard lock(mutex_);
  return database_->beginHeldRead();
}

bool DVDatabaseQueue::hasHeldRead() {
  std::lock_guard lock(mutex_);
  return database_->hasHeldRead();
}

bool DVDatabaseQueue::releaseHeldRead(const DVDatabase* except) {
  if (database_.get() == except) return false;
  std::unique_lock lock(mutex_, std::try_to_lock);
  // When the mutex is held by this thread, a block is suspended in a lock wait, so its lease is
  // ended without taking the mutex.
  if (!lock.owns_lock() && owner_.load() != std::this_thread::get_id()) return false;
  database_->endHeldRead();
  return true;
}

void DVDatabaseQueue::setBusyHook(std::function<void(DVDatabase& waiting)> hook) {
  std::lock_guard lock(mutex_);
  database_->setBusyHook(std::move(hook));
}

bool DVDatabaseQueue::isOpen() {
  std::lock_guard lock(mutex_);
  return database_->isOpen();
}

}  // namespace kit
