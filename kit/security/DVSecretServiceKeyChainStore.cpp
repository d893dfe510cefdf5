#include "kit/security/DVSecretServiceKeyChainStore.h"

#include <dlfcn.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <type_traits>

#include "kit/security/DVKeyChainUtils.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";

// libsecret (and GLib and GIO under it) is opened on first use rather than linked: a run that never
// meets a session bus, as every command-line run on a server, does not pay for loading a dozen libraries.
struct SecretLibrary {
  decltype(&secret_password_lookupv_binary_sync) passwordLookup;
  decltype(&secret_password_storev_binary_sync) passwordStore;
  decltype(&secret_password_clearv_sync) passwordClear;
  decltype(&secret_value_new) valueNew;
  decltype(&secret_value_get) valueGet;
  decltype(&secret_value_unref) valueUnref;
  decltype(&g_hash_table_new) hashTableNew;
  decltype(&g_hash_table_insert) hashTableInsert;
  decltype(&g_hash_table_unref) hashTableUnref;
  decltype(&g_str_hash) strHash;
  decltype(&g_str_equal) strEqual;
  decltype(&g_clear_error) clearError;
  decltype(&g_utf8_validate) utf8Validate;
  decltype(&g_variant_new) variantNew;
  decltype(&g_variant_get) variantGet;
  decltype(&g_variant_unref) variantUnref;
  decltype(&g_object_unref) objectUnref;
  decltype(&g_dbus_connection_new_for_address_sync) connectionNew;
  decltype(&g_dbus_connection_call_sync) connectionCall;
  decltype(&g_dbus_connection_close_sync) connectionClose;
};

// Null when the library or one of its functions is missing (logged once).
const SecretLibrary* secretLibrary() {
  static const std::optional<SecretLibrary> library = []() -> std::optional<SecretLibrary> {
    void* handle = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = ::dlerror();
      platform::log(std::string("Secret Service: libsecret cannot be loaded: ") + (reason ? reason : "?"));
      return std::nullopt;
    }
    SecretLibrary l{};
    bool complete = true;
    // The library's own dependencies (GLib, GIO) answer through its handle as well.
    auto bind = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
      if (!function) {
        platform::log(std::string("Secret Service: libsecret has no ") + name);
        complete = false;
      }
    };
    bind(l.passwordLookup, "secret_password_lookupv_binary_sync");
    bind(l.passwordStore, "secret_password_storev_binary_sync");
    bind(l.passwordClear, "secret_password_clearv_sync");
    bind(l.valueNew, "secret_value_new");
    bind(l.valueGet, "secret_value_get");
    bind(l.valueUnref, "secret_value_unref");
    bind(l.hashTableNew, "g_hash_table_new");
    bind(l.hashTableInsert, "g_hash_table_insert");
    bind(l.hashTableUnref, "g_hash_table_unref");
    bind(l.strHash, "g_str_hash");
    bind(l.strEqual, "g_str_equal");
    bind(l.clearError, "g_clear_error");
    bind(l.utf8Validate, "g_utf8_validate");
    bind(l.variantNew, "g_variant_new");
    bind(l.variantGet, "g_variant_get");
    bind(l.variantUnref, "g_variant_unref");
    bind(l.objectUnref, "g_object_unref");
    bind(l.connectionNew, "g_dbus_connection_new_for_address_sync");
    bind(l.connectionCall, "g_dbus_connection_call_sync");
    bind(l.connectionClose, "g_dbus_connection_close_sync");
    if (!complete) return std::nullopt;
    return l;
  }();
  return library ? &*library : nullptr;
}

// One lock for every call into the service: each call is a round trip of its own.
std::mutex& serviceMutex() {
  static std::mutex mutex;
  return mutex;
}

const SecretSchema* schema() {
  static const SecretSchema instance = [] {
    SecretSchema s{};
    s.name = "ch.kivano.Keychain";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &instance;
}

// The attributes of one item, or of every item of a service when `account` is null. The table borrows
// the strings.
struct Attributes {
  Attributes(const SecretLibrary& lib, const std::string& folder, const std::string& service,
             const std::string* account)
      : lib(lib), table(lib.hashTableNew(lib.strHash, lib.strEqual)) {
    lib.hashTableInsert(table, const_cast<char*>("folder"), const_cast<char*>(folder.c_str()));
    lib.hashTableInsert(table, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    if (account) lib.hashTableInsert(table, const_cast<char*>("account"), const_cast<char*>(account->c_str()));
  }
  ~Attributes() { lib.hashTableUnref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  const SecretLibrary& lib;
  GHashTable* table;
};

// A failure of the service (not running any more, locked and not unlocked, a refused prompt) is an I/O
// failure of the keychain. The message is the service's and never holds an item's data.
int failure(const SecretLibrary& lib, GError* error, const char* what) {
  platform::log(std::string("Secret Service ") + what + " failed: " + (error && error->message ? error->message : "?"));
  lib.clearError(&error);
  return kDVKeyChainStatusIOError;
}

// Status 0 with `data` set when the item exists, ItemNotFound when not, else the failure.
int lookup(const std::string& folder, const std::string& service, const std::string& account,
           std::optional<std::string>* data) {
  const SecretLibrary* lib = secretLibrary();
  if (!lib) return kDVKeyChainStatusIOError;
  Attributes attributes(*lib, folder, service, &account);
  GError* error = nullptr;
  SecretValue* value = lib->passwordLookup(schema(), attributes.table, nullptr, &error);
  if (error) return failure(*lib, error, "lookup");
  if (!value) return kDVKeyChainStatusItemNotFound;
  if (data) {
    gsize length = 0;
    const gchar* bytes = lib->valueGet(value, &length);
    *data = std::string(bytes, length);
  }
  lib->valueUnref(value);
  return kDVKeyChainStatusSuccess;
}

int store(const std::string& folder, const std::string& service, const std::string& label,
          const std::string& account, const std::string& data) {
  const SecretLibrary* lib = secretLibrary();
  if (!lib) return kDVKeyChainStatusIOError;
  Attributes attributes(*lib, folder, service, &account);
  const char* type = lib->utf8Validate(data.data(), static_cast<gssize>(data.size()), nullptr)
                         ? "text/plain"
                         : "application/octet-stream";
  SecretValue* value = lib->valueNew(data.data(), static_cast<gssize>(data.size()), type);
  // The label is what a keyring manager shows; the user name is no secret.
  const std::string shown = label + " (" + account + ")";
  GError* error = nullptr;
  const gboolean stored = lib->passwordStore(schema(), attributes.table, SECRET_COLLECTION_DEFAULT, shown.c_str(),
                                             value, nullptr, &error);
  lib->valueUnref(value);
  if (!stored || error) return failure(*lib, error, "store");
  return kDVKeyChainStatusSuccess;
}

// True when the service runs: a service the bus could only start (installed, but its keyring never
// unlocked, as on a server) would fail every store.
bool serviceRuns(const SecretLibrary& lib, GDBusConnection* connection) {
  GError* error = nullptr;
  // A type string is its own GVariantType (GLib's unchecked form of G_VARIANT_TYPE).
  GVariant* owned = lib.connectionCall(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "NameHasOwner",
                                       lib.variantNew("(s)", kSecretServiceName),
                                       reinterpret_cast<const GVariantType*>("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
                                       nullptr, &error);
  if (!owned) {
    lib.clearError(&error);
    return false;
  }
  gboolean hasOwner = FALSE;
  lib.variantGet(owned, "(b)", &hasOwner);
  lib.variantUnref(owned);
  return hasOwner;
}

}  // namespace

DVSecretServiceKeyChainStore::DVSecretServiceKeyChainStore(fs::path dataFolder)
    : fixedFolder_(std::move(dataFolder)) {}

std::string DVSecretServiceKeyChainStore::folder() const {
  const fs::path folder = fixedFolder_ ? *fixedFolder_ : platform::Paths::dataDir();
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  return (ec ? folder : canonical).lexically_normal().string();
}

bool DVSecretServiceKeyChainStore::serviceReachable() {
  std::string address;
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) {
    address = env;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ec;
    const fs::path bus = fs::path(runtime) / "bus";
    if (fs::is_socket(bus, ec)) address = "unix:path=" + bus.string();
  }
  // Without an address GLib would try to launch a bus of its own: a session without one has no service.
  if (address.empty()) return false;
  const SecretLibrary* lib = secretLibrary();
  if (!lib) return false;
  GError* error = nullptr;
  GDBusConnection* connection = lib->connectionNew(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) {
    lib->clearError(&error);
    return false;
  }
  const bool runs = serviceRuns(*lib, connection);
  lib->connectionClose(connection, nullptr, nullptr);
  lib->objectUnref(connection);
  return runs;
}

int DVSecretServiceKeyChainStore::findItem(const std::string& service, const std::string& account) {
  std::lock_guard lock(serviceMutex());
  return lookup(folder(), service, account, nullptr);
}

int DVSecretServiceKeyChainStore::copyData(const std::string& service, const std::string& account,
                                           std::optional<std::string>& data) {
  data.reset();
  std::lock_guard lock(serviceMutex());
  return lookup(folder(), service, account, &data);
}

int DVSecretServiceKeyChainStore::addItem(const std::string& service, const std::string& label,
                                          const std::string& account, const std::string& data) {
  std::lock_guard lock(serviceMutex());
  const std::string where = folder();
  const int status = lookup(where, service, account, nullptr);
  if (status == kDVKeyChainStatusSuccess) return kDVKeyChainStatusDuplicateItem;
  if (status != kDVKeyChainStatusItemNotFound) return status;
  return store(where, service, label, account, data);
}

int DVSecretServiceKeyChainStore::updateItem(const std::string& service, const std::string& label,
                                             const std::string& account, const std::string& data) {
  std::lock_guard lock(serviceMutex());
  const std::string where = folder();
  if (int status = lookup(where, service, account, nullptr); status != kDVKeyChainStatusSuccess) return status;
  // Storing under the same attributes replaces the item's secret.
  return store(where, service, label, account, data);
}

int DVSecretServiceKeyChainStore::deleteItems(const std::string& service, const std::optional<std::string>& account) {
  std::lock_guard lock(serviceMutex());
  const std::string where = folder();
  const SecretLibrary* lib = secretLibrary();
  if (!lib) return kDVKeyChainStatusIOError;
  Attributes attributes(*lib, where, service, account ? &*account : nullptr);
  GError* error = nullptr;
  const gboolean removed = lib->passwordClear(schema(), attributes.table, nullptr, &error);
  if (error) return failure(*lib, error, "delete");
  return removed ? kDVKeyChainStatusSuccess : kDVKeyChainStatusItemNotFound;
}

// The desktop store.

namespace {

bool isDeviceId(const std::string& account) { return account == DVKeyChainUtils::kUdidAccount; }

}  // namespace

DVDesktopKeyChainStore::DVDesktopKeyChainStore(std::shared_ptr<DVKeyChainStore> secrets,
                                               std::shared_ptr<DVKeyChainStore> file)
    : secrets_(std::move(secrets)), file_(std::move(file)) {}

int DVDesktopKeyChainStore::findItem(const std::string& service, const std::string& account) {
  if (isDeviceId(account)) return file_->findItem(service, account);
  const int status = secrets_->findItem(service, account);
  return status == kDVKeyChainStatusItemNotFound ? file_->findItem(service, account) : status;
}

int DVDesktopKeyChainStore::copyData(const std::string& service, const std::string& account,
                                     std::optional<std::string>& data) {
  if (isDeviceId(account)) return file_->copyData(service, account, data);
  const int status = secrets_->copyData(service, account, data);
  return status == kDVKeyChainStatusItemNotFound ? file_->copyData(service, account, data) : status;
}

int DVDesktopKeyChainStore::addItem(const std::string& service, const std::string& label, const std::string& account,
                                    const std::string& data) {
  if (isDeviceId(account)) return file_->addItem(service, label, account, data);
  const int status = secrets_->addItem(service, label, account, data);
  // No copy of the password stays behind in the file.
  if (status == kDVKeyChainStatusSuccess) file_->deleteItems(service, account);
  return status;
}

int DVDesktopKeyChainStore::updateItem(const std::string& service, const std::string& label,
                                       const std::string& account, const std::string& data) {
  if (isDeviceId(account)) return file_->updateItem(service, label, account, data);
  int status = secrets_->updateItem(service, label, account, data);
  if (status != kDVKeyChainStatusItemNotFound) return status;
  // A password from the file (stored before the service ran) moves into the service.
  if (file_->findItem(service, account) != kDVKeyChainStatusSuccess) return kDVKeyChainStatusItemNotFound;
  status = secrets_->addItem(service, label, account, data);
  if (status == kDVKeyChainStatusSuccess) file_->deleteItems(service, account);
  return status;
}

int DVDesktopKeyChainStore::deleteItems(const std::string& service, const std::optional<std::string>& account) {
  if (account && isDeviceId(*account)) return file_->deleteItems(service, account);
  // Both places: a password may still sit in the file from before the service ran.
  const int inService = secrets_->deleteItems(service, account);
  const int inFile = file_->deleteItems(service, account);
  for (int status : {inService, inFile})
    if (status != kDVKeyChainStatusSuccess && status != kDVKeyChainStatusItemNotFound) return status;
  return inService == kDVKeyChainStatusSuccess || inFile == kDVKeyChainStatusSuccess ? kDVKeyChainStatusSuccess
                                                                                     : kDVKeyChainStatusItemNotFound;
}

std::shared_ptr<DVKeyChainStore> makeDeviceKeyChainStore(bool secretServiceReachable) {
  auto file = std::make_shared<DVFileKeyChainStore>();
  if (!secretServiceReachable) return file;
  return std::make_shared<DVDesktopKeyChainStore>(std::make_shared<DVSecretServiceKeyChainStore>(), file);
}

}  // namespace kit
