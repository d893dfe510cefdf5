/*
 * Turns the services JSON text into a ServiceConfiguration without ever failing: bad JSON, a
 * non-object root, a missing or non-object block, or a value of the wrong type each leave the
 * struct's defaults in place. Small helpers do the lookups. child() yields a block or a shared
 * empty object, the read() overloads assign only when the JSON type matches, and endpoint() and
 * keyed() build the shapes that repeat. connectToForBaseUrl separately derives the loopback
 * redirect from the back end's base URL.
 */
#include "app/services/ServiceConfiguration.h"

#include <nlohmann/json.hpp>

#include "kit/settings/DVConfiguration.h"

namespace app {
namespace {

using Json = nlohmann::json;

const Json& child(const Json& object, const char* key) {
  // A function-local static, so the returned reference stays valid after the call; every read on
  // it misses and leaves its output untouched.
  static const Json empty = Json::object();
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : empty;
}

void read(const Json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_string()) out = it->get<std::string>();
}

template <class Number>
void read(const Json& object, const char* key, Number& out) {
  const auto it = object.find(key);
  // Any JSON number passes is_number, and get converts it to the target type, so 3.7 read into an
  // int32 field gives 3.
  if (it != object.end() && it->is_number()) out = it->get<Number>();
}

void read(const Json& object, const char* key, bool& out) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_boolean()) out = it->get<bool>();
}

ServiceEndpoint endpoint(const Json& object) {
  ServiceEndpoint e;
  read(object, "scheme", e.scheme);
  // Only the exact string "http" keeps plain HTTP; a missing, empty or differently cased scheme
  // such as "HTTP" becomes "https".
  if (e.scheme != "http") e.scheme = "https";
  read(object, "host", e.host);
  return e;
}

ServiceConfiguration::Keyed keyed(const Json& object) {
  ServiceConfiguration::Keyed k;
  k.endpoint = endpoint(object);
  read(object, "key", k.key);
  return k;
}

}  // namespace

std::string ServiceEndpoint::url(const std::string& pathAndQuery) const { return scheme + "://" + host + pathAndQuery; }

ServiceConfiguration ServiceConfiguration::fromJsonText(const std::string& text) {
  ServiceConfiguration c;
  // Parses without exceptions: malformed text yields a discarded value, and the caller gets an
  // all-default configuration.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return c;
  read(json, "connectTo", c.connectTo);

  const Json& tag = child(json, "tagManager");
  read(tag, "containerId", c.tagManager.containerId);
  c.tagManager.endpoint = endpoint(tag);
  read(tag, "dispatchInterval", c.tagManager.dispatchInterval);

  const Json& analytics = child(json, "analytics");
  read(analytics, "propertyId", c.analytics.propertyId);
  c.analytics.endpoint = endpoint(analytics);

  const Json& netMetrix = child(json, "netMetrix");
  read(netMetrix, "scheme", c.netMetrix.scheme);
  // The default is the opposite of endpoint()'s: only an exact "https" survives, and anything else
  // reads as "http". The pixel block below follows the same rule.
  if (c.netMetrix.scheme != "https") c.netMetrix.scheme = "http";
  read(netMetrix, "domain", c.netMetrix.domain);
  read(netMetrix, "testDomain", c.netMetrix.testDomain);
  for (const auto& [root, partner] : child(netMetrix, "partners").items()) {
    if (!partner.is_object()) continue;
    NetMetrix::Partner p;
    read(partner, "appId", p.appId);
    read(partner, "offerId", p.offerId);
    // JSON keys are strings. std::stoi turns "11" into 11, throws on text such as "news" (that
    // partner is then skipped) and reads the leading number of "11x" as 11.
    try {
      c.netMetrix.partners[std::stoi(root)] = p;
    } catch (const std::exception&) {
    }
  }

  const Json& pixel = child(json, "pixel");
  read(pixel, "scheme", c.pixel.scheme);
  if (c.pixel.scheme != "https") c.pixel.scheme = "http";
  read(pixel, "liveHost", c.pixel.liveHost);

  const Json& attribution = child(json, "attribution");
  c.attribution.endpoint = endpoint(attribution);
  read(attribution, "appToken", c.attribution.appToken);
  // Entries whose value is not a string are skipped, so a null or numeric token leaves that event
  // without one.
  for (const auto& [name, token] : child(attribution, "eventTokens").items()) {
    if (token.is_string()) c.attribution.eventTokens[name] = token.get<std::string>();
  }

  const Json& ads = child(json, "ads");
  c.ads.endpoint = endpoint(ads);
  read(ads, "networkId", c.ads.networkId);
  read(ads, "subNetworkId", c.ads.subNetworkId);

  c.crashReporting = keyed(child(json, "crashReporting"));
  c.abTesting = keyed(child(json, "abTesting"));
  c.conversion = keyed(child(json, "conversion"));
  read(child(json, "conversion"), "labelPhone", c.conversionLabelPhone);
  read(child(json, "conversion"), "labelPad", c.conversionLabelPad);
  c.appEvents = keyed(child(json, "appEvents"));
  c.updateCheck = keyed(child(json, "updateCheck"));
  c.userTest = keyed(child(json, "userTest"));

  const Json& rating = child(json, "rating");
  read(rating, "ratingUrl", c.rating.ratingUrl);
  read(rating, "usesUntilPrompt", c.rating.usesUntilPrompt);
  read(rating, "daysUntilPrompt", c.rating.daysUntilPrompt);
  read(rating, "daysBeforeReminding", c.rating.daysBeforeReminding);

  const Json& sharing = child(json, "sharing");
  read(sharing, "facebook", c.sharing.facebook);
  read(sharing, "twitter", c.sharing.twitter);
  read(sharing, "mail", c.sharing.mail);
  read(sharing, "sms", c.sharing.sms);
  read(sharing, "whatsapp", c.sharing.whatsapp);

  const Json& recorder = child(json, "userTestRecorder");
  read(recorder, "maxFrames", c.recorder.maxFrames);
  read(recorder, "maxSeconds", c.recorder.maxSeconds);
  read(recorder, "frameInterval", c.recorder.frameInterval);
  return c;
}

ServiceConfiguration ServiceConfiguration::current() {
  return fromJsonText(kit::DVConfiguration::current().services);
}

std::string ServiceConfiguration::connectToForBaseUrl(const std::string& baseUrl) {
  const auto scheme = baseUrl.find("://");
  if (scheme == std::string::npos) return {};
  const auto start = scheme + 3;
  const auto end = baseUrl.find_first_of("/?#", start);
  const std::string authority = baseUrl.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return {};
  const auto colon = authority.rfind(':');
  const std::string host = authority.substr(0, colon);
  if (host != "127.0.0.1" && host != "localhost") return {};
  const std::string port = colon == std::string::npos ? (baseUrl.compare(0, 5, "https") == 0 ? "443" : "80")
                                                      : authority.substr(colon + 1);
  return "127.0.0.1:" + port;
}

}  // namespace app
