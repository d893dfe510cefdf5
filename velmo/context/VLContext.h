#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "velmo/client/VLApiClient.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

class VLSearchHistoryList;
namespace detail {
class OwnAdvertsAtLogout;
}

// The root of the model layer for one process: it owns the database manager, the localization (which
// reads its texts from that manager), the API client, the clock, the member and every list the client
// hands out. Built by the start-up (app::startUp) and installed as current; the classic accessors
// (VLApiClient::apiClient, sharedDatabaseManager, sharedLocalization, ...) are shims over the installed
// context's objects. Tests build a fresh one per test. Main thread.
class VLContext : public ModelContext,
                  public VLApiClient::Lists,
                  public std::enable_shared_from_this<VLContext> {
 public:
  // A context with a database manager that is not set up yet, a localization without a language, and no
  // client: the start-up installs the databases, then gives it the client (setApiClient), which makes
  // the member.
  static std::shared_ptr<VLContext> create();

  // The installed context (by the start-up); null before.
  static std::shared_ptr<VLContext> current();
  // Installs the context for the models and kit's accessors (ModelContext::install); null uninstalls.
  static void setCurrent(std::shared_ptr<VLContext> context);

  ~VLContext() override;

  kit::DVDatabaseManager& databaseManager() const override;
  kit::DVLocalization& localization() const override;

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
  VLContext();
  // Installs the context as the client's lists provider and makes the member.
  void didSetApiClient(const std::shared_ptr<VLApiClient>& client) override;
  // The advert list with that id (1 to 3), loaded or made on first use.
  std::shared_ptr<VLAdvertDetailList> advertList(std::int32_t listId, const char* name);
  // The current member's id; 0 (nobody) before the client is given.
  std::int32_t currentMemberId() const;

  // Declared first: the localization reads from the manager, and everything below may use both.
  const std::unique_ptr<kit::DVDatabaseManager> databaseManager_;
  const std::unique_ptr<kit::DVLocalization> localization_;
  std::mutex mutex_;
  std::shared_ptr<VLSearchHistoryList> searchHistoryList_;
  std::shared_ptr<VLMember> member_;
  // Resets the own-adverts list when the member logs out, also when no screen made the list yet.
  std::shared_ptr<detail::OwnAdvertsAtLogout> ownAdvertsAtLogout_;
  std::array<std::shared_ptr<VLAdvertDetailList>, 3> advertLists_;
  std::shared_ptr<VLAdvertDetailHistoryList> advertDetailHistoryList_;
  std::shared_ptr<VLAdvertDetailFavoriteList> favoriteList_;
  std::shared_ptr<VLSearchJobList> searchJobList_;
};

}  // namespace velmo
