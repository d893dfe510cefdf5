#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVSqlValue.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"
#include "velmo/models/base/TypedId.h"

namespace velmo {

class VLApiClient;

// The member signed in on this device, or the empty member (id 0). The profile lives in the user
// defaults under "Profile"; the password lives in the keychain (service "Velmo", account = user name)
// and only once the back-end has accepted it.
//
//   auto member = VLMember::create();          // loads the saved profile, no request
//   member->installInClient(*client);          // Basic authorization and the member id come from it
//   member->setUsername("max"); member->setPassword("...");
//   member->addObserverForLoginOperation(adapter);
//   member->asyncLogin();                      // on success: member->isLoggedIn()
//
// Main thread. The log-in reply is read on the reply queue into a profile of its own, applied on the
// main thread when the operation reports success; fields are mutex-guarded because the API client
// reads the credentials wherever it builds an operation.
class VLMember : public kit::DVDeserializationDelegate, public std::enable_shared_from_this<VLMember> {
 public:
  using Ptr = std::shared_ptr<VLMember>;
  using Date = kit::DVDate;
  static constexpr const char* kLoginOperationName = "LoginOperationName";
  static constexpr const char* kProfileKey = "Profile";
  static constexpr const char* kKeychainService = "Velmo";

  // What the profile holds; the password is never part of it.
  struct Profile {
    std::int32_t id = 0;
    std::optional<std::string> username;
    std::optional<Date> registeredSince;
    std::optional<Date> lastLogin;
    std::optional<std::string> language;
    std::optional<std::string> roles;
    std::optional<std::string> eMail;
    std::int32_t favoritesCount = 0;
    std::int32_t searchJobsCount = 0;
    std::int32_t activeAdvertsCount = 0;
  };

  // Told of every count change and of each successful log-in.
  class StatsObserver {
   public:
    virtual ~StatsObserver() = default;
    virtual void memberStatsChanged(const VLMember& member) = 0;
  };

  // A holder of per-member data on the device (the favourites, the search jobs, the own adverts) that
  // must let go of it when the member logs out. Called with the leaving member's id, before the reset.
  class LogoutParticipant {
   public:
    virtual ~LogoutParticipant() = default;
    virtual void memberWillLogOut(MemberId leaving) = 0;
  };

  // Made once by the owner of the process-wide objects; loads the saved profile.
  static Ptr create();
  VLMember();

  // The member becomes the client's source of Basic-authorization credentials and of the current
  // member id (the per-member lists follow it). The client holds the member weakly.
  void installInClient(VLApiClient& client);

  void load();
  // Writes the profile and flushes the user defaults at once. The app calls it on going to the
  // background and on termination. A process never writes a profile older than the folder's: when
  // another process sharing the data folder wrote the profile since this member last read or wrote it
  // (a log-in or a log-out of its own), nothing is written. False when the write failed.
  bool save();
  // Deletes the keychain item of the user name, empties the profile (counts 0, unsaved).
  void reset();

  // The keychain password of the user name, or the typed one while its log-in is pending.
  std::optional<std::string> password();
  // Held in memory only; written to the keychain when a log-in with it succeeds.
  void setPassword(std::optional<std::string> password);
  // True when a last log-in date and a keychain password are both there. A definite "no item" with a
  // last log-in date resets and saves the member; any other keychain error answers false and changes
  // nothing.
  bool isLoggedIn();

  // GET "members" with Basic authorization. Null (and "Operation in progress, denied.") while one runs.
  // Processes sharing the data folder log in one at a time: the typed profile is saved, and an accepted
  // reply checked and stored (keychain and profile), under the folder's lock; a reply whose typed user
  // name is no longer the saved one (another log-in came first) is refused (1000).
  kit::DVJsonRequestOperationPtr asyncLogin();
  void addObserverForLoginOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForLoginOperation(const kit::DVOperationObserverAdapterPtr& observer);
  kit::DVJsonRequestOperationPtr loginOperation() const { return login_.operation(); }
  kit::DVOperationObserverAdapterPtr loginDetailsOperationObserver() const { return login_.observer(); }

  // Local only: the client's Authorization header goes, then the participants and the stored
  // favourites and search jobs of the member, then, under the data folder's lock, every member password
  // of the keychain (also one a log-in of another process left) and the profile. False when the
  // favourites and search jobs, the keychain or the settings could not be written: marks in the data
  // folder then have the next start finish the log-out whole.
  bool logout();
  void addLogoutParticipant(const std::weak_ptr<LogoutParticipant>& participant);

  void addObserverForMemberStatsChanged(const std::shared_ptr<StatsObserver>& observer);
  void removeObserverForMemberStatsChanged(const std::shared_ptr<StatsObserver>& observer);

  // Whole words of the roles text, the rule the seller record uses too ("nonmember" is no member).
  bool isSmsValidated() const { return rolesContain("smsValidated"); }
  bool isNonConfirmed() const { return rolesContain("nonConfirmed"); }
  bool isMember() const { return rolesContain("member"); }

  // {"Id": id}; the member keeps no address of its own.
  nlohmann::json serialize() const;
  // A debug text; says whether a password is set, never what it is.
  std::string description();

  // Reads a 200 reply into a profile of its own; refuses (1000) anything else, including a reply
  // without a readable "LastLogin". Applied on the main thread when the operation succeeds.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

  // Field accessors (copies).
  Profile profile() const;
  MemberId memberId() const;
  std::int32_t id() const;
  void setId(std::int32_t id);
  std::optional<std::string> username() const;
  void setUsername(std::optional<std::string> username);
  std::optional<Date> registeredSince() const;
  std::optional<Date> lastLogin() const;
  std::optional<std::string> language() const;
  std::optional<std::string> roles() const;
  void setRoles(std::optional<std::string> roles);
  std::optional<std::string> eMail() const;
  std::int32_t favoritesCount() const;
  std::int32_t searchJobsCount() const;
  std::int32_t activeAdvertsCount() const;
  // Each setter tells every stats observer, also when the value did not change.
  void setFavoritesCount(std::int32_t count);
  void setSearchJobsCount(std::int32_t count);
  void setActiveAdvertsCount(std::int32_t count);

  // The profile map as saved, and the reverse (dates as tagged date values, see the .cpp).
  static nlohmann::json profileToDictionary(const Profile& profile);
  static Profile profileFromDictionary(const nlohmann::json& map);

 private:
  enum class KeychainRead { Found, NotFound, Error };
  // At the start, under the data folder's lock: finishes a log-out that could not write (the profile and
  // passwords, and the favourites and search jobs of a member not logged in again), and removes the
  // member passwords of a folder whose profile reads logged out (a lost log-in race may have left one).
  void tidyTheFolderAtStart();
  // Every member item of the keychain goes and the emptied profile is written. False when either failed.
  bool forgetEveryMember();
  // Writes the profile as it is in memory, whatever the folder holds. False when the write failed.
  bool writeProfile();
  KeychainRead readKeychainPassword(std::optional<std::string>& password);
  bool rolesContain(const char* word) const;
  void notifyStatsObservers();
  bool readLogin(const OperationReply& reply, kit::DVOptionalError& error);
  // The profile of an accepted log-in, swapped in on the main thread before the observers hear of it.
  void loginAccepted(Profile read);
  // Under the data folder's lock: another process sharing the folder logged a member in since this
  // member last read or wrote the profile.
  bool anotherLogInOnTheFolder();
  // Under the data folder's lock: another process wrote the profile since this member last read or
  // wrote it (a log-in of its own, pending or accepted, or a log-out).
  bool profileChangedOnTheFolder();
  void forgetPendingPassword();

  // A success whose reply was not read and accepted (a 2xx without a body is never read) is refused.
  OperationKind login_;
  mutable std::mutex mutex_;
  Profile profile_;
  std::optional<std::string> password_;         // the last one read or accepted
  std::optional<std::string> pendingPassword_;  // typed, not yet accepted by the back-end
  std::string lastSeenProfile_;                 // the saved profile as this member last read or wrote it
  bool typedNameUnwritten_ = false;             // the running log-in's typed name could not be written
  std::vector<std::shared_ptr<StatsObserver>> statsObservers_;
  std::vector<std::weak_ptr<LogoutParticipant>> logoutParticipants_;
  std::weak_ptr<VLApiClient> client_;
};

}  // namespace velmo
