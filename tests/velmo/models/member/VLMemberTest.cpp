#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>
#include <nlohmann/json.hpp>

#include "kit/operations/DVOperationTypes.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "tests/velmo/models/member/MemberTestSupport.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/history/VLBaseHistoryEntry.h"
#include "velmo/models/history/VLSearchHistoryList.h"
#include "tests/support/Patience.h"

namespace membertest {
namespace {

using nlohmann::json;
using velmo::VLMember;

// A last-login time in the API's date format, parsed by the shared API date formatter in
// storeLoggedInProfile.
constexpr const char* kApiLastLogin = "2015-03-01T10:20:30";

// The "Profile" entry of the standard user defaults, read back as the map the member saved.
json savedProfile() { return platform::UserDefaults::standard().objectForKey("Profile"); }

// A profile as a logged-in member 42 leaves it behind.
void storeLoggedInProfile() {
  // Only id, username, lastLogin and two counts are set; the other texts and dates stay unset and
  // are left out of the saved map.
  VLMember::Profile profile;
  profile.id = 42;
  profile.username = "max";
  profile.lastLogin = velmo::VLApiClient::sharedApiDateFormatter().dateFromString(kApiLastLogin);
  profile.favoritesCount = 3;
  profile.searchJobsCount = 2;
  platform::UserDefaults::standard().setObject("Profile", VLMember::profileToDictionary(profile));
}

// Keeps the favorites count seen at each notice and, when events is set, adds "stats" to a list
// that a log-in observer also writes to, so their order can be checked.
struct StatsRecorder : VLMember::StatsObserver {
  std::vector<std::string>* events = nullptr;
  std::vector<std::int32_t> favoritesCounts;
  void memberStatsChanged(const VLMember& member) override {
    favoritesCounts.push_back(member.favoritesCount());
    if (events) events->push_back("stats");
  }
};

TEST_F(MemberTest, StartUpWithProfileAndKeychainItemIsLoggedInWithoutARequest) {
  storeLoggedInProfile();
  ASSERT_TRUE(kit::DVKeyChainUtils::storeUsername(std::string("max"), std::string("max-secret"),
                                                  std::string("Velmo"), true));
  auto member = makeMember();
  EXPECT_TRUE(member->isLoggedIn());
  EXPECT_EQ(member->id(), 42);
  EXPECT_EQ(member->favoritesCount(), 3);
  EXPECT_EQ(server_->requestCount(), 0u);
}

TEST_F(MemberTest, StartUpWithoutKeychainItemResetsTheProfile) {
  storeLoggedInProfile();
  auto member = makeMember();
  EXPECT_FALSE(member->isLoggedIn());
  // Without a keychain item the saved profile becomes the empty one: id 0 and zero counts, with
  // nothing else kept.
  EXPECT_EQ(savedProfile(), (json{{"id", 0}, {"favoritesCount", 0}, {"searchJobsCount", 0}, {"activeAdvertsCount", 0}}));
  EXPECT_EQ(member->id(), 0);
}

TEST_F(MemberTest, KeychainReadErrorAnswersNotLoggedInAndDeletesNothing) {
  storeLoggedInProfile();
  ASSERT_TRUE(kit::DVKeyChainUtils::storeUsername(std::string("max"), std::string("max-secret"),
                                                  std::string("Velmo"), true));
  const json before = savedProfile();
  auto member = makeMember();
  // Reads fail only after the member is made, so the error hits the isLoggedIn check itself and
  // not the start.
  keychain_->failReads = true;
  platform::LogCapture log;
  EXPECT_FALSE(member->isLoggedIn());
  EXPECT_TRUE(log.contains("Error retrieving password in keychain"));
  // A read error is not taken as a missing item: the profile and id stay, and once reads work
  // again the same member is logged in.
  EXPECT_EQ(savedProfile(), before);
  EXPECT_EQ(member->id(), 42);
  keychain_->failReads = false;
  EXPECT_EQ(keychainPassword("max"), "max-secret");
  EXPECT_TRUE(member->isLoggedIn());
}

// (A start on a logged-out folder removes such an item: it is stored after the start here.)
TEST_F(MemberTest, KeychainPasswordWithoutLastLoginIsNotLoggedInAndKeepsTheItem) {
  // The password is stored after the member is made so that the start cannot remove it; with no
  // lastLogin in the profile, isLoggedIn is false and the item stays.
  auto member = makeMember();
  ASSERT_TRUE(kit::DVKeyChainUtils::storeUsername(std::string("max"), std::string("max-secret"),
                                                  std::string("Velmo"), true));
  member->setUsername("max");
  EXPECT_FALSE(member->isLoggedIn());
  EXPECT_EQ(keychainPassword("max"), "max-secret");
}

TEST_F(MemberTest, LogInWithTheRightPasswordSavesTheProfileAndStoresThePassword) {
  auto member = makeMember();
  // Both observers write into this one list, so the check below proves that observers hear of
  // success before the stats change.
  std::vector<std::string> events;
  auto stats = std::make_shared<StatsRecorder>();
  stats->events = &events;
  member->addObserverForMemberStatsChanged(stats);
  bool loggedInAtSuccess = false;
  auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [] {}, [](std::int32_t, std::int32_t) {},
      [&](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
        // Taken inside the success block: the member must already be logged in when observers hear
        // of success.
        loggedInAtSuccess = member->isLoggedIn();
        EXPECT_EQ(target, member);
        EXPECT_EQ(status, 200);
        events.push_back("success");
      },
      [&](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t, const kit::DVOptionalError&) { events.push_back("failure"); },
      [] {});
  member->addObserverForLoginOperation(adapter);
  member->setUsername(standin::kMemberMax.username);
  member->setPassword(standin::kMemberMax.password);
  // Nothing reaches the keychain before the back-end accepted the password.
  EXPECT_FALSE(keychainPassword("max"));
  platform::LogCapture log;
  ASSERT_TRUE(member->asyncLogin());
  // The pump stops at the first event, so the expectation below also needs the stats event to be
  // there by then.
  ASSERT_TRUE(pump([&] { return !events.empty(); }));

  EXPECT_EQ(events, (std::vector<std::string>{"success", "stats"}));
  EXPECT_TRUE(loggedInAtSuccess);
  EXPECT_EQ(member->id(), 42);
  EXPECT_EQ(member->username(), "max");
  EXPECT_TRUE(member->lastLogin());
  // The stats observer is told once, with the count the reply set.
  EXPECT_EQ(stats->favoritesCounts, std::vector<std::int32_t>{member->favoritesCount()});
  EXPECT_EQ(keychainPassword("max"), "max-secret");
  const json saved = savedProfile();
  EXPECT_EQ(saved["id"], 42);
  EXPECT_EQ(saved["username"], "max");
  EXPECT_TRUE(saved["lastLogin"].is_object()) << saved.dump();
  // The password lives in the keychain only; the saved map has no "password" key.
  EXPECT_FALSE(saved.contains("password"));

  auto requests = requestsTo("GET", "members");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), standin::BackendStandin::basicAuthorization("max", "max-secret"));
  // The log-in is one GET to "members" with Basic authorization for the typed credentials and the
  // language as its query.
  EXPECT_EQ(requests[0].query, "language=de");
  // The password appears in no log line, and the debug text only says that one is set.
  EXPECT_EQ(log.joined().find("max-secret"), std::string::npos);
  const std::string description = member->description();
  EXPECT_EQ(description.find("max-secret"), std::string::npos);
  EXPECT_NE(description.find("password: (set)"), std::string::npos);
  EXPECT_NE(description.find("isLoggedIn: YES"), std::string::npos);

  // A new process with the same profile and keychain is logged in at once.
  auto again = makeMember();
  EXPECT_TRUE(again->isLoggedIn());
  EXPECT_EQ(again->id(), 42);
}

TEST_F(MemberTest, LogInWithAWrongPasswordKeepsNothing) {
  auto member = makeMember();
  auto heard = logIn(member, "max", "wrong");
  ASSERT_EQ(heard->countOf("failure"), 1);
  EXPECT_EQ(heard->status, 401);
  ASSERT_TRUE(heard->error);
  // The 401 reply's body reaches the observer in the error's userInfo under "JsonBody".
  EXPECT_TRUE(heard->error->userInfo->contains("JsonBody")) << heard->error->userInfo->dump();
  EXPECT_FALSE(keychainPassword("max"));
  EXPECT_FALSE(member->lastLogin());
  EXPECT_FALSE(member->isLoggedIn());
  // A refused log-in also clears the typed password from the member, while the user name below is
  // still saved.
  EXPECT_FALSE(member->password());
  // The typed user name is saved for the log-in form.
  EXPECT_EQ(savedProfile()["username"], "max");
}

TEST_F(MemberTest, FailedRefreshOfALoggedInMemberKeepsTheLogIn) {
  auto member = makeMember();
  ASSERT_TRUE(logIn(member, "max", "max-secret")->succeeded());
  const auto lastLogin = member->lastLogin();
  // The refresh of an already logged-in member gets a 500; its log-in, lastLogin and keychain item
  // all stay.
  server_->script("GET", "members", reply(R"({"Message":"down"})", 500));
  auto heard = std::make_shared<modeltest::Heard>();
  member->addObserverForLoginOperation(modeltest::recordingAdapter(heard));
  member->asyncLogin();
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_EQ(heard->status, 500);
  EXPECT_TRUE(member->isLoggedIn());
  EXPECT_EQ(member->lastLogin(), lastLogin);
  EXPECT_EQ(keychainPassword("max"), "max-secret");
}

TEST_F(MemberTest, RepliesThatAreNoLogInFailWith1000) {
  struct Case {
    const char* name;
    int status;
    const char* body;
  };
  // Each case is a reply that carries no valid log-in: LastLogin missing or unreadable, a 2xx
  // other than 200, no body, an Id of the wrong type, or an array. Every one must fail with status
  // 1000 and keep nothing.
  const Case cases[] = {
      {"no LastLogin", 200, R"({"Id":42,"FavoritesCount":3})"},
      {"unreadable LastLogin", 200, R"({"Id":42,"LastLogin":"yesterday"})"},
      {"another 2xx", 203, R"({"Id":42,"LastLogin":"2015-03-01T10:20:30"})"},
      {"empty body", 200, ""},
      {"wrong type", 200, R"({"Id":"42","LastLogin":"2015-03-01T10:20:30"})"},
      {"not an object", 200, R"([1,2])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->script("GET", "members", reply(c.body, c.status));
    // A fresh member per case, so none starts from the state of the case before.
    auto member = makeMember();
    auto heard = logIn(member, "max", "max-secret");
    EXPECT_EQ(heard->countOf("failure"), 1);
    EXPECT_EQ(heard->status, 1000);
    EXPECT_EQ(member->id(), 0);
    EXPECT_FALSE(member->isLoggedIn());
    EXPECT_FALSE(keychainPassword("max"));
  }
}

TEST_F(MemberTest, ReplyMappingReadsEveryFieldAndNullsGiveEmptyValues) {
  // EMail is null; it must read as unset, and unset texts are left out of the saved map, hence no
  // "eMail" key below.
  server_->script("GET", "members",
                  reply(R"({"Id":42,"Language":"fr","EMail":null,"LastLogin":"2015-03-01T10:20:30",)"
                        R"("RegisteredSince":"2010-01-02T03:04:05","Roles":"member,smsValidated",)"
                        R"("SearchJobsCount":4,"FavoritesCount":3,"ActiveAdvertsCount":2})"));
  auto member = makeMember();
  ASSERT_TRUE(logIn(member, "max", "max-secret")->succeeded());
  const auto p = member->profile();
  EXPECT_EQ(p.id, 42);
  EXPECT_EQ(p.language, "fr");
  EXPECT_FALSE(p.eMail);
  // Formatting the parsed dates gives back the reply's strings, so parsing and formatting agree on
  // the same zone.
  EXPECT_EQ(velmo::VLApiClient::sharedApiDateFormatter().stringFromDate(*p.lastLogin), "2015-03-01T10:20:30");
  EXPECT_EQ(velmo::VLApiClient::sharedApiDateFormatter().stringFromDate(*p.registeredSince), "2010-01-02T03:04:05");
  EXPECT_EQ(p.searchJobsCount, 4);
  EXPECT_EQ(p.favoritesCount, 3);
  EXPECT_EQ(p.activeAdvertsCount, 2);
  EXPECT_FALSE(savedProfile().contains("eMail"));
  // Dates come back as dates from the saved profile.
  auto again = makeMember();
  // Dates saved in the profile read back equal to the ones taken from the reply.
  EXPECT_EQ(again->lastLogin(), p.lastLogin);
  EXPECT_EQ(again->registeredSince(), p.registeredSince);
}

TEST_F(MemberTest, SecondLogInWhileOneRunsIsRefused) {
  auto member = makeMember();
  auto heard = std::make_shared<modeltest::Heard>();
  member->addObserverForLoginOperation(modeltest::recordingAdapter(heard));
  member->setUsername("max");
  member->setPassword("max-secret");
  platform::LogCapture log;
  ASSERT_TRUE(member->asyncLogin());
  // A second asyncLogin while the first runs returns false and logs the refusal; only one start
  // and one GET follow.
  EXPECT_FALSE(member->asyncLogin());
  EXPECT_TRUE(log.contains("Operation in progress, denied."));
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_EQ(heard->countOf("start"), 1);
  EXPECT_EQ(requestsTo("GET", "members").size(), 1u);
}

TEST_F(MemberTest, LogOutRemovesExactlyTheMembersRowsAndTheKeychainItem) {
  auto member = makeMember();
  ASSERT_TRUE(logIn(member, "max", "max-secret")->succeeded());
  ASSERT_EQ(member->id(), 42);
  auto queue = velmo::userDataDatabaseQueue();
  ASSERT_TRUE(queue);
  // Search jobs for members 42 and 43 (ids 420 and 430); only the first belongs to the member who
  // logs out.
  queue->inDatabase([](kit::DVDatabase& db) {
    for (int user : {42, 43})
      ASSERT_TRUE(db.executeUpdate("INSERT INTO VLSearchJobs (id, name, isEnabled, userId) VALUES (?, 'job', 1, ?)",
                                   kit::DVSqlArguments{kit::DVSqlValue(user * 10), kit::DVSqlValue(user)}));
  });
  for (int user : {42, 43}) {
    auto entry = std::make_shared<velmo::VLBaseHistoryEntry>();
    entry->setData(7);
    entry->setDateModified(kit::DVDateOf(std::chrono::system_clock::now()));
    // One favorites history entry per member, so the log-out can be checked to remove only member
    // 42's.
    entry->setHistoryId(velmo::VLBaseHistoryEntry::historyIdentifier("advertdetailfavorites", user));
    ASSERT_TRUE(entry->insertOrUpdate());
  }
  // Cleared so that the check that log-out sends no request counts from here.
  server_->clearRequests();

  member->logout();

  // Binds the key as text and returns the first column of the first row, or -1 when the query
  // gives no row; the CAST lets the text "42" match an integer userId.
  auto count = [&](const char* sql, const std::string& key) {
    return queue->withDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery(sql, kit::DVSqlArguments{kit::DVSqlValue(key)});
      return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
    });
  };
  EXPECT_EQ(count("SELECT COUNT(*) FROM VLSearchJobs WHERE userId = CAST(? AS INTEGER)", "42"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM VLSearchJobs WHERE userId = CAST(? AS INTEGER)", "43"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM VLHistoryEntries WHERE historyId = ?", "advertdetailfavorites_42"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM VLHistoryEntries WHERE historyId = ?", "advertdetailfavorites_43"), 1);
  EXPECT_FALSE(keychainPassword("max"));
  EXPECT_FALSE(member->isLoggedIn());
  EXPECT_EQ(savedProfile(), (json{{"id", 0}, {"favoritesCount", 0}, {"searchJobsCount", 0}, {"activeAdvertsCount", 0}}));
  EXPECT_EQ(server_->requestCount(), 0u);

  // The next Basic-authorized request goes out without credentials.
  auto heard = std::make_shared<modeltest::Heard>();
  auto operation = velmo::VLApiClient::operationNamed("probe", nullptr, kit::DVHttpMethodGet, "favorites",
                                                      kit::DVOperationOptionBasicAuthorization, std::nullopt,
                                                      json::object(), modeltest::recordingAdapter(heard));
  ASSERT_TRUE(operation);
  operation->start();
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  auto requests = requestsTo("GET", "favorites");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].hasHeader("Authorization"));
}

// A log-out whose keychain cannot be written says so; the next start finishes it.
TEST_F(MemberTest, ALogOutThatCannotWriteSaysSoAndTheNextStartFinishesIt) {
  auto member = makeMember();
  ASSERT_TRUE(logIn(member, "max", "max-secret")->succeeded());
  keychain_->failWrites = true;
  platform::LogCapture log;
  // With keychain writes failing, logout returns false and logs that the next start finishes it,
  // while this run already reads logged out.
  EXPECT_FALSE(member->logout());
  EXPECT_TRUE(log.contains("the next start finishes it"));
  EXPECT_EQ(keychainPassword("max"), "max-secret") << "the keychain could not be written";
  EXPECT_FALSE(member->isLoggedIn()) << "gone for this run";
  keychain_->failWrites = false;

  // The next start finds the unfinished log-out: it deletes the password, resets the profile and
  // removes the .logout-unfinished marker.
  auto next = makeMember();
  EXPECT_FALSE(next->isLoggedIn());
  EXPECT_FALSE(keychainPassword("max"));
  EXPECT_EQ(savedProfile(), (json{{"id", 0}, {"favoritesCount", 0}, {"searchJobsCount", 0}, {"activeAdvertsCount", 0}}));
  EXPECT_FALSE(std::filesystem::exists(dataDir_.path() / ".logout-unfinished")) << "finished once";
  // With writes working again, logout on the fresh member returns true.
  EXPECT_TRUE(next->logout()) << "a log-out that can write succeeds";
}

// A log-in after a log-out that could not write, in the same run, stands: the next start neither finishes
// the log-out over it nor finds the earlier member's password.
TEST_F(MemberTest, ALogInAfterALogOutThatCouldNotWriteSurvivesTheNextStart) {
  auto member = makeMember();
  ASSERT_TRUE(logIn(member, "max", "max-secret")->succeeded());
  keychain_->failWrites = true;
  EXPECT_FALSE(member->logout());
  keychain_->failWrites = false;
  // The failed log-out leaves the marker file in the data folder.
  ASSERT_TRUE(std::filesystem::exists(dataDir_.path() / ".logout-unfinished"));

  // The log-in as anna (id 55) removes the marker and max's password, so the next start keeps anna
  // logged in rather than finishing the old log-out.
  ASSERT_TRUE(logIn(member, "anna", "anna-secret")->succeeded());
  EXPECT_FALSE(std::filesystem::exists(dataDir_.path() / ".logout-unfinished")) << "the log-in finished it";
  EXPECT_FALSE(keychainPassword("max")) << "the earlier member's password went with it";

  auto next = makeMember();
  EXPECT_TRUE(next->isLoggedIn());
  EXPECT_EQ(next->id(), 55);
  EXPECT_EQ(next->username(), "anna");
  EXPECT_EQ(keychainPassword("anna"), "anna-secret");
}

// A log-in the back-end accepted but the device cannot keep (its keychain or its settings cannot be
// written) fails as such, not as a success nor as another log-in that came first, and keeps nothing: the
// next start is logged out as this one is.
TEST_F(MemberTest, ALogInTheDeviceCannotKeepFailsAsAStorageFailureAndKeepsNothing) {
  struct Case {
    const char* name;
    std::function<void()> fail, mend;
  };
  const std::filesystem::path settings = platform::UserDefaults::standard().file();
  // Each case makes one store unwritable during the log-in only: the keychain through failWrites,
  // or the settings file swapped for a folder of the same name.
  const std::vector<Case> cases = {
      {"keychain", [&] { keychain_->failWrites = true; }, [&] { keychain_->failWrites = false; }},
      // A folder where the settings file was: read as nothing, never replaced.
      {"settings",
       [&] {
         // The file is removed and a directory takes its place, so saving the settings cannot
         // replace it.
         std::filesystem::remove(settings);
         std::filesystem::create_directory(settings);
       },
       [&] { std::filesystem::remove_all(settings); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto member = makeMember();
    c.fail();
    platform::LogCapture log;
    auto heard = logIn(member, "max", "max-secret");
    // Mended right after the log-in so the checks below, and the next start, see a working device.
    c.mend();
    ASSERT_EQ(heard->countOf("failure"), 1);
    // Such a log-in fails as rejected with the storage-not-written error code, and the log must
    // not call it a log-in that came first.
    EXPECT_EQ(heard->status, kit::DVOperationStatusRejected);
    ASSERT_TRUE(heard->error);
    EXPECT_EQ(heard->error->code, kit::kDVErrorCodeStorageNotWritten) << heard->error->localizedDescription;
    EXPECT_FALSE(log.contains("came first"));
    EXPECT_FALSE(member->isLoggedIn());
    EXPECT_FALSE(keychainPassword("max"));
    // A new member made after the failure is logged out too, with no lastLogin, since nothing was
    // kept.
    auto next = makeMember();
    EXPECT_FALSE(next->isLoggedIn());
    EXPECT_FALSE(next->lastLogin());
  }
}

// The member's roles are whole comma-separated words, case included: the rule of the seller record.
// "member" inside "nonmember" gates nothing (posting asks isMember).
TEST_F(MemberTest, RolesAreWholeWordsCaseIncluded) {
  struct Case {
    std::optional<std::string> roles;
    bool member, smsValidated, nonConfirmed;
  };
  // The cases show roles are split on commas with spaces around a word ignored, compared case for
  // case, and matched only as whole words; a space alone ("member smsValidated") separates
  // nothing.
  const Case cases[] = {
      {std::nullopt, false, false, false},
      {"", false, false, false},
      {"member,smsValidated", true, true, false},
      {"smsValidated, member", true, true, false},
      {"MEMBER,SMSVALIDATED", false, false, false},
      {"member,SMSVALIDATED", true, false, false},
      {"nonConfirmed", false, false, true},
      {"nonmember", false, false, false},
      {"memberships,smsValidatedLater,wasnonConfirmed", false, false, false},
      {"nonmember,smsValidated", false, true, false},
      {"member smsValidated", false, false, false},
  };
  auto member = makeMember();
  for (const auto& c : cases) {
    member->setRoles(c.roles);
    EXPECT_EQ(member->isMember(), c.member) << c.roles.value_or("null");
    EXPECT_EQ(member->isSmsValidated(), c.smsValidated) << c.roles.value_or("null");
    EXPECT_EQ(member->isNonConfirmed(), c.nonConfirmed) << c.roles.value_or("null");
  }
}

TEST_F(MemberTest, CountSettersTellObserversEvenForTheSameValue) {
  auto member = makeMember();
  auto stats = std::make_shared<StatsRecorder>();
  member->addObserverForMemberStatsChanged(stats);
  // The same observer is added twice yet hears each change once: three setter calls give 0, 0, 5,
  // and the repeated 0 shows a setter tells observers even when the value does not change.
  member->addObserverForMemberStatsChanged(stats);
  member->setSearchJobsCount(0);
  member->setSearchJobsCount(0);
  member->setFavoritesCount(5);
  EXPECT_EQ(stats->favoritesCounts, (std::vector<std::int32_t>{0, 0, 5}));
  member->removeObserverForMemberStatsChanged(stats);
  // After removal the observer hears nothing more, so its list stays at three.
  member->setFavoritesCount(6);
  EXPECT_EQ(stats->favoritesCounts.size(), 3u);
}

TEST_F(MemberTest, MemberIdFollowsTheClientsProvider) {
  auto member = makeMember();
  EXPECT_EQ(client_->currentMemberId(), 0);
  ASSERT_TRUE(logIn(member, "anna", "anna-secret")->succeeded());
  // After the log-in as anna the client's current member id is 55, and the search history list
  // follows it.
  EXPECT_EQ(client_->currentMemberId(), 55);
  EXPECT_EQ(client_->searchHistoryList()->memberId(), velmo::MemberId(55));
}

// Basic authorization carries the password: a server whose certificate is not trusted never sees it.
TEST(MemberTlsTest, LogInRefusesAnUntrustedCertificate) {
  testsupport::ScopedDataDir dataDir;
  testsupport::TempDir dir;
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert +
                              " -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl command not available";
  kit::DVKeyChainUtils::setStore(std::make_shared<kit::DVFileKeyChainStore>(dir / "keychain.json"));
  testsupport::FreshContext context;
  standin::StandinOptions options;
  options.apiKey = "test-key";
  options.sharedSecret = "test-secret";
  options.advertCount = 5;
  options.threads = 4;
  options.certFile = cert;
  options.keyFile = key;
  standin::BackendStandin server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  platform::UserDefaults::standard().setString("preferredBaseUrl", server.baseUrl());
  auto client = velmo::VLApiClient::setupWithBaseUrl(server.baseUrl(), true, "1.0", "test-key", "test-secret", false);
  ASSERT_TRUE(client);
  client->setDefaultHeader("Connection", "close");
  auto member = VLMember::create();
  member->installInClient(*client);
  member->setUsername("max");
  member->setPassword("max-secret");
  auto heard = std::make_shared<modeltest::Heard>();
  member->addObserverForLoginOperation(modeltest::recordingAdapter(heard));
  ASSERT_TRUE(member->asyncLogin());
  // Runs the main queue until the observer has heard the end or the patience limit passes.
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return heard->finished(); }, testsupport::kPatienceSeconds));
  EXPECT_EQ(heard->countOf("failure"), 1);
  // The log-in fails and the server counts no request, so no request carrying the credentials
  // reached it.
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_FALSE(member->isLoggedIn());
  server.stop();
  // Clears the file store set at the start of this test.
  kit::DVKeyChainUtils::setStore(nullptr);  // the device's own again
}

}  // namespace
}  // namespace membertest
