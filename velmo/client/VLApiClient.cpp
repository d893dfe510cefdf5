/*
 * Creates and holds the back-end client of each model context and prepares every request it sends.
 * The set-up functions make one VLApiClient per context under a process-wide lock, install the
 * databases, and give it its signing values and paging; later calls hand back the same client.
 * Each operation factory rewrites the client's default headers just before the request operation
 * is built: five signed headers dated from one clock reading, plus Basic authorization from the
 * credentials provider. Because header state lives on the shared client, it has to be prepared
 * right before each build. Seeding replies go to a category reader installed for the whole
 * process.
 */
#include "velmo/client/VLApiClient.h"

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabaseManager.h"
#include "kit/formatters/HttpDate.h"
#include "kit/localization/DVLocalization.h"
#include "kit/security/DVEncryptionHMACMD5.h"
#include "kit/security/DVGuid.h"
#include "platform/ThreadCheck.h"
#include "platform/http/HttpSession.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

namespace {

// Held for the whole of setupWithBaseUrl, so checking for an existing client and installing a new
// one happen as a single step.
std::mutex gSetupMutex;

// Guards gCategoriesReader, which is process-wide and shared by every client rather than a member
// of one.
std::mutex gReaderMutex;
VLApiClient::CategoriesReader gCategoriesReader;

// The signed headers, all removed together when signing is switched off.
constexpr const char* kApiKeyHeader = "X-Velmo-Api-Key";
constexpr const char* kApiVersionHeader = "X-Velmo-Api-Version";
constexpr const char* kUdidHeader = "X-Udid";
constexpr const char* kRequestDateHeader = "X-Request-Date";
constexpr const char* kTokenHeader = "X-Token";


}  // namespace

namespace {

// Starts from 96 prefetched ids and 24 adverts per page, the same values as the member defaults;
// useAppPaging replaces them where the app's paging is wanted. The client is not installed in any
// context here.
std::shared_ptr<VLApiClient> makeClient(const std::string& baseUrl, bool encryptionHeadersEnabled,
                                       const std::string& apiVersion, const std::string& apiKey,
                                       const std::string& sharedSecret) {
  auto client = std::make_shared<VLApiClient>(baseUrl);
  client->setEncryptionHeadersEnabled(encryptionHeadersEnabled);
  client->setUdid(kit::DVGuid::uniqueDeviceIdentifier());
  client->setApiVersion(apiVersion);
  client->setApiKey(apiKey);
  client->setSharedSecret(sharedSecret);
  client->setAdvertDetailIdsToPrefetch(96);
  client->setAdvertListPageSize(24);
  return client;
}

// Swaps in the app's constants: 1000 ids per search request and 20 adverts per page.
void useAppPaging(VLApiClient& client) {
  client.setAdvertDetailIdsToPrefetch(VLApiClient::kAppAdvertDetailIdsToPrefetch);
  client.setAdvertListPageSize(VLApiClient::kAppAdvertListPageSize);
}

}  // namespace

std::shared_ptr<VLApiClient> VLApiClient::setupWithBaseUrl(const std::string& baseUrl, bool encryptionHeadersEnabled,
                                                           const std::string& apiVersion, const std::string& apiKey,
                                                           const std::string& sharedSecret, bool forUnitTests) {
  // Two first set-ups at once still make one client.
  std::lock_guard lock(gSetupMutex);
  auto context = ModelContext::current();
  // An existing client is returned before the databases are touched, so a second call neither
  // reinstalls them nor applies any of its own arguments.
  if (auto existing = context->apiClient()) return existing;
  auto& manager = context->databaseManager();
  if (forUnitTests)
    manager.setupForUnitTestsWithMasterDatabaseName("velmo", "userdata", "textresources");
  else
    manager.setupWithMasterDatabaseName("velmo", "userdata", "textresources");
  auto client = makeClient(baseUrl, encryptionHeadersEnabled, apiVersion, apiKey, sharedSecret);
  // Installed while gSetupMutex is still held, so a concurrent caller waiting on the lock finds
  // this client at its own check.
  context->setApiClient(client);
  return client;
}

std::shared_ptr<VLApiClient> VLApiClient::setupWithConfiguration(const kit::DVConfiguration& configuration,
                                                                bool forUnitTests) {
  // Decided before the set-up call, so only the call that actually creates the client switches it
  // to the app's paging. A client first made by setupWithBaseUrl keeps 96 and 24 when this is
  // called later.
  const bool first = apiClient() == nullptr;
  auto client = setupWithBaseUrl(configuration.liveBaseUrl, true, configuration.apiVersion, configuration.apiKey,
                                 configuration.sharedSecret, forUnitTests);
  if (first) useAppPaging(*client);
  return client;
}

std::shared_ptr<VLApiClient> VLApiClient::clientWithConfiguration(const kit::DVConfiguration& configuration) {
  // Built like the set-up's client but never stored in the context, so apiClient() does not return
  // it.
  auto client = makeClient(configuration.liveBaseUrl, true, configuration.apiVersion, configuration.apiKey,
                           configuration.sharedSecret);
  useAppPaging(*client);
  return client;
}

std::shared_ptr<VLApiClient> VLApiClient::apiClient() { return ModelContext::current()->apiClient(); }

VLApiClient::VLApiClient(std::string baseURL)
    : platform::http::HttpClient(baseURL), setupBaseURL_(std::move(baseURL)) {
  // The HTTP client gave "User-Agent" and "Accept-Language"; parameters of PUT and POST go as JSON.
  platform::http::NetworkActivityIndicator::shared().setEnabled(true);
  // Every request asks for UTF-8 JSON and accepts gzip or deflate replies.
  setDefaultHeader("Accept", "application/json; charset=utf-8");
  setDefaultHeader("Accept-Encoding", "gzip,deflate");
}

VLApiClient::~VLApiClient() = default;

// --- factories ---------------------------------------------------------------------------------------

void VLApiClient::prepareRequestHeaders(std::uint32_t options) {
  // Runs at every operation build, so date and token are fresh for each request. With signing off,
  // any signed headers left from earlier builds are blanked.
  if (encryptionHeadersEnabled())
    addEncryptionHeaders();
  else
    removeEncryptionHeaders();
  // Authorization is decided per call: an operation without the option bit goes out with no
  // Authorization header even while a member is signed in.
  setAuthorizationHeaderEnabled((options & kit::DVOperationOptionBasicAuthorization) != 0);
}

kit::DVJsonRequestOperationPtr VLApiClient::operationNamed(const std::string& name, std::shared_ptr<kit::DVOperationTarget> target,
                                                      std::int32_t httpMethod, const std::string& path,
                                                      std::uint32_t options,
                                                      const std::optional<platform::http::HeaderMap>& headers,
                                                      const nlohmann::json& parameters,
                                                      kit::DVOperationObserverAdapterPtr adapter) {
  KIVANO_ASSERT_MAIN_THREAD();
  // The context's client is used, not a particular instance, which is why this factory is static.
  auto client = modelContext()->apiClient();
  if (!client) return nullptr;
  // The signature and the authorization are default headers: the request built next copies them.
  client->prepareRequestHeaders(options);
  return kit::DVJsonRequestOperation::operationNamed(name, std::move(target), *client, httpMethod, path, options, headers,
                                                parameters, std::move(adapter));
}

// --- signing -----------------------------------------------------------------------------------------

void VLApiClient::setClock(Clock clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

std::chrono::system_clock::time_point VLApiClient::now() const {
  std::lock_guard lock(mutex_);
  // Without a test clock, the system clock is read.
  return clock_ ? clock_() : std::chrono::system_clock::now();
}

void VLApiClient::addEncryptionHeaders() {
  // One clock reading feeds both the date header and the token, so the token is computed from
  // exactly the date text that is sent.
  const std::string date = kit::formatHttpDate(now());
  setDefaultHeader(kApiKeyHeader, apiKey());
  setDefaultHeader(kApiVersionHeader, apiVersion());
  setDefaultHeader(kUdidHeader, udid());
  setDefaultHeader(kRequestDateHeader, date);
  setDefaultHeader(kTokenHeader, createToken(date));
}

void VLApiClient::removeEncryptionHeaders() {
  // Each of the five names written by addEncryptionHeaders is given an empty value.
  for (const char* name : {kApiKeyHeader, kApiVersionHeader, kUdidHeader, kRequestDateHeader, kTokenHeader})
    setDefaultHeader(name, "");
}

std::string VLApiClient::createToken(const std::string& dateText) const {
  std::string key;
  {
    std::lock_guard lock(mutex_);
    // The key is read under the lock so its three parts come from one state; with udid "U", key
    // "K" and secret "S" it is "U-K-S". The HMAC itself runs after the lock is released.
    key = udid_ + "-" + apiKey_ + "-" + sharedSecret_;
  }
  return kit::DVEncryptionHMACMD5::encrypt(key, dateText);
}

// --- authorization -----------------------------------------------------------------------------------

void VLApiClient::setCredentialsProvider(CredentialsProvider provider) {
  std::lock_guard lock(mutex_);
  credentialsProvider_ = std::move(provider);
}

VLApiClient::CredentialsProvider VLApiClient::credentialsProvider() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can invoke the provider without holding mutex_.
  return credentialsProvider_;
}

void VLApiClient::setAuthorizationHeaderEnabled(bool enabled) {
  // Read at every call, so a new log-in counts from the next request on.
  std::optional<Credentials> credentials;
  if (enabled) {
    // The provider is called after credentialsProvider() has released mutex_, so it may use the
    // client's locking accessors itself.
    if (auto provider = credentialsProvider()) credentials = provider();
  }
  // Nobody signed in: no header at all rather than credentials made of empty or null texts.
  if (credentials && !credentials->username.empty())
    setAuthorizationHeaderWithUsername(credentials->username, credentials->password);
  else
    clearAuthorizationHeader();
}

// --- dates -------------------------------------------------------------------------------------------

const kit::DVDateFormatter& VLApiClient::sharedApiDateFormatter() {
  // A function-local static: created once on first use, and the language makes that initialisation
  // thread-safe.
  static const kit::DVDateFormatter formatter("yyyy'-'MM'-'dd'T'HH':'mm':'ss", std::string("GMT"),
                                              std::string("en_GB"));
  return formatter;
}

// --- category seeding --------------------------------------------------------------------------------

void VLApiClient::setCategoriesReader(CategoriesReader reader) {
  std::lock_guard lock(gReaderMutex);
  // Replacing the reader affects every client and any seeding reply read after this call.
  gCategoriesReader = std::move(reader);
}

void VLApiClient::addObserverForSeedCategoriesOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  seedCategories_.addObserver(observer);
}

void VLApiClient::removeObserverForSeedCategoriesOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  seedCategories_.removeObserver(observer);
}

kit::DVJsonRequestOperationPtr VLApiClient::seedCategoriesOperation() const { return seedCategories_.operation(); }

const kit::DVOperationObserverCollectionPtr& VLApiClient::seedCategoriesOperationObserverCollection() const {
  return seedCategories_.observerCollection();
}

kit::DVOperationObserverAdapterPtr VLApiClient::seedCategoriesOperationObserver() const { return seedCategories_.observer(); }

kit::DVJsonRequestOperationPtr VLApiClient::asyncSeedCategories() {
  // Passes the log line used when the start is refused; only the operation from the start result
  // is handed back.
  auto result = seedCategories_.start(shared_from_this(), {.refusalLogLine = "Already seeding categories"});
  return result.operation;
}

// The installed reader reads the tree; the reply is accepted whatever it says.
OperationReading VLApiClient::seedingReading() {
  return {.reader = [](const OperationReply& reply, kit::DVOptionalError& error) {
    CategoriesReader reader;
    {
      std::lock_guard lock(gReaderMutex);
      // Copied under the lock and called after it is released, so a reader that installs another
      // reader does not deadlock.
      reader = gCategoriesReader;
    }
    if (reader) reader(reply.status, reply.data, reply.headers, reply.operation, error, reply.progressBlock);
    // The reader's own result is dropped: the reply always counts as read, and only error can
    // carry a failure.
    return true;
  }};
}

bool VLApiClient::deserializeForOperationNamed(const std::string& operationName, std::int32_t status,
                                               const nlohmann::json& data,
                                               const platform::http::HeaderMap& responseHeaders,
                                               kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                               const std::function<void(std::int32_t percent)>& progressBlock) {
  // The seeding kind is the only one offered, so it is the only operation this client reads
  // replies for.
  return OperationKind::read({&seedCategories_}, {operationName, status, data, responseHeaders, operation, progressBlock},
                             error, true);
}

// --- plain accessors ---------------------------------------------------------------------------------

std::int32_t VLApiClient::advertDetailIdsToPrefetch() const {
  std::lock_guard lock(mutex_);
  return advertDetailIdsToPrefetch_;
}
// No range check is made: any value, zero or negative included, is stored as given.
void VLApiClient::setAdvertDetailIdsToPrefetch(std::int32_t value) {
  std::lock_guard lock(mutex_);
  advertDetailIdsToPrefetch_ = value;
}
std::int32_t VLApiClient::advertListPageSize() const {
  std::lock_guard lock(mutex_);
  return advertListPageSize_;
}
void VLApiClient::setAdvertListPageSize(std::int32_t value) {
  std::lock_guard lock(mutex_);
  advertListPageSize_ = value;
}
bool VLApiClient::encryptionHeadersEnabled() const {
  std::lock_guard lock(mutex_);
  return encryptionHeadersEnabled_;
}
void VLApiClient::setEncryptionHeadersEnabled(bool enabled) {
  {
    std::lock_guard lock(mutex_);
    encryptionHeadersEnabled_ = enabled;
  }
  if (!enabled) removeEncryptionHeaders();
}
std::string VLApiClient::udid() const {
  std::lock_guard lock(mutex_);
  return udid_;
}
void VLApiClient::setUdid(std::string udid) {
  std::lock_guard lock(mutex_);
  udid_ = std::move(udid);
}
std::string VLApiClient::apiVersion() const {
  std::lock_guard lock(mutex_);
  return apiVersion_;
}
void VLApiClient::setApiVersion(std::string apiVersion) {
  std::lock_guard lock(mutex_);
  apiVersion_ = std::move(apiVersion);
}
std::string VLApiClient::apiKey() const {
  std::lock_guard lock(mutex_);
  return apiKey_;
}
void VLApiClient::setApiKey(std::string apiKey) {
  std::lock_guard lock(mutex_);
  apiKey_ = std::move(apiKey);
}
std::string VLApiClient::sharedSecret() const {
  std::lock_guard lock(mutex_);
  return sharedSecret_;
}
void VLApiClient::setSharedSecret(std::string sharedSecret) {
  std::lock_guard lock(mutex_);
  sharedSecret_ = std::move(sharedSecret);
}

// The URL given to the constructor; the member is const, so it never changes afterwards.
std::string VLApiClient::setupBaseURL() const { return setupBaseURL_; }

}  // namespace velmo
