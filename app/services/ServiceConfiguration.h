#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace app {

// Where one service is reached: scheme and host of its URLs. Pings go over https where the
// configuration says so.
struct ServiceEndpoint {
  std::string scheme = "https";
  std::string host;
  // scheme://host followed by the path (which begins with "/").
  std::string url(const std::string& pathAndQuery) const;
};

// Hosts, ids and tokens of the shell's third-party services, from the "services" block of the
// configuration file. Nothing of it is compiled in; missing entries read as empty (the service then
// stays quiet) and are never logged.
struct ServiceConfiguration {
  // "host:port" every service request connects to instead of its own host (a local stand-in);
  // empty: the real hosts.
  std::string connectTo;

  struct TagManager {
    std::string containerId;
    ServiceEndpoint endpoint;
    double dispatchInterval = 12;
  } tagManager;
  struct Analytics {
    std::string propertyId;
    ServiceEndpoint endpoint;
  } analytics;
  struct NetMetrix {
    std::string scheme = "http";
    std::string domain;      // the live measurement domain
    std::string testDomain;  // its test variant
    struct Partner {
      std::string appId;
      std::string offerId;
    };
    std::map<std::int32_t, Partner> partners;  // by root category id (4, 11, 14, 16)
  } netMetrix;
  struct Pixel {
    std::string scheme = "http";
    std::string liveHost;  // the stage variant is "int-" + liveHost
  } pixel;
  struct Attribution {
    ServiceEndpoint endpoint;
    std::string appToken;
    std::map<std::string, std::string> eventTokens;  // "search" -> its event token
  } attribution;
  struct Ads {
    ServiceEndpoint endpoint;
    std::int32_t networkId = 0;
    std::int32_t subNetworkId = 0;
  } ads;
  struct Keyed {
    ServiceEndpoint endpoint;
    std::string key;  // the app's key or id at that service
  };
  Keyed crashReporting, abTesting, conversion, appEvents, updateCheck, userTest;
  // The conversion ping's labels by device family.
  std::string conversionLabelPhone, conversionLabelPad;
  struct Rating {
    std::string ratingUrl;
    std::int32_t usesUntilPrompt = 10;
    double daysUntilPrompt = 5;
    double daysBeforeReminding = 2;
  } rating;
  struct Sharing {
    bool facebook = false, twitter = false, mail = false, sms = false, whatsapp = false;
  } sharing;
  struct Recorder {
    std::int32_t maxFrames = 300;
    double maxSeconds = 60;
    double frameInterval = 0.2;
  } recorder;

  // The block as JSON text (unknown keys ignored, values of the wrong type read as unset).
  static ServiceConfiguration fromJsonText(const std::string& text);
  // The block of the process-wide configuration file.
  static ServiceConfiguration current();
  // "127.0.0.1:PORT" when the back-end base URL is a loopback stand-in, else empty: while the app runs
  // against a stand-in, its pings reach it too and keep their own URLs.
  static std::string connectToForBaseUrl(const std::string& baseUrl);
};

}  // namespace app
