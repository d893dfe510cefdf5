/*
 * Checks what the app's screens show when the device cannot keep what it writes, with the back-end
 * still answering. FullStorage puts the file-system hook of FullDisk in place before the base
 * set-up opens connections, and offers two more failures: a keychain store whose writes all fail,
 * and a folder put where the preferences file was. Its tear-down undoes whatever was switched on.
 * The log-in cases fail one store after typing and before the tap, then restore it and log in
 * again. The list cases fill the disk only after logging in and saving, then open a list screen
 * and look for the storage-full text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/screens/account/LoginViewController.h"
#include "app/screens/favourites/FavouritesViewController.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/shell/NoteView.h"
#include "kit/security/DVKeyChainStore.h"
#include "kit/security/DVKeyChainUtils.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/app/screens/insertion/FullDisk.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/member/VLMember.h"

namespace fullstoragetest {

constexpr int kMax = 42;

// The keychain of the test with every change failing as on a full disk; reads answer as before.
class UnwritableKeychain final : public kit::DVKeyChainStore {
 public:
  // kept is the store that was installed before; reads go on to it, so items it held before the
  // failure are still found.
  explicit UnwritableKeychain(std::shared_ptr<kit::DVKeyChainStore> kept) : kept_(std::move(kept)) {}
  int findItem(const std::string& service, const std::string& account) override {
    return kept_->findItem(service, account);
  }
  int copyData(const std::string& service, const std::string& account, std::optional<std::string>& data) override {
    return kept_->copyData(service, account, data);
  }
  // The call never reaches the kept store, so nothing of a failed add, update or delete is written
  // anywhere.
  int addItem(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return kit::kDVKeyChainStatusIOError;
  }
  int updateItem(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return kit::kDVKeyChainStatusIOError;
  }
  int deleteItems(const std::string&, const std::optional<std::string>&) override {
    return kit::kDVKeyChainStatusIOError;
  }

 private:
  std::shared_ptr<kit::DVKeyChainStore> kept_;
};

// The app's screens on a device whose storage cannot be written: the user database (full), the
// preferences file or the keychain.
class FullStorage : public accounttest::AccountScreenTest {
 protected:
  void SetUp() override {
    // Before the context opens its connections: they write through it.
    insertiontest::FullDisk::install();
    // Each test starts writable so the base set-up below can write; a test makes the disk full
    // only once it is ready.
    insertiontest::FullDisk::setFull(false);
    AccountScreenTest::SetUp();
  }
  // Storage is made writable again before the base tear-down runs, so that tear-down can write.
  void TearDown() override {
    insertiontest::FullDisk::setFull(false);
    // keychain_ is set only by failKeychain and cleared by a test that restores it itself, so the
    // original store is put back at most once.
    if (keychain_) kit::DVKeyChainUtils::setStore(keychain_);
    restorePreferences();
    AccountScreenTest::TearDown();
  }


 public:
  // The current store is saved first, because the wrapper keeps delegating reads to it and
  // TearDown reinstalls it.
  void failKeychain() {
    keychain_ = kit::DVKeyChainUtils::store();
    kit::DVKeyChainUtils::setStore(std::make_shared<UnwritableKeychain>(keychain_));
  }
  // A folder where the preferences file was: it can be read as nothing and never replaced.
  void failPreferences() {
    // The path is kept so restorePreferences can remove the folder later; with no value there,
    // restoring does nothing.
    preferences_ = platform::UserDefaults::standard().file();
    std::filesystem::remove(*preferences_);
    std::filesystem::create_directory(*preferences_);
  }

 protected:
  // Removes the folder but does not write a new preferences file. preferences_ is cleared so a
  // later call, such as the one in TearDown, does nothing.
  void restorePreferences() {
    if (!preferences_) return;
    std::filesystem::remove_all(*preferences_);
    preferences_.reset();
  }

  // The text shows: in the status overlay, or on a label of the screen (a list with nothing to show
  // says it in place of its rows).
  bool showsWords(const std::string& key) {
    const std::string words = text(key);
    // While the overlay shows an error, only its text counts and labels are not looked at;
    // otherwise any showing label with the same text will do.
    auto shown = [&] {
      if (window().statusOverlay().kind() == ui::StatusOverlay::Kind::Error)
        return window().statusOverlay().status() == words;
      auto* label = ui::testing::Driver::find<ui::Label>(window().rootView(),
                                                         [&](ui::Label& l) { return l.text() == words; });
      return label && ui::testing::Driver::isShowing(*label);
    };
    // The last call to shown decides the result, so a text that never appears gives false.
    pumpUntil(shown);
    return shown();
  }

  std::shared_ptr<kit::DVKeyChainStore> keychain_;
  std::optional<std::filesystem::path> preferences_;
};

// ---- log-in: the back-end accepts, the device cannot keep it ----

struct LogInCase {
  const char* name;
  // Called as this->*fail on the fixture; it makes one store fail before the log-in is tapped.
  void (FullStorage::*fail)();
};

// Makes gtest print a case by its name.
void PrintTo(const LogInCase& c, std::ostream* out) { *out << c.name; }

class FullStorageLogIn : public FullStorage, public ::testing::WithParamInterface<LogInCase> {};

TEST_P(FullStorageLogIn, SaysTheLogInCouldNotBeKeptAndStaysLoggedOut) {
  auto asking = make<accounttest::AskingScreen>();
  auto login = make<app::LoginViewController>(
      app::LogInRequest{.openedFrom = app::AccountOpenedFromMyArea, .delegate = asking});
  show(login);
  driver().advance(0.1);
  settle();
  driver().type(login->txtUsername(), "max");
  driver().type(login->txtPassword(), "max-secret");
  (this->*GetParam().fail)();
  driver().tap(login->btnLogin());
  settle();
  // Exactly one members request shows the back-end was asked, so the failure comes from storing
  // the log-in and not from the network.
  EXPECT_EQ(requestsTo("GET", "members").size(), 1u) << "the back-end was asked, and accepted";
  EXPECT_NE(window().statusOverlay().status(), text("apps.message.loginsuccess"));
  auto* note = login->headerNote();
  ASSERT_TRUE(note && note->lblDescription);
  EXPECT_EQ(note->lblDescription->text(), text("apps.message.loginnotsaved"));
  EXPECT_FALSE(member()->isLoggedIn());
  driver().snapshot(std::string("fullstorage-login-") + GetParam().name);
  // Even five seconds later the delegate has not been told of a log-in.
  driver().advance(5);
  EXPECT_EQ(asking->didLogin, 0);

  // Writes work again: nothing of the log-in was kept, and the next one goes through.
  insertiontest::FullDisk::setFull(false);
  // std::exchange also clears keychain_, so TearDown does not install the original store a second
  // time.
  if (keychain_) kit::DVKeyChainUtils::setStore(std::exchange(keychain_, nullptr));
  restorePreferences();
  // The keychain holds no password for max, so the failed log-in left nothing behind.
  EXPECT_EQ(kit::DVKeyChainUtils::getPasswordForUsername(std::string("max"), std::string("Velmo")), std::nullopt);
  // The fields still hold what was typed, so tapping again repeats the same log-in, this time with
  // writable storage.
  driver().tap(login->btnLogin());
  settle();
  EXPECT_TRUE(member()->isLoggedIn());
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.loginsuccess"));
}

// The name generator gives the test names their "Keychain" and "Preferences" suffixes, the same
// names used in the snapshots.
INSTANTIATE_TEST_SUITE_P(Storage, FullStorageLogIn,
                         ::testing::Values(LogInCase{"Keychain", &FullStorage::failKeychain},
                                           LogInCase{"Preferences", &FullStorage::failPreferences}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- lists whose replies cannot be stored ----

struct ListCase {
  const char* name;
  // Takes the fixture as FullStorage; each lambda casts it back to FullStorageLists, the fixture's
  // real type, to reach showScreen.
  std::function<std::shared_ptr<ui::ViewController>(FullStorage&)> open;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class FullStorageLists : public FullStorage, public ::testing::WithParamInterface<ListCase> {
 public:
  template <class Screen>
  std::shared_ptr<ui::ViewController> showScreen() {
    auto screen = make<Screen>();
    show(screen);
    return screen;
  }
};

TEST_P(FullStorageLists, SayThatTheDeviceStorageIsFull) {
  // Logging in, adding the favourite and saving the detail list all happen while the disk still
  // takes writes.
  logIn();
  standin().store().addFavorite(kMax, 4001);
  context()->advertDetailList()->save();
  // From here on writes fail, so it is opening the screen that cannot store its reply.
  insertiontest::FullDisk::setFull(true);
  auto screen = GetParam().open(static_cast<FullStorage&>(*this));
  settle();
  // On failure the overlay's status is printed, showing what the screen said instead.
  EXPECT_TRUE(showsWords("apps.message.storagefull")) << window().statusOverlay().status();
  driver().snapshot(std::string("fullstorage-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Storage, FullStorageLists,
    ::testing::Values(
        ListCase{"Search",
                 [](FullStorage& t) {
                   return static_cast<FullStorageLists&>(t).showScreen<app::AdvertSearchResultsViewController>();
                 }},
        ListCase{"Favourites",
                 [](FullStorage& t) {
                   return static_cast<FullStorageLists&>(t).showScreen<app::FavouritesViewController>();
                 }},
        ListCase{"OwnAdverts",
                 [](FullStorage& t) { return static_cast<FullStorageLists&>(t).showScreen<app::MyAdvertsViewController>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace fullstoragetest
