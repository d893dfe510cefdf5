#include "velmo/modelcontext/ModelContext.h"

#include <utility>

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ProgrammingError.h"

namespace velmo {

namespace {

// The context of code that runs without a start-up: kit's process-wide objects.
class ProcessModelContext final : public ModelContext {
 public:
  kit::DVDatabaseManager& databaseManager() const override { return kit::DVDatabaseManager::sharedDatabaseManager(); }
  kit::DVLocalization& localization() const override { return kit::DVLocalization::sharedLocalization(); }
};

std::mutex gInstalledMutex;
std::shared_ptr<ModelContext> gInstalled;

}  // namespace

std::shared_ptr<VLApiClient> ModelContext::apiClient() const {
  std::lock_guard lock(mutex_);
  return client_;
}

bool ModelContext::setApiClient(std::shared_ptr<VLApiClient> client) {
  {
    std::lock_guard lock(mutex_);
    if (client_ || !client) return false;
    client_ = client;
  }
  didSetApiClient(client);
  return true;
}

std::chrono::system_clock::time_point ModelContext::now() const {
  std::lock_guard lock(mutex_);
  return clock_ ? clock_() : std::chrono::system_clock::now();
}

void ModelContext::setClock(Clock clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

std::shared_ptr<ModelContext> ModelContext::current() {
  if (auto context = installed()) return context;
  // Once: a program that runs without a context would otherwise log it at every model access.
  static std::once_flag reported;
  std::call_once(reported, [] { platform::programmingError("a model needs its context, and no model context is installed"); });
  // Never destroyed: models may still run during static destruction at exit.
  static const auto* const process = new std::shared_ptr<ModelContext>(std::make_shared<ProcessModelContext>());
  return *process;
}

std::shared_ptr<ModelContext> ModelContext::installed() {
  std::lock_guard lock(gInstalledMutex);
  return gInstalled;
}

void ModelContext::install(std::shared_ptr<ModelContext> context) {
  // kit's accessors hold the context alive through its objects while they give them out.
  kit::DVDatabaseManager::installShared(
      context ? std::shared_ptr<kit::DVDatabaseManager>(context, &context->databaseManager()) : nullptr);
  kit::DVLocalization::installShared(
      context ? std::shared_ptr<kit::DVLocalization>(context, &context->localization()) : nullptr);
  std::shared_ptr<ModelContext> previous;  // released outside the lock
  std::lock_guard lock(gInstalledMutex);
  previous = std::exchange(gInstalled, std::move(context));
}

}  // namespace velmo
