#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationDelegates.h"
#include "velmo/client/OperationKind.h"
#include "velmo/models/mail/VLMailContent.h"

namespace velmo {

enum VLMailType : std::int32_t {
  VLMailTypeContactUs = 1,     // POST "mails/contactus"
  VLMailTypeContactOwner = 2,  // POST "mails/contactowner", Basic authorization while a member is logged in
  VLMailTypeAbuseWarning = 3,  // POST "mails/abusewarning"
};

// One mail on its way to a seller or to support: a type and its content, sent with one POST whose body is
// the content's dictionary. The e-mail form makes a new mail for every send:
//
//   auto mail = VLMail::mailWithType(VLMailTypeContactOwner, content);
//   mail->addObserverForSendMailOperation(adapter);
//   mail->asyncSendMail();
//
// The reply is not read: every reply that reaches the mail is accepted, so success or failure is the HTTP
// layer's verdict alone. Start and observe on the main thread.
class VLMail : public kit::DVSerializationDelegate,
               public kit::DVDeserializationDelegate,
               public std::enable_shared_from_this<VLMail> {
 public:
  static constexpr const char* kSendContactUsEmailOperation = "sendContactUsEmailOperation";
  static constexpr const char* kSendContactOwnerEmailOperation = "sendContactOwnerEmailOperation";
  static constexpr const char* kSendAbuseWarningEmailOperation = "sendAbuseWarningEmailOperation";

  static std::shared_ptr<VLMail> mailWithType(std::int32_t type, VLMailContent content);
  VLMail(std::int32_t type, VLMailContent content);

  std::int32_t type() const { return type_; }
  const VLMailContent& content() const { return content_; }

  // The send of the mail's type; null, and nothing sent, for a type other than 1 to 3.
  kit::DVJsonRequestOperationPtr asyncSendMail();
  // Each gives the operation of its kind: the started one, or the one already running (then nothing new
  // is sent and nothing is logged).
  kit::DVJsonRequestOperationPtr asyncSendContactUsMail();
  kit::DVJsonRequestOperationPtr asyncSendContactOwnerMail();
  kit::DVJsonRequestOperationPtr asyncSendAbuseWarningMail();

  // Registers under the operation of the mail's type; any other type does nothing.
  void addObserverForSendMailOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForSendMailOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForContactUsOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForContactUsOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForContactOwnerOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForContactOwnerOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void addObserverForAbuseWarningOperation(const kit::DVOperationObserverAdapterPtr& observer);
  void removeObserverForAbuseWarningOperation(const kit::DVOperationObserverAdapterPtr& observer);

  kit::DVJsonRequestOperationPtr sendContactUsEmailOperation() const { return contactUs_.operation(); }
  kit::DVJsonRequestOperationPtr sendContactOwnerEmailOperation() const { return contactOwner_.operation(); }
  kit::DVJsonRequestOperationPtr sendAbuseWarningEmailOperation() const { return abuseWarning_.operation(); }

  // The body: progress 0, the content's dictionary, progress 100.
  nlohmann::json serializeForOperationNamed(const std::string& operationName, kit::DVJsonRequestOperation* operation,
                                            kit::DVOptionalError* error,
                                            const std::function<void(std::int32_t percent)>& progressBlock) override;
  // True for every reply; nothing of it is read.
  bool deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                    const platform::http::HeaderMap& responseHeaders,
                                    kit::DVJsonRequestOperation* operation, kit::DVOptionalError& error,
                                    const std::function<void(std::int32_t percent)>& progressBlock) override;

 private:
  kit::DVJsonRequestOperationPtr send(OperationKind& kind, std::optional<std::uint32_t> options = std::nullopt);
  OperationKind* kindOfType();

  const std::int32_t type_;
  const VLMailContent content_;
  OperationKind contactUs_;
  OperationKind contactOwner_;
  OperationKind abuseWarning_;
};

using VLMailPtr = std::shared_ptr<VLMail>;

}  // namespace velmo
