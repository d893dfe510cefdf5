#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "kit/db/DVColumns.h"
#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/db/DVDatabaseQueue.h"
#include "kit/db/DVSqlValue.h"

namespace kit {

// Per-class identity cache: one object per row id while anyone holds it. Each database manager (so each
// context) has its own, so a fresh context starts with none cached. The cache itself holds its
// records weakly, so a record nobody holds is released (DVEntity's destructor then erases its slot,
// which also frees the record's memory block). Thread-safe.
template <class T>
class DVEntityCache {
 public:
  std::shared_ptr<T> objectForKey(std::int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.lock();
  }
  void setObject(std::int32_t id, std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    objects_[id] = object;
  }
  // Keeps an object already cached under the id and returns it; otherwise caches and returns the given one.
  std::shared_ptr<T> addIfAbsent(std::int32_t id, std::shared_ptr<T> object) {
    std::shared_ptr<T> kept;  // declared before the lock: a record released here must not destroy under it
    std::lock_guard lock(mutex_);
    auto& slot = objects_[id];
    kept = slot.lock();
    if (kept) return kept;
    slot = object;
    return object;
  }
  void removeObjectForKey(std::int32_t id) {
    std::lock_guard lock(mutex_);
    objects_.erase(id);
  }
  void removeAllObjects() {
    std::unordered_map<std::int32_t, std::weak_ptr<T>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(objects_);
  }
  // Records still held by someone.
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    std::size_t live = 0;
    for (const auto& [id, weak] : objects_) live += weak.expired() ? 0 : 1;
    return live;
  }
  // Called as a record dies: erases its slot unless another live object took the id meanwhile.
  void removeExpiredObjectForKey(std::int32_t id) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(id);
    if (it != objects_.end() && it->second.expired()) objects_.erase(it);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::int32_t, std::weak_ptr<T>> objects_;
};

// Active record: one object stands for one row. `id` and `isFromDb` are safe to read from any
// thread; a record's own fields are guarded by fieldsMutex() where they change off the main thread.
// Records are always held by std::shared_ptr (create them with std::make_shared).
class DVBaseEntity : public std::enable_shared_from_this<DVBaseEntity> {
 public:
  DVBaseEntity() = default;
  virtual ~DVBaseEntity() = default;
  DVBaseEntity(const DVBaseEntity&) = delete;
  DVBaseEntity& operator=(const DVBaseEntity&) = delete;

  std::int32_t id() const { return id_.load(); }
  void setId(std::int32_t id) { id_.store(id); }
  bool isFromDb() const { return isFromDb_.load(); }
  void setIsFromDb(bool fromDb) { isFromDb_.store(fromDb); }
  bool isNew() const { return !isFromDb(); }

  // The named parameters of the insert fragment (keys without ':'). The base has none.
  virtual DVSqlParameters parametersForInsertOrUpdate() const { return {}; }
  // The values of the update fragment's "?" placeholders in order, ending with the id. The base has none.
  virtual DVSqlArguments argumentsForUpdate() const { return {}; }
  // The insert fragment's values in the order of its placeholders (each named once), for a record
  // that can give them so (one declared with DVColumns): they are bound by position, without a map
  // of names built and looked up for every row. Empty (the base): parametersForInsertOrUpdate().
  virtual DVSqlArguments argumentsForInsert() const { return {}; }

 protected:
  std::mutex& fieldsMutex() const { return fieldsMutex_; }
  // One member of a record's fields, copied under the record's lock: a getter copies what it returns, not
  // every text of the record (a reply may give any of them a megabyte).
  template <class Fields, class T>
  T lockedField(const Fields& fields, T Fields::*member) const {
    std::lock_guard lock(fieldsMutex_);
    return fields.*member;
  }

  // Shared by every record class; "Last error: <message>" on the log.
  static void logLastError(const DVDatabase& db);
  static void logLastError(std::string_view message);
  // `sql` is the whole statement ("INSERT INTO <table> ..." / "UPDATE <table> SET ..."); empty when the
  // class declares no fragment.
  static bool runInsert(DVBaseEntity& entity, DVDatabase& db, const std::string& table, const std::string& sql);
  static bool runUpdate(DVBaseEntity& entity, DVDatabase& db, const std::string& table, const std::string& sql);
  static bool runDelete(DVBaseEntity& entity, DVDatabase& db, const std::string& table);

 private:
  mutable std::mutex fieldsMutex_;
  std::atomic<std::int32_t> id_{0};
  std::atomic<bool> isFromDb_{false};
};

// The loaders and writers every record class gets. A record class derives (through
// VLBaseMasterDataEntity / VLBaseUserDataEntity, which supply db() and dbQueue()), declares
//   static std::string tableName();
// and either its columns, once, from which the rest of the protocol below is made:
//   static const DVColumns<Fields>& columns();
//   Fields fields() const;            // a copy, taken under the record's lock
//   void setFields(Fields fields);    // swapped in under the record's lock
// (these may be private with `friend class kit::DVEntity<Derived>;`), or the protocol by hand:
//   static std::string sqlFormatStringForInsert();   // "(a, b) VALUES (:a, :b)"
//   static std::string sqlFormatStringForUpdate();   // "a = ?, b = ? WHERE id = ?"
//   static std::shared_ptr<Derived> instanceFromResultSet(DVResultSet& row);  // reads by column name
//   DVSqlParameters parametersForInsertOrUpdate() const override;
//   DVSqlArguments argumentsForUpdate() const override;
template <class Derived>
class DVEntity : public DVBaseEntity {
 public:
  using Ptr = std::shared_ptr<Derived>;

  // ---- the entity protocol of a record that declares its columns ----
  static std::string sqlFormatStringForInsert() { return Derived::columns().insertFragment(); }
  static std::string sqlFormatStringForUpdate() { return Derived::columns().updateFragment(); }
  // The record of a row with its id; neither marked as stored nor cached (the loaders do both).
  static Ptr instanceFromResultSet(DVResultSet& row) {
    typename ColumnsOf<Derived>::Fields fields;
    Derived::columns().read(fields, row);
    auto object = std::make_shared<Derived>();
    object->setId(row.intForColumn("id"));
    object->setFields(std::move(fields));
    return object;
  }
  DVSqlParameters parametersForInsertOrUpdate() const override {
    if constexpr (hasColumns()) return Derived::columns().parameters(self().fields(), id());
    return {};
  }
  DVSqlArguments argumentsForUpdate() const override {
    if constexpr (hasColumns()) return Derived::columns().updateArguments(self().fields(), id());
    return {};
  }
  DVSqlArguments argumentsForInsert() const override {
    if constexpr (hasColumns()) {
      // Only while the insert is the columns' own fragment, whose placeholders follow the columns.
      static const bool ownFragment = Derived::sqlFormatStringForInsert() == Derived::columns().insertFragment();
      if (ownFragment) return Derived::columns().insertArguments(self().fields(), id());
    }
    return {};
  }

  ~DVEntity() override {
    if (id() != 0) Derived::sharedCache().removeExpiredObjectForKey(id());
  }

  // The cache of the installed database manager (the running context's). A record that outlives its
  // context reaches the next one's cache as it dies, where it only erases a slot that is expired.
  static DVEntityCache<Derived>& sharedCache() {
    return DVDatabaseManager::sharedDatabaseManager().entityCache<DVEntityCache<Derived>>();
  }

  // Every row, in the table's natural order. Cached objects are taken as they are (not refreshed);
  // objects built here are not cached. Empty on failure.
  static std::vector<Ptr> getAll() {
    auto queue = Derived::dbQueue();
    if (!queue) return {};
    return queue->withDatabase([](DVDatabase& db) { return Derived::getAllInDb(db); });
  }
  static std::vector<Ptr> getAllInDb(DVDatabase& db) {
    std::vector<Ptr> result;
    auto rows = db.executeQuery("SELECT * FROM " + Derived::tableName());
    if (!rows) {
      logLastError(db);
      return result;
    }
    auto& cache = Derived::sharedCache();
    while (rows->next()) {
      const std::int32_t id = rows->intForColumn("id");
      Ptr object = cache.objectForKey(id);
      if (!object) object = build(*rows, db);
      if (object) result.push_back(std::move(object));
    }
    return result;
  }

  // The object held somewhere under this id without reading the database; otherwise the row, then
  // cached (weakly: see DVEntityCache). Null when absent.
  static Ptr getById(std::int32_t id) {
    if (auto cached = Derived::sharedCache().objectForKey(id)) return cached;
    auto queue = Derived::dbQueue();
    if (!queue) return nullptr;
    return queue->withDatabase([id](DVDatabase& db) { return Derived::getById(id, db); });
  }
  static Ptr getById(std::int32_t id, DVDatabase& db) {
    auto& cache = Derived::sharedCache();
    if (auto cached = cache.objectForKey(id)) return cached;
    auto rows = db.executeQuery("SELECT * FROM " + Derived::tableName() + " WHERE id = ?", {DVSqlValue(id)});
    if (!rows) {
      logLastError(db);
      return nullptr;
    }
    Ptr object;
    while (rows->next()) object = build(*rows, db);
    if (!object) return nullptr;
    return cache.addIfAbsent(id, std::move(object));
  }

  // Inserts a new object (then cached under its new id) or updates a stored one. An update that
  // matches no row fails. A failure logs "Last error: ..." and leaves the object and cache as they were.
  bool insertOrUpdate() {
    auto queue = Derived::dbQueue();
    if (!queue) return false;
    return queue->withDatabase([this](DVDatabase& db) { return insertOrUpdateInDb(db); });
  }
  bool save() { return insertOrUpdate(); }
  bool insertOrUpdateInDb(DVDatabase& db) {
    if constexpr (hasRelatedRows()) {
      // The row and the rows stored beside it change together or not at all.
      if (!db.isInTransaction()) {
        bool stored = false;
        if (!db.beginTransaction()) {
          logLastError(db);
          return false;
        }
        stored = storeInDb(db);
        if (stored) stored = db.commit();
        if (!stored && db.isInTransaction()) db.rollback();
        return stored;
      }
    }
    return storeInDb(db);
  }

  // Deletes the stored row and drops the id from the cache. A new object is not deleted (false).
  bool deleteEntity() {
    if (isNew()) return false;
    auto queue = Derived::dbQueue();
    if (!queue) return false;
    return queue->withDatabase([this](DVDatabase& db) { return deleteInDb(db); });
  }
  bool deleteInDb(DVDatabase& db) {
    if (isNew()) return false;
    const std::int32_t rowId = id();
    if (!runDelete(*this, db, Derived::tableName())) return false;
    if constexpr (hasRelatedRows()) static_cast<Derived&>(*this).didStoreInDb(db, /*deleted=*/true);
    Derived::sharedCache().removeObjectForKey(rowId);
    return true;
  }

  // The base binds to no database; VLBaseMasterDataEntity / VLBaseUserDataEntity hide these.
  static std::unique_ptr<DVDatabase> db() { return nullptr; }
  static std::shared_ptr<DVDatabaseQueue> dbQueue() { return nullptr; }

 private:
  // The record declares its columns (see above). Both looked at only once Derived is complete.
  template <class D>
  struct ColumnsOf {
    using Fields = typename std::remove_cvref_t<decltype(D::columns())>::Fields;
  };
  static constexpr bool hasColumns() {
    return requires(const Derived& record) {
      Derived::columns().insertFragment();
      record.fields();
    };
  }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  // A record class that keeps rows of its own beside its row (e.g. pages of a long array) declares
  //   bool didStoreInDb(DVDatabase& db, bool deleted);    // after its row was written or deleted
  //   void didLoadFromDb(DVDatabase& db);                  // after it was read from its row
  // Writes then run in one transaction with the row's.
  // A function, not a constant: its body is looked at only once Derived is complete.
  static constexpr bool hasRelatedRows() {
    return requires(Derived& record, DVDatabase& db) {
      { record.didStoreInDb(db, false) } -> std::same_as<bool>;
      record.didLoadFromDb(db);
    };
  }

  bool storeInDb(DVDatabase& db) {
    if (isNew()) {
      // Table names and fragments are constant: the statement text is made once per record class.
      static const std::string insertSql = statementText("INSERT INTO ", Derived::sqlFormatStringForInsert());
      if (!runInsert(*this, db, Derived::tableName(), insertSql)) return false;
      if constexpr (hasRelatedRows()) {
        if (!static_cast<Derived&>(*this).didStoreInDb(db, false)) {
          setIsFromDb(false);
          return false;
        }
      }
      if (auto self = std::static_pointer_cast<Derived>(weak_from_this().lock())) {
        Derived::sharedCache().setObject(id(), std::move(self));
      }
      return true;
    }
    static const std::string updateSql = statementText("UPDATE ", Derived::sqlFormatStringForUpdate());
    if (!runUpdate(*this, db, Derived::tableName(), updateSql)) return false;
    if constexpr (hasRelatedRows()) return static_cast<Derived&>(*this).didStoreInDb(db, false);
    return true;
  }

  // "INSERT INTO <table> <fragment>" / "UPDATE <table> SET <fragment>"; empty without a fragment.
  static std::string statementText(const char* verb, const std::string& fragment) {
    if (fragment.empty()) return {};
    return std::string(verb) + Derived::tableName() + (verb[0] == 'U' ? " SET " : " ") + fragment;
  }

  static Ptr build(DVResultSet& row, DVDatabase& db) {
    Ptr object = Derived::instanceFromResultSet(row);
    if (!object) return nullptr;
    object->setId(row.intForColumn("id"));
    object->setIsFromDb(true);
    if constexpr (hasRelatedRows()) object->didLoadFromDb(db);
    return object;
  }
};

}  // namespace kit
