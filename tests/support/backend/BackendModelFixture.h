#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpSession.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"

namespace modeltest {

// What one adapter heard, in order ("start", "progress", "success", "failure", "cancel").
struct Heard {
  std::vector<std::string> events;
  std::int32_t status = -1;
  std::optional<kit::DVError> error;

  int countOf(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event ? 1 : 0;
    return n;
  }
  bool finished() const { return countOf("success") + countOf("failure") + countOf("cancel") > 0; }
  bool succeeded() const { return countOf("success") > 0; }
};

inline kit::DVOperationObserverAdapterPtr recordingAdapter(const std::shared_ptr<Heard>& heard) {
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [heard] { heard->events.push_back("start"); },
      [heard](std::int32_t, std::int32_t) { heard->events.push_back("progress"); },
      [heard](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status) {
        heard->events.push_back("success");
        heard->status = status;
      },
      [heard](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status, const kit::DVOptionalError& error) {
        heard->events.push_back("failure");
        heard->status = status;
        heard->error = error;
      },
      [heard] { heard->events.push_back("cancel"); });
}

// The in-process back-end stand-in on 127.0.0.1 (free port), the API client set up against it with
// the stand-in's key and secret, a fresh data folder with the built databases, German as app language.
class BackendModelTest : public ::testing::Test {
 protected:
  static constexpr const char* kApiKey = "test-key";
  static constexpr const char* kSecret = "test-secret";

  void SetUp() override {
    standin::StandinOptions options;
    options.apiKey = kApiKey;
    options.sharedSecret = kSecret;
    options.advertCount = 60;
    options.threads = 8;
    adjustStandin(options);
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    platform::UserDefaults::standard().setString("preferredBaseUrl", server_->baseUrl());
    // A fresh context per test: databases, localization, client, member and every list are made anew.
    context_.withClient(server_->baseUrl(), kApiKey, kSecret).withLanguage(1);
    client_ = context_.client();
    ASSERT_TRUE(client_);
    // Without keep-alive the stand-in stops at once instead of waiting out idle connections.
    client_->setDefaultHeader("Connection", "close");
    ASSERT_TRUE(context_->databaseManager().isSetUp());
  }

  // A fixture's own stand-in options, before it starts.
  virtual void adjustStandin(standin::StandinOptions&) {}

  void TearDown() override {
    // Drain: no transfer in flight, the reply queue idle, its outcomes run.
    pump([] { return platform::http::HttpSession::shared().activeCount() == 0; });
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    platform::MainQueue::shared().runPending();
    platform::MainQueue::shared().clear();
    if (server_) server_->stop();
  }

  template <class Pred>
  static bool pump(Pred pred, double seconds = testsupport::kPatienceSeconds) {
    return platform::MainQueue::shared().runUntil(pred, seconds);
  }

  // The requests the stand-in saw for a path below its base path ("searchcounts").
  std::vector<standin::RecordedRequest> requestsTo(const std::string& method, const std::string& path) const {
    std::vector<standin::RecordedRequest> found;
    for (auto& request : server_->requests())
      if (request.method == method && request.path == "/v1/" + path) found.push_back(request);
    return found;
  }

  static nlohmann::json bodyOf(const standin::RecordedRequest& request) {
    return nlohmann::json::parse(request.body, nullptr, false);
  }

  static standin::ScriptedReply reply(std::string body, int status = 200) {
    standin::ScriptedReply scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    return scripted;
  }

  testsupport::ScopedDataDir dataDir_;
  std::unique_ptr<standin::BackendStandin> server_;
  testsupport::FreshContext context_;
  std::shared_ptr<velmo::VLApiClient> client_;
};

// The fixture `Base` with kept-alive connections, as the app has them, which the stand-in keeps open for as
// long as a test may take: each request after the first surely goes out on a connection opened before.
template <class Base>
class KeptAlive : public Base {
 protected:
  void adjustStandin(standin::StandinOptions& options) override {
    Base::adjustStandin(options);
    options.keepAliveTimeout = std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds));
  }
  void SetUp() override {
    Base::SetUp();
    this->client_->setDefaultHeader("Connection", "");
  }
};

}  // namespace modeltest
