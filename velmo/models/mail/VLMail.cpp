#include "velmo/models/mail/VLMail.h"

#include <nlohmann/json.hpp>

#include "kit/operations/DVOperationTypes.h"
#include "platform/ThreadCheck.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/member/VLMember.h"

namespace velmo {

namespace {

bool currentMemberIsLoggedIn() {
  auto client = VLApiClient::apiClient();
  auto member = client ? client->currentMember() : nullptr;
  return member && member->isLoggedIn();
}

}  // namespace

std::shared_ptr<VLMail> VLMail::mailWithType(std::int32_t type, VLMailContent content) {
  return std::make_shared<VLMail>(type, std::move(content));
}

VLMail::VLMail(std::int32_t type, VLMailContent content) : type_(type), content_(std::move(content)) {}

DVModelOperation* VLMail::kindOfType() {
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

DVJsonRequestOperationPtr VLMail::asyncSendMail() {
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

DVJsonRequestOperationPtr VLMail::asyncSendContactUsMail() {
  return send(contactUs_, "mails/contactus", DVOperationOptionNone);
}

DVJsonRequestOperationPtr VLMail::asyncSendContactOwnerMail() {
  return send(contactOwner_, "mails/contactowner",
              currentMemberIsLoggedIn() ? DVOperationOptionBasicAuthorization : DVOperationOptionNone);
}

DVJsonRequestOperationPtr VLMail::asyncSendAbuseWarningMail() {
  return send(abuseWarning_, "mails/abusewarning", DVOperationOptionNone);
}

DVJsonRequestOperationPtr VLMail::send(DVModelOperation& kind, const char* path, std::uint32_t options) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto self = shared_from_this();
  const nlohmann::json parameters = content_.toDictionary();
  return kind
      .start([&](const DVOperationObserverAdapterPtr& adapter) {
        return VLApiClient::operationNamed(kind.operationName(), self, DVHttpMethodPost, path, options, std::nullopt,
                                           parameters, adapter);
      })
      .operation;
}

void VLMail::addObserverForSendMailOperation(const DVOperationObserverAdapterPtr& observer) {
  if (auto* kind = kindOfType()) kind->addObserver(observer);
}

void VLMail::removeObserverForSendMailOperation(const DVOperationObserverAdapterPtr& observer) {
  if (auto* kind = kindOfType()) kind->removeObserver(observer);
}

void VLMail::addObserverForContactUsOperation(const DVOperationObserverAdapterPtr& observer) {
  contactUs_.addObserver(observer);
}

void VLMail::removeObserverForContactUsOperation(const DVOperationObserverAdapterPtr& observer) {
  contactUs_.removeObserver(observer);
}

void VLMail::addObserverForContactOwnerOperation(const DVOperationObserverAdapterPtr& observer) {
  contactOwner_.addObserver(observer);
}

void VLMail::removeObserverForContactOwnerOperation(const DVOperationObserverAdapterPtr& observer) {
  contactOwner_.removeObserver(observer);
}

void VLMail::addObserverForAbuseWarningOperation(const DVOperationObserverAdapterPtr& observer) {
  abuseWarning_.addObserver(observer);
}

void VLMail::removeObserverForAbuseWarningOperation(const DVOperationObserverAdapterPtr& observer) {
  abuseWarning_.removeObserver(observer);
}

nlohmann::json VLMail::serializeForOperationNamed(const std::string&, DVJsonRequestOperation*, DVOptionalError*,
                                                  const std::function<void(std::int32_t percent)>& progressBlock) {
  if (progressBlock) progressBlock(0);
  nlohmann::json body = content_.toDictionary();
  if (progressBlock) progressBlock(100);
  return body;
}

bool VLMail::deserializeForOperationNamed(const std::string&, std::int32_t, const nlohmann::json&,
                                          const platform::http::HeaderMap&, DVJsonRequestOperation*, DVOptionalError&,
                                          const std::function<void(std::int32_t percent)>&) {
  return true;
}

}  // namespace velmo
