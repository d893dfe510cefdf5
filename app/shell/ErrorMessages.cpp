#include "app/shell/ErrorMessages.h"

#include "kit/formatters/DVCommonFormattersProvider.h"
#include "kit/formatters/DVFormatters.h"
#include "kit/operations/DVOperationTypes.h"

namespace app {

int ErrorMessages::updateStatus(int status, bool noInternet, std::optional<int> errorCode) {
  if (errorCode && *errorCode == kit::kDVErrorCodeStorageNotWritten) return kStorage;
  // A refused certificate tells of a network that works, whatever is known of it: no reply ever came, so
  // the network's state was never learnt.
  if (errorCode && *errorCode == kPeerUnverified) return kPeerUnverified;
  if (noInternet) return kNoInternet;
  if (errorCode && *errorCode == kReplyLost) return kReplyLost;
  if (errorCode && *errorCode == kTimedOutErrorCode) return kTimeout;
  return status;
}

std::string ErrorMessages::errorMessageKey(int status) {
  switch (status) {
    case 401: return "apps.message.failedauthetication";
    case 500: return "apps.message.servernotavailable";
    case kTimeout: return "apps.message.timeout";
    case kNoInternet: return "apps.message.nointernet";
    case kReplyLost: return "apps.message.replylost";
    case kPeerUnverified: return "apps.message.peerunverified";
    case kStorage: return "apps.message.storagefull";
    default: return "apps.message.otherfail";
  }
}

std::string ErrorMessages::messageKey(Kind kind, int correctedStatus) {
  if (kind == Kind::Sending && (correctedStatus == kReplyLost || correctedStatus == kTimeout))
    return "apps.message.sendreplylost";
  if (kind == Kind::General || correctedStatus == kNoInternet || correctedStatus == kTimeout ||
      correctedStatus == kReplyLost || correctedStatus == kPeerUnverified || correctedStatus == kStorage)
    return errorMessageKey(correctedStatus);
  if (kind == Kind::Sending) return "apps.message.sendfail";
  // Only the back-end's refusal of the credentials means a wrong user name or password; a server that
  // failed or a reply that could not be read says what it says for any request.
  return correctedStatus == 401 ? "apps.message.loginfail" : errorMessageKey(correctedStatus);
}

bool ErrorMessages::isDeviceClockOff(const std::optional<std::string>& replyDate,
                                     std::chrono::system_clock::time_point deviceNow) {
  if (!replyDate) return false;
  const auto formatter = kit::DVCommonFormattersProvider::sharedDVCommonFormattersProvider().httpHeaderDateFormatter();
  const auto serverNow = formatter ? formatter->dateFromString(*replyDate) : std::nullopt;
  if (!serverNow) return false;
  return std::chrono::abs(*serverNow - deviceNow) >= kClockTolerance;
}

std::string ErrorMessages::advertMessageKey(int correctedStatus, bool publication) {
  if (correctedStatus == 401) return "apps.message.failedauthetication";
  if (correctedStatus == 404 || correctedStatus == 410) return "apps.message.advertgone";
  if (correctedStatus >= 400 && correctedStatus < 500 && correctedStatus != kTimeout) return "apps.message.advertrefused";
  if (correctedStatus == kReplyLost) return "apps.message.advertreplylost";
  if (correctedStatus == kNoInternet || correctedStatus == kTimeout || correctedStatus == kPeerUnverified ||
      correctedStatus == kStorage || !publication)
    return errorMessageKey(correctedStatus);
  return "apps.message.advertsendfail";
}

}  // namespace app
