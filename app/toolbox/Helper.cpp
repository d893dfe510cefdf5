/*
 * Gathers app-wide helpers: whitespace-only text tests, option sorting, formatting through the
 * shared formatter, link opening, domain extraction, and the stored sender name and email. Link
 * opening goes through one process-wide opener function guarded by a mutex; openURL and openLink
 * first apply the test-stage host rewrite, and every attempt is logged. Sender values prefer what
 * user defaults hold and fall back to the member's value. The non-read variants then store the
 * result, and storing null removes the key. saveObject synchronises the defaults after every
 * write.
 */
#include "app/toolbox/Helper.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <nlohmann/json.hpp>

#include "app/toolbox/KivanoDataFormatter.h"
#include "app/toolbox/PatternNumberFormatter.h"
#include "app/toolbox/StringExtended.h"
#include "kit/localization/DVLocalization.h"
#include "kit/logging/DVLogger.h"
#include "kit/settings/DVSettings.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/member/VLMember.h"

namespace app {
namespace {

// The web sites the test-stage rewrite swaps. The tablet links use the public site, whose first host
// label is replaced; the phone links use the mobile site's host name.
constexpr std::string_view kTabletLiveLabel = "www.";
constexpr std::string_view kTabletTestLabel = "stage.";
constexpr std::string_view kPhoneLiveHost = "www.example.test";
constexpr std::string_view kPhoneTestHost = "stage.example.test";

// The attribute ids that isYearAttribute treats as years.
constexpr std::int32_t kYearAttributes[] = {4, 82, 108, 155};

// Public suffixes of two labels that a marketplace link may end in; every other host ends in a
// one-label suffix.
constexpr std::string_view kTwoLabelSuffixes[] = {"co.uk", "org.uk", "ac.uk", "gov.uk", "com.au", "net.au",
                                                  "co.nz", "co.jp",  "co.za", "com.br", "com.cn", "co.at",
                                                  "or.at", "gv.at",  "com.tr", "co.il"};

// Function-local statics are created on first use. The opener stays empty until setUrlOpener is
// called.
std::mutex& openerMutex() {
  static std::mutex mutex;
  return mutex;
}
Helper::UrlOpener& opener() {
  static Helper::UrlOpener instance;
  return instance;
}

// The search resumes after the inserted text, so the replacement is never rescanned; an empty
// pattern returns at once, because it would otherwise match forever.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t position = 0;
  while ((position = text.find(from, position)) != std::string::npos) {
    text.replace(position, from.size(), to);
    position += to.size();
  }
}

bool openAsIs(const std::string& url, const std::string& loggedLink) {
  Helper::UrlOpener current;
  {
    std::lock_guard lock(openerMutex());
    // The opener is copied under the lock and called outside it, so an opener that calls
    // setUrlOpener does not deadlock.
    current = opener();
  }
  // With no opener set, the result is false, but the link is still logged.
  const bool opened = current && current(url);
  // The console always has the line (a token in it is already redacted); the remote viewer only while
  // one of its channels is on.
  platform::log("Redirect URL: " + loggedLink);
  kit::LogRedirectURL("Redirect URL", "{}", loggedLink);
  return opened;
}

bool open(const std::string& link, const std::string& loggedLink) {
  return openAsIs(Helper::urlForTesting(link), loggedLink);
}

std::optional<std::string> readSenderValue(const char* key, const std::optional<std::string>& memberValue) {
  const auto stored = Helper::objectForKey(key);
  // A stored value counts only if it is a string with visible text; otherwise the member's value
  // is returned, even when that is null.
  if (!Helper::isEmptyText(stored) && stored.is_string()) return stored.get<std::string>();
  return memberValue;
}

std::optional<std::string> senderValue(const char* key, const std::optional<std::string>& memberValue) {
  auto value = readSenderValue(key, memberValue);
  // A null value removes the key, so the next read falls back to the member again.
  Helper::saveObject(value ? nlohmann::json(*value) : nlohmann::json(nullptr), key);
  return value;
}

// The logged-in member, or null (nobody logged in, or no client yet).
std::shared_ptr<velmo::VLMember> loggedInMember() {
  auto client = velmo::VLApiClient::apiClient();
  auto member = client ? client->currentMember() : nullptr;
  // A member object that is not logged in is treated as nobody.
  return member && member->isLoggedIn() ? member : nullptr;
}

void saveSenderValue(const char* key, const std::optional<std::string>& value) {
  // Whitespace-only or null text removes the key instead of storing it.
  Helper::saveObject(Helper::isEmptyText(value) ? nlohmann::json(nullptr) : nlohmann::json(*value), key);
}

std::optional<Helper::Options> sortedOptions(const std::optional<Helper::Options>& options, bool ascending,
                                             bool byName) {
  if (!options || options->empty()) return options;
  Helper::Options sorted = *options;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
    // Null options sort before all others; among nulls, and among equal keys, the stable sort
    // keeps the given order.
    if (!a || !b) return !a && b;
    if (byName) {
      const auto left = a->name();
      const auto right = b->name();
      return ascending ? left < right : right < left;
    }
    // Descending order swaps the operands instead of negating the test, which keeps the comparator
    // a strict ordering.
    return ascending ? a->numericValue() < b->numericValue() : b->numericValue() < a->numericValue();
  });
  return sorted;
}

}  // namespace

bool Helper::isEmptyText(std::string_view text) {
  // U8_NEXT decodes one code point and advances offset. Empty text passes the loop untouched and
  // counts as empty.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    // A malformed byte is content, not white space.
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

// Null counts as empty.
bool Helper::isEmptyText(const std::optional<std::string>& text) { return !text || isEmptyText(std::string_view(*text)); }

bool Helper::isEmptyText(const nlohmann::json& value) {
  if (value.is_null()) return true;
  if (value.is_string()) return isEmptyText(std::string_view(value.get_ref<const std::string&>()));
  // Numbers, booleans, arrays and objects are never empty, even a 0.
  return false;
}

std::optional<std::string> Helper::removeEndSpaceAndNewLineFrom(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return StringExtended::stringByRemovingNewLinesAndWhitespace(*text);
}

std::optional<Helper::Options> Helper::alphabeticallySortedAvailableOptions(const std::optional<Options>& options,
                                                                            bool ascending) {
  return sortedOptions(options, ascending, true);
}

std::optional<Helper::Options> Helper::numericallySortedAvailableOptions(const std::optional<Options>& options,
                                                                         bool ascending) {
  return sortedOptions(options, ascending, false);
}

// NaN and the infinities are not integers.
bool Helper::isInteger(double value) { return std::isfinite(value) && std::floor(value) == value; }

std::optional<std::string> Helper::stringFromDate(const std::optional<kit::DVDate>& date) {
  if (!date) return std::nullopt;
  return KivanoDataFormatter::sharedFormatter().shortDateFormatter()->stringFromDate(*date);
}

std::string Helper::formattedInt(std::int32_t value) {
  auto& formatter = KivanoDataFormatter::sharedFormatter();
  return formatter.formatterInt(formatter.decimalFormatter(), value).value_or("");
}

std::string Helper::formattedDouble(double value) {
  auto& formatter = KivanoDataFormatter::sharedFormatter();
  return formatter.formatterDouble(formatter.decimalFormatter(), value).value_or("");
}

std::string Helper::formattedPrice(double value) {
  auto& formatter = KivanoDataFormatter::sharedFormatter();
  // A whole price goes through priceFormatter; any other price gets "CHF " before the no-unit
  // format. Example: 12.5 gives "CHF " plus the formatted 12.5.
  if (isInteger(value)) return formatter.priceFormatter()->stringFromNumber(value);
  return "CHF " + formatter.priceNoUnitFormatter()->stringFromNumber(value);
}

std::string Helper::formattedPriceNoUnit(double value) {
  // A whole value gets ".-" after the decimal format, for example 12 gives "12.-".
  if (isInteger(value)) return formattedDouble(value) + ".-";
  return KivanoDataFormatter::sharedFormatter().priceNoUnitFormatter()->stringFromNumber(value);
}

std::optional<std::string> Helper::formattedNumber(double value, std::int32_t attributeType) {
  // Zero gives null, so nothing is shown for it.
  if (value == 0) return std::nullopt;
  // Type 6 truncates toward zero (3.9 gives 3, -3.9 gives -3); a value outside int32 is printed
  // through the double formatter.
  if (attributeType == 6) {
    const double truncated = std::trunc(value);
    if (truncated >= std::numeric_limits<std::int32_t>::min() && truncated <= std::numeric_limits<std::int32_t>::max()) {
      return formattedInt(static_cast<std::int32_t>(truncated));
    }
    return formattedDouble(truncated);
  }
  return formattedDouble(value);
}

bool Helper::isYearAttribute(velmo::AttributeId attributeId) {
  return std::find(std::begin(kYearAttributes), std::end(kYearAttributes), attributeId.value()) !=
         std::end(kYearAttributes);
}

void Helper::setUrlOpener(UrlOpener urlOpener) {
  std::lock_guard lock(openerMutex());
  opener() = std::move(urlOpener);
}

bool Helper::openURL(const std::string& link) { return open(link, link); }

void Helper::openURLUnchanged(const std::string& link) { openAsIs(link, link); }

void Helper::openLink(const std::string& linkFormat, const std::string& token) {
  // The token is URL-encoded into the opened link, while the logged copy holds "<redacted>", so
  // the token itself is never logged.
  const std::string link = kit::DVLocalization::substitute(linkFormat, {StringExtended::urlencode(token)});
  const std::string logged = kit::DVLocalization::substitute(linkFormat, {"<redacted>"});
  // open applies urlForTesting once more, which changes nothing further because no live label is
  // left after the first pass.
  open(urlForTesting(link), logged);
}

std::string Helper::urlForTesting(const std::string& link) {
  // On the live server, links pass through untouched.
  if (kit::DVSettings::isLiveServer()) return link;
  std::string rewritten = link;
  if (platform::DeviceInfo::isPad()) {
    replaceAll(rewritten, kTabletLiveLabel, kTabletTestLabel);
  } else {
    replaceAll(rewritten, kPhoneLiveHost, kPhoneTestHost);
  }
  return rewritten;
}

std::string Helper::domainFromStringUrl(const std::optional<std::string>& link) {
  if (isEmptyText(link)) return "";
  std::string_view rest = *link;
  // Unlike hostOf, a link without a scheme is accepted as a bare host.
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  // A bracketed address has no domain, so "" is returned.
  if (!rest.empty() && rest.front() == '[') return "";  // IPv6 literal
  rest = rest.substr(0, rest.find(':'));
  std::string host(rest);
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  while (!host.empty() && host.back() == '.') host.pop_back();
  std::vector<std::string> labels;
  std::size_t start = 0;
  // Splitting keeps empty labels, such as the one between two dots.
  while (start <= host.size()) {
    const auto dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // A single label such as "localhost" has no domain.
  if (labels.size() < 2) return "";
  // A dotted numeric host, such as an IPv4 address, gives "".
  if (std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) return "";
  std::size_t suffixLabels = 1;
  const std::string lastTwo = labels[labels.size() - 2] + "." + labels.back();
  if (std::find(std::begin(kTwoLabelSuffixes), std::end(kTwoLabelSuffixes), lastTwo) != std::end(kTwoLabelSuffixes)) {
    suffixLabels = 2;
  }
  // A host that is only a suffix, such as "co.uk", gives "".
  if (labels.size() <= suffixLabels) return "";
  return labels[labels.size() - suffixLabels - 1];
}

void Helper::saveSenderName(const std::optional<std::string>& name) { saveSenderValue(kNameSenderKey, name); }

void Helper::saveSenderEmail(const std::optional<std::string>& email) { saveSenderValue(kEmailSenderKey, email); }

// Unlike readSenderName, this stores the value it returns.
std::optional<std::string> Helper::senderName(const std::optional<std::string>& loggedInMemberUsername) {
  return senderValue(kNameSenderKey, loggedInMemberUsername);
}

std::optional<std::string> Helper::senderEmail(const std::optional<std::string>& loggedInMemberEmail) {
  return senderValue(kEmailSenderKey, loggedInMemberEmail);
}

std::optional<std::string> Helper::readSenderName(const std::optional<std::string>& loggedInMemberUsername) {
  return readSenderValue(kNameSenderKey, loggedInMemberUsername);
}

std::optional<std::string> Helper::readSenderEmail(const std::optional<std::string>& loggedInMemberEmail) {
  return readSenderValue(kEmailSenderKey, loggedInMemberEmail);
}

std::optional<std::string> Helper::senderName() {
  auto member = loggedInMember();
  // Without a logged-in member, the fallback is null, but a stored name is still returned.
  return senderName(member ? member->username() : std::nullopt);
}

std::optional<std::string> Helper::senderEmail() {
  auto member = loggedInMember();
  return senderEmail(member ? member->eMail() : std::nullopt);
}

void Helper::deleteFileAtPath(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload reports through error instead of throwing, so a missing file is
  // ignored.
  std::filesystem::remove(path, error);  // a failed removal is not the caller's concern
}

std::filesystem::path Helper::pathForPublicFile(const std::string& fileName) { return publicDataPath() / fileName; }

// Read from the platform on every call: the data folder is fixed for the program, and tests point it at
// a folder of their own.
std::filesystem::path Helper::publicDataPath() { return platform::Paths::dataDir(); }

nlohmann::json Helper::objectForKey(const std::string& key) { return platform::UserDefaults::standard().objectForKey(key); }

void Helper::saveObject(const nlohmann::json& object, const std::string& key) {
  auto& defaults = platform::UserDefaults::standard();
  if (object.is_null()) {
    defaults.removeObject(key);
  } else {
    defaults.setObject(key, object);
  }
  // Synchronises after every write, removals included.
  defaults.synchronize();
}

std::string Helper::appVersion() { return platform::BundleInfo::shortVersion(); }

std::string Helper::appBuildNumber() { return platform::BundleInfo::buildNumber(); }

std::int32_t Helper::pixelTrackingChannel() {
  // A tablet gets the tablet channel; everything else is treated as a phone.
  return platform::DeviceInfo::isPad() ? ClientChannelTablet : ClientChannelPhone;
}

std::optional<std::string> Helper::pixelTrackingCurrentLanguage() {
  const auto stored = objectForKey("preferredLanguageCode");
  // A missing key reads as null, so it gives null here like any other value that is not a string.
  if (!stored.is_string()) return std::nullopt;
  return stored.get<std::string>();
}

}  // namespace app
