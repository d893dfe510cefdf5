/*
 * Keeps keychain items in one JSON document of the form {"items": [...]}, where each item holds
 * service, account, label and hex-encoded data strings. Every public call takes the process-wide
 * store lock and loads the whole file through loadItems. It then works on the array in memory and,
 * for changes, writes the array back through saveItems, so no state survives between calls except
 * the file. loadItems treats a missing file as an empty keychain and moves an unparseable file
 * aside. saveItems makes sure the private folder exists and writes the file with owner-only
 * rights.
 */
#include "kit/security/DVKeyChainStore.h"

#include <sys/stat.h>

#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeJson.h"

namespace kit {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One lock for every file store of the process: each call is a whole read-modify-write of the file.
std::mutex& storeMutex() {
  // A function-local static is initialised once and thread-safely; it is shared by every store
  // instance, even those on different files.
  static std::mutex mutex;
  return mutex;
}

// The data is kept hex-encoded so that any bytes survive the JSON text.
std::string toHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // The high nibble comes first, so byte 0xA7 becomes "a7" and the output is twice the input's
    // length.
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0xF]);
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> fromHex(const std::string& hex) {
  // An odd length or a non-hex digit gives nullopt; copyData then still reports success, with no
  // data.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexValue(hex[i]);
    int lo = hexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For example, "4F" gives 4*16+15 = 79.
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::string textField(const json& item, const char* key) {
  auto it = item.find(key);
  // A missing or non-string field reads as an empty string, so an item without an account matches
  // a query for the empty account.
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool matches(const json& item, const std::string& service, const std::optional<std::string>& account) {
  if (!item.is_object() || textField(item, "service") != service) return false;
  // A nullopt account matches every account of the service, which is how deleteItems purges a
  // whole service.
  return !account || textField(item, "account") == *account;
}

// A file that is not a keychain would fail every call, and the device id (kept here) would be new on
// every run: it is moved aside once, with one log line, and a fresh keychain starts. Status 0 when
// the file is out of the way.
int moveAsideCorrupt(const fs::path& file) {
  // The suffix is the current time in seconds from time().
  const fs::path aside = file.string() + ".corrupt-" + std::to_string(::time(nullptr));
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    platform::log("Keychain file " + file.string() + " is unreadable and could not be moved aside: " + ec.message());
    return kDVKeyChainStatusDecodeError;
  }
  platform::log("Keychain file " + file.string() + " was unreadable; moved to " + aside.string() +
                ", a new keychain is started");
  return kDVKeyChainStatusSuccess;
}

// The items of the file; an absent file is an empty keychain. Status 0 or the failure.
int loadItems(const fs::path& file, json& items) {
  items = json::array();
  std::error_code ec;
  // An error from exists() is reported as an IO error. A file that does not exist is a success
  // with the empty array set above.
  if (!fs::exists(file, ec)) return ec ? kDVKeyChainStatusIOError : kDVKeyChainStatusSuccess;
  std::string text;
  // A read failure is an IO error, not corruption, so the file is not moved aside in that case.
  if (!platform::Paths::readFile(file, text)) return kDVKeyChainStatusIOError;
  json doc = platform::parseJson(text);
  auto it = doc.is_object() ? doc.find("items") : doc.end();
  // Anything other than an object with an array under "items" is moved aside. When that succeeds,
  // the caller goes on with the empty array set above, as with a fresh keychain.
  if (!doc.is_object() || it == doc.end() || !it->is_array()) return moveAsideCorrupt(file);
  items = std::move(*it);
  return kDVKeyChainStatusSuccess;
}

int saveItems(const fs::path& file, const json& items) {
  const fs::path folder = file.parent_path();
  // A failure here returns before anything is written, so the old file is kept.
  if (!platform::Paths::ensurePrivateDirectory(folder)) return kDVKeyChainStatusIOError;
  // The folder may predate us with looser rights: the keychain is for this user only.
  ::chmod(folder.c_str(), 0700);
  json doc = {{"items", items}};
  // The file is written with mode 0600 through the atomic write helper, so the new content
  // replaces the old as a whole.
  if (!platform::Paths::writeFileAtomically(file, platform::dumpJson(doc, 1), 0600))
    return kDVKeyChainStatusIOError;
  return kDVKeyChainStatusSuccess;
}

}  // namespace

DVFileKeyChainStore::DVFileKeyChainStore(fs::path file) : fixedFile_(std::move(file)) {}

fs::path DVFileKeyChainStore::file() const {
  // A fixed file wins. Otherwise the path is computed again from the current data folder on each
  // call.
  if (fixedFile_) return *fixedFile_;
  return platform::Paths::dataDir() / "Keychain" / "keychain.json";
}

int DVFileKeyChainStore::findItem(const std::string& service, const std::string& account) {
  std::lock_guard lock(storeMutex());
  json items;
  // A failing load returns its status unchanged, whether IO error or decode error.
  if (int status = loadItems(file(), items); status != 0) return status;
  for (const auto& item : items)
    if (matches(item, service, account)) return kDVKeyChainStatusSuccess;
  return kDVKeyChainStatusItemNotFound;
}

int DVFileKeyChainStore::copyData(const std::string& service, const std::string& account,
                                  std::optional<std::string>& data) {
  // The output is reset first, so every early return leaves it empty.
  data.reset();
  std::lock_guard lock(storeMutex());
  json items;
  if (int status = loadItems(file(), items); status != 0) return status;
  for (const auto& item : items) {
    if (!matches(item, service, account)) continue;
    auto it = item.find("data");
    // Only the first match is read. Data that is missing, not a string or not valid hex leaves the
    // output empty while the status is success.
    if (it != item.end() && it->is_string()) data = fromHex(it->get<std::string>());
    return kDVKeyChainStatusSuccess;
  }
  return kDVKeyChainStatusItemNotFound;
}

int DVFileKeyChainStore::addItem(const std::string& service, const std::string& label, const std::string& account,
                                 const std::string& data) {
  std::lock_guard lock(storeMutex());
  const fs::path path = file();
  json items;
  if (int status = loadItems(path, items); status != 0) return status;
  for (const auto& item : items)
    if (matches(item, service, account)) return kDVKeyChainStatusDuplicateItem;
  items.push_back({{"service", service}, {"account", account}, {"label", label}, {"data", toHex(data)}});
  return saveItems(path, items);
}

int DVFileKeyChainStore::updateItem(const std::string& service, const std::string& label,
                                    const std::string& account, const std::string& data) {
  std::lock_guard lock(storeMutex());
  const fs::path path = file();
  json items;
  if (int status = loadItems(path, items); status != 0) return status;
  bool found = false;
  for (auto& item : items) {
    // The label must also match, and the loop does not stop, so every matching item gets the new
    // data.
    if (matches(item, service, account) && textField(item, "label") == label) {
      item["data"] = toHex(data);
      found = true;
    }
  }
  if (!found) return kDVKeyChainStatusItemNotFound;
  return saveItems(path, items);
}

int DVFileKeyChainStore::deleteItems(const std::string& service, const std::optional<std::string>& account) {
  std::lock_guard lock(storeMutex());
  const fs::path path = file();
  json items;
  if (int status = loadItems(path, items); status != 0) return status;
  json kept = json::array();
  for (auto& item : items)
    if (!matches(item, service, account)) kept.push_back(std::move(item));
  // If nothing was removed, the answer is not-found and the file is not rewritten.
  if (kept.size() == items.size()) return kDVKeyChainStatusItemNotFound;
  return saveItems(path, kept);
}

}  // namespace kit
