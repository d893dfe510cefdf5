/*
 * Wraps a new VLContext that is current for the object's lifetime, with chainable setup steps for
 * databases, client and language.
 */
#include "tests/support/context/FreshContext.h"

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/client/VLApiClient.h"

namespace testsupport {

FreshContext::FreshContext() : context_(velmo::VLContext::create()) { velmo::VLContext::setCurrent(context_); }

FreshContext::~FreshContext() {
  // A test may have installed a context of its own meanwhile; it is dropped too.
  velmo::VLContext::setCurrent(nullptr);
}

FreshContext& FreshContext::withDatabases() {
  auto& manager = context_->databaseManager();
  // Skipped once set up, so a second call, or one after setup elsewhere, changes nothing.
  if (!manager.isSetUp()) manager.setupWithMasterDatabaseName("velmo", "userdata", "textresources");
  return *this;
}

FreshContext& FreshContext::withClient(const std::string& baseUrl, const std::string& apiKey,
                                       const std::string& sharedSecret) {
  // The static setup takes no context; the constructor has already made this one current.
  velmo::VLApiClient::setupWithBaseUrl(baseUrl, true, "1.0", apiKey, sharedSecret, false);
  return *this;
}

void FreshContext::forgetRecords() const { context_->databaseManager().dropEntityCaches(); }

FreshContext& FreshContext::withLanguage(std::int32_t language) {
  context_->localization().setCurrentLanguage(language);
  return *this;
}

}  // namespace testsupport
