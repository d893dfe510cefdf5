#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace app {

// How a failed request is told to the user: the status corrected by what is known of the network, and
// the text key for it.
struct ErrorMessages {
  static constexpr int kNoInternet = -1;
  static constexpr int kTimeout = 504;
  // Not a status: the reply came, but this device's storage is full or cannot be written.
  static constexpr int kStorage = -2;
  // The platform's URL-loading time-out code.
  static constexpr int kTimedOutErrorCode = -1001;
  // The connection ended after the request went out, before its whole reply came (the platform's
  // "connection lost"): the back-end may have acted on it. Also the corrected status of such a failure.
  static constexpr int kReplyLost = -1005;
  // The back-end's TLS certificate could not be verified (the platform's "certificate untrusted"); the
  // connection was refused. Also the corrected status of such a failure.
  static constexpr int kPeerUnverified = -1202;
  // The back-end refuses a signature dated further than a few minutes from its own clock; a refusal (401)
  // whose reply is dated at least this far from the device's clock is taken for that.
  static constexpr std::chrono::minutes kClockTolerance{5};

  enum class Kind { General, Sending, Login };

  // A reply the device could not store (kStorage: the request went through, so no internet cannot be the
  // cause) wins over everything; then a refused certificate (kPeerUnverified: the network worked, the
  // back-end was reached); then no internet (-1), a lost reply (kReplyLost), a time-out error (504), else
  // the status unchanged.
  static int updateStatus(int status, bool noInternet, std::optional<int> errorCode);
  // The key of the general text for a status (401, 500, 504, -1, kReplyLost, kPeerUnverified, kStorage,
  // anything else).
  static std::string errorMessageKey(int status);
  // The key for an already corrected status: sending failures have their own text except for no
  // internet and a refused certificate; a mail whose reply was lost or timed out may have been sent, and
  // its text says so instead of inviting a second mail; a log-in's own text (a wrong user name or password) is for a refusal (401)
  // only, any other failure has the general text of its status.
  static std::string messageKey(Kind kind, int correctedStatus);
  // True when the reply's "Date" header (an HTTP date) lies kClockTolerance or more from `deviceNow`;
  // false without a readable date.
  static bool isDeviceClockOff(const std::optional<std::string>& replyDate,
                               std::chrono::system_clock::time_point deviceNow);
  static constexpr const char* kClockOffKey = "apps.message.clockwrong";
  // The key for a failed publication (`publication`) or change of an own advert, for an already corrected
  // status. A refusal that trying again will not change says what is wrong: 401 the expired log-in, 404
  // and 410 an advert that is gone, any other 4xx that Kivano did not take the advert. Otherwise no
  // internet or time-out as such, a lost reply as one that may have saved the advert, then that the advert
  // could not be sent (a publication) or the general text of the status (a change).
  static std::string advertMessageKey(int correctedStatus, bool publication);
};

}  // namespace app
