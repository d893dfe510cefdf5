#pragma once

#include <memory>
#include <string>

#include "velmo/context/VLContext.h"

namespace testsupport {

// A fresh model context for one test, installed as current from construction to destruction: its own
// database manager, localization, clock, member and lists, and no client until the test sets one up.
// Whatever the test did to them goes with the context, so the next test starts from nothing.
class FreshContext {
 public:
  FreshContext();
  ~FreshContext();
  FreshContext(const FreshContext&) = delete;
  FreshContext& operator=(const FreshContext&) = delete;

  // The three databases installed from the built resources into the current data folder (point it at a
  // test folder first, testsupport::ScopedDataDir).
  FreshContext& withDatabases();
  // The client set up against `baseUrl` with signing on, API version "1.0", and the key and secret given
  // (VLApiClient::setupWithBaseUrl, which installs the databases into this context first).
  FreshContext& withClient(const std::string& baseUrl, const std::string& apiKey = "test-key",
                           const std::string& sharedSecret = "test-secret");
  // The app language (1 German, 2 English, 3 French, 4 Italian).
  FreshContext& withLanguage(std::int32_t language);

  // Empties the context's identity caches, as a restart over the same files would: the next load of a
  // record reads its row, and objects the test still holds stay apart from the ones read anew.
  void forgetRecords() const;

  velmo::VLContext& operator*() const { return *context_; }
  velmo::VLContext* operator->() const { return context_.get(); }
  const std::shared_ptr<velmo::VLContext>& get() const { return context_; }
  // The client; null before withClient().
  std::shared_ptr<velmo::VLApiClient> client() const { return context_->apiClient(); }

 private:
  std::shared_ptr<velmo::VLContext> context_;
};

}  // namespace testsupport
