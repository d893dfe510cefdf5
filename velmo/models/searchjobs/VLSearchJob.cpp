/*
 * Maps VLSearchJob to its table row and to the JSON of the job API, and loads or deletes a
 * member's jobs. A reply is handled by deserializeForOperationNamed, which runs readAndStoreInDb
 * in one transaction; readAndStoreInDb reads the map through readDictionary, then writes the row
 * and puts the old fields back if the write fails. Every field access takes the record's lock, and
 * getters copy the whole Fields value, so each one sees a consistent snapshot. Loading hands out
 * the cached instance for an id before it builds a new one from the row.
 */
#include "velmo/models/searchjobs/VLSearchJob.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "velmo/client/OperationSupport.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace velmo {

using nlohmann::json;

namespace {
constexpr const char* kDomain = "VLSearchJob";
// An operation with this name is an update: the reply must carry the job's own id. Any other name
// is read as an add.
constexpr const char* kUpdateOperation = "kUpdateSearchJobOperation";
}  // namespace

const kit::DVColumns<VLSearchJob::Fields>& VLSearchJob::columns() {
  // The static is built once on its first call. The id column is written with the row, so a row
  // keeps the back-end's id.
  static const kit::DVColumns<Fields> columns{
      kit::IdColumn::Written,
      {
          {"created", &Fields::created},
          {"email", &Fields::email},
          {"searchParameters", &Fields::searchParameters},
          {"name", &Fields::name},
          {"isEnabled", &Fields::isEnabled},
          {"userId", &Fields::userId},
      }};
  return columns;
}

VLSearchJob::Ptr VLSearchJob::searchJobWithName(const std::string& name,
                                                const std::shared_ptr<VLSearchParameters>& search, MemberId userId) {
  auto job = std::make_shared<VLSearchJob>();
  Fields f;
  // Cut to whole seconds.
  f.created = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  f.name = name;
  // With no search, searchParameters stays unset, and toDictionary leaves "SearchParameters" out.
  if (search) f.searchParameters = search->toString();
  f.userId = userId.value();
  job->fields_ = std::move(f);
  return job;
}

std::vector<VLSearchJob::Ptr> VLSearchJob::searchJobsWithUserId(MemberId userId) {
  std::vector<Ptr> result;
  auto queue = dbQueue();
  if (!queue) return result;
  queue->inDatabase([&](kit::DVDatabase& db) {
    // A job without a date sorts last (NULL is the smallest value in SQLite).
    auto rows = db.executeQuery("SELECT * FROM VLSearchJobs WHERE userId = ? ORDER BY created DESC",
                                kit::DVSqlArguments{kit::DVSqlValue(userId.value())});
    if (!rows) {
      logLastError(db);
      return;
    }
    while (rows->next()) {
      const std::int32_t id = rows->intForColumn("id");
      // A cached job is returned as it is and the row's values are not read into it, so callers
      // share one instance per id.
      if (auto cached = sharedCache().objectForKey(id)) {
        result.push_back(std::move(cached));
        continue;
      }
      // A job built here is marked as loaded from the database with the row's id.
      auto job = instanceFromResultSet(*rows);
      job->setId(id);
      job->setIsFromDb(true);
      result.push_back(std::move(job));
    }
  });
  return result;
}

bool VLSearchJob::deleteAllSearchJobsWithUserId(MemberId userId) {
  auto queue = dbQueue();
  if (!queue) return false;
  return queue->withDatabase([&](kit::DVDatabase& db) { return deleteAllSearchJobsWithUserId(userId, db); });
}

bool VLSearchJob::deleteAllSearchJobsWithUserId(MemberId userId, kit::DVDatabase& db) {
  const bool ok = db.executeUpdate("DELETE FROM VLSearchJobs WHERE userId = ?", kit::DVSqlArguments{kit::DVSqlValue(userId.value())});
  if (!ok) logLastError(db);
  // The whole cache is emptied, jobs of other members included, and this happens even when the
  // delete failed.
  sharedCache().removeAllObjects();
  return ok;
}

// Returned by value under the lock; the single-field getters below each copy the whole struct.
VLSearchJob::Fields VLSearchJob::fields() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}
void VLSearchJob::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}
std::optional<kit::DVDate> VLSearchJob::created() const { return fields().created; }
std::optional<std::string> VLSearchJob::email() const { return fields().email; }
std::optional<std::string> VLSearchJob::searchParameters() const { return fields().searchParameters; }
std::optional<std::string> VLSearchJob::name() const { return fields().name; }
bool VLSearchJob::isEnabled() const { return fields().isEnabled; }
void VLSearchJob::setIsEnabled(bool enabled) {
  std::lock_guard lock(fieldsMutex());
  fields_.isEnabled = enabled;
}
std::int32_t VLSearchJob::userId() const { return fields().userId; }

json VLSearchJob::toDictionary() const {
  const Fields f = fields();
  json map = json::object();
  // "Id", "UserId" and "IsEnabled" are always written; the other keys only when set.
  map["Id"] = id();
  map["UserId"] = f.userId;
  if (f.email) map["EMail"] = *f.email;
  if (f.name) map["Name"] = *f.name;
  if (f.searchParameters) map["SearchParameters"] = *f.searchParameters;
  if (f.created) map["Created"] = VLApiClient::sharedApiDateFormatter().stringFromDate(*f.created);
  map["IsEnabled"] = f.isEnabled;
  return map;
}

bool VLSearchJob::readDictionary(const json& map, std::int32_t expectedId, std::int32_t userId) {
  JsonReader reader(map);
  const std::int32_t readId = reader.int32("Id");
  // Everything is read into a local Fields first, so a refused map leaves the job unchanged.
  Fields f;
  if (auto created = reader.text("Created")) f.created = VLApiClient::sharedApiDateFormatter().dateFromString(*created);
  f.email = reader.text("EMail");
  f.searchParameters = reader.text("SearchParameters");
  f.name = reader.text("Name");
  f.isEnabled = reader.boolean("IsEnabled");
  // Stored under the member who asked, whatever the map says (or leaves out).
  f.userId = userId;
  // Any value the reader could not read refuses the whole map. Example: expectedId 7 and "Id": 8
  // gives false, and so does "Id": 0.
  if (!reader.ok() || readId <= 0 || (expectedId != 0 && readId != expectedId)) return false;
  // A stored job only takes a map that carries its own id.
  if (!isNew() && id() != readId) return false;
  setId(readId);
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(f);
  return true;
}

bool VLSearchJob::readAndStoreInDb(const json& map, std::int32_t expectedId, std::int32_t userId, kit::DVDatabase& db,
                                   bool* unstored) {
  // A job read from a reply keeps its old values if the row cannot be written.
  const Fields before = fields();
  const std::int32_t idBefore = id();
  if (!readDictionary(map, expectedId, userId)) return false;
  if (insertOrUpdateInDb(db)) return true;
  if (unstored) *unstored = true;
  {
    std::lock_guard lock(fieldsMutex());
    fields_ = before;
  }
  // For a job that is not new, readDictionary has already required an unchanged id, so only a new
  // job needs its id put back.
  if (isNew()) setId(idBefore);
  return false;
}

json VLSearchJob::serializeForOperationNamed(const std::string&, kit::DVJsonRequestOperation*, kit::DVOptionalError*,
                                             const std::function<void(std::int32_t)>&) {
  return toDictionary();
}

bool VLSearchJob::deserializeForOperationNamed(const std::string& operationName, std::int32_t, const json& data,
                                               const platform::http::HeaderMap&, kit::DVJsonRequestOperation*,
                                               kit::DVOptionalError& error, const std::function<void(std::int32_t)>&) {
  auto queue = dbQueue();
  if (!queue) {
    error = refusal(kDomain, "the user database is not set up");
    return false;
  }
  // A job with no positive id cannot be updated, so the check below refuses it before the database
  // is touched.
  const std::int32_t expectedId = operationName == kUpdateOperation ? id() : 0;
  if (operationName == kUpdateOperation && expectedId <= 0) {
    error = refusal(kDomain, "a job that was never stored cannot be updated");
    return false;
  }
  bool read = false, unstored = false;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    read = readAndStoreInDb(data, expectedId, userId(), db, &unstored);
    // A refused map rolls the transaction back.
    rollback = !read;
  });
  // The back-end holds the job; this device could not write it (a full or read-only storage).
  if (unstored || (read && !committed)) {
    error = storageRefusal(kDomain, "the search job could not be stored on this device");
    return false;
  }
  // What is left is a reply that readDictionary refused.
  if (!read || !committed) {
    error = refusal(kDomain, "the reply is not a search job with the expected \"Id\", or it could not be stored");
    return false;
  }
  return true;
}

}  // namespace velmo
