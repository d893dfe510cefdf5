/*
 * Tests DVSettings and DVConfiguration against a temporary resources folder that holds a settings
 * bundle, a machine-name mapping and a configuration file, with fresh user defaults. It covers
 * collecting defaults from pages and child pages, registering only keys the user has not set, and
 * saving device and app information. It also covers the text-key switch, base-URL validation and
 * fallback, and a live check with two loopback servers that the next request follows a changed
 * base URL. The fixture restores the previous resources folder and clears the cached
 * configuration, so later tests load their own.
 */
#include "kit/settings/DVSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "kit/localization/DVLocalization.h"
#include "kit/settings/DVConfiguration.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpSession.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"

using kit::DVConfiguration;
using kit::DVSettings;

namespace {

// An ASSERT inside a void helper returns only from the helper, so a failed write does not stop the
// calling test by itself.
void write(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(platform::Paths::writeFileAtomically(file, content));
}

// A settings bundle and configuration in a temporary resources folder, and fresh user defaults.
class DVSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous folder is saved so TearDown can restore it for other tests.
    previousResources_ = platform::Paths::resourcesDir();
    platform::Paths::setResourcesDir(resources_.path());
    // Root includes a group without a key, a title value without a default, and child panes that
    // point to Logging, to a name outside the bundle, and to no file.
    write(resources_ / "Settings.bundle/Root.json", R"({"PreferenceSpecifiers": [
      {"Type": "PSGroupSpecifier", "Title": "Server"},
      {"Type": "PSMultiValueSpecifier", "Key": "preferredBaseUrl", "DefaultValue": "https://live.example.test/v1/"},
      {"Type": "PSToggleSwitchSpecifier", "Key": "showTestAdsSwitch", "DefaultValue": true},
      {"Type": "PSToggleSwitchSpecifier", "Key": "netMetrixSwitch", "DefaultValue": false},
      {"Type": "PSTitleValueSpecifier", "Key": "model"},
      {"Type": "PSChildPaneSpecifier", "File": "Logging"},
      {"Type": "PSChildPaneSpecifier", "File": "../../escape"},
      {"Type": "PSChildPaneSpecifier", "File": "Missing"}
    ]})");
    // Logging overrides showTestAdsSwitch and points back to Root, forming a loop that the reader
    // must stop.
    write(resources_ / "Settings.bundle/Logging.json", R"({"PreferenceSpecifiers": [
      {"Type": "PSToggleSwitchSpecifier", "Key": "logRequestsSwitch", "DefaultValue": true},
      {"Type": "PSToggleSwitchSpecifier", "Key": "showTestAdsSwitch", "DefaultValue": false},
      {"Type": "PSChildPaneSpecifier", "File": "Root"}
    ]})");
    write(resources_ / "iOSDeviceModelMapping.json", R"js({"x86_64": "PC (x86-64)", "aarch64": "ARM board"})js");
    write(resources_ / "config.json", R"({"apiKey": "k", "sharedSecret": "s",
      "liveBaseUrl": "https://live.example.test/v1/", "testBaseUrl": "https://test.example.test/v1/"})");
    // Drops any configuration cached from an earlier resources folder so this config.json is the
    // one read.
    DVConfiguration::resetCurrent();
  }
  void TearDown() override {
    platform::Paths::setResourcesDir(previousResources_);
    DVConfiguration::resetCurrent();
  }

  // Members are built in declaration order and destroyed in reverse, so the data folder exists
  // before settings_ is built and outlives it.
  testsupport::ScopedDataDir data_;
  testsupport::TempDir resources_;
  std::filesystem::path previousResources_;
  DVSettings settings_;
};

TEST_F(DVSettingsTest, DefaultsComeFromPagesAndChildPages) {
  const nlohmann::json defaults = settings_.defaultsFromPlistNamed("Root");
  // A specifier without a default contributes nothing; the child page's entry replaces the parent's;
  // the loop back to Root, the escaping name and the missing page add nothing.
  EXPECT_EQ(defaults, (nlohmann::json{{"preferredBaseUrl", "https://live.example.test/v1/"},
                                      {"showTestAdsSwitch", false},
                                      {"netMetrixSwitch", false},
                                      {"logRequestsSwitch", true}}));
  // A page that does not exist gives an empty object, not null.
  EXPECT_EQ(settings_.defaultsFromPlistNamed("Nothing"), nlohmann::json::object());
}

TEST_F(DVSettingsTest, KeysTheUserSetAreNotRegistered) {
  auto& defaults = platform::UserDefaults::standard();
  // Setting the key before registering means the bundle's default of false must not replace the
  // user's true.
  defaults.setBool("netMetrixSwitch", true);
  EXPECT_EQ(settings_.defaultsFromPlistNamed("Root").count("netMetrixSwitch"), 0u);
  settings_.registerDefaultsFromSettingsBundle();
  EXPECT_TRUE(DVSettings::isNetMetrixLive());
  // false here because the child page's false replaced Root's true.
  EXPECT_FALSE(DVSettings::isShowTestAds());
  EXPECT_EQ(defaults.stringForKey("preferredBaseUrl"), "https://live.example.test/v1/");
  EXPECT_TRUE(DVSettings::isLiveServer());
  defaults.setString("preferredBaseUrl", "https://test.example.test/v1/");
  // isLiveServer follows the current preferredBaseUrl, so setting the test URL changes the answer
  // at once.
  EXPECT_FALSE(DVSettings::isLiveServer());
}

TEST_F(DVSettingsTest, ApplicationInformationIsWrittenAndSaved) {
  settings_.updateApplicationInfomation();
  // A new UserDefaults on the same file reads what was saved to disk rather than the in-memory
  // copy.
  const auto saved = platform::UserDefaults(platform::UserDefaults::standard().file()).appDomain();
  const std::string identifier = platform::DeviceInfo::machineIdentifier();
  // The mapping lists only x86_64 and aarch64; any other machine keeps its raw identifier.
  const std::string expectedModel =
      identifier == "x86_64" ? "PC (x86-64)" : identifier == "aarch64" ? "ARM board" : identifier;
  EXPECT_EQ(saved.value("model", ""), expectedModel);
  EXPECT_EQ(saved.value("systemNameAndVersion", ""),
            platform::DeviceInfo::systemName() + " " + platform::DeviceInfo::systemVersion());
  EXPECT_EQ(saved.value("appVersion", ""), platform::BundleInfo::shortVersion());
  EXPECT_EQ(saved.value("appBuild", ""), platform::BundleInfo::buildNumber());
}

TEST_F(DVSettingsTest, UnlistedMachineShowsItsIdentifier) {
  // The new mapping has no entry for this machine, so the raw identifier comes back.
  write(resources_ / "iOSDeviceModelMapping.json", R"({"none": "Nothing"})");
  EXPECT_EQ(settings_.machineName(), platform::DeviceInfo::machineIdentifier());
}

TEST_F(DVSettingsTest, TextKeysAtStartFollowTheSwitch) {
  kit::DVLocalization localization;
  // There is no text database, so the lookup below can only give the key itself.
  localization.setTextDatabaseProvider([] { return nullptr; });
  // At start the switch decides, and it is still unset, so keys stay hidden.
  settings_.showTextkeysWithClass(localization, true);
  EXPECT_FALSE(localization.showsKeysInsteadOfTexts());
  platform::UserDefaults::standard().setBool("showTextKeys", true);
  settings_.showTextkeysWithClass(localization, true);
  EXPECT_TRUE(localization.showsKeysInsteadOfTexts());
  EXPECT_EQ(localization.localizedTextForKey("apps.action.ok"), "apps.action.ok");
  // Outside the start the exchange happens whatever the switch says, so it undoes the first.
  settings_.showTextkeysWithClass(localization, false);
  EXPECT_FALSE(localization.showsKeysInsteadOfTexts());
}

TEST_F(DVSettingsTest, BaseUrlValidation) {
  // Accepted: http or https, a host given as a name, IPv4 address or bracketed IPv6 address, an
  // optional numeric port, and a path ending in '/'. Rejected: user info, spaces, a query, a
  // non-numeric port and empty input.
  const struct {
    const char* url;
    bool valid;
  } cases[] = {
      {"https://api.example.test/v1/", true},
      {"http://127.0.0.1:8080/v1/", true},
      {"http://[::1]:8080/v1/", true},
      {"https://api.example.test/v1", false},      // path not ending in "/"
      {"https://api.example.test", false},         // no path
      {"ftp://api.example.test/v1/", false},
      {"/v1/", false},
      {"https:///v1/", false},                     // no host
      {"https://user:pw@api.example.test/v1/", false},
      {"https://api.example.test/v 1/", false},
      {"https://api.example.test:port/v1/", false},
      {"https://api.example.test/v1/?x=1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DVSettings::isValidBaseUrl(c.url), c.valid) << c.url;
}

TEST_F(DVSettingsTest, BadOrMissingBaseUrlFallsBackAndLogsOnce) {
  auto& defaults = platform::UserDefaults::standard();
  platform::LogCapture capture;
  // preferredBaseUrl is not set yet, so the argument is returned and the missing value is logged.
  EXPECT_EQ(DVSettings::baseURL("http://127.0.0.1:1/v1/"), "http://127.0.0.1:1/v1/");
  defaults.setString("preferredBaseUrl", "not a url");
  EXPECT_EQ(DVSettings::baseURL("http://127.0.0.1:1/v1/"), "http://127.0.0.1:1/v1/");
  // The same bad value a second time adds no log line, which is why only two lines are expected.
  EXPECT_EQ(DVSettings::baseURL("http://127.0.0.1:1/v1/"), "http://127.0.0.1:1/v1/");
  EXPECT_EQ(capture.lines().size(), 2u);  // one line for the missing value, one for the bad value
  EXPECT_FALSE(capture.contains("not a url"));
  defaults.setString("preferredBaseUrl", "http://127.0.0.1:2/v1/");
  EXPECT_EQ(DVSettings::baseURL("http://127.0.0.1:1/v1/"), "http://127.0.0.1:2/v1/");
  defaults.removeObject("preferredBaseUrl");
  // With no argument, the fallback is the live URL from config.json.
  EXPECT_EQ(DVSettings::baseURL(), "https://live.example.test/v1/");  // the configured live URL
}

// A loopback server that answers every GET with its own name.
class NamedServer {
 public:
  explicit NamedServer(std::string name) : name_(std::move(name)) {
    server_.set_tcp_nodelay(true);
    // Replies with its name and the request path, so a test sees both which server answered and
    // which path the base URL produced.
    server_.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
      // No keep-alive: stopping the server would otherwise wait for the idle connection to time out.
      response.set_header("Connection", "close");
      response.set_content("{\"server\":\"" + name_ + "\",\"path\":\"" + request.path + "\"}", "application/json");
    });
    // Binds any free loopback port, so the two servers and other runs cannot collide on a fixed
    // port.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks, so it runs on its own thread; the constructor then waits until the
    // server reports running, so no request arrives before it accepts connections.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~NamedServer() {
    // stop makes listen_after_bind return, which lets the join finish.
    server_.stop();
    thread_.join();
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/"; }

 private:
  std::string name_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Reads the base URL from the settings at every request, as the API client does.
class SettingsClient : public platform::http::HttpClient {
 public:
  explicit SettingsClient(std::string setupUrl) : HttpClient(setupUrl), setupUrl_(std::move(setupUrl)) {}
  // Called for each request, so a changed preferredBaseUrl takes effect on the next request, with
  // the set-up URL as the fallback.
  std::string baseURL() const override { return DVSettings::baseURL(setupUrl_); }

 private:
  std::string setupUrl_;
};

std::string fetch(const platform::http::HttpClient& client) {
  const auto request = client.requestWithMethod("GET", "ping", nullptr);
  // This text never matches a server reply, so a request that could not be built shows up in the
  // assertion.
  if (!request) return "no request";
  // The shared_ptr keeps the promise alive inside the callback even after fetch has returned on a
  // timeout.
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  platform::http::HttpSession::Callbacks callbacks;
  callbacks.completion = [promise](platform::http::HttpResponse response) { promise->set_value(response.body); };
  platform::http::HttpSession::shared().send(*request, std::move(callbacks));
  // Waits at most the shared patience time, so a hung request fails the test instead of blocking
  // it.
  if (future.wait_for(std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds))) != std::future_status::ready) return "timed out";
  return future.get();
}

TEST_F(DVSettingsTest, ChangingTheBaseUrlMovesTheNextRequest) {
  NamedServer first("first");
  NamedServer second("second");
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString("preferredBaseUrl", first.baseUrl());
  // The client's own URL points at the second server, so a reply from the first proves the
  // defaults value wins.
  SettingsClient client(second.baseUrl());
  EXPECT_EQ(fetch(client), R"({"server":"first","path":"/v1/ping"})");
  defaults.setString("preferredBaseUrl", second.baseUrl());
  EXPECT_EQ(fetch(client), R"({"server":"second","path":"/v1/ping"})");
  // This URL has no trailing slash, so it fails validation.
  defaults.setString("preferredBaseUrl", "http://127.0.0.1/no-trailing-slash");
  EXPECT_EQ(fetch(client), R"({"server":"second","path":"/v1/ping"})");  // falls back to the set-up URL
}

TEST(DVConfigurationTest, ReadsTheFileOrNothing) {
  testsupport::TempDir dir;
  ASSERT_TRUE(platform::Paths::writeFileAtomically(
      dir / "config.json", R"({"apiKey": "key", "sharedSecret": "secret", "liveBaseUrl": "https://u:p@live.example.test:8443/v1/",
        "testBaseUrl": 5})"));
  // testBaseUrl is a number, and liveBaseUrl carries user info and a port.
  const auto configuration = DVConfiguration::load(dir / "config.json");
  ASSERT_TRUE(configuration.has_value());
  EXPECT_EQ(configuration->apiKey, "key");
  EXPECT_EQ(configuration->sharedSecret, "secret");
  // The number gives an empty string, and the missing apiVersion defaults to 1.0.
  EXPECT_EQ(configuration->testBaseUrl, "");
  EXPECT_EQ(configuration->apiVersion, "1.0");
  // liveHost leaves out the user info, port and path.
  EXPECT_EQ(configuration->liveHost(), "live.example.test");

  ASSERT_TRUE(platform::Paths::writeFileAtomically(dir / "bad.json", "[1, 2"));
  // Malformed JSON and a missing file both give nullopt.
  EXPECT_EQ(DVConfiguration::load(dir / "bad.json"), std::nullopt);
  EXPECT_EQ(DVConfiguration::load(dir / "missing.json"), std::nullopt);

  ::setenv("KIVANO_CONFIG", (dir / "config.json").c_str(), 1);
  // When KIVANO_CONFIG is set, it decides the default path.
  EXPECT_EQ(DVConfiguration::defaultPath(), dir / "config.json");
  // Reset before current() so the configuration is loaded from the new default path.
  DVConfiguration::resetCurrent();
  EXPECT_EQ(DVConfiguration::current().apiKey, "key");
  ::unsetenv("KIVANO_CONFIG");
  // Reset again after unsetting, so later tests do not see this temporary configuration.
  DVConfiguration::resetCurrent();
}

}  // namespace
