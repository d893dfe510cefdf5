/*
 * Tests how passwords and the device id are kept in a keychain on Linux, with and without a
 * running Secret Service. The first test removes what would lead to a session bus and expects the
 * fallback file store. DesktopKeyChainStoreTest builds the desktop store from two file stores in a
 * temporary folder, one standing in for the service, to check routing and migration.
 * SecretServiceStoreTest runs against PrivateSecretService, a process-wide singleton that starts a
 * private dbus-daemon and gnome-keyring-daemon in a temporary home and points
 * DBUS_SESSION_BUS_ADDRESS at them. Every test shares the store that DVKeyChainUtils holds, so
 * each resets it with setStore(nullptr) when done.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "kit/security/DVKeyChainUtils.h"
#include "kit/security/DVSecretServiceKeyChainStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using kit::DVKeyChainUtils;

// The status codes the stores return, under shorter names for the expectations.
constexpr int kOk = kit::kDVKeyChainStatusSuccess;
constexpr int kNotFound = kit::kDVKeyChainStatusItemNotFound;
constexpr int kDuplicate = kit::kDVKeyChainStatusDuplicateItem;

// Sets an environment variable for one scope (nullptr unsets it), then puts the old value back.
class ScopedEnv {
 public:
  // name_ keeps the pointer, so name must stay valid until the destructor runs; every caller
  // passes a literal.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value unsets the variable for the scope instead of setting it to empty.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // Restores the value seen at construction, or unsets the variable when there was none.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Trailing line ends are stripped because the address and pid files end with a newline; an
// unreadable file yields an empty string.
std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Looks for an executable file named program in each PATH entry, skipping empty entries, and uses
// /usr/bin:/bin when PATH is unset.
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// A session bus and a GNOME Keyring of this test's own, in a temporary home: the user's keyring is
// never touched. Started once per process (the Secret Service client keeps its bus connection) and
// stopped at exit.
class PrivateSecretService {
 public:
  // A function-local static: started once per process on first use and destroyed at exit, when the
  // destructor stops both daemons.
  static PrivateSecretService& shared() {
    static PrivateSecretService service;
    return service;
  }

  // Empty when the service runs, else why not.
  const std::string& failure() const { return failure_; }
  const std::string& address() const { return address_; }

  // Sends SIGTERM to each daemon that was started; a pid left at 0 means that step never ran.
  ~PrivateSecretService() {
    for (pid_t pid : {keyringPid_, busPid_})
      if (pid > 0) ::kill(pid, SIGTERM);
  }

 private:
  // Any failure is kept as text instead of thrown, so each test can skip and give the reason.
  PrivateSecretService() { failure_ = start(); }

  std::string start() {
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"})
      if (!onPath(program)) return std::string(program) + " is not installed (scripts/setup installs it)";
    const fs::path home = dir_.path();
    for (const char* sub : {"data", "run", "config"}) fs::create_directories(home / sub);
    ::chmod((home / "run").c_str(), 0700);
    // These variables go only into the daemons' command lines, so the test process keeps its own
    // home.
    const std::string env = "env HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() +
                            " XDG_RUNTIME_DIR=" + (home / "run").string() +
                            " XDG_CONFIG_HOME=" + (home / "config").string() + " ";
    const std::string bus = "cd " + home.string() + " && " + env +
                            "dbus-daemon --session --fork --print-address=3 --print-pid=4 3>address 4>bus.pid";
    if (std::system(bus.c_str()) != 0) return "dbus-daemon did not start";
    address_ = readText(home / "address");
    busPid_ = std::atoi(readText(home / "bus.pid").c_str());
    if (address_.empty() || busPid_ <= 0) return "dbus-daemon printed no address";
    // --unlock reads the login keyring's password from standard input and creates that keyring.
    const std::string keyring = "cd " + home.string() + " && (printf test-keyring | " + env +
                                "DBUS_SESSION_BUS_ADDRESS='" + address_ +
                                "' gnome-keyring-daemon --foreground --unlock --components=secrets >keyring.log 2>&1 & "
                                "echo $! >keyring.pid)";
    // The keyring runs in the background so system returns, and $! records its pid for the
    // destructor; its output goes to keyring.log for the error text below.
    if (std::system(keyring.c_str()) != 0) return "gnome-keyring-daemon did not start";
    keyringPid_ = std::atoi(readText(home / "keyring.pid").c_str());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds));
    // Polls every 20 ms until the keyring has claimed the service name on the bus, and gives up
    // after the patience time with the keyring's log in the message.
    while (!kit::DVSecretServiceKeyChainStore::serviceReachable()) {
      if (std::chrono::steady_clock::now() > deadline)
        return "gnome-keyring-daemon did not take the Secret Service name: " + readText(home / "keyring.log");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }

  // Declared first, so the temporary home exists before the constructor body calls start.
  testsupport::TempDir dir_;
  std::string address_;
  std::string failure_;
  // Zero until a daemon has a pid, so the destructor skips whatever never started.
  pid_t busPid_ = 0;
  pid_t keyringPid_ = 0;
};

// The choice of the store, with and without a Secret Service. Runs everywhere.
TEST(KeychainStoreSelection, WithoutARunningSecretServiceTheFileStoreIsTheKeychain) {
  // A runtime folder with no bus socket in it, for the second case.
  testsupport::TempDir runtime;
  testsupport::ScopedDataDir dataDir;
  const struct {
    const char* what;
    const char* busAddress;
    const char* runtimeDir;
  } cases[] = {
      {"no session bus address at all", nullptr, nullptr},
      {"a runtime folder without a bus", nullptr, runtime.path().c_str()},
      {"a bus address where nothing listens", "unix:path=/nonexistent/kivano-bus", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.busAddress);
    ScopedEnv run("XDG_RUNTIME_DIR", c.runtimeDir);
    const auto started = std::chrono::steady_clock::now();
    // With no usable bus, the service must be reported absent, and quickly.
    EXPECT_FALSE(kit::DVSecretServiceKeyChainStore::serviceReachable());
    // Well below D-Bus's own 25 s reply time-out, which a wait on an absent bus would run into.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));

    // Clearing the store makes store() choose again under this case's environment, and the choice
    // must be the file store.
    DVKeyChainUtils::setStore(nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<kit::DVFileKeyChainStore>(DVKeyChainUtils::store()), nullptr);
    ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("pw"), std::string("Velmo"), true));
    // The file store writes under the data folder's Keychain subfolder.
    EXPECT_TRUE(fs::exists(dataDir.path() / "Keychain" / "keychain.json"));
    EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Velmo")), "pw");
    ASSERT_TRUE(DVKeyChainUtils::deleteItemForUsername(std::string("alice"), std::string("Velmo")));
  }
  DVKeyChainUtils::setStore(nullptr);

  // makeDeviceKeyChainStore picks by its flag alone: false yields the file store and true the
  // desktop store.
  EXPECT_NE(std::dynamic_pointer_cast<kit::DVFileKeyChainStore>(kit::makeDeviceKeyChainStore(false)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<kit::DVDesktopKeyChainStore>(kit::makeDeviceKeyChainStore(true)), nullptr);
}

// The desktop store's routing, with a second file standing in for the Secret Service: passwords go to
// the service, the device id stays in the file, passwords stored in the file before move over.
class DesktopKeyChainStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // secrets_ stands in for the Secret Service and file_ for the data-folder file; the desktop
    // store is built from the two and installed for the test.
    secrets_ = std::make_shared<kit::DVFileKeyChainStore>(dir_.path() / "service.json");
    file_ = std::make_shared<kit::DVFileKeyChainStore>(dir_.path() / "keychain.json");
    DVKeyChainUtils::setStore(std::make_shared<kit::DVDesktopKeyChainStore>(secrets_, file_));
  }
  void TearDown() override { DVKeyChainUtils::setStore(nullptr); }

  std::optional<std::string> data(kit::DVKeyChainStore& store, const std::string& service, const std::string& account) {
    std::optional<std::string> value;
    // Returns the value only when copyData succeeds, so a missing item and a failed read both come
    // back as nullopt.
    return store.copyData(service, account, value) == kOk ? value : std::nullopt;
  }

  testsupport::TempDir dir_;
  std::shared_ptr<kit::DVFileKeyChainStore> secrets_;
  std::shared_ptr<kit::DVFileKeyChainStore> file_;
};

TEST_F(DesktopKeyChainStoreTest, PasswordsGoToTheServiceAndTheDeviceIdStaysInTheFile) {
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("pw"), std::string("Velmo"), true));
  ASSERT_TRUE(DVKeyChainUtils::storeUDID(std::string("DEVICE-1"), std::string("ch.kivano.device")));
  EXPECT_EQ(data(*secrets_, "Velmo", "alice"), "pw");
  EXPECT_EQ(file_->findItem("Velmo", "alice"), kNotFound);
  EXPECT_EQ(data(*file_, "ch.kivano.device", "userUdid"), "DEVICE-1");
  EXPECT_EQ(secrets_->findItem("ch.kivano.device", "userUdid"), kNotFound);
  EXPECT_EQ(DVKeyChainUtils::getUDIDForServiceName(std::string("ch.kivano.device")), "DEVICE-1");

  // Deleting the password leaves the device id in the file untouched.
  ASSERT_TRUE(DVKeyChainUtils::deleteItemForUsername(std::string("alice"), std::string("Velmo")));
  EXPECT_EQ(secrets_->findItem("Velmo", "alice"), kNotFound);
  EXPECT_EQ(DVKeyChainUtils::getUDIDForServiceName(std::string("ch.kivano.device")), "DEVICE-1");
}

TEST_F(DesktopKeyChainStoreTest, APasswordFromTheFileIsReadThenMovesIntoTheServiceAtItsNextWrite) {
  // Two passwords written straight into the file, as a store would hold them before the service
  // was used.
  ASSERT_EQ(file_->addItem("Velmo", "Velmo", "alice", "old"), kOk);
  ASSERT_EQ(file_->addItem("Velmo", "Velmo", "bob", "b"), kOk);
  // A read falls back to the file when the service has no item.
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Velmo")), "old");

  // The same password again writes nothing; a new one lands in the service and leaves the file.
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("old"), std::string("Velmo"), true));
  // Storing an unchanged password leaves it in the file.
  EXPECT_EQ(data(*file_, "Velmo", "alice"), "old");
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("new"), std::string("Velmo"), true));
  EXPECT_EQ(data(*secrets_, "Velmo", "alice"), "new");
  EXPECT_EQ(file_->findItem("Velmo", "alice"), kNotFound);
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Velmo")), "new");

  // A delete clears both places; a purge of the service too.
  ASSERT_EQ(secrets_->addItem("Velmo", "Velmo", "bob", "b2"), kOk);
  ASSERT_TRUE(DVKeyChainUtils::deleteItemForUsername(std::string("bob"), std::string("Velmo")));
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("bob"), std::string("Velmo")), std::nullopt);
  ASSERT_TRUE(DVKeyChainUtils::purgeItemsForServiceName(std::string("Velmo")));
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Velmo")), std::nullopt);
  // A purge with nothing left to remove reports false.
  EXPECT_FALSE(DVKeyChainUtils::purgeItemsForServiceName(std::string("Velmo")));
}

// The store on a real Secret Service (GNOME Keyring on a private bus).
class SecretServiceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& service = PrivateSecretService::shared();
    // Skips, giving the reason from start, wherever the daemons could not be run.
    if (!service.failure().empty()) GTEST_SKIP() << "no private Secret Service: " << service.failure();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", service.address().c_str(), 1);
  }
  void TearDown() override { DVKeyChainUtils::setStore(nullptr); }
};

TEST_F(SecretServiceStoreTest, KeepsItemsOfAnyBytesPerFolderWithTheKeychainsStatusCodes) {
  testsupport::TempDir folderA;
  testsupport::TempDir folderB;
  // Two stores over different data folders: the same service and account must stay apart between
  // them.
  kit::DVSecretServiceKeyChainStore a(folderA.path());
  kit::DVSecretServiceKeyChainStore b(folderB.path());
  // The explicit length keeps all nine bytes, the embedded zero byte and those after it included,
  // which the C-string constructor would cut short.
  const std::string password = std::string("p\xC3\xA4ss\0\"\n\xFF", 9);
  std::optional<std::string> value;

  // On an empty keyring each call reports kNotFound, the update and the delete included.
  EXPECT_EQ(a.findItem("Velmo", "alice"), kNotFound);
  EXPECT_EQ(a.copyData("Velmo", "alice", value), kNotFound);
  EXPECT_EQ(a.updateItem("Velmo", "Velmo", "alice", "x"), kNotFound);
  EXPECT_EQ(a.deleteItems("Velmo", std::string("alice")), kNotFound);

  ASSERT_EQ(a.addItem("Velmo", "Velmo", "alice", password), kOk);
  // A second add for the same service and account fails with kDuplicate instead of overwriting.
  EXPECT_EQ(a.addItem("Velmo", "Velmo", "alice", "other"), kDuplicate);
  EXPECT_EQ(a.findItem("Velmo", "alice"), kOk);
  ASSERT_EQ(a.copyData("Velmo", "alice", value), kOk);
  EXPECT_EQ(value, password);
  // Another data folder (and another spelling of the same one) are told apart by the canonical path.
  EXPECT_EQ(b.findItem("Velmo", "alice"), kNotFound);
  // The same folder, written with "." and a trailing separator, still finds the item.
  kit::DVSecretServiceKeyChainStore aAgain(folderA.path() / "." / "");
  EXPECT_EQ(aAgain.findItem("Velmo", "alice"), kOk);

  ASSERT_EQ(a.updateItem("Velmo", "Velmo", "alice", "second"), kOk);
  ASSERT_EQ(a.copyData("Velmo", "alice", value), kOk);
  EXPECT_EQ(value, "second");

  ASSERT_EQ(a.addItem("Velmo", "Velmo", "bob", "b"), kOk);
  ASSERT_EQ(a.addItem("Other", "Other", "alice", "o"), kOk);
  ASSERT_EQ(b.addItem("Velmo", "Velmo", "alice", "in b"), kOk);
  // nullopt as the account deletes every account of that service in this folder only, so the other
  // service and folder b keep theirs.
  EXPECT_EQ(a.deleteItems("Velmo", std::nullopt), kOk);
  EXPECT_EQ(a.findItem("Velmo", "alice"), kNotFound);
  EXPECT_EQ(a.findItem("Velmo", "bob"), kNotFound);
  EXPECT_EQ(a.findItem("Other", "alice"), kOk);
  EXPECT_EQ(b.findItem("Velmo", "alice"), kOk);
  // With nothing left, the same delete reports kNotFound.
  EXPECT_EQ(a.deleteItems("Velmo", std::nullopt), kNotFound);
}

// On a desktop the device's keychain keeps the password out of the data folder and out of the log.
TEST_F(SecretServiceStoreTest, TheDevicesKeychainKeepsThePasswordInTheService) {
  testsupport::ScopedDataDir dataDir;
  platform::LogCapture log;
  // With the private service reachable, a fresh choice of store yields the desktop store.
  DVKeyChainUtils::setStore(nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<kit::DVDesktopKeyChainStore>(DVKeyChainUtils::store()), nullptr);

  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("max"), std::string("max-secret"), std::string("Velmo"), true));
  ASSERT_TRUE(DVKeyChainUtils::storeUDID(std::string("DEVICE-9"), std::string("ch.kivano.device")));
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("max"), std::string("Velmo")), "max-secret");

  std::string file;
  ASSERT_TRUE(platform::Paths::readFile(dataDir.path() / "Keychain" / "keychain.json", file));
  // The account name followed by a quote would appear if the password's item had been written to
  // the file.
  EXPECT_EQ(file.find("max\""), std::string::npos) << "the password's item is in the file";
  EXPECT_NE(file.find("userUdid"), std::string::npos);
  // A store over the same data folder reads the item the desktop store wrote, since items are kept
  // per folder.
  kit::DVSecretServiceKeyChainStore service(dataDir.path());
  std::optional<std::string> value;
  ASSERT_EQ(service.copyData("Velmo", "max", value), kOk);
  EXPECT_EQ(value, "max-secret");
  // The log names the Secret Service but never the password text.
  EXPECT_FALSE(log.contains("max-secret"));
  EXPECT_TRUE(log.contains("Secret Service")) << log.joined();

  ASSERT_TRUE(DVKeyChainUtils::deleteItemForUsername(std::string("max"), std::string("Velmo")));
  // The delete reached the service itself.
  EXPECT_EQ(service.findItem("Velmo", "max"), kNotFound);
}

}  // namespace
