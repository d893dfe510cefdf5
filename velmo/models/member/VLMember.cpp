#include "velmo/models/member/VLMember.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/security/DVKeyChainUtils.h"
#include "platform/DataFolderLock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadCheck.h"
#include "platform/UserDefaults.h"
#include "velmo/client/OperationSupport.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/base/RoleWords.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/history/VLBaseHistoryEntry.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

using nlohmann::json;

namespace {

constexpr const char* kDomain = "VLMember";
// The user defaults hold JSON values; a date is kept as {"$date": seconds since 1970}, a value no
// text or number of the profile can be mistaken for.
constexpr const char* kDateTag = "$date";

json dateValue(const VLMember::Date& date) {
  const auto seconds = std::chrono::duration<double>(date.time_since_epoch()).count();
  return json{{kDateTag, seconds}};
}

std::optional<VLMember::Date> dateFromValue(const json& value) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find(kDateTag);
  if (it == value.end() || !it->is_number()) return std::nullopt;
  const double seconds = it->get<double>();
  if (!std::isfinite(seconds)) return std::nullopt;
  return VLMember::Date(std::chrono::duration_cast<VLMember::Date::duration>(std::chrono::duration<double>(seconds)));
}

std::optional<std::string> textFromValue(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

std::int32_t countFromValue(const json& value) { return JsonReader::toInt32(value).value_or(0); }

std::optional<VLMember::Date> apiDate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return VLApiClient::sharedApiDateFormatter().dateFromString(*text);
}

std::string describeKeychainError(const kit::DVKeyChainError& error) {
  return "Error Domain=" + error.domain + " Code=" + std::to_string(error.code);
}

constexpr const char* kSettingsNotWritten = "the log-in could not be kept: this device's settings could not be written";

// Left in the data folder by a log-out that could not write the keychain or the settings.
std::filesystem::path unfinishedLogoutMark() { return platform::Paths::dataDir() / ".logout-unfinished"; }

// Left in the data folder, empty, by a log-out whose member's favourites and search jobs could not be
// deleted (a full disk, a lock): the next start deletes them. The member id is in the name, so the mark
// needs no room for its content.
constexpr std::string_view kUnfinishedRowsPrefix = ".logout-rows-";
std::filesystem::path unfinishedRowsMark(std::int32_t member) {
  return platform::Paths::dataDir() / (std::string(kUnfinishedRowsPrefix) + std::to_string(member));
}

// Deletes the stored favourites and search jobs of `member` in one transaction; false when they could
// not be deleted (logged).
bool dropFavoritesAndSearchJobs(std::int32_t member) {
  auto queue = velmo::userDataDatabaseQueue();
  if (!queue) return false;
  bool dropped = false;
  queue->inTransaction([&](kit::DVDatabase& db, bool& rollback) {
    const bool deleted =
        VLBaseHistoryEntry::deleteAllForHistoryId(
            VLBaseHistoryEntry::historyIdentifier(VLBaseHistoryEntry::kFavoritesWord, member), db) &&
        db.executeUpdate("DELETE FROM VLSearchJobs WHERE userId = ?", {kit::DVSqlValue(member)});
    if (!deleted) {
      platform::log("Last error: " + db.lastErrorMessage());
      rollback = true;
      return;
    }
    // Committed here so that a commit the disk refuses is seen.
    dropped = db.commit();
    if (!dropped) {
      platform::log("Last error: " + db.lastErrorMessage());
      if (db.isInTransaction()) db.rollback();
    }
  });
  return dropped;
}

// The members whose log-out left their favourites and search jobs behind (their marks).
std::vector<std::int32_t> membersWithRowsLeft() {
  std::vector<std::int32_t> members;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(platform::Paths::dataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (name.rfind(kUnfinishedRowsPrefix, 0) != 0) continue;
    const auto digits = name.substr(kUnfinishedRowsPrefix.size());
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return c >= '0' && c <= '9';
        }))
      continue;
    members.push_back(static_cast<std::int32_t>(std::stol(digits)));
  }
  return members;
}

}  // namespace

VLMember::Ptr VLMember::create() {
  auto member = std::make_shared<VLMember>();
  member->tidyTheFolderAtStart();
  std::weak_ptr<VLMember> weak = member;
  // The profile (with the typed user name) is written whatever the outcome; the slot is already clear.
  // A password the back-end did not accept is forgotten.
  member->login_.setHooks({
      .success = [weak](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
        if (auto self = weak.lock()) self->save();
      },
      .failure = [weak](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t, const kit::DVOptionalError&) {
        if (auto self = weak.lock()) {
          self->forgetPendingPassword();
          // A log-in that lost to another process's must not write its typed name over the winner, also
          // while the winner's reply is still on its way (both were refused then): save() leaves a
          // profile another process wrote alone.
          self->save();
        }
      },
      .cancellation = [weak] {
        if (auto self = weak.lock()) self->forgetPendingPassword();
      },
  });
  // The counts change for the screens only once the log-in observers know.
  member->login_.setAfterSuccess([weak] {
    if (auto self = weak.lock()) self->notifyStatsObservers();
  });
  return member;
}

VLMember::VLMember()
    : login_(kLoginOperationName,
             {.method = kit::DVHttpMethodGet,
              .path = "members",
              .options = kit::DVOperationOptionBasicAuthorization,
              .readOnly = true},
             {.reader = [this](const OperationReply& reply, kit::DVOptionalError& error) { return readLogin(reply, error); },
              .successNeedsRead = true,
              .refusalDomain = kDomain,
              .unreadReason = "the log-in reply carries no member with a readable \"LastLogin\""}) {
  load();
}

void VLMember::forgetPendingPassword() {
  std::lock_guard lock(mutex_);
  pendingPassword_.reset();
}

void VLMember::installInClient(VLApiClient& client) {
  std::weak_ptr<VLMember> weak = weak_from_this();
  client.setCredentialsProvider([weak]() -> std::optional<VLApiClient::Credentials> {
    auto self = weak.lock();
    if (!self) return std::nullopt;
    auto username = self->username();
    if (!username) return std::nullopt;
    auto password = self->password();
    if (!password) return std::nullopt;
    return VLApiClient::Credentials{*username, *password};
  });
  client.setMemberIdProvider([weak]() -> std::int32_t {
    auto self = weak.lock();
    return self ? self->id() : 0;
  });
  std::lock_guard lock(mutex_);
  client_ = client.weak_from_this();
}

// ---- profile ----

namespace {

// The saved profile's keys, each once: how a field goes into the map (left out when null) and comes
// back from it (a missing key or a value of another type reads as unset).
struct ProfileKey {
  const char* key;
  std::function<json(const VLMember::Profile&)> write;
  std::function<void(VLMember::Profile&, const json&)> read;
};

ProfileKey countKey(const char* key, std::int32_t VLMember::Profile::*member) {
  return {key, [member](const VLMember::Profile& p) { return json(p.*member); },
          [member](VLMember::Profile& p, const json& value) { p.*member = countFromValue(value); }};
}
ProfileKey textKey(const char* key, std::optional<std::string> VLMember::Profile::*member) {
  return {key, [member](const VLMember::Profile& p) { return p.*member ? json(*(p.*member)) : json(); },
          [member](VLMember::Profile& p, const json& value) { p.*member = textFromValue(value); }};
}
ProfileKey dateKey(const char* key, std::optional<VLMember::Date> VLMember::Profile::*member) {
  return {key, [member](const VLMember::Profile& p) { return p.*member ? dateValue(*(p.*member)) : json(); },
          [member](VLMember::Profile& p, const json& value) { p.*member = dateFromValue(value); }};
}

const std::vector<ProfileKey>& profileKeys() {
  using P = VLMember::Profile;
  static const std::vector<ProfileKey> keys{
      countKey("id", &P::id),
      textKey("username", &P::username),
      dateKey("registeredSince", &P::registeredSince),
      dateKey("lastLogin", &P::lastLogin),
      textKey("language", &P::language),
      textKey("roles", &P::roles),
      textKey("eMail", &P::eMail),
      countKey("favoritesCount", &P::favoritesCount),
      countKey("searchJobsCount", &P::searchJobsCount),
      countKey("activeAdvertsCount", &P::activeAdvertsCount),
  };
  return keys;
}

}  // namespace

json VLMember::profileToDictionary(const Profile& p) {
  json map = json::object();
  for (const auto& k : profileKeys()) {
    json value = k.write(p);
    if (!value.is_null()) map[k.key] = std::move(value);
  }
  return map;
}

VLMember::Profile VLMember::profileFromDictionary(const json& map) {
  Profile p;
  if (!map.is_object()) return p;
  static const json null;
  for (const auto& k : profileKeys()) {
    auto it = map.find(k.key);
    k.read(p, it == map.end() ? null : *it);
  }
  return p;
}

void VLMember::load() {
  // The file as it is now: another process sharing the folder may have written it since this process
  // read its settings. Without one, the settings as this process holds them.
  auto& defaults = platform::UserDefaults::standard();
  json stored = defaults.storedObjectForKey(kProfileKey);
  std::string seen = stored.dump();
  if (stored.is_null()) stored = defaults.objectForKey(kProfileKey);
  Profile loaded = profileFromDictionary(stored);
  std::lock_guard lock(mutex_);
  profile_ = std::move(loaded);
  lastSeenProfile_ = std::move(seen);
}

bool VLMember::save() {
  platform::DataFolderLock folder;
  if (profileChangedOnTheFolder()) {
    platform::log("VLMember: another process changed the saved profile; this process's older one is not written");
    return true;
  }
  return writeProfile();
}

bool VLMember::writeProfile() {
  const json map = profileToDictionary(profile());
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObject(kProfileKey, map);
  const bool written = defaults.synchronize();
  std::lock_guard lock(mutex_);
  lastSeenProfile_ = map.dump();
  return written;
}

bool VLMember::profileChangedOnTheFolder() {
  const json stored = platform::UserDefaults::standard().storedObjectForKey(kProfileKey);
  std::lock_guard lock(mutex_);
  return stored.dump() != lastSeenProfile_;
}

bool VLMember::anotherLogInOnTheFolder() {
  const json stored = platform::UserDefaults::standard().storedObjectForKey(kProfileKey);
  std::string seen;
  std::optional<std::string> typed;
  {
    std::lock_guard lock(mutex_);
    seen = lastSeenProfile_;
    typed = profile_.username;
  }
  if (stored.dump() == seen) return false;
  const Profile onDisk = profileFromDictionary(stored);
  return onDisk.lastLogin && onDisk.username && onDisk.username != typed;
}

void VLMember::reset() {
  std::optional<std::string> username;
  {
    std::lock_guard lock(mutex_);
    username = profile_.username;
    profile_ = Profile{};
    password_.reset();
    pendingPassword_.reset();
  }
  if (username) kit::DVKeyChainUtils::deleteItemForUsername(username, std::string(kKeychainService));
}

// ---- password and log-in state ----

VLMember::KeychainRead VLMember::readKeychainPassword(std::optional<std::string>& password) {
  const auto name = username();
  if (!name) return KeychainRead::NotFound;
  kit::DVKeyChainErrorSlot error;
  password = kit::DVKeyChainUtils::getPasswordForUsername(name, std::string(kKeychainService), &error);
  if (error) {
    platform::log("Error retrieving password in keychain: " + describeKeychainError(*error));
    return KeychainRead::Error;
  }
  return password ? KeychainRead::Found : KeychainRead::NotFound;
}

std::optional<std::string> VLMember::password() {
  {
    std::lock_guard lock(mutex_);
    if (pendingPassword_) return pendingPassword_;
  }
  std::optional<std::string> stored;
  const auto read = readKeychainPassword(stored);
  std::lock_guard lock(mutex_);
  // A transient keychain error keeps what was known; only a definite answer replaces it.
  if (read != KeychainRead::Error) password_ = stored;
  return password_;
}

void VLMember::setPassword(std::optional<std::string> password) {
  std::lock_guard lock(mutex_);
  pendingPassword_ = std::move(password);
}

bool VLMember::isLoggedIn() {
  const auto last = lastLogin();
  std::optional<std::string> stored;
  switch (readKeychainPassword(stored)) {
    case KeychainRead::Error:
      return false;
    case KeychainRead::NotFound: {
      {
        std::lock_guard lock(mutex_);
        password_.reset();
      }
      if (last) {
        platform::DataFolderLock folder;
        // Another process logged a member in or out meanwhile: its profile is the folder's state.
        if (profileChangedOnTheFolder()) {
          load();
          std::optional<std::string> again;
          return lastLogin() && readKeychainPassword(again) == KeychainRead::Found;
        }
        forgetEveryMember();
      }
      return false;
    }
    case KeychainRead::Found: {
      std::lock_guard lock(mutex_);
      password_ = stored;
      return last.has_value();
    }
  }
  return false;
}

// ---- log-in ----

kit::DVJsonRequestOperationPtr VLMember::asyncLogin() {
  KIVANO_ASSERT_MAIN_THREAD();
  if (login_.isRunning()) {
    platform::log("Operation in progress, denied.");
    return nullptr;
  }
  {
    // The typed name is not written over a member another process logged in meanwhile; this log-in's
    // reply then finds another name saved and is refused.
    platform::DataFolderLock folder;
    const bool unwritten = !anotherLogInOnTheFolder() && !writeProfile();
    std::lock_guard lock(mutex_);
    typedNameUnwritten_ = unwritten;
  }
  auto result = login_.start(shared_from_this(), {.refusalLogLine = "Operation in progress, denied."});
  return result.refused ? nullptr : result.operation;
}

void VLMember::loginAccepted(Profile read) {
  std::lock_guard lock(mutex_);
  // The typed user name stays: the reply does not carry it.
  read.username = profile_.username;
  profile_ = std::move(read);
  if (pendingPassword_) {
    password_ = std::move(pendingPassword_);
    pendingPassword_.reset();
  }
}

void VLMember::addObserverForLoginOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  login_.addObserver(observer);
}

void VLMember::removeObserverForLoginOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  login_.removeObserver(observer);
}

bool VLMember::deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const json& data,
                                            const platform::http::HeaderMap& headers, kit::DVJsonRequestOperation* operation,
                                            kit::DVOptionalError& error, const std::function<void(std::int32_t)>& progressBlock) {
  return OperationKind::read({&login_}, {operationName, status, data, headers, operation, progressBlock}, error);
}

bool VLMember::readLogin(const OperationReply& reply, kit::DVOptionalError& error) {
  const std::int32_t status = reply.status;
  const json& data = reply.data;
  if (status != 200) {
    error = refusal(kDomain, "a log-in reply with status " + std::to_string(status) + " is not a log-in");
    return false;
  }
  JsonReader reader(data);
  Profile read;
  read.id = reader.int32("Id");
  read.language = reader.text("Language");
  read.eMail = reader.text("EMail");
  const auto lastLoginText = reader.text("LastLogin");
  read.lastLogin = apiDate(lastLoginText);
  read.registeredSince = apiDate(reader.text("RegisteredSince"));
  read.roles = reader.text("Roles");
  read.searchJobsCount = reader.int32("SearchJobsCount");
  read.favoritesCount = reader.int32("FavoritesCount");
  read.activeAdvertsCount = reader.int32("ActiveAdvertsCount");
  if (!reader.ok()) {
    error = refusal(kDomain, "the log-in reply has a value of the wrong type under \"" + reader.failedKey() + "\"");
    return false;
  }
  if (!read.lastLogin) {
    error = refusal(kDomain, "the log-in reply has no readable \"LastLogin\"");
    return false;
  }
  std::optional<std::string> typed, accepted;
  bool typedNameUnwritten = false;
  {
    std::lock_guard lock(mutex_);
    typed = profile_.username;
    accepted = pendingPassword_;
    typedNameUnwritten = typedNameUnwritten_;
  }
  read.username = typed;
  {
    // Check and store in one step among the processes sharing the data folder: the log-in whose typed
    // name is still the saved one wins; the others leave nothing in the keychain.
    platform::DataFolderLock folder;
    const Profile onDisk = profileFromDictionary(platform::UserDefaults::standard().storedObjectForKey(kProfileKey));
    if (onDisk.username != typed) {
      // The typed name never reached the settings file: nobody came first, this device could not write.
      error = typedNameUnwritten ? storageRefusal(kDomain, kSettingsNotWritten)
                                 : refusal(kDomain, "another log-in on this device's data folder came first");
      return false;
    }
    // A log-out of this session that could not be written is finished here, not over this log-in at the
    // next start: the earlier members' passwords go before this one is stored, and its mark once this
    // member's profile is written.
    std::error_code ec;
    const bool logoutUnfinished = std::filesystem::exists(unfinishedLogoutMark(), ec);
    if (logoutUnfinished) {
      kit::DVKeyChainErrorSlot purgeError;
      if (!kit::DVKeyChainUtils::purgeItemsForServiceName(std::string(kKeychainService), &purgeError) && purgeError &&
          purgeError->code != kit::kDVKeyChainStatusItemNotFound)
        platform::log("Error deleting passwords in keychain: " + describeKeychainError(*purgeError));
    }
    if (accepted) {
      kit::DVKeyChainErrorSlot keychainError;
      if (!kit::DVKeyChainUtils::storeUsername(typed, accepted, std::string(kKeychainService), true, &keychainError)) {
        platform::log("Error saving password in keychain: " +
                      (keychainError ? describeKeychainError(*keychainError) : std::string("no user name")));
        // Without its password the next start is logged out: a log-in that cannot be kept is no log-in.
        error = storageRefusal(kDomain, "the log-in could not be kept: the password could not be written to this "
                                        "device's keychain");
        return false;
      }
    }
    const json map = profileToDictionary(read);
    auto& defaults = platform::UserDefaults::standard();
    const json before = defaults.objectForKey(kProfileKey);
    defaults.setObject(kProfileKey, map);
    if (!defaults.synchronize()) {
      // Neither the accepted profile (written by a later write of other settings) nor the password (a
      // password without its member) stays behind.
      defaults.setObject(kProfileKey, before);
      if (accepted) kit::DVKeyChainUtils::deleteItemForUsername(typed, std::string(kKeychainService));
      error = storageRefusal(kDomain, kSettingsNotWritten);
      return false;
    }
    if (logoutUnfinished) std::filesystem::remove(unfinishedLogoutMark(), ec);
    std::lock_guard lock(mutex_);
    lastSeenProfile_ = map.dump();
  }
  std::weak_ptr<VLMember> weak = weak_from_this();
  reply.applyOnSuccess([weak, read = std::move(read)]() mutable {
    if (auto self = weak.lock()) self->loginAccepted(std::move(read));
  });
  return true;
}

// ---- log-out ----

void VLMember::addLogoutParticipant(const std::weak_ptr<LogoutParticipant>& participant) {
  std::lock_guard lock(mutex_);
  logoutParticipants_.push_back(participant);
}

bool VLMember::logout() {
  KIVANO_ASSERT_MAIN_THREAD();
  const std::int32_t leaving = id();
  std::shared_ptr<VLApiClient> client;
  std::vector<std::shared_ptr<LogoutParticipant>> participants;
  {
    std::lock_guard lock(mutex_);
    client = client_.lock();
    for (auto& weak : logoutParticipants_)
      if (auto p = weak.lock()) participants.push_back(std::move(p));
    logoutParticipants_.erase(std::remove_if(logoutParticipants_.begin(), logoutParticipants_.end(),
                                             [](const auto& weak) { return weak.expired(); }),
                              logoutParticipants_.end());
  }
  if (!client) client = modelContext()->apiClient();
  if (client) client->setAuthorizationHeaderEnabled(false);
  // A log-in still running must not bring the leaving member back.
  login_.cancel();
  for (auto& participant : participants) participant->memberWillLogOut(MemberId(leaving));

  // The stored rows go even when no list of the member was made in this process. Rows that cannot be
  // deleted now (a full disk) are deleted by the next start, which finds the member's mark.
  const bool rowsDropped = dropFavoritesAndSearchJobs(leaving);
  if (!rowsDropped) {
    const int mark = ::open(unfinishedRowsMark(leaving).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (mark >= 0) ::close(mark);
    platform::log(mark >= 0 ? "VLMember: the log-out's favourites and search jobs could not be deleted; the next "
                              "start deletes them"
                            : "VLMember: the log-out's favourites and search jobs could not be deleted, nor marked "
                              "for the next start");
  }
  // A log-in of another process sharing the folder may have left its member's password: every member
  // item goes, not only the one of the saved user name.
  platform::DataFolderLock folder;
  std::error_code ec;
  if (forgetEveryMember()) {
    std::filesystem::remove(unfinishedLogoutMark(), ec);
    return rowsDropped;
  }
  // An empty file needs no room on a full disk: the next start finds it and finishes the log-out.
  const int fd = ::open(unfinishedLogoutMark().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  platform::log("VLMember: the log-out could not be written; the next start finishes it");
  return false;
}

bool VLMember::forgetEveryMember() {
  reset();
  kit::DVKeyChainErrorSlot error;
  const bool purged = kit::DVKeyChainUtils::purgeItemsForServiceName(std::string(kKeychainService), &error) ||
                      (error && error->code == kit::kDVKeyChainStatusItemNotFound);
  if (!purged) platform::log("Error deleting passwords in keychain: " + describeKeychainError(*error));
  const bool written = writeProfile();
  if (!written) platform::log("VLMember: the emptied profile could not be written");
  return purged && written;
}

void VLMember::tidyTheFolderAtStart() {
  platform::DataFolderLock folder;
  std::error_code ec;
  const bool logoutUnfinished = std::filesystem::exists(unfinishedLogoutMark(), ec);
  if (logoutUnfinished) {
    platform::log("VLMember: finishing a log-out that could not be written");
    if (forgetEveryMember()) std::filesystem::remove(unfinishedLogoutMark(), ec);
  } else {
    load();
  }
  // The favourites and search jobs a log-out could not delete; a member who logged in again since keeps
  // them as their own.
  for (const std::int32_t member : membersWithRowsLeft()) {
    if (lastLogin() && member == id()) {
      std::filesystem::remove(unfinishedRowsMark(member), ec);
    } else if (modelContext()->databaseManager().isSetUp() && dropFavoritesAndSearchJobs(member)) {
      platform::log("VLMember: deleted the favourites and search jobs of a log-out that could not delete them");
      std::filesystem::remove(unfinishedRowsMark(member), ec);
    }
  }
  if (logoutUnfinished || lastLogin()) return;
  // Logged out: no member password belongs here (a log-in that lost a race between processes may
  // have left one).
  kit::DVKeyChainErrorSlot error;
  if (!kit::DVKeyChainUtils::purgeItemsForServiceName(std::string(kKeychainService), &error) && error &&
      error->code != kit::kDVKeyChainStatusItemNotFound)
    platform::log("Error deleting passwords in keychain: " + describeKeychainError(*error));
}

// ---- stats ----

void VLMember::addObserverForMemberStatsChanged(const std::shared_ptr<StatsObserver>& observer) {
  if (!observer) return;
  std::lock_guard lock(mutex_);
  if (std::find(statsObservers_.begin(), statsObservers_.end(), observer) == statsObservers_.end())
    statsObservers_.push_back(observer);
}

void VLMember::removeObserverForMemberStatsChanged(const std::shared_ptr<StatsObserver>& observer) {
  std::lock_guard lock(mutex_);
  statsObservers_.erase(std::remove(statsObservers_.begin(), statsObservers_.end(), observer), statsObservers_.end());
}

void VLMember::notifyStatsObservers() {
  std::vector<std::shared_ptr<StatsObserver>> observers;
  {
    std::lock_guard lock(mutex_);
    observers = statsObservers_;
  }
  for (auto& observer : observers) observer->memberStatsChanged(*this);
}

void VLMember::setFavoritesCount(std::int32_t count) {
  {
    std::lock_guard lock(mutex_);
    profile_.favoritesCount = count;
  }
  notifyStatsObservers();
}

void VLMember::setSearchJobsCount(std::int32_t count) {
  {
    std::lock_guard lock(mutex_);
    profile_.searchJobsCount = count;
  }
  notifyStatsObservers();
}

void VLMember::setActiveAdvertsCount(std::int32_t count) {
  {
    std::lock_guard lock(mutex_);
    profile_.activeAdvertsCount = count;
  }
  notifyStatsObservers();
}

// ---- roles, forms, accessors ----

bool VLMember::rolesContain(const char* word) const { return rolesHoldWord(roles(), word); }

json VLMember::serialize() const { return json{{"Id", id()}}; }

std::string VLMember::description() {
  const bool hasPassword = password().has_value();
  const bool loggedIn = isLoggedIn();
  const Profile p = profile();
  auto text = [](const std::optional<std::string>& value) { return value ? *value : std::string("(null)"); };
  auto date = [](const std::optional<Date>& value) {
    return value ? VLApiClient::sharedApiDateFormatter().stringFromDate(*value) : std::string("(null)");
  };
  std::string out = "\n\nVLMember";
  out += "\n\tid: " + std::to_string(p.id);
  out += "\n\tusername: " + text(p.username);
  out += std::string("\n\tpassword: ") + (hasPassword ? "(set)" : "(not set)");
  out += std::string("\n\tisLoggedIn: ") + (loggedIn ? "YES" : "NO");
  out += "\n\tlanguage: " + text(p.language);
  out += "\n\tlastLogin: " + date(p.lastLogin);
  out += "\n\tregisteredSince: " + date(p.registeredSince);
  out += "\n\troles: " + text(p.roles);
  out += "\n\temail: " + text(p.eMail);
  out += "\n\tfavoritesCount: " + std::to_string(p.favoritesCount);
  out += "\n\tsearchJobsCount: " + std::to_string(p.searchJobsCount);
  out += "\n\tactiveAdvertsCount: " + std::to_string(p.activeAdvertsCount);
  return out;
}

VLMember::Profile VLMember::profile() const {
  std::lock_guard lock(mutex_);
  return profile_;
}
MemberId VLMember::memberId() const { return MemberId(id()); }
std::int32_t VLMember::id() const {
  std::lock_guard lock(mutex_);
  return profile_.id;
}
void VLMember::setId(std::int32_t id) {
  std::lock_guard lock(mutex_);
  profile_.id = id;
}
std::optional<std::string> VLMember::username() const {
  std::lock_guard lock(mutex_);
  return profile_.username;
}
void VLMember::setUsername(std::optional<std::string> username) {
  std::lock_guard lock(mutex_);
  profile_.username = std::move(username);
}
std::optional<VLMember::Date> VLMember::registeredSince() const {
  std::lock_guard lock(mutex_);
  return profile_.registeredSince;
}
std::optional<VLMember::Date> VLMember::lastLogin() const {
  std::lock_guard lock(mutex_);
  return profile_.lastLogin;
}
std::optional<std::string> VLMember::language() const {
  std::lock_guard lock(mutex_);
  return profile_.language;
}
std::optional<std::string> VLMember::roles() const {
  std::lock_guard lock(mutex_);
  return profile_.roles;
}
void VLMember::setRoles(std::optional<std::string> roles) {
  std::lock_guard lock(mutex_);
  profile_.roles = std::move(roles);
}
std::optional<std::string> VLMember::eMail() const {
  std::lock_guard lock(mutex_);
  return profile_.eMail;
}
std::int32_t VLMember::favoritesCount() const {
  std::lock_guard lock(mutex_);
  return profile_.favoritesCount;
}
std::int32_t VLMember::searchJobsCount() const {
  std::lock_guard lock(mutex_);
  return profile_.searchJobsCount;
}
std::int32_t VLMember::activeAdvertsCount() const {
  std::lock_guard lock(mutex_);
  return profile_.activeAdvertsCount;
}

}  // namespace velmo
