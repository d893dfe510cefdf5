#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVOperationTypes.h"
#include "platform/http/HttpTypes.h"

namespace platform {
class FlatJsonValue;
}  // namespace platform

namespace kit {

class DVJsonRequestOperation;

// The object an operation is built for (a model). Models derive from it, and from the protocols
// below that they take part in.
class DVOperationTarget {
 public:
  virtual ~DVOperationTarget() = default;
};

// A target that supplies the JSON body of its PUT or POST requests.
class DVSerializationDelegate : public virtual DVOperationTarget {
 public:
  // Runs on the thread that asks for the operation (main). `operation` is always null (the operation
  // does not exist yet), and so is `error`. Returns the body (object or array) that replaces the
  // caller's parameters. Each progress call reaches the adapter as progress type 2.
  virtual nlohmann::json serializeForOperationNamed(const std::string& operationName,
                                                    DVJsonRequestOperation* operation, DVOptionalError* error,
                                                    const std::function<void(std::int32_t percent)>& progressBlock) = 0;
};

// A target that reads the JSON of its GET, PUT and POST replies.
class DVDeserializationDelegate : public virtual DVOperationTarget {
 public:
  // Runs on the reply queue. True: accepted (success with the HTTP status); false: refused
  // (failure with status 1000 and `error`, which may stay empty). Each progress call reaches the
  // adapter as progress type 3 before the outcome. A reader that throws counts as a refusal.
  virtual bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status,
                                            const nlohmann::json& data,
                                            const platform::http::HeaderMap& responseHeaders,
                                            DVJsonRequestOperation* operation, DVOptionalError& error,
                                            const std::function<void(std::int32_t percent)>& progressBlock) = 0;
};

// A reader of large replies that asks for them as a flat document instead of the library's tree
// (JsonRequestOperation::setFlatDocument on its operations): the same contract as
// deserializeForOperationNamed, for the value read flat. A reply left to the library's tree still
// goes to deserializeForOperationNamed.
class DVFlatDeserializationDelegate : public virtual DVDeserializationDelegate {
 public:
  virtual bool deserializeFlatForOperationNamed(const std::string& operationName, std::int32_t status,
                                                const platform::FlatJsonValue& data,
                                                const platform::http::HeaderMap& responseHeaders,
                                                DVJsonRequestOperation* operation, DVOptionalError& error,
                                                const std::function<void(std::int32_t percent)>& progressBlock) = 0;
};

// A reader of replies too large to hold as one tree, which asks for their text instead
// (JsonRequestOperation::setReadsText on its operations) and parses it piece by piece: the same contract
// as deserializeForOperationNamed, for a text that is one well-formed array or object. A reply left to
// the library's tree still goes to deserializeForOperationNamed.
class DVTextDeserializationDelegate : public virtual DVDeserializationDelegate {
 public:
  virtual bool deserializeTextForOperationNamed(const std::string& operationName, std::int32_t status,
                                                std::string_view text,
                                                const platform::http::HeaderMap& responseHeaders,
                                                DVJsonRequestOperation* operation, DVOptionalError& error,
                                                const std::function<void(std::int32_t percent)>& progressBlock) = 0;
};

// A target that keeps its own copy of a reply with freshness dates. No model takes part in it.
class DVCacheable : public virtual DVOperationTarget {
 public:
  using Date = std::chrono::system_clock::time_point;
  virtual void getDateModified(std::optional<Date>& dateModified, std::optional<Date>& dateOfExpiration,
                               std::optional<std::string>& eTag) = 0;
  virtual void setDateLastModified(const std::optional<Date>& dateModified,
                                   const std::optional<Date>& dateOfExpiration,
                                   const std::optional<std::string>& eTag) = 0;
};

}  // namespace kit
