#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/formatters/DVFormatters.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVModelOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"
#include "kit/settings/DVConfiguration.h"
#include "platform/http/HttpClient.h"

namespace velmo {

class VLSearchHistoryList;
class VLMember;
class VLAdvertDetailList;
class VLAdvertDetailHistoryList;
class VLAdvertDetailFavoriteList;
class VLSearchJobList;

// The one client of the back-end web API. Made once by setupWithBaseUrl() at the start of the data
// initialisation, then reached through apiClient(). Every back-end operation is built by its factory,
// which signs the request and switches Basic authorization for that call. Used from the main thread.
class VLApiClient : public platform::http::HttpClient,
                    public kit::DVDeserializationDelegate,
                    public std::enable_shared_from_this<VLApiClient> {
 public:
  // The signed-in member's user name and password; nullopt when nobody is signed in.
  struct Credentials {
    std::string username;
    std::string password;
  };
  using CredentialsProvider = std::function<std::optional<Credentials>()>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Makes the current context's client on the first call and returns it; later calls return it and ignore
  // their arguments. The databases are installed first into the context's manager (through the unit-test
  // set-up of the database manager when forUnitTests). The device id comes from the device identity
  // (kit::DVGuid).
  static std::shared_ptr<VLApiClient> setupWithBaseUrl(const std::string& baseUrl, bool encryptionHeadersEnabled,
                                                       const std::string& apiVersion, const std::string& apiKey,
                                                       const std::string& sharedSecret, bool forUnitTests);
  // The same with the configuration's live base URL, signing on, its API version, key and secret, then
  // the app's paging (1000 result ids per search request, 20 adverts per page).
  static std::shared_ptr<VLApiClient> setupWithConfiguration(const kit::DVConfiguration& configuration,
                                                             bool forUnitTests = false);
  // The app's client of that configuration, as setupWithConfiguration makes it, but given to nobody and
  // with no database installed: the start-up does both in lines of its own.
  static std::shared_ptr<VLApiClient> clientWithConfiguration(const kit::DVConfiguration& configuration);
  static constexpr std::int32_t kAppAdvertDetailIdsToPrefetch = 1000;
  static constexpr std::int32_t kAppAdvertListPageSize = 20;

  // The current context's client; null before the set-up.
  static std::shared_ptr<VLApiClient> apiClient();

  // A new operation, not started: signed when signing is on, with "Authorization" only for option bit 4
  // (kit::DVOperationOptionBasicAuthorization) and a signed-in member. Null before the set-up and whenever the
  // operation factory gives null.
  static kit::DVJsonRequestOperationPtr operationNamed(const std::string& name, std::shared_ptr<kit::DVOperationTarget> target,
                                                  std::int32_t httpMethod, const std::string& path,
                                                  std::uint32_t options,
                                                  const std::optional<platform::http::HeaderMap>& headers,
                                                  const nlohmann::json& parameters,
                                                  kit::DVOperationObserverAdapterPtr adapter);

  // The multipart picture upload: one file part per data item whose "ImageName" (json entry at the same
  // index) ends in jpg, png or gif, then the part "model" with the json list, pretty-printed. Signed and
  // authorized like operationNamed. Not started; null before the set-up.
  static kit::DVJsonRequestOperationPtr uploadImageFileOperationNamed(const std::string& name,
                                                                 std::shared_ptr<kit::DVOperationTarget> target,
                                                                 const std::string& path, std::uint32_t options,
                                                                 kit::DVOperationObserverAdapterPtr adapter,
                                                                 const std::vector<std::string>& imageDataArray,
                                                                 const nlohmann::json& json);
  // Idle time-out of the picture upload (the operation factory's 20 seconds do not apply to it).
  static constexpr double kUploadIdleTimeoutSeconds = 60;
  // The upload's deadline: the operations' deadline plus a second for each 32 kB of its body, so that
  // ten photos still go up a slow line while a trickled reply still ends.
  static constexpr double kUploadBytesPerSecond = 32 * 1024;
  static double uploadDeadline(std::size_t bodyBytes);

  // The formatter of the API's JSON dates: "yyyy'-'MM'-'dd'T'HH':'mm':'ss", GMT, en_GB. Thread-safe.
  static const kit::DVDateFormatter& sharedApiDateFormatter();

  // Used only by the set-up: the HTTP client with the JSON defaults.
  explicit VLApiClient(std::string baseURL);
  ~VLApiClient() override;

  // Signing: the five signed headers as default headers, from one reading of the clock.
  void addEncryptionHeaders();
  // Drops the signed headers (signing switched off).
  void removeEncryptionHeaders();
  // Base64 HMAC-MD5 of the date text under "udid-apiKey-secret".
  std::string createToken(const std::string& dateText) const;

  // With true "Authorization: Basic ..." from the credentials read now; with false (or nobody signed
  // in) no Authorization header.
  void setAuthorizationHeaderEnabled(bool enabled);
  void setCredentialsProvider(CredentialsProvider provider);
  CredentialsProvider credentialsProvider() const;

  // Reads "preferredBaseUrl" of the user defaults at every request; the set-up's URL when it is unset.
  std::string baseURL() const override;
  // The URL given at the set-up.
  std::string setupBaseURL() const;

  // The current time of the signatures; tests make it reproducible.
  void setClock(Clock clock);
  // The time the signatures are dated with: the device's clock unless a test set one.
  std::chrono::system_clock::time_point now() const;

  // Category seeding (nothing starts it): GET "categories" with the app's language.
  void addObserverForSeedCategoriesOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForSeedCategoriesOperation(const kit::DVOperationObserverAdapterPtr& observer);
  kit::DVJsonRequestOperationPtr asyncSeedCategories();
  kit::DVJsonRequestOperationPtr seedCategoriesOperation() const;
  const kit::DVOperationObserverCollectionPtr& seedCategoriesOperationObserverCollection() const;
  kit::DVOperationObserverAdapterPtr seedCategoriesOperationObserver() const;
  // The reader of the seeding reply; true always. Without a categories reader installed it reads nothing.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;
  // The category tree's reply reader, installed by the catalogue models.
  using CategoriesReader = std::function<bool(std::int32_t status, const nlohmann::json& data,
                                              const platform::http::HeaderMap& responseHeaders,
                                              kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                              const std::function<void(std::int32_t percent)>& progressBlock)>;
  static void setCategoriesReader(CategoriesReader reader);

  // Paging: result ids asked for by one search request, adverts asked for by one page fetch.
  std::int32_t advertDetailIdsToPrefetch() const;
  void setAdvertDetailIdsToPrefetch(std::int32_t value);
  std::int32_t advertListPageSize() const;
  void setAdvertListPageSize(std::int32_t value);

  bool encryptionHeadersEnabled() const;
  // Switching signing off also removes the signed headers the client holds.
  void setEncryptionHeadersEnabled(bool enabled);
  std::string udid() const;
  void setUdid(std::string udid);
  std::string apiVersion() const;
  void setApiVersion(std::string apiVersion);
  std::string apiKey() const;
  void setApiKey(std::string apiKey);
  std::string sharedSecret() const;
  void setSharedSecret(std::string sharedSecret);

  // The current member's id; 0 (nobody signed in) until the member model installs its provider.
  using MemberIdProvider = std::function<std::int32_t()>;
  void setMemberIdProvider(MemberIdProvider provider);
  std::int32_t currentMemberId() const;

  // The member and the lists the client hands out. Their models stand above the client, so the client
  // cannot make them: the start-up installs the object that does (velmo::VLContext). Every getter gives
  // null until then. Main thread.
  class Lists {
   public:
    virtual ~Lists() = default;
    virtual std::shared_ptr<VLSearchHistoryList> searchHistoryList() = 0;
    virtual std::shared_ptr<VLMember> currentMember() = 0;
    virtual std::shared_ptr<VLAdvertDetailList> advertDetailList() = 0;
    virtual std::shared_ptr<VLAdvertDetailList> advertDetailMemberList() = 0;
    virtual std::shared_ptr<VLAdvertDetailList> advertDetailLoggedMemberList() = 0;
    virtual std::shared_ptr<VLAdvertDetailHistoryList> advertDetailHistoryList() = 0;
    virtual std::shared_ptr<VLAdvertDetailFavoriteList> advertDetailFavoriteList() = 0;
    virtual std::shared_ptr<VLSearchJobList> searchJobList() = 0;
  };
  void setLists(std::weak_ptr<Lists> lists);
  // The current member's search history (made anew when the member changes).
  std::shared_ptr<VLSearchHistoryList> searchHistoryList();
  std::shared_ptr<VLMember> currentMember();
  std::shared_ptr<VLAdvertDetailList> advertDetailList();
  std::shared_ptr<VLAdvertDetailList> advertDetailMemberList();
  std::shared_ptr<VLAdvertDetailList> advertDetailLoggedMemberList();
  std::shared_ptr<VLAdvertDetailHistoryList> advertDetailHistoryList();
  std::shared_ptr<VLAdvertDetailFavoriteList> advertDetailFavoriteList();
  std::shared_ptr<VLSearchJobList> searchJobList();

  static constexpr const char* kSeedCategoriesOperation = "seedCategoriesOperation";

 private:
  void prepareRequestHeaders(std::uint32_t options);

  const std::string setupBaseURL_;
  mutable std::mutex mutex_;
  std::int32_t advertDetailIdsToPrefetch_ = 96;
  std::int32_t advertListPageSize_ = 24;
  bool encryptionHeadersEnabled_ = false;
  std::string udid_;
  std::string apiVersion_;
  std::string apiKey_;
  std::string sharedSecret_;
  CredentialsProvider credentialsProvider_;
  Clock clock_;
  static OperationReading seedingReading();
  OperationKind seedCategories_{kSeedCategoriesOperation,
                                {.method = kit::DVHttpMethodGet, .path = "categories", .readOnly = true},
                                seedingReading()};
  mutable std::mutex membersMutex_;
  MemberIdProvider memberIdProvider_;
  std::weak_ptr<Lists> lists_;
};

using VLApiClientPtr = std::shared_ptr<VLApiClient>;

}  // namespace velmo
