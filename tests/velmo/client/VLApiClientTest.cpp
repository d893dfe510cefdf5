/*
 * Tests the API client against a loopback server that records each request and checks its
 * signature with the shared secret. SetUp points the debug setting "preferredBaseUrl" at that
 * server and sets the client up with an unreachable URL, so a request that arrives at all shows
 * the setting was used. Each request is built through the client's factory, started, and followed
 * by running the main queue until the observer adapter marks the shared Outcome finished. TearDown
 * drains the HTTP session, the response queue and the main queue, in that order, so no callback
 * from one test runs into the next.
 */
#include "velmo/client/VLApiClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <nlohmann/json.hpp>

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/security/DVGuid.h"
#include "kit/security/DVKeyChainUtils.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpSession.h"
#include "tests/support/TestSupport.h"
#include "tests/support/backend/LoopbackServer.h"
#include "tests/support/context/FreshContext.h"
#include "tests/support/Patience.h"

namespace {

using namespace std::chrono_literals;
using clienttest::LoopbackServer;
using clienttest::RecordedRequest;
using velmo::VLApiClient;

// Fixed device identifier, set with setUdid so the signed headers of a request can be compared
// with fixed expected values.
constexpr const char* kUdid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// Built from sys_days, so the instant is in UTC; the signing test expects it to be written as
// "Sun, 01 Mar 2015 09:05:00 GMT".
std::chrono::system_clock::time_point march1st2015At0905() {
  return std::chrono::sys_days{std::chrono::year{2015} / 3 / 1} + 9h + 5min;
}

// A model that accepts every reply and remembers what it read.
class RecordingTarget final : public kit::DVDeserializationDelegate {
 public:
  // Returning true accepts every reply; only the operation name is kept, appended under the mutex,
  // so tests can check which operations had their reply read and how often.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t, const nlohmann::json&,
                                    const platform::http::HeaderMap&, kit::DVJsonRequestOperation*, kit::DVOptionalError&,
                                    const std::function<void(std::int32_t)>&) override {
    std::lock_guard lock(mutex);
    names.push_back(operationName);
    return true;
  }
  std::mutex mutex;
  std::vector<std::string> names;
};

// Filled in by the callbacks of adapterFor; status stays -1 until a success or failure callback
// reports one, and run waits only on finished.
struct Outcome {
  bool finished = false;
  bool succeeded = false;
  std::int32_t status = -1;
};

class VLApiClientTest : public ::testing::Test {
 protected:
  // Seven languages are set, while the Accept-Language test expects six of them, from q=1 down to
  // q=0.5. The debug base URL is stored before the client exists.
  void SetUp() override {
    platform::DeviceInfo::setPreferredLanguages({"de-CH", "fr", "en", "it", "es", "pt", "ja"});
    platform::UserDefaults::standard().setString("preferredBaseUrl", server_.baseUrl());
    // Port 9 is never served here, so every request in these tests goes to the debug-settings
    // server instead.
    client_ = VLApiClient::setupWithBaseUrl("http://127.0.0.1:9/unused/", true, "1.0", "test-key", "test-secret", false);
  }

  // Waits up to 10 for open HTTP transfers, then runs an empty block on the response queue so work
  // already queued there completes, and only then runs what it posted to the main queue; clear
  // drops whatever is left.
  void TearDown() override {
    platform::MainQueue::shared().runUntil(
        [] { return platform::http::HttpSession::shared().activeCount() == 0; }, 10);
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    platform::MainQueue::shared().runPending();
    platform::MainQueue::shared().clear();
  }

  // The two leading nulls leave the first two blocks unset. The next block reports success and
  // sets both flags, the failure block sets finished and the status, and the last block sets only
  // finished. Each captures the shared_ptr, so a late callback still writes to a live Outcome.
  static kit::DVOperationObserverAdapterPtr adapterFor(const std::shared_ptr<Outcome>& outcome) {
    return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
        nullptr, nullptr,
        [outcome](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) {
          outcome->finished = outcome->succeeded = true;
          outcome->status = status;
        },
        [outcome](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status, const kit::DVOptionalError&) {
          outcome->finished = true;
          outcome->status = status;
        },
        [outcome] { outcome->finished = true; });
  }

  // A null operation fails the test and returns a default Outcome with finished false. Otherwise
  // the result is a copy of the outcome once finished is set, or as it stood when the wait of
  // kPatienceSeconds ran out.
  static Outcome run(const kit::DVJsonRequestOperationPtr& operation, const std::shared_ptr<Outcome>& outcome) {
    EXPECT_TRUE(operation);
    if (!operation) return {};
    operation->start();
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return outcome->finished; }, testsupport::kPatienceSeconds));
    return *outcome;
  }

  // Builds the operation through the client's factory, runs it and returns what the server received.
  RecordedRequest send(std::uint32_t options, const std::string& path = "echo",
                       std::int32_t method = kit::DVHttpMethodGet) {
    auto outcome = std::make_shared<Outcome>();
    // The result is the server's last recorded request, so a test that sends several times sees
    // only the newest, and one that never reaches the server sees an older request.
    auto operation = VLApiClient::operationNamed("testOperation", target_, method, path, options, std::nullopt,
                                                 nullptr, adapterFor(outcome));
    run(operation, outcome);
    return server_.last();
  }

  // Declared before the context, so the data folder is created before the context and is destroyed
  // after it.
  testsupport::ScopedDataDir dataDir_;
  // Made anew where a test stands for a restart of the program.
  std::optional<testsupport::FreshContext> context_{std::in_place};
  // The server validates tokens with the same secret the client gets in SetUp, which is what
  // tokenValid reports.
  LoopbackServer server_{"test-secret"};
  // One target serves every request of a test, so its names list grows across all of them.
  std::shared_ptr<RecordingTarget> target_ = std::make_shared<RecordingTarget>();
  std::shared_ptr<VLApiClient> client_;
};

TEST_F(VLApiClientTest, SetUpMakesOneClientWithItsDefaults) {
  ASSERT_TRUE(client_);
  EXPECT_EQ(VLApiClient::apiClient(), client_);
  EXPECT_TRUE(client_->encryptionHeadersEnabled());
  EXPECT_EQ(client_->apiVersion(), "1.0");
  EXPECT_EQ(client_->apiKey(), "test-key");
  EXPECT_EQ(client_->sharedSecret(), "test-secret");
  EXPECT_EQ(client_->udid(), kit::DVGuid::uniqueDeviceIdentifier());
  // The base-URL set-up gives 96 and 24, while the configuration set-up below gives 1000 and 20.
  EXPECT_EQ(client_->advertDetailIdsToPrefetch(), 96);
  EXPECT_EQ(client_->advertListPageSize(), 24);
  EXPECT_EQ(client_->defaultHeader("Accept"), "application/json; charset=utf-8");
  EXPECT_EQ(client_->defaultHeader("Accept-Encoding"), "gzip,deflate");
  EXPECT_TRUE(kit::DVDatabaseManager::sharedDatabaseManager().isSetUp());
  EXPECT_EQ(kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath().parent_path(), dataDir_.path());

  // A second set-up is ignored: the first one's URL, keys and flags stay.
  auto second = VLApiClient::setupWithBaseUrl("http://127.0.0.1:1/other/", false, "2.0", "k2", "s2", true);
  EXPECT_EQ(second, client_);
  EXPECT_EQ(client_->setupBaseURL(), "http://127.0.0.1:9/unused/");
  EXPECT_TRUE(client_->encryptionHeadersEnabled());
  EXPECT_EQ(client_->apiKey(), "test-key");
}

TEST_F(VLApiClientTest, AppStartUpTakesTheConfigurationAndTheAppPaging) {
  // Replacing the context stands for a restart, so this set-up is not ignored as a second one.
  context_.emplace();
  kit::DVConfiguration configuration;
  configuration.apiKey = "conf-key";
  configuration.sharedSecret = "test-secret";
  configuration.liveBaseUrl = "http://127.0.0.1:9/live/";
  configuration.apiVersion = "1.0";
  // The configuration sets no signing flag, yet signing comes out enabled.
  auto client = VLApiClient::setupWithConfiguration(configuration);
  EXPECT_EQ(client->setupBaseURL(), "http://127.0.0.1:9/live/");
  EXPECT_TRUE(client->encryptionHeadersEnabled());
  EXPECT_EQ(client->apiKey(), "conf-key");
  EXPECT_EQ(client->advertDetailIdsToPrefetch(), 1000);
  EXPECT_EQ(client->advertListPageSize(), 20);
  // The request goes to the server of the debug settings, signed with the configured key.
  const RecordedRequest r = send(0);
  EXPECT_EQ(r.header("X-Velmo-Api-Key"), "conf-key");
  EXPECT_TRUE(r.tokenValid);
}

TEST_F(VLApiClientTest, NoOperationBeforeTheSetUp) {
  context_.emplace();
  EXPECT_EQ(VLApiClient::apiClient(), nullptr);
  // With the fresh context and no set-up, both factories return null instead of building a
  // request.
  EXPECT_EQ(VLApiClient::operationNamed("x", target_, kit::DVHttpMethodGet, "echo", 0, std::nullopt, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(VLApiClient::uploadImageFileOperationNamed("x", target_, "pictures", 0, nullptr, {}, nlohmann::json::array()),
            nullptr);
}

TEST_F(VLApiClientTest, SignsTheRequestWithTheTestVector) {
  // With a fixed device id and clock, the date header and the token are fully determined, and
  // createToken gives the same token from the date string alone.
  client_->setUdid(kUdid);
  client_->setClock(march1st2015At0905);
  const RecordedRequest r = send(0);
  // The relative path "echo" is resolved against the server's base URL.
  EXPECT_EQ(r.path, "/v1/echo");
  EXPECT_EQ(r.header("X-Velmo-Api-Key"), "test-key");
  EXPECT_EQ(r.header("X-Velmo-Api-Version"), "1.0");
  EXPECT_EQ(r.header("X-Udid"), kUdid);
  EXPECT_EQ(r.header("X-Request-Date"), "Sun, 01 Mar 2015 09:05:00 GMT");
  EXPECT_EQ(r.header("X-Token"), "sPZQiFS3B5S4KiexyVeetw==");
  EXPECT_TRUE(r.tokenValid);
  EXPECT_EQ(client_->createToken("Sun, 01 Mar 2015 09:05:00 GMT"), "sPZQiFS3B5S4KiexyVeetw==");
}

TEST_F(VLApiClientTest, EachRequestCarriesTheSignatureOfItsBuildTime) {
  auto now = march1st2015At0905();
  // The clock lambda captures now by reference, so each later change to now is read when the next
  // request is built.
  client_->setClock([&] { return now; });
  const RecordedRequest first = send(0);
  now += 400ms;  // same second
  // 400 ms later is still 09:05:00, so date and token match the first request even though this one
  // is a POST and the first a GET.
  const RecordedRequest sameSecond = send(0, "echo", kit::DVHttpMethodPost);
  now += 1s;
  const RecordedRequest nextSecond = send(0, "echo", kit::DVHttpMethodDelete);

  // All three requests, GET, POST and DELETE, must carry valid signed headers.
  for (const auto& r : server_.requests()) {
    EXPECT_TRUE(r.signedHeadersPresent) << r.method;
    EXPECT_TRUE(r.tokenValid) << r.method;
  }
  EXPECT_EQ(sameSecond.header("X-Request-Date"), first.header("X-Request-Date"));
  EXPECT_EQ(sameSecond.header("X-Token"), first.header("X-Token"));
  EXPECT_EQ(nextSecond.header("X-Request-Date"), "Sun, 01 Mar 2015 09:05:01 GMT");
  EXPECT_NE(nextSecond.header("X-Token"), first.header("X-Token"));
}

TEST_F(VLApiClientTest, SigningSwitchedOffSendsNoSignedHeaders) {
  // The first signed request leaves key and token in the client's default headers, so the checks
  // after disabling show they are removed rather than only kept from the wire.
  ASSERT_TRUE(send(0).signedHeadersPresent);  // the client now holds a signature
  client_->setEncryptionHeadersEnabled(false);
  const RecordedRequest r = send(0);
  for (const char* name : {"X-Velmo-Api-Key", "X-Velmo-Api-Version", "X-Udid", "X-Request-Date", "X-Token"})
    EXPECT_FALSE(r.hasHeader(name)) << name;
  for (const char* name : {"X-Velmo-Api-Key", "X-Token"}) EXPECT_FALSE(client_->defaultHeader(name)) << name;

  // Turning signing back on must give valid tokens again.
  client_->setEncryptionHeadersEnabled(true);
  EXPECT_TRUE(send(0).tokenValid);
}

TEST_F(VLApiClientTest, BasicAuthorizationOnlyForOptionFourAndASignedInMember) {
  struct Step {
    const char* what;
    std::optional<VLApiClient::Credentials> member;
    std::uint32_t options;
    const char* authorization;  // null: no header
  };
  // Authorization depends on the 4 bit, so 4|2, which is 6, still sends it. The provider is asked
  // at each request, so the change to bob counts from the next send, and an empty member gives no
  // header.
  const Step steps[] = {
      {"member, option 4", VLApiClient::Credentials{"alice", "s3cret"}, 4, "Basic YWpsD1J7wwRnmtZ1"},
      {"member, option 0 right after", VLApiClient::Credentials{"alice", "s3cret"}, 0, nullptr},
      {"member, option 4 among other bits", VLApiClient::Credentials{"alice", "s3cret"}, 4 | 2,
       "Basic YWpsD1J7wwRnmtZ1"},
      {"new log-in counts from the next request", VLApiClient::Credentials{"bob", "pw"}, 4, "Basic Ym9iOnB3"},
      {"nobody signed in, option 4", std::nullopt, 4, nullptr},
  };
  for (const auto& step : steps) {
    client_->setCredentialsProvider([member = step.member] { return member; });
    const RecordedRequest r = send(step.options);
    if (step.authorization)
      EXPECT_EQ(r.header("Authorization"), step.authorization) << step.what;
    else
      EXPECT_FALSE(r.hasHeader("Authorization")) << step.what;
    EXPECT_TRUE(r.tokenValid) << step.what;
  }
  // Without a provider, option 4 alone adds no Authorization header.
  client_->setCredentialsProvider(nullptr);
  EXPECT_FALSE(send(4).hasHeader("Authorization"));
}

TEST_F(VLApiClientTest, DefaultHeadersReachTheServer) {
  const RecordedRequest r = send(0);
  EXPECT_EQ(r.header("Accept"), "application/json; charset=utf-8");
  // Language tags keep their region and get q-values falling by 0.1 from 1, as the header value
  // checked here shows.
  EXPECT_EQ(r.header("Accept-Language"), "de-CH;q=1, fr;q=0.9, en;q=0.8, it;q=0.7, es;q=0.6, pt;q=0.5");
  EXPECT_FALSE(r.header("User-Agent").empty());
}

TEST_F(VLApiClientTest, ServerComesFromTheDebugSettingsAtEveryRequest) {
  // The base URL is read again for each request, so moving the setting to the second server sends
  // the next request there and leaves the first server's count at 1.
  send(0);
  EXPECT_EQ(server_.count(), 1u);

  LoopbackServer other("test-secret");
  platform::UserDefaults::standard().setString("preferredBaseUrl", other.baseUrl());
  send(0);
  EXPECT_EQ(server_.count(), 1u);
  EXPECT_EQ(other.count(), 1u);
  EXPECT_TRUE(other.last().tokenValid);

  platform::UserDefaults::standard().removeObject("preferredBaseUrl");
  // With the setting removed, the URL given at set-up is used again.
  EXPECT_EQ(client_->baseURL(), "http://127.0.0.1:9/unused/");

  // A value that is no usable base URL never makes host-less requests: the set-up's URL is used.
  for (const char* bad : {"", "not a url", "ftp://127.0.0.1/v1/", "http://127.0.0.1:1/v1"}) {
    // The four values are empty text, text that is no URL, an ftp URL, and an http URL with no
    // trailing slash, and each one falls back to the set-up URL.
    platform::UserDefaults::standard().setString("preferredBaseUrl", bad);
    EXPECT_EQ(client_->baseURL(), "http://127.0.0.1:9/unused/") << bad;
  }
  platform::UserDefaults::standard().removeObject("preferredBaseUrl");
}

TEST_F(VLApiClientTest, SecretsNeverReachTheLog) {
  // Captures all log output from here on; a POST with option 4 produces signed headers and
  // Authorization, and none of the secrets sent may appear in the text.
  platform::LogCapture log;
  client_->setCredentialsProvider([] { return VLApiClient::Credentials{"alice", "s3cret"}; });
  const RecordedRequest r = send(4, "echo", kit::DVHttpMethodPost);
  ASSERT_TRUE(r.tokenValid);
  const std::string text = log.joined();
  for (const std::string& secret : {std::string("test-secret"), std::string("s3cret"), std::string("YWpsD1J7wwRnmtZ1"),
                                    r.header("X-Token")})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(VLApiClientTest, DeviceIdIsStableForTheSameDataFolderAndNewForAFreshOne) {
  // Replacing the context over the same data folder stands for a restart, and the device id stays
  // the same, so it is kept with the data folder.
  const std::string first = client_->udid();
  context_.emplace();  // a restart
  auto again = VLApiClient::setupWithBaseUrl(server_.baseUrl(), true, "1.0", "test-key", "test-secret", false);
  EXPECT_EQ(again->udid(), first);

  // A new data folder gives a new id of 36 characters, the length of a hyphenated GUID.
  testsupport::ScopedDataDir freshDevice;
  context_.emplace();
  auto fresh = VLApiClient::setupWithBaseUrl(server_.baseUrl(), true, "1.0", "test-key", "test-secret", false);
  EXPECT_NE(fresh->udid(), first);
  EXPECT_EQ(fresh->udid().size(), 36u);
}

TEST_F(VLApiClientTest, ApiDateFormatterWritesAndReadsTheApiForm) {
  const auto& formatter = VLApiClient::sharedApiDateFormatter();
  // The API form has no zone suffix, and reading it back gives the UTC instant, so both directions
  // work in UTC.
  EXPECT_EQ(formatter.stringFromDate(kit::DVDateOf(march1st2015At0905())), "2015-03-01T09:05:00");
  EXPECT_EQ(formatter.dateFromString("2015-03-01T09:05:00"), march1st2015At0905());
}

TEST_F(VLApiClientTest, CategorySeedingAsksForTheCategoriesOnce) {
  std::atomic<int> readerCalls{0};
  // The reader is static, so it is reset at the end of the test; it is called with the seeding
  // reply, which must be status 200 and a JSON array.
  VLApiClient::setCategoriesReader([&](std::int32_t status, const nlohmann::json& data, const auto&, auto*, auto&,
                                       const auto&) {
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(data.is_array());
    ++readerCalls;
    return true;
  });
  auto outcome = std::make_shared<Outcome>();
  auto observer = adapterFor(outcome);
  // The observer is added before seeding starts, so it gets the outcome of this run.
  client_->addObserverForSeedCategoriesOperation(observer);

  kit::DVLocalization::sharedLocalization().setCurrentLanguage(3);  // French
  platform::LogCapture log;
  auto operation = client_->asyncSeedCategories();
  ASSERT_TRUE(operation);
  EXPECT_EQ(client_->seedCategoriesOperation(), operation);
  // A second call while the first is running returns the same operation and logs the refusal.
  EXPECT_EQ(client_->asyncSeedCategories(), operation);  // refused while running
  EXPECT_TRUE(log.contains("Already seeding categories"));

  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return outcome->finished; }, testsupport::kPatienceSeconds));
  EXPECT_TRUE(outcome->succeeded);
  EXPECT_EQ(readerCalls.load(), 1);
  // After completion the client no longer holds a seeding operation.
  EXPECT_EQ(client_->seedCategoriesOperation(), nullptr);
  const RecordedRequest r = server_.last();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/v1/categories");
  ASSERT_EQ(r.params.count("language"), 1u);
  // The language parameter follows the localization's current language, not the device languages
  // set in SetUp.
  EXPECT_EQ(r.params.find("language")->second, "fr");
  EXPECT_TRUE(r.tokenValid);
  client_->removeObserverForSeedCategoriesOperation(observer);
  VLApiClient::setCategoriesReader(nullptr);
}

// --- picture upload ---------------------------------------------------------------------------------

class VLApiClientUploadTest : public VLApiClientTest {
 protected:
  // The query string inside the path reaches the server as the advertid parameter. The request
  // timeout must equal the upload idle timeout, and result, when given, gets a copy of the
  // outcome.
  RecordedRequest upload(std::uint32_t options, const std::vector<std::string>& data, const nlohmann::json& json,
                         Outcome* result = nullptr) {
    auto outcome = std::make_shared<Outcome>();
    auto operation = VLApiClient::uploadImageFileOperationNamed("uploadPictures", target_, "pictures?advertid=7",
                                                                options, adapterFor(outcome), data, json);
    EXPECT_TRUE(operation);
    if (!operation) return {};
    EXPECT_EQ(operation->operationName(), "uploadPictures");
    EXPECT_EQ(operation->request().timeoutInterval, VLApiClient::kUploadIdleTimeoutSeconds);
    Outcome o = run(operation, outcome);
    if (result) *result = o;
    return server_.last();
  }
};

TEST_F(VLApiClientUploadTest, FilePartsInOrderThenTheModelPart) {
  const nlohmann::json json = nlohmann::json::parse(R"([
    {"Id": 11, "ImageName": "front.JPG", "SortOrder": "0"},
    {"Id": 12, "ImageName": "back.png", "SortOrder": "1"},
    {"Id": 13, "ImageName": "scan.bmp", "SortOrder": "2"},
    {"Id": 14, "ImageName": "logo.gif", "SortOrder": "3"},
    {"Id": 15, "ImageName": null, "SortOrder": "4"}
  ])");
  Outcome outcome;
  // Four blobs for five entries, matched by position: blob 2 belongs to the .bmp entry and is left
  // out, and the fifth entry, with a null name, has no blob. The PNG blob is 12 bytes, 3 + NUL +
  // CR LF + 6, to show binary bytes pass unchanged.
  const RecordedRequest r = upload(0, {"JPEG-BYTES", std::string("PNG\0\r\n-BYTES", 12), "BMP-BYTES", "GIF"}, json,
                                   &outcome);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.status, 200);
  // The reply is read once, under the upload's operation name.
  EXPECT_EQ(target_->names, std::vector<std::string>{"uploadPictures"});

  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/v1/pictures");
  EXPECT_EQ(r.params.find("advertid")->second, "7");
  EXPECT_TRUE(r.tokenValid);
  EXPECT_FALSE(r.hasHeader("Authorization"));
  ASSERT_EQ(r.header("Content-Type").rfind("multipart/form-data", 0), 0u) << r.header("Content-Type");

  const auto parts = r.parts;
  struct Expected {
    const char* name;
    bool file;
    const char* contentType;
    std::string content;
  };
  // File parts take the image name as both part name and file name, with the content type from the
  // extension in any case (".JPG" gives image/jpeg). The model part has no file name and holds the
  // list written with an indent of 2.
  const Expected expected[] = {
      {"front.JPG", true, "image/jpeg", "JPEG-BYTES"},
      {"back.png", true, "image/png", std::string("PNG\0\r\n-BYTES", 12)},
      {"logo.gif", true, "image/gif", "GIF"},
      {"model", false, "", json.dump(2)},
  };
  ASSERT_EQ(parts.size(), std::size(expected));
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].name, expected[i].name) << i;
    EXPECT_EQ(!parts[i].fileName.empty(), expected[i].file) << i;
    if (expected[i].file) {
      EXPECT_EQ(parts[i].fileName, expected[i].name) << i;
      EXPECT_EQ(parts[i].contentType, expected[i].contentType) << i;
    }
    EXPECT_EQ(parts[i].content, expected[i].content) << i;
  }
  // The model part is the whole list, the skipped .bmp and the entry without data included.
  EXPECT_EQ(nlohmann::json::parse(parts.back().content), json);
  EXPECT_NE(parts.back().content.find('\n'), std::string::npos);  // pretty-printed
}

TEST_F(VLApiClientUploadTest, WithoutDataOnlyTheModelPartIsSent) {
  const nlohmann::json json = nlohmann::json::parse(R"([{"Id": 1, "ImageName": "a.jpg", "SortOrder": "0"},
                                                        {"Id": 2, "ImageName": "b.jpg", "SortOrder": "1"}])");
  // With no blobs the upload still sends the model part, and it lists both entries.
  const RecordedRequest r = upload(0, {}, json);
  const auto parts = r.parts;
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].name, "model");
  EXPECT_EQ(nlohmann::json::parse(parts[0].content), json);
}

TEST_F(VLApiClientUploadTest, DataWithoutAnEntryIsLeftOut) {
  const nlohmann::json json = nlohmann::json::parse(R"([{"Id": 1, "ImageName": "a.jpg"}])");
  // The second blob has no entry at its position and is dropped without a part.
  const RecordedRequest r = upload(0, {"A", "B"}, json);
  const auto parts = r.parts;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "a.jpg");
  EXPECT_EQ(parts[0].content, "A");
  EXPECT_EQ(parts[1].name, "model");
}

TEST_F(VLApiClientUploadTest, NamesCannotBreakOutOfThePartHeader) {
  // The image name holds a quote and CR LF pairs; the part must keep the content type chosen from
  // ".jpg", carry no quote in its name, and have the same name and file name.
  const nlohmann::json json = {{{"Id", 1}, {"ImageName", "evil\"\r\nContent-Type: text/html\r\n\r\nx.jpg"}}};
  const RecordedRequest r = upload(0, {"DATA"}, json);
  const auto parts = r.parts;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].contentType, "image/jpeg");
  EXPECT_EQ(parts[0].content, "DATA");
  EXPECT_EQ(parts[0].name.find('"'), std::string::npos);
  EXPECT_EQ(parts[0].name, parts[0].fileName);
  EXPECT_EQ(parts[1].name, "model");
}

TEST_F(VLApiClientUploadTest, OptionFourSendsTheMembersAuthorization) {
  client_->setCredentialsProvider([] { return VLApiClient::Credentials{"alice", "s3cret"}; });
  const nlohmann::json json = nlohmann::json::array();
  // Uploads follow the same rule as other requests: only option 4 adds the member's Authorization.
  EXPECT_EQ(upload(4, {}, json).header("Authorization"), "Basic YWpsD1J7wwRnmtZ1");
  EXPECT_FALSE(upload(0, {}, json).hasHeader("Authorization"));
}

TEST_F(VLApiClientUploadTest, AnUnwritableListLogsAndSendsAnEmptyModel) {
  platform::LogCapture log;
  // The 0xFF byte is not valid UTF-8, so nlohmann's dump throws; the client logs the error and
  // sends a model part with empty content.
  const nlohmann::json json = {{{"ImageName", std::string("bad\xFF.jpg")}}};
  const RecordedRequest r = upload(0, {"DATA"}, json);
  EXPECT_TRUE(log.contains("Got an error: "));
  const auto parts = r.parts;
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(parts.back().name, "model");
  EXPECT_EQ(parts.back().content, "");
}

}  // namespace
