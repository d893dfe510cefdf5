#pragma once

#include <cstdint>
#include <optional>

#include "platform/http/HttpTypes.h"

namespace kit {

// The codes of a back-end operation.

enum DVHttpMethod : std::int32_t {
  DVHttpMethodHead = 0,
  DVHttpMethodGet = 1,
  DVHttpMethodPut = 2,
  DVHttpMethodPost = 3,
  DVHttpMethodDelete = 4,
};

enum DVOperationOptions : std::uint32_t {
  DVOperationOptionNone = 0,
  DVOperationOptionForceHttps = 1,
  DVOperationOptionKeepCachePolicy = 2,
  DVOperationOptionBasicAuthorization = 4,
};

enum DVOperationProgressType : std::int32_t {
  DVOperationProgressTypeUpload = 0,
  DVOperationProgressTypeDownload = 1,
  DVOperationProgressTypeSerialization = 2,
  DVOperationProgressTypeDeserialization = 3,
};

enum DVOperationStatus : std::int32_t {
  DVOperationStatusCached = 10,
  DVOperationStatusTimedOut = 504,
  DVOperationStatusRejected = 1000,
};

// Errors handed to observers: domain, code, description and a JSON user-info object. A failure's
// error carries the parsed reply body under "JsonBody" when there was one.
using DVError = platform::http::HttpError;
using DVOptionalError = std::optional<DVError>;

inline constexpr const char* kDVJsonBodyKey = "JsonBody";
// A failure's error also carries the reply's "Date" header (as sent) under "ReplyDate", when the reply had
// one: the server's clock, against which a refused signature can be told from a device clock that is off.
inline constexpr const char* kDVReplyDateKey = "ReplyDate";
// The code of a failure whose reply came and was read, but could not be kept on this device: its storage
// is full or cannot be written. The back-end did what was asked; trying again at once will not help.
inline constexpr std::int32_t kDVErrorCodeStorageNotWritten = 1001;

}  // namespace kit
