/*
 * Implements the keychain helper calls on top of one process-wide DVKeyChainStore, which store()
 * chooses lazily unless setStore installed one. Each call checks that its arguments are present
 * and clears or fills the optional error slot from the store's status codes. A missing item is
 * answered with nullopt and no error. storeUsername reads first: an item it cannot read is deleted
 * and then added again, and an unchanged value causes no write. The UDID calls are the same calls
 * with the fixed account kUdidAccount.
 */
#include "kit/security/DVKeyChainUtils.h"

#include <mutex>

#include "kit/security/DVSecretServiceKeyChainStore.h"
#include "platform/Log.h"

namespace kit {

namespace {

std::mutex gStoreMutex;
// store() returns a shared_ptr copy, so a caller keeps its store alive even if setStore replaces
// this one meanwhile.
std::shared_ptr<DVKeyChainStore> gStore;

// A null slot means the caller does not want the error.
void setError(DVKeyChainErrorSlot* slot, int code) {
  if (slot) *slot = DVKeyChainError{code};
}

void clearError(DVKeyChainErrorSlot* slot) {
  if (slot) slot->reset();
}

}  // namespace

void DVKeyChainUtils::setStore(std::shared_ptr<DVKeyChainStore> store) {
  std::lock_guard lock(gStoreMutex);
  gStore = std::move(store);
}

std::shared_ptr<DVKeyChainStore> DVKeyChainUtils::store() {
  std::lock_guard lock(gStoreMutex);
  if (!gStore) {
    // Chosen once per process: a Secret Service that appears later is used from the next start on.
    const bool desktop = DVSecretServiceKeyChainStore::serviceReachable();
    if (desktop) platform::log("Keychain: passwords are kept in the Secret Service");
    gStore = makeDeviceKeyChainStore(desktop);
  }
  return gStore;
}

std::optional<std::string> DVKeyChainUtils::getPasswordForUsername(const Text& username, const Text& serviceName,
                                                                   DVKeyChainErrorSlot* error) {
  // A missing argument is reported before the store is chosen or touched.
  if (!username || !serviceName) {
    setError(error, kDVKeyChainErrorMissingArgument);
    return std::nullopt;
  }
  clearError(error);
  auto keychain = store();
  // First the attributes: a missing item is an ordinary answer, not an error.
  int status = keychain->findItem(*serviceName, *username);
  // A missing item returns nullopt with the error slot left cleared.
  if (status == kDVKeyChainStatusItemNotFound) return std::nullopt;
  if (status != kDVKeyChainStatusSuccess) {
    setError(error, status);
    return std::nullopt;
  }
  std::optional<std::string> data;
  status = keychain->copyData(*serviceName, *username, data);
  // An item that findItem just saw but copyData cannot find is reported as unreadable data rather
  // than as missing.
  if (status == kDVKeyChainStatusItemNotFound) {
    setError(error, kDVKeyChainErrorUnreadableData);
    return std::nullopt;
  }
  if (status != kDVKeyChainStatusSuccess) {
    setError(error, status);
    return std::nullopt;
  }
  // The store answered success without data, as the file store does for data that is not valid
  // hex.
  if (!data) {
    setError(error, kDVKeyChainErrorUnreadableData);
    return std::nullopt;
  }
  return data;
}

bool DVKeyChainUtils::storeUsername(const Text& username, const Text& password, const Text& serviceName,
                                    bool updateExisting, DVKeyChainErrorSlot* error) {
  if (!username || !password || !serviceName) {
    setError(error, kDVKeyChainErrorMissingArgument);
    return false;
  }
  DVKeyChainErrorSlot readError;
  std::optional<std::string> existing = getPasswordForUsername(username, serviceName, &readError);
  // After a successful delete the slot is empty again and existing is nullopt, so the item is
  // added afresh below.
  if (readError && readError->code == kDVKeyChainErrorUnreadableData) {
    // An item we cannot read is replaced; the delete's outcome decides whether we can go on.
    readError.reset();
    deleteItemForUsername(username, serviceName, &readError);
  }
  if (readError) {
    if (error) *error = readError;
    return false;
  }
  clearError(error);

  auto keychain = store();
  int status;
  if (existing) {
    // An unchanged password, or an existing item with updateExisting false, returns true without
    // writing.
    if (*existing == *password || !updateExisting) return true;
    // The service name also serves as the label, as in addItem, so updateItem's label match finds
    // items stored here.
    status = keychain->updateItem(*serviceName, *serviceName, *username, *password);
  } else {
    status = keychain->addItem(*serviceName, *serviceName, *username, *password);
  }
  if (status != kDVKeyChainStatusSuccess) {
    setError(error, status);
    return false;
  }
  return true;
}

bool DVKeyChainUtils::deleteItemForUsername(const Text& username, const Text& serviceName,
                                            DVKeyChainErrorSlot* error) {
  if (!username || !serviceName) {
    setError(error, kDVKeyChainErrorMissingArgument);
    return false;
  }
  clearError(error);
  // Deleting an item that does not exist sets the not-found status in the slot and returns false.
  int status = store()->deleteItems(*serviceName, *username);
  if (status != kDVKeyChainStatusSuccess) {
    setError(error, status);
    return false;
  }
  return true;
}

bool DVKeyChainUtils::purgeItemsForServiceName(const Text& serviceName, DVKeyChainErrorSlot* error) {
  if (!serviceName) {
    setError(error, kDVKeyChainErrorMissingArgument);
    return false;
  }
  clearError(error);
  // With nullopt as the account, the store deletes every account of the service. A service with no
  // items gives not-found and false.
  int status = store()->deleteItems(*serviceName, std::nullopt);
  if (status != kDVKeyChainStatusSuccess) {
    setError(error, status);
    return false;
  }
  return true;
}

std::optional<std::string> DVKeyChainUtils::getUDIDForServiceName(const Text& serviceName,
                                                                  DVKeyChainErrorSlot* error) {
  return getPasswordForUsername(std::string(kUdidAccount), serviceName, error);
}

bool DVKeyChainUtils::storeUDID(const Text& udid, const Text& serviceName, DVKeyChainErrorSlot* error) {
  return storeUsername(std::string(kUdidAccount), udid, serviceName, true, error);
}

// The udid argument is ignored: whatever id is stored under the service is deleted.
bool DVKeyChainUtils::deleteUDID(const Text& /*udid*/, const Text& serviceName, DVKeyChainErrorSlot* error) {
  return deleteItemForUsername(std::string(kUdidAccount), serviceName, error);
}

}  // namespace kit
