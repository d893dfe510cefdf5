#pragma once

#include <cstdint>
#include <string>

namespace app {

class ScreenEnvironment;

// The web pages an advert detail screen opens (the phone pager and the tablet pane alike): the pages to
// report an advert and with safety hints, by device family, and the seller's external contact link.
// Main thread.
class DetailLinks {
 public:
  // The text of "apps.links.reportfraud.phone" (".tablet" on the tablet) filled with the advert's id.
  static std::string reportAbuseLink(const ScreenEnvironment& env, std::int32_t advertId);
  // The same with "apps.links.showsecurityhint.phone" (".tablet" on the tablet).
  static std::string reportSafetyLink(const ScreenEnvironment& env, std::int32_t advertId);
  // Opened through Helper::openURL (the test stage's host outside the live back-end).
  static void openReportAbuse(const ScreenEnvironment& env, std::int32_t advertId);
  static void openReportSafety(const ScreenEnvironment& env, std::int32_t advertId);

  // A link the seller gave is opened only as a web page: an http or https link with a host. Anything
  // else (script, phone, file and app links) is logged and left alone.
  static bool isWebLink(const std::string& link);
  // Opens the link through Helper::openURL when it is a web link; returns whether it was handed on.
  static bool openExternalContact(const std::string& link);
};

}  // namespace app
