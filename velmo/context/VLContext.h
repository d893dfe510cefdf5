#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "velmo/client/VLApiClient.h"

namespace kit {
class DVDatabaseManager;
class DVLocalization;
}  // namespace kit

namespace velmo {

class VLSearchHistoryList;

// The root of the model layer for one process: the API client and, through it, the databases, the
// localization and the reply queue, plus the member and every list the client hands out. Built by the
// start-up (app::startUp) after the client's set-up; the classic accessors (VLApiClient::apiClient,
// sharedDatabaseManager, ...) are shims over the objects it holds. Tests build a fresh one per test.
// Main thread.
class VLContext : public VLApiClient::Lists, public std::enable_shared_from_this<VLContext> {
 public:
  // A context around a client that is set up; installs itself as the client's lists provider.
  static std::shared_ptr<VLContext> create(std::shared_ptr<VLApiClient> client);

  // The context of the running program (installed by the start-up); null before.
  static std::shared_ptr<VLContext> current();
  static void setCurrent(std::shared_ptr<VLContext> context);

  VLContext(const VLContext&) = delete;
  VLContext& operator=(const VLContext&) = delete;
  ~VLContext() override;

  VLApiClient& apiClient() const { return *client_; }
  const std::shared_ptr<VLApiClient>& apiClientPtr() const { return client_; }
  kit::DVDatabaseManager& databaseManager() const;
  kit::DVLocalization& localization() const;

  // The current member's search history: made on first use and anew whenever the current member's id
  // differs from the list's (the other member's rows stay stored).
  std::shared_ptr<VLSearchHistoryList> searchHistoryList() override;

  std::shared_ptr<VLMember> currentMember() override;
  std::shared_ptr<VLAdvertDetailList> advertDetailList() override;
  std::shared_ptr<VLAdvertDetailList> advertDetailMemberList() override;
  std::shared_ptr<VLAdvertDetailList> advertDetailLoggedMemberList() override;
  std::shared_ptr<VLAdvertDetailHistoryList> advertDetailHistoryList() override;
  std::shared_ptr<VLAdvertDetailFavoriteList> advertDetailFavoriteList() override;
  std::shared_ptr<VLSearchJobList> searchJobList() override;

 private:
  explicit VLContext(std::shared_ptr<VLApiClient> client);
  // The advert list with that id (1 to 3), loaded or made on first use.
  std::shared_ptr<VLAdvertDetailList> advertList(std::int32_t listId, const char* name);

  const std::shared_ptr<VLApiClient> client_;
  std::mutex mutex_;
  std::shared_ptr<VLSearchHistoryList> searchHistoryList_;
  std::shared_ptr<VLMember> member_;
  std::array<std::shared_ptr<VLAdvertDetailList>, 3> advertLists_;
  std::shared_ptr<VLAdvertDetailHistoryList> advertDetailHistoryList_;
  std::shared_ptr<VLAdvertDetailFavoriteList> favoriteList_;
  std::shared_ptr<VLSearchJobList> searchJobList_;
};

}  // namespace velmo
