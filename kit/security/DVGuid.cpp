#include "kit/security/DVGuid.h"

#include <uuid/uuid.h>

#include <filesystem>
#include <mutex>
#include <optional>

#include "kit/security/DVKeyChainUtils.h"
#include "platform/DeviceInfo.h"
#include "platform/Paths.h"

namespace kit {

namespace {
std::mutex gMutex;
std::optional<std::string> gDeviceId;
// The data folder the held id was read for: the keychain keeps its items per data folder.
std::filesystem::path gDeviceIdFolder;
}  // namespace

std::string DVGuid::generateUuidString() {
  uuid_t uuid;
  uuid_generate(uuid);
  char text[37];
  uuid_unparse_upper(uuid, text);
  return text;
}

std::string DVGuid::uniqueDeviceIdentifier() {
  // Held under the lock so that concurrent first calls agree on one id.
  std::lock_guard lock(gMutex);
  const auto folder = platform::Paths::dataDir();
  if (gDeviceId && gDeviceIdFolder == folder) return *gDeviceId;
  gDeviceIdFolder = folder;
  const std::string service = platform::BundleInfo::identifier();
  if (auto stored = DVKeyChainUtils::getUDIDForServiceName(service)) {
    gDeviceId = *stored;
  } else {
    gDeviceId = generateUuidString();
    // A failed store leaves the id for this process only; the next start makes another.
    DVKeyChainUtils::storeUDID(*gDeviceId, service);
  }
  return *gDeviceId;
}

void DVGuid::resetForTesting() {
  std::lock_guard lock(gMutex);
  gDeviceId.reset();
}

}  // namespace kit
