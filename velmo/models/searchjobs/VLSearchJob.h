#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVColumns.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/models/base/TypedId.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace velmo {

class VLSearchParameters;

// A search a member saved on the back-end under a name (table "VLSearchJobs", keyed by the back-end's
// id), and its JSON form both ways. The search is kept as its query string.
//
//   auto job = VLSearchJob::searchJobWithName("Golf", search, member->id());
//   job->setIsEnabled(true);
//   searchJobs->asyncAddSearchJob(job);     // the reply's "Id" becomes the job's id and row
//
// Made and read on the main thread; a POST or PUT reply is read on the reply queue. Fields are one
// value guarded by the record's lock.
class VLSearchJob : public VLBaseUserDataEntity<VLSearchJob>,
                    public kit::DVSerializationDelegate,
                    public kit::DVDeserializationDelegate {
 public:
  using Ptr = std::shared_ptr<VLSearchJob>;

  struct Fields {
    std::optional<kit::DVDate> created;
    std::optional<std::string> email;
    std::optional<std::string> searchParameters;
    std::optional<std::string> name;
    bool isEnabled = false;
    std::int32_t userId = 0;
  };

  VLSearchJob() = default;
  // A new, unstored job of the member: created now, the search's query string, not enabled.
  static Ptr searchJobWithName(const std::string& name, const std::shared_ptr<VLSearchParameters>& search,
                               MemberId userId);

  // The stored jobs of the member, newest first (a job without a date last).
  static std::vector<Ptr> searchJobsWithUserId(MemberId userId);
  // Deletes the member's rows and empties the identity cache.
  static bool deleteAllSearchJobsWithUserId(MemberId userId);
  static bool deleteAllSearchJobsWithUserId(MemberId userId, kit::DVDatabase& db);

  Fields fields() const;
  std::optional<kit::DVDate> created() const;
  std::optional<std::string> email() const;
  std::optional<std::string> searchParameters() const;
  std::optional<std::string> name() const;
  bool isEnabled() const;
  void setIsEnabled(bool enabled);
  std::int32_t userId() const;

  // {"Id", "UserId", "EMail" (only when set), "Name", "SearchParameters", "Created", "IsEnabled"}.
  nlohmann::json toDictionary() const;

  // The localized rows that describe the job's search, label text -> value text: the category path (or
  // "all categories"), the search term, the place with its radius, and each attribute filter with its
  // chosen entries or range. Read on a detached search and filter of its own: nothing is stored and no
  // other search or filter changes. Rows whose data cannot be loaded are left out.
  std::map<std::string, std::string> createSearchCriteriaDictionary() const;

  // Reads one job's map; false (and nothing changed) for anything but an object with a positive "Id"
  // (equal to `expectedId` when that is not 0) and readable values. The job is stored under `userId`.
  bool readDictionary(const nlohmann::json& map, std::int32_t expectedId, std::int32_t userId);
  // Reads the map and writes the row on the given connection; false when either fails. `unstored`, when
  // given, is set when the map was read but the row could not be written.
  bool readAndStoreInDb(const nlohmann::json& map, std::int32_t expectedId, std::int32_t userId, kit::DVDatabase& db,
                        bool* unstored = nullptr);

  nlohmann::json serializeForOperationNamed(const std::string& operationName, kit::DVJsonRequestOperation* operation,
                                            kit::DVOptionalError* error,
                                            const std::function<void(std::int32_t percent)>& progressBlock) override;
  // The POST or PUT reply: read and stored in one transaction, rolled back (refused, 1000) on any fault.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

  // Entity protocol: the rest is made from the columns.
  static std::string tableName() { return "VLSearchJobs"; }

 private:
  friend class kit::DVEntity<VLSearchJob>;
  // Keyed by the back-end's job id, written with the row.
  static const kit::DVColumns<Fields>& columns();
  void setFields(Fields fields);
  Fields fields_;
};

}  // namespace velmo
