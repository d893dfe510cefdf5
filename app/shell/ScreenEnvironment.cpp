/*
 * Gathers the parts every screen needs and checks them when constructed. A missing required part
 * aborts, and a missing state is replaced by a new AppState. The navigator and member session it
 * makes call back into this object for the window and the current member. Because of that, they
 * see a context set later through setContext. Accessors whose part is absent abort, while text and
 * labelAndValue fall back to plain strings instead.
 */
#include "app/shell/ScreenEnvironment.h"

#include <cstdio>
#include <cstdlib>

#include "app/services/SharingClient.h"
#include "app/shell/AppState.h"
#include "app/shell/LaunchConfiguration.h"
#include "app/shell/MemberSession.h"
#include "app/shell/Navigator.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadCheck.h"
#include "velmo/context/VLContext.h"

namespace app {

namespace {

// Writes the message to the platform log and to stderr, then aborts. [[noreturn]] lets callers
// skip the return that would otherwise follow.
[[noreturn]] void programmingError(const std::string& what) {
  platform::log(what);
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

ScreenEnvironment::ScreenEnvironment(Parts parts) : parts_(std::move(parts)) {
  if (!parts_.theme) programmingError("A screen environment made without a theme");
  if (!parts_.window) programmingError("A screen environment made without a window");
  if (!parts_.noInternet) programmingError("A screen environment made without reachability");
  if (!parts_.sharing) programmingError("A screen environment made without a sharing client");
  if (!parts_.state) parts_.state = std::make_shared<AppState>();
  // The idiom is fixed here. The captured this stays valid because the environment owns the
  // navigator.
  navigator_ = std::make_unique<Navigator>(isPad(), [this] { return window(); });
  memberSession_ = std::make_unique<MemberSession>(
      [this]() -> std::shared_ptr<velmo::VLMember> { return parts_.context ? parts_.context->currentMember() : nullptr; });
  // Called last, once the navigator and member session exist, so the routes can use them.
  if (parts_.makeRoutes) routes_ = parts_.makeRoutes(*this);
}

Routes& ScreenEnvironment::routes() const {
  if (!routes_) programmingError("A screen asked for its routes in an environment made without them");
  return *routes_;
}

ScreenEnvironment::~ScreenEnvironment() = default;

std::shared_ptr<AdtechBannerView> ScreenEnvironment::makeBannerView(double width) const {
  return parts_.makeBannerView ? parts_.makeBannerView(width) : nullptr;
}

platform::NotificationCenter& ScreenEnvironment::platformNotifications() const {
  // One process-wide centre, the same for every environment.
  return platform::NotificationCenter::shared();
}

bool ScreenEnvironment::isNoInternet() const { return parts_.noInternet(); }

const std::shared_ptr<velmo::VLContext>& ScreenEnvironment::context() const {
  if (!parts_.context) programmingError("A screen asked for the model context before the data initialisation made it");
  return parts_.context;
}

void ScreenEnvironment::setContext(std::shared_ptr<velmo::VLContext> context) {
  KIVANO_ASSERT_MAIN_THREAD();
  parts_.context = std::move(context);
}

std::shared_ptr<velmo::VLApiClient> ScreenEnvironment::client() const { return context()->apiClient(); }

const LaunchConfiguration& ScreenEnvironment::configuration() const {
  // A function-local static, so every environment without a configuration shares one default
  // object.
  static const LaunchConfiguration defaults;
  return parts_.configuration ? *parts_.configuration : defaults;
}

void ScreenEnvironment::setConfiguration(std::shared_ptr<const LaunchConfiguration> configuration) {
  KIVANO_ASSERT_MAIN_THREAD();
  parts_.configuration = std::move(configuration);
}

std::string ScreenEnvironment::text(const std::string& key) const {
  // Before the context exists, the key itself is shown.
  if (!parts_.context) return key;
  return parts_.context->localization().localizedTextForKey(key);
}

std::string ScreenEnvironment::labelAndValue(const std::string& label, const std::string& value) const {
  // Example without a context: ("Price", "5") gives "Price: 5".
  if (!parts_.context) return label + ": " + value;
  return parts_.context->localization().labelAndValue(label, value);
}

const ScreenEnvironmentPtr& requireEnvironment(const ScreenEnvironmentPtr& environment, const char* screen) {
  if (!environment) programmingError(std::string("Screen ") + screen + " made without a screen environment");
  // Returns its argument, so a screen can check and store its environment in one member
  // initializer.
  return environment;
}

}  // namespace app
