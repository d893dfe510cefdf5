#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace kit {
class DVDatabaseManager;
class DVLocalization;
}  // namespace kit

namespace velmo {

class VLApiClient;

// What a model reaches beyond its own records: the databases (with the identity caches of the records
// read from them, see DVDatabaseManager::entityCache), the localization, the API client and the clock of
// the running context. Models take them from current() only, never from kit's or the client's
// class accessors, so two contexts in one process (one test after another) share none of them.
// VLContext is the implementation the start-up installs. Thread-safe.
class ModelContext {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  ModelContext() = default;
  ModelContext(const ModelContext&) = delete;
  ModelContext& operator=(const ModelContext&) = delete;
  virtual ~ModelContext() = default;

  virtual kit::DVDatabaseManager& databaseManager() const = 0;
  virtual kit::DVLocalization& localization() const = 0;
  // Null until the client's set-up gave the context its client.
  std::shared_ptr<VLApiClient> apiClient() const;
  // The client's set-up: the context keeps the first client it is given (false for any later one).
  bool setApiClient(std::shared_ptr<VLApiClient> client);

  // "Now" of the models' dates (history entries); the system clock unless a test set another.
  std::chrono::system_clock::time_point now() const;
  void setClock(Clock clock);

  // The one T of this context, made on first use: what a model keeps per context rather than per process
  // (memos of what the context's databases hold), so a context that follows starts without it.
  template <class T>
  std::shared_ptr<T> modelState() {
    std::lock_guard lock(mutex_);
    auto& slot = modelStates_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return std::static_pointer_cast<T>(slot);
  }

  // The installed context. None installed is a programming error (platform::programmingError: fatal in
  // test binaries); elsewhere the caller goes on with one made on first need over kit's process-wide
  // database manager and localization.
  static std::shared_ptr<ModelContext> current();
  // The installed context; null where none is.
  static std::shared_ptr<ModelContext> installed();
  // Installs the context, and its database manager and localization as the ones kit's class accessors
  // give; null uninstalls all three.
  static void install(std::shared_ptr<ModelContext> context);

 protected:
  // Called once, with the client just kept (VLContext makes the member then).
  virtual void didSetApiClient(const std::shared_ptr<VLApiClient>&) {}

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<VLApiClient> client_;
  Clock clock_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> modelStates_;
};

// The current context (ModelContext::current()), the one way models reach these objects.
inline std::shared_ptr<ModelContext> modelContext() { return ModelContext::current(); }

}  // namespace velmo
