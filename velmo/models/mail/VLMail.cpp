/*
 * Sends a mail of one of three types as a POST to that type's own path, each type held as an
 * OperationKind with its own observer list. asyncSendMail picks the kind from type_, and send
 * starts it on the main thread with the content's dictionary as parameters and this mail as
 * delegate. When the request is made, serializeForOperationNamed rebuilds the body from the
 * content. Replies are read by OperationKind::read over all three kinds. Only the contact-owner
 * mail adds basic authorization, and only while a member is logged in.
 */
#include "velmo/models/mail/VLMail.h"

#include <nlohmann/json.hpp>

#include "kit/operations/DVOperationTypes.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/member/VLMember.h"

namespace velmo {

namespace {

// False when there is no API client or no current member, so the contact-owner mail then goes
// without authorization.
bool currentMemberIsLoggedIn() {
  auto client = VLApiClient::apiClient();
  auto member = client ? client->currentMember() : nullptr;
  return member && member->isLoggedIn();
}

}  // namespace

// send calls shared_from_this, so a mail must be owned by a shared_ptr, as this factory makes it.
std::shared_ptr<VLMail> VLMail::mailWithType(std::int32_t type, VLMailContent content) {
  return std::make_shared<VLMail>(type, std::move(content));
}

// The content goes as the parameters too, though the body the mail writes replaces them.
VLMail::VLMail(std::int32_t type, VLMailContent content)
    : type_(type),
      content_(std::move(content)),
      contactUs_(kSendContactUsEmailOperation,
                 {.method = kit::DVHttpMethodPost, .path = "mails/contactus", .language = LanguageParameter::kNone}),
      contactOwner_(kSendContactOwnerEmailOperation,
                    {.method = kit::DVHttpMethodPost, .path = "mails/contactowner", .language = LanguageParameter::kNone}),
      abuseWarning_(kSendAbuseWarningEmailOperation,
                    {.method = kit::DVHttpMethodPost, .path = "mails/abusewarning", .language = LanguageParameter::kNone}) {}

// Null for a type outside the three, which makes the generic observer methods do nothing for that
// mail.
OperationKind* VLMail::kindOfType() {
  switch (type_) {
    case VLMailTypeContactUs:
      return &contactUs_;
    case VLMailTypeContactOwner:
      return &contactOwner_;
    case VLMailTypeAbuseWarning:
      return &abuseWarning_;
    default:
      return nullptr;
  }
}

// An unknown type starts no request and returns null.
kit::DVJsonRequestOperationPtr VLMail::asyncSendMail() {
  switch (type_) {
    case VLMailTypeContactUs:
      return asyncSendContactUsMail();
    case VLMailTypeContactOwner:
      return asyncSendContactOwnerMail();
    case VLMailTypeAbuseWarning:
      return asyncSendAbuseWarningMail();
    default:
      return nullptr;
  }
}

kit::DVJsonRequestOperationPtr VLMail::asyncSendContactUsMail() {
  return send(contactUs_);
}

kit::DVJsonRequestOperationPtr VLMail::asyncSendContactOwnerMail() {
  // The option is chosen at each send, so logging in or out between two sends changes what the
  // next one carries.
  return send(contactOwner_,
              currentMemberIsLoggedIn() ? kit::DVOperationOptionBasicAuthorization : kit::DVOperationOptionNone);
}

kit::DVJsonRequestOperationPtr VLMail::asyncSendAbuseWarningMail() {
  return send(abuseWarning_);
}

// parameters is a local whose address is handed to start, so it stays valid only until start
// returns; the kind's start returns a result whose operation is the sent request.
kit::DVJsonRequestOperationPtr VLMail::send(OperationKind& kind, std::optional<std::uint32_t> options) {
  KIVANO_ASSERT_MAIN_THREAD();
  const nlohmann::json parameters = content_.toDictionary();
  return kind.start(shared_from_this(), {.request = {.options = options, .parameters = &parameters}}).operation;
}

void VLMail::addObserverForSendMailOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  // Only the kind of the current type gets the observer; with an unknown type it is dropped
  // without notice.
  if (auto* kind = kindOfType()) kind->addObserver(observer);
}

void VLMail::removeObserverForSendMailOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  if (auto* kind = kindOfType()) kind->removeObserver(observer);
}

void VLMail::addObserverForContactUsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  contactUs_.addObserver(observer);
}

void VLMail::removeObserverForContactUsOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  contactUs_.removeObserver(observer);
}

void VLMail::addObserverForContactOwnerOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  contactOwner_.addObserver(observer);
}

void VLMail::removeObserverForContactOwnerOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  contactOwner_.removeObserver(observer);
}

void VLMail::addObserverForAbuseWarningOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  abuseWarning_.addObserver(observer);
}

void VLMail::removeObserverForAbuseWarningOperation(const kit::DVOperationObserverAdapterPtr& observer) {
  abuseWarning_.removeObserver(observer);
}

nlohmann::json VLMail::serializeForOperationNamed(const std::string&, kit::DVJsonRequestOperation*, kit::DVOptionalError*,
                                                  const std::function<void(std::int32_t percent)>& progressBlock) {
  // The body is built from content_ when the request is made, not when send was called, so content
  // changed in between is what is sent.
  if (progressBlock) progressBlock(0);
  nlohmann::json body = content_.toDictionary();
  if (progressBlock) progressBlock(100);
  return body;
}

bool VLMail::deserializeForOperationNamed(const std::string& operationName, std::int32_t status, const nlohmann::json& data,
                                          const platform::http::HeaderMap& headers, kit::DVJsonRequestOperation* operation,
                                          kit::DVOptionalError& error,
                                          const std::function<void(std::int32_t percent)>& progressBlock) {
  // All three kinds are offered, so a reply is read by the kind whose operation name matches,
  // whatever this mail's type is.
  return OperationKind::read({&contactUs_, &contactOwner_, &abuseWarning_},
                             {operationName, status, data, headers, operation, progressBlock}, error, true);
}

}  // namespace velmo
